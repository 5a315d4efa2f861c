// Child process for the class-registry tests. It names no library class in its code: it
// only asks the registry, at the start of main, about the class named by its argument, so
// it shows what static registration alone put there.
//
//   km_class_probe NAME   exit 0 when NAME was registered before main and an instance made
//                         by name is a NAME; 1 when NAME is not registered; 2 when the
//                         class cannot be created; 3 when the instance is not a NAME
//   km_class_probe --exit-with-survivors
//                         leaves weak and tracked pointers and objects in static storage
//                         for the process's exit to tear down after the services they
//                         use; exit 0 when that teardown does not crash
#include "gui/core/KmClassRegistry.h"
#include "gui/core/KmMetaClass.h"
#include "gui/core/KmObject.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmString.h"
#include "gui/core/KmTrackedPtr.h"
#include "gui/core/KmWeakPtr.h"

#include <cstring>

namespace {

// Constructed before main, so destroyed after the exit handlers of the services that are
// first used inside main.
KmWeakPtr<KmRttiObject> s_weakToLive;
KmWeakPtr<KmRttiObject> s_weakToDead;
KmTrackedPtr<KmObject> s_tracked;

int exitWithSurvivors()
{
    static KmRttiObject* live = KmRttiObject::createInstance();
    KmRttiObject* dead = KmRttiObject::createInstance();
    s_weakToLive = live;
    s_weakToDead = dead;
    delete dead;
    static KmObject* owner = new KmObject;
    new KmObject(owner);
    s_tracked.reset(owner);
    return s_weakToLive && !s_weakToDead && s_tracked ? 0 : 5;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 4;
    if (std::strcmp(argv[1], "--exit-with-survivors") == 0)
        return exitWithSurvivors();
    const KmString name(argv[1]);
    KmClassRegistry* registry = KmClassRegistry::instance();
    if (!registry || !registry->hasClass(name))
        return 1;
    const KmMetaClass* record = registry->findClass(name);
    KmRttiObject* object = record->create();
    if (!object)
        return 2;
    const bool same = object->metaObject() == record && object->isA(name);
    delete object;
    return same ? 0 : 3;
}

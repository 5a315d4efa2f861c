// Child process for the class-registry tests. It names no library class in its code: it
// only asks the registry, at the start of main, about the class named by its argument, so
// it shows what static registration alone put there.
//
//   km_class_probe NAME   exit 0 when NAME was registered before main and an instance made
//                         by name is a NAME; 1 when NAME is not registered; 2 when the
//                         class cannot be created; 3 when the instance is not a NAME
#include "gui/core/KmClassRegistry.h"
#include "gui/core/KmMetaClass.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmString.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 4;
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

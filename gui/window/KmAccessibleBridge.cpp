#include "gui/window/KmAccessibleBridge.h"

#include <oleacc.h>

#include <utility>

#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/window/KmAccessible.h"
#include "gui/window/KmAccessibleInterface.h"
#include "gui/window/KmAccessibleObject.h"

namespace {

HMODULE oleacc()
{
    // Loaded once and never freed: objects handed to clients use it for as long as they
    // hold them.
    static const HMODULE module = LoadLibraryW(L"oleacc.dll");
    return module;
}

} // namespace

KmAccessibleBridge::LresultFromObjectFunction KmAccessibleBridge::lresultFromObject()
{
    static const LresultFromObjectFunction function =
        oleacc() ? reinterpret_cast<LresultFromObjectFunction>(GetProcAddress(oleacc(), "LresultFromObject")) : nullptr;
    return function;
}

KmAccessibleBridge::CreateStdAccessibleObjectFunction KmAccessibleBridge::createStdAccessibleObject()
{
    static const CreateStdAccessibleObjectFunction function = oleacc()
        ? reinterpret_cast<CreateStdAccessibleObjectFunction>(GetProcAddress(oleacc(), "CreateStdAccessibleObject"))
        : nullptr;
    return function;
}

bool KmAccessibleBridge::answerGetObject(HWND hwnd, KmGraphicsView* view, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The object id travels in the low 32 bits, sign-extended or not depending on the sender.
    if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT)
        return false;
    KmGraphicsScene* scene = view ? view->scene() : nullptr;
    KmGraphicsItem* root = scene ? scene->role(KmGraphicsScene::RootWindowRole) : nullptr;
    if (!root)
        return false;
    const LresultFromObjectFunction lresult = lresultFromObject();
    if (!lresult)
        return false;
    KmAccessiblePtr rootInterface = KmAccessible::accessibleFor(root);
    if (!rootInterface)
        return false;
    KmAccessibleObject* object = KmAccessibleObject::create(std::move(rootInterface), nullptr, hwnd);
    if (!object)
        return false;
    const LRESULT answer = lresult(KmAccessibleObject::iidAccessible(), wParam, static_cast<IAccessible*>(object));
    // LresultFromObject holds its own reference for the client.
    object->Release();
    if (answer <= 0)
        return false;
    *result = answer;
    return true;
}

#include "gui/widgets/KmAccessibleFrameWindow.h"

#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmFrameWindow.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/window/KmAccessible.h"

namespace {

KmAccessiblePtr makeFrameWindowInterface(KmRttiObject* object)
{
    KmFrameWindow* window = kmCast<KmFrameWindow>(object);
    return KmAccessiblePtr(window ? new KmAccessibleFrameWindow(window) : nullptr);
}

[[maybe_unused]] const bool g_installed =
    (KmAccessible::installAccessibleFactory(KmFrameWindow::staticMetaObject(), &makeFrameWindowInterface), true);

void appendVisibleChildren(KmGraphicsItem* parent, KmGraphicsItem::ItemList* list)
{
    if (!parent)
        return;
    parent->ensureChildrenSorted();
    for (KmGraphicsItem* child : parent->childItems()) {
        if (child->isVisible() && !child->isWindowRoot())
            list->push_back(child);
    }
}

} // namespace

KmAccessibleFrameWindow::KmAccessibleFrameWindow(KmFrameWindow* window)
    : KmAccessibleItem(window, RoleClient)
{
}

KmAccessibleFrameWindow::~KmAccessibleFrameWindow() = default;

KmFrameWindow* KmAccessibleFrameWindow::frameWindow() const
{
    return kmCast<KmFrameWindow>(item());
}

KmGraphicsItem::ItemList KmAccessibleFrameWindow::children() const
{
    KmGraphicsItem::ItemList list;
    KmFrameWindow* window = frameWindow();
    if (!window)
        return list;
    appendVisibleChildren(window->background(), &list);
    appendVisibleChildren(window, &list);
    appendVisibleChildren(window->popupLayer(), &list);
    return list;
}

KmString KmAccessibleFrameWindow::fallbackName() const
{
    KmFrameWindow* window = frameWindow();
    return window ? window->caption() : KmAccessibleItem::fallbackName();
}

std::uint32_t KmAccessibleFrameWindow::extraState() const
{
    KmFrameWindow* window = frameWindow();
    if (!window)
        return 0;
    std::uint32_t bits = 0;
    if (window->testFlag(KmGraphicsItem::Movable))
        bits |= Movable;
    if (window->testAttribute(KmFrameWindow::AttrResizable))
        bits |= Sizeable;
    return bits;
}

void KmAccessibleFrameWindow::performAction(int action)
{
    if (!canPerform(action))
        return;
    if (const HWND hwnd = frameWindow()->nativeHandle())
        SetActiveWindow(hwnd);
}

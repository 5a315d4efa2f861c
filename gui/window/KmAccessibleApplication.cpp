/*
 * Presents the application as the accessible parent of its windows' root items. entries() gathers
 * the windows afresh on each call, and child lookup, hit testing, the name and the default action
 * all work from that list. Children are numbered from 1, while 0 means the application itself.
 * Since nothing is cached, a number holds only as long as the windows and their order stay the
 * same.
 */
#include "gui/window/KmAccessibleApplication.h"

#include "gui/app/KmApplication.h"
#include "gui/app/KmAssignLib.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/window/KmAccessible.h"
#include "gui/window/KmHostWindow.h"

namespace {

BOOL CALLBACK collectWindow(HWND hwnd, LPARAM context)
{
    auto* list = reinterpret_cast<std::vector<HWND, KmPoolAllocator<HWND>>*>(context);
    list->push_back(hwnd);
    // TRUE keeps the enumeration going; FALSE would end it after the first window.
    return TRUE;
}

} // namespace

KmAccessibleApplication::KmAccessibleApplication(KmApplication* application)
    : KmAccessibleInterface(application)
{
}

KmAccessibleApplication::~KmAccessibleApplication() = default;

KmAccessibleApplication::EntryList KmAccessibleApplication::entries() const
{
    EntryList result;
    KmApplication* application = static_cast<KmApplication*>(object());
    // With the application gone the list is empty, so the methods built on it find no child.
    if (!application)
        return result;
    std::vector<HWND, KmPoolAllocator<HWND>> windows;
    // Covers only the calling thread's windows, so this has to run on the thread that made them.
    EnumThreadWindows(GetCurrentThreadId(), &collectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND hwnd : windows) {
        KmHostWindow* host = KmHostWindow::fromHandle(hwnd);
        // A thread can own windows that are not the library's, such as those of an input method;
        // they are dropped here.
        if (!host || !application->hasWindow(hwnd))
            continue;
        KmGraphicsView* view = host->adapter().view();
        KmGraphicsScene* scene = view ? view->scene() : nullptr;
        KmGraphicsItem* root = scene ? scene->role(KmGraphicsScene::RootWindowRole) : nullptr;
        // A window without a view, scene or root item is left out, so each entry has a root that
        // is not null.
        if (root)
            result.push_back({hwnd, root});
    }
    return result;
}

int KmAccessibleApplication::childCount() const
{
    return int(entries().size());
}

int KmAccessibleApplication::indexOfChild(const KmAccessibleInterface* child) const
{
    if (!child)
        return -1;
    const EntryList list = entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Compares the objects behind the interfaces, because child() asks for an interface anew
        // each time. The second entry's root gives 2.
        if (list[i].root == child->object())
            return int(i) + 1;
    }
    return -1;
}

int KmAccessibleApplication::childAt(int x, int y) const
{
    const EntryList list = entries();
    const POINT point = {x, y};
    for (std::size_t i = 0; i < list.size(); ++i) {
        RECT rect;
        // Both sides are in screen coordinates. PtInRect leaves out the right and bottom edges: a
        // window from 0 to 100 contains x = 99 but not 100. Where windows overlap, the first in
        // the list wins.
        if (GetWindowRect(list[i].hwnd, &rect) && PtInRect(&rect, point))
            return int(i) + 1;
    }
    return -1;
}

KmAccessiblePtr KmAccessibleApplication::child(int index) const
{
    // One list serves both the range test and the access, so the index cannot go stale between
    // them. With two windows, 1 and 2 are valid.
    const EntryList list = entries();
    if (index < 1 || index > int(list.size()))
        return nullptr;
    return KmAccessible::accessibleFor(list[std::size_t(index - 1)].root);
}

KmAccessiblePtr KmAccessibleApplication::navigate(std::uint32_t relation, int entry) const
{
    switch (relation) {
    case Self:
        return KmAccessible::accessibleFor(object());
    case Child:
        return child(entry);
    case FocusChild: {
        // GetActiveWindow() knows only the calling thread's active window. When there is none, or
        // it is not in the list, the answer is null.
        const HWND active = GetActiveWindow();
        for (const Entry& window : entries()) {
            if (window.hwnd == active)
                return KmAccessible::accessibleFor(window.root);
        }
        return nullptr;
    }
    default:
        return nullptr;
    }
}

KmString KmAccessibleApplication::text(int kind, int child) const
{
    if (child != 0)
        return KmString();
    if (kind == Name) {
        // The active frame window's caption is its native window's title.
        const HWND active = GetActiveWindow();
        for (const Entry& window : entries()) {
            if (window.hwnd != active)
                continue;
            wchar_t title[256] = {};
            // The buffer holds 255 characters and the terminator, so a longer title is cut. A
            // length of 0, for an empty title or a failure, gives an empty string.
            const int length = GetWindowTextW(active, title, 256);
            return KmString(title, length > 0 ? length : 0);
        }
        return KmString();
    }
    if (kind == Description)
        return KmAssignLib::instance()->expand(KmString(L"bin:"));
    return KmString();
}

KmRect KmAccessibleApplication::rect(int) const
{
    return KmRect();
}

int KmAccessibleApplication::role(int child) const
{
    // Only the application itself has a role here; each window's root answers through its own
    // interface.
    return child == 0 ? RoleApplication : 0;
}

std::uint32_t KmAccessibleApplication::state(int) const
{
    return 0;
}

bool KmAccessibleApplication::setText(int, int, const KmString&)
{
    return false;
}

KmString KmAccessibleApplication::actionText(int action, int kind, int child) const
{
    // Other actions and child numbers are left to the base class.
    if (action != DefaultAction || child != 0)
        return KmAccessibleInterface::actionText(action, kind, child);
    if (kind == Name)
        return KmString(L"Activate");
    if (kind == Description)
        return KmString(L"Activates the program's main window");
    return KmString();
}

bool KmAccessibleApplication::doAction(int action, int child)
{
    if (action != DefaultAction || child != 0)
        return false;
    const EntryList list = entries();
    if (list.empty())
        return false;
    // Takes the first window in enumeration order, whichever one is active now.
    SetActiveWindow(list.front().hwnd);
    return true;
}

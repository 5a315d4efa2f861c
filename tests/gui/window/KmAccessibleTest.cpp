// Accessibility: what a screen reader in another process reads from our windows and what its
// default actions do, and the accessible interfaces and COM objects in the process itself.

#include "WindowTestSupport.h"

#include <functional>
#include <vector>

#include <oleacc.h>

#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsRectItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "gui/window/KmAccessible.h"
#include "gui/window/KmAccessibleInterface.h"
#include "gui/window/KmAccessibleObject.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "gui/window/KmWindowAdapter.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

// Checks the accessibility of a small test window along two paths. The accessprobe helpers take
// the process id and look the window and its items up by object name, as an outside client would;
// other tests call KmAccessible::accessibleFor or wrap its result in a KmAccessibleObject and use
// the COM methods directly. Windows are shown and settled before anything is probed. Actions are
// queued, so their effects are waited for, and a shared table of IAccessible calls checks how
// objects behave after their item is deleted.
QX_SUITE(KmAccessibleTest, DISPLAY);

// Cases of the accessible objects of the frame window and its items, read from another process.
class KmAccessibleTest : public WindowTest {};

namespace {

// Bits of the MSAA state mask, which can be combined: a focusable button that has the focus reads
// 0x100000 | 0x4 = 0x100004.
constexpr unsigned kFocusable = 0x100000;
constexpr unsigned kInvisible = 0x8000;
constexpr unsigned kUnavailable = 0x1;
constexpr unsigned kFocused = 0x4;

// The child argument that addresses the object itself rather than one of its numbered children. A
// VT_I4 owns no memory, so callers need no VariantClear.
VARIANT self()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

} // namespace

// Reads the whole tree once through the probe and compares it with the live items, so an item
// moved or changed after the snapshot would no longer match.
TEST_F(KmAccessibleTest, AnotherProcessReadsNamesRolesStatesValuesAndLocations)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const RECT outer = windowRect(window->nativeHandle());
    const std::vector<accessprobe::Window> windows = accessprobe::waitForWindow(GetCurrentProcessId(), 5000);
    // Fatal on a mismatch, because windows[0] is read right after; it also shows that no window of
    // an earlier test is left over.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].pid, GetCurrentProcessId());
    EXPECT_EQ(windows[0].title, L"Km test window");
    EXPECT_TRUE(windows[0].visible);
    EXPECT_EQ(windows[0].x, outer.left);
    EXPECT_EQ(windows[0].width, 320);
    const std::vector<accessprobe::Item> items = accessprobe::tree(GetCurrentProcessId());
    ASSERT_FALSE(items.empty());

    // The client object is the frame window: the content area, 8 pixels in from the shadow.
    const accessprobe::Item& root = items.front();
    EXPECT_EQ(root.path, "");
    EXPECT_EQ(root.name, L"testWindow");
    EXPECT_EQ(root.role, 10);
    // The whole mask is compared, not single bits, so an additional state such as focused or
    // invisible fails here as well.
    EXPECT_EQ(root.state, kFocusable | 0x40000u | 0x20000u);
    EXPECT_EQ(root.x, outer.left + 8);
    EXPECT_EQ(root.y, outer.top + 8);
    // The 8 pixel shadow lies on both sides, so a window of 320 x 200 leaves a content area of 304
    // x 184.
    EXPECT_EQ(root.width, 320 - 16);
    EXPECT_EQ(root.height, 200 - 16);
    EXPECT_EQ(root.children, 3);

    // The rows keep the item pointers so that the expected rectangles come from the scene and
    // follow a changed layout of TestWindow.
    const struct {
        const wchar_t* name;
        int role;
        unsigned state;
        const wchar_t* value;
        KmGraphicsItem* item;
    } expected[] = {
        {L"backdrop", 10, 0, L"", window->backdrop},
        {L"firstButton", 43, kFocusable, L"First", window->first},
        {L"secondButton", 43, kFocusable, L"Second", window->second},
    };
    for (const auto& e : expected) {
        const accessprobe::Item* found = accessprobe::find(items, e.name);
        ASSERT_NE(found, nullptr) << accessprobe::toUtf8(e.name);
        EXPECT_EQ(found->depth, 1);
        EXPECT_EQ(found->role, e.role) << accessprobe::toUtf8(e.name);
        EXPECT_EQ(found->state, e.state) << accessprobe::toUtf8(e.name);
        EXPECT_EQ(found->value, e.value) << accessprobe::toUtf8(e.name);
        EXPECT_EQ(found->action, L"SetFocus");
        // The scene starts at the outer corner of the window, shadow included, so the scene
        // position is added to outer.left and outer.top without the 8 pixels used for the root.
        const KmRectF inScene = e.item->sceneBoundingRect();
        EXPECT_EQ(found->x, outer.left + int(inScene.x())) << accessprobe::toUtf8(e.name);
        EXPECT_EQ(found->y, outer.top + int(inScene.y())) << accessprobe::toUtf8(e.name);
        EXPECT_EQ(found->width, int(inScene.width())) << accessprobe::toUtf8(e.name);
        EXPECT_EQ(found->height, int(inScene.height())) << accessprobe::toUtf8(e.name);
    }
    // Every item is there, down to the button's text.
    bool labelFound = false;
    // The button itself also has the value "Second", but at depth 1 and with role 43. Asking for a
    // greater depth and role 10 leaves only an item nested below the window's direct children.
    for (const accessprobe::Item& entry : items)
        labelFound = labelFound || (entry.depth > 1 && entry.value == L"Second" && entry.role == 10);
    EXPECT_TRUE(labelFound);
    delete window;
}

// Covers both routes to the same queued click: the interface used directly, and the probe acting
// as a client.
TEST_F(KmAccessibleTest, TheDefaultActionClicksTheButtonAfterTheCallHasReturned)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    // In the process: the action is queued, so the call returns before the click runs.
    KmAccessibleInterface* first = KmAccessible::accessibleFor(window->first).release();
    // release() gave up the smart pointer's ownership, so the raw interface belongs to the test
    // and is deleted below.
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->doAction(KmAccessibleInterface::DefaultAction, 0));
    // Nothing has processed queued work since doAction, so a count of 1 here would mean the click
    // ran inside the call. That would keep a client waiting for as long as the click handler
    // takes.
    EXPECT_EQ(window->firstClicks, 0);
    EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 1; }));
    delete first;
    // From another process, as a screen reader does it; the button gets the focus too.
    EXPECT_TRUE(accessprobe::press(GetCurrentProcessId(), L"secondButton"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->secondClicks == 1; }));
    EXPECT_TRUE(window->second->hasFocus());
    const accessprobe::Item second = item(L"secondButton");
    EXPECT_EQ(second.state, kFocusable | kFocused);
    // Still 1: pressing the second button did not reach the first, and the first action was not
    // delivered twice.
    EXPECT_EQ(window->firstClicks, 1);
    delete window;
}

// The click handler closes and thereby deletes the window that owns the button being clicked, so
// the object under the action disappears while its action is being carried out.
TEST_F(KmAccessibleTest, ADefaultActionThatClosesTheWindowIsSafe)
{
    TestWindow* window = new TestWindow;
    window->setAttribute(KmFrameWindow::AttrDeleteOnClose, true);
    // After the click the raw window pointer may dangle, so the weak pointer is what tells whether
    // the window still exists.
    KmWeakPtr<KmRttiObject> guard(static_cast<KmWidgetItem*>(window));
    // Set before the window is shown and pressed. The lambda captures the local window pointer by
    // reference, so it must not run after this test has returned.
    window->onFirst = [&] { window->close(); };
    showAndSettle(window);
    EXPECT_TRUE(accessprobe::press(GetCurrentProcessId(), L"firstButton"));
    EXPECT_TRUE(realinput::waitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(KmHostWindow::instanceCount(), 0);
    // Cleans up only when the window failed to close; deleting it after a successful close would
    // be a double delete.
    if (!guard.isNull())
        delete window;
}

// A refusal has to show twice: press reports false, and no click arrives later.
TEST_F(KmAccessibleTest, HiddenWindowsAndDisabledButtonsRefuseTheirActions)
{
    TestWindow* window = new TestWindow;
    window->second->setEnabled(false);
    showAndSettle(window);
    const accessprobe::Item second = item(L"secondButton");
    // Masked, since only the unavailable bit matters here and other state bits may accompany it.
    EXPECT_EQ(second.state & kUnavailable, kUnavailable);
    EXPECT_FALSE(accessprobe::press(GetCurrentProcessId(), L"secondButton"));

    window->hide();
    // Lets the hiding take effect before the tree is read again. The item can still be found by
    // name, but with the invisible bit set and no width.
    realinput::settle(50);
    const accessprobe::Item first = item(L"firstButton");
    EXPECT_EQ(first.state & kInvisible, kInvisible);
    EXPECT_EQ(first.width, 0);
    EXPECT_FALSE(accessprobe::press(GetCurrentProcessId(), L"firstButton"));
    // Actions are queued, so a click that was wrongly accepted could still be on its way. Checking
    // the counters at once would pass even then.
    realinput::settle(200);
    EXPECT_EQ(window->firstClicks + window->secondClicks, 0);
    delete window;
}

// The backdrop covers the whole window and so contains every point a button does; the hit test has
// to prefer the item on top.
TEST_F(KmAccessibleTest, HitTestingFindsTheTopmostItemNotTheFullWindowBackdrop)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const accessprobe::Item first = item(L"firstButton");
    const std::vector<std::wstring> chain = accessprobe::hitChain(GetCurrentProcessId(), first.centreX(), first.centreY());
    // The chain runs from the window inwards. At least two entries are needed for the indexing
    // below, and more are allowed because the hit may go on to the text inside the button.
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], L"testWindow");
    EXPECT_EQ(chain[1], L"firstButton");
    const RECT outer = windowRect(window->nativeHandle());
    // 20 pixels in from the outer corner is past the 8 pixel shadow but not on a button, so the
    // chain ends at the backdrop with exactly two entries.
    const std::vector<std::wstring> empty = accessprobe::hitChain(GetCurrentProcessId(), outer.left + 20, outer.top + 20);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1], L"backdrop");
    delete window;
}

// Checks directions by geometry, and next, previous, first and last by child order, with hidden
// items left out of both.
TEST_F(KmAccessibleTest, AnotherProcessNavigatesToTheNearestSiblingInEachDirection)
{
    TestWindow* window = new TestWindow;
    // Without the full-window backdrop the three buttons are the window's only children: two
    // side by side and a third under the first.
    window->backdrop->setVisible(false);
    KmPushButton* third = new KmPushButton(window);
    third->setObjectName(KmString(L"thirdButton"));
    third->setPos(40, 150);
    showAndSettle(window);
    const DWORD pid = GetCurrentProcessId();
    // Directions need not be mutual: the third button has the second to its right although that
    // one sits higher up, since only the centres count. Next and previous follow the order of
    // creation, so the third button's previous is the second.
    const struct {
        const wchar_t* from;
        const char* direction;
        const wchar_t* reached; // empty: nothing lies that way
    } cases[] = {
        {L"firstButton", "right", L"secondButton"}, {L"secondButton", "left", L"firstButton"},
        {L"firstButton", "down", L"thirdButton"},   {L"thirdButton", "up", L"firstButton"},
        {L"thirdButton", "right", L"secondButton"}, {L"secondButton", "down", L"thirdButton"},
        {L"firstButton", "up", L""},                {L"firstButton", "left", L""},
        {L"thirdButton", "down", L""},              {L"secondButton", "right", L""},
        {L"firstButton", "next", L"secondButton"},  {L"thirdButton", "previous", L"secondButton"},
        {L"testWindow", "firstchild", L"firstButton"}, {L"testWindow", "lastchild", L"thirdButton"},
    };
    for (const auto& c : cases) {
        const accessprobe::Navigation answer = accessprobe::navigate(pid, c.from, c.direction);
        // Tells a probe that could not run from a navigation that found nothing; without it the
        // cases with an empty name could pass for the wrong reason.
        ASSERT_TRUE(answer.ran) << c.direction;
        EXPECT_EQ(answer.name, c.reached) << c.direction;
        // Nothing that way is S_FALSE, never the object itself.
        EXPECT_EQ(answer.hr, std::wstring(c.reached).empty() ? 1u : 0u) << c.direction;
        if (!answer.name.empty()) {
            // Looks the target up again by name and compares positions, so the answer has to be
            // the real object on screen and not just carry its name.
            const accessprobe::Item target = item(answer.name);
            EXPECT_EQ(answer.x, target.x);
            EXPECT_EQ(answer.y, target.y);
        }
    }
    delete window;
}

// Spells out by hand the path from a working object to a dead one, for a button and then for its
// window.
TEST_F(KmAccessibleTest, EveryMethodOfAnObjectWhoseItemIsGoneFailsWithEFail)
{
    TestWindow* window = new TestWindow;
    // The COM object holds a reference count of its own and does not keep the item alive. The test
    // therefore owes one Release for each create, also after the item is gone.
    KmAccessibleObject* button = KmAccessibleObject::create(KmAccessible::accessibleFor(window->first), nullptr, nullptr);
    KmAccessibleObject* root = KmAccessibleObject::create(KmAccessible::accessibleFor(window), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(root, nullptr);
    BSTR name = nullptr;
    ASSERT_EQ(button->get_accName(self(), &name), S_OK);
    EXPECT_STREQ(name, L"firstButton");
    SysFreeString(name);

    delete window->first;
    // The window outlives its button here, so the pointer is cleared rather than left dangling in
    // TestWindow.
    window->first = nullptr;
    // The old string was freed above. Starting from null also lets the check after the call show
    // that a failed getter hands out no string to free.
    name = nullptr;
    EXPECT_EQ(button->get_accName(self(), &name), E_FAIL);
    EXPECT_EQ(name, nullptr);
    VARIANT out;
    EXPECT_EQ(button->get_accRole(self(), &out), E_FAIL);
    EXPECT_EQ(button->get_accState(self(), &out), E_FAIL);
    LONG x, y, w, h, count;
    EXPECT_EQ(button->accLocation(&x, &y, &w, &h, self()), E_FAIL);
    EXPECT_EQ(button->get_accChildCount(&count), E_FAIL);
    EXPECT_EQ(button->accDoDefaultAction(self()), E_FAIL);
    EXPECT_EQ(button->accHitTest(0, 0, &out), E_FAIL);
    // The null value makes no difference: a missing item is reported as E_FAIL before anything is
    // said about the argument.
    EXPECT_EQ(button->put_accValue(self(), nullptr), E_FAIL);
    IDispatch* parent = nullptr;
    EXPECT_EQ(button->get_accParent(&parent), E_FAIL);
    button->Release();

    // The root lives on with one child fewer, until its window goes too.
    ASSERT_EQ(root->get_accChildCount(&count), S_OK);
    // The window had three children, the backdrop and two buttons, so 2 shows that the count is
    // taken live and not remembered from creation.
    EXPECT_EQ(count, 2);
    delete window;
    EXPECT_EQ(root->get_accChildCount(&count), E_FAIL);
    EXPECT_EQ(root->accDoDefaultAction(self()), E_FAIL);
    root->Release();
}

namespace {

// One IAccessible method called the way a client would, on CHILDID_SELF. `cleared` says
// whether every output it has was left empty (null BSTR and IDispatch, VT_EMPTY, zeros).
struct AccessibleCall {
    const char* name;
    std::function<HRESULT(IAccessible*, bool* cleared)> call;
    // Calling it on a live object has a visible effect (a click), so only the dead one is asked.
    bool deadOnly = false;
};

// A BSTR getter: garbage going in, freed when it comes back.
std::function<HRESULT(IAccessible*, bool*)> textGetter(HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, BSTR*))
{
    return [getter](IAccessible* object, bool* cleared) {
        // A marker that is neither null nor a real string. If the method leaves its output
        // untouched, the marker is still there and cleared becomes false; starting from null would
        // hide that.
        BSTR text = reinterpret_cast<BSTR>(0x1234);
        const HRESULT result = (object->*getter)(self(), &text);
        *cleared = text == nullptr;
        // Frees only what a successful call allocated. Passing the marker to SysFreeString would
        // corrupt the heap or crash.
        if (SUCCEEDED(result) && text && text != reinterpret_cast<BSTR>(0x1234))
            SysFreeString(text);
        return result;
    };
}

// Clears a returned VARIANT (releasing what it holds) and says whether it was empty.
bool emptyVariant(VARIANT* v)
{
    // The type has to be read first, because VariantClear itself sets VT_EMPTY and would make each
    // variant look empty.
    const bool empty = v->vt == VT_EMPTY;
    VariantClear(v);
    return empty;
}

// Starts as a VT_I4 so that an untouched output is recognised as not empty, while VariantClear
// still has nothing to release in it.
VARIANT garbageVariant()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 0x5a5a;
    return v;
}

// Builds the table that is run against live and dead objects alike. Outputs start with marker
// values such as 0x1234, 77 or 7, and methods without outputs report cleared as true so that the
// caller can check each entry the same way.
std::vector<AccessibleCall> everyAccessibleMethod()
{
    return {
        {"get_accParent", [](IAccessible* o, bool* cleared) {
             IDispatch* parent = reinterpret_cast<IDispatch*>(0x1234);
             const HRESULT r = o->get_accParent(&parent);
             *cleared = parent == nullptr;
             if (SUCCEEDED(r) && parent && parent != reinterpret_cast<IDispatch*>(0x1234))
                 parent->Release();
             return r;
         }},
        {"get_accChildCount", [](IAccessible* o, bool* cleared) {
             // A live object without children also answers 0, so cleared says something only about
             // a dead object; the live pass ignores it.
             LONG count = 77;
             const HRESULT r = o->get_accChildCount(&count);
             *cleared = count == 0;
             return r;
         }},
        {"get_accChild", [](IAccessible* o, bool* cleared) {
             VARIANT first;
             VariantInit(&first);
             first.vt = VT_I4;
             // Child ids count from 1, as 0 means the object itself. An object without children
             // may refuse the id, which the live pass accepts as long as the code is not E_FAIL.
             first.lVal = 1;
             IDispatch* child = reinterpret_cast<IDispatch*>(0x1234);
             const HRESULT r = o->get_accChild(first, &child);
             *cleared = child == nullptr;
             if (SUCCEEDED(r) && child && child != reinterpret_cast<IDispatch*>(0x1234))
                 child->Release();
             return r;
         }},
        {"get_accName", textGetter(&IAccessible::get_accName)},
        {"get_accValue", textGetter(&IAccessible::get_accValue)},
        {"get_accDescription", textGetter(&IAccessible::get_accDescription)},
        {"get_accHelp", textGetter(&IAccessible::get_accHelp)},
        {"get_accKeyboardShortcut", textGetter(&IAccessible::get_accKeyboardShortcut)},
        {"get_accDefaultAction", textGetter(&IAccessible::get_accDefaultAction)},
        {"get_accRole", [](IAccessible* o, bool* cleared) {
             VARIANT role = garbageVariant();
             const HRESULT r = o->get_accRole(self(), &role);
             *cleared = emptyVariant(&role);
             return r;
         }},
        {"get_accState", [](IAccessible* o, bool* cleared) {
             VARIANT state = garbageVariant();
             const HRESULT r = o->get_accState(self(), &state);
             *cleared = emptyVariant(&state);
             return r;
         }},
        {"get_accHelpTopic", [](IAccessible* o, bool* cleared) {
             BSTR file = reinterpret_cast<BSTR>(0x1234);
             LONG topic = 77;
             const HRESULT r = o->get_accHelpTopic(&file, self(), &topic);
             *cleared = file == nullptr;
             if (SUCCEEDED(r) && file && file != reinterpret_cast<BSTR>(0x1234))
                 SysFreeString(file);
             return r;
         }},
        {"get_accFocus", [](IAccessible* o, bool* cleared) {
             VARIANT focus = garbageVariant();
             const HRESULT r = o->get_accFocus(&focus);
             *cleared = emptyVariant(&focus);
             return r;
         }},
        {"get_accSelection", [](IAccessible* o, bool* cleared) {
             VARIANT selection = garbageVariant();
             const HRESULT r = o->get_accSelection(&selection);
             *cleared = emptyVariant(&selection);
             return r;
         }},
        {"accSelect", [](IAccessible* o, bool* cleared) {
             *cleared = true;
             return o->accSelect(SELFLAG_TAKEFOCUS, self());
         }},
        {"accLocation", [](IAccessible* o, bool* cleared) {
             // All four start at 7 because 0 is the value a failed call must write; a single one
             // left alone makes cleared false.
             LONG x = 7, y = 7, w = 7, h = 7;
             const HRESULT r = o->accLocation(&x, &y, &w, &h, self());
             *cleared = x == 0 && y == 0 && w == 0 && h == 0;
             return r;
         }},
        {"accNavigate", [](IAccessible* o, bool* cleared) {
             VARIANT end = garbageVariant();
             const HRESULT r = o->accNavigate(NAVDIR_NEXT, self(), &end);
             *cleared = emptyVariant(&end);
             return r;
         }},
        {"accHitTest", [](IAccessible* o, bool* cleared) {
             VARIANT hit = garbageVariant();
             const HRESULT r = o->accHitTest(0, 0, &hit);
             *cleared = emptyVariant(&hit);
             return r;
         }},
        {"accDoDefaultAction", [](IAccessible* o, bool* cleared) {
             *cleared = true;
             return o->accDoDefaultAction(self());
         }, true},
        {"put_accName", [](IAccessible* o, bool* cleared) {
             *cleared = true;
             // An input string stays the caller's property, so it is freed here whether the call
             // succeeds or not.
             BSTR name = SysAllocString(L"renamed");
             const HRESULT r = o->put_accName(self(), name);
             SysFreeString(name);
             return r;
         }},
        {"put_accValue", [](IAccessible* o, bool* cleared) {
             *cleared = true;
             BSTR value = SysAllocString(L"50");
             const HRESULT r = o->put_accValue(self(), value);
             SysFreeString(value);
             return r;
         }},
    };
}

} // namespace

// Runs the table three times: on both objects alive, on the button after its deletion, and on the
// root after the window's. Release comes after each dead pass, so the calls reach an object that
// still exists although its item does not.
TEST_F(KmAccessibleTest, EveryAccessibleMethodFailsWithEFailOnceTheItemIsGone)
{
    TestWindow* window = new TestWindow;
    KmAccessibleObject* button = KmAccessibleObject::create(KmAccessible::accessibleFor(window->first), nullptr, nullptr);
    KmAccessibleObject* root = KmAccessibleObject::create(KmAccessible::accessibleFor(window), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(root, nullptr);
    const std::vector<AccessibleCall> calls = everyAccessibleMethod();
    // Every method of IAccessible is in the table.
    EXPECT_EQ(calls.size(), 21u);
    // While the items live no method answers E_FAIL, so the failures below are the deletion's.
    for (const AccessibleCall& c : calls) {
        // A default action on the live button would queue a click that could run later and disturb
        // the rest of the test.
        if (c.deadOnly)
            continue;
        bool cleared = false;
        EXPECT_NE(c.call(button, &cleared), E_FAIL) << "live button: " << c.name;
        EXPECT_NE(c.call(root, &cleared), E_FAIL) << "live window: " << c.name;
    }

    delete window->first;
    window->first = nullptr;
    for (const AccessibleCall& c : calls) {
        // Reset for each call, so a true from the previous method cannot carry over.
        bool cleared = false;
        EXPECT_EQ(c.call(button, &cleared), E_FAIL) << c.name;
        EXPECT_TRUE(cleared) << c.name << " left an output set";
    }
    button->Release();

    delete window;
    for (const AccessibleCall& c : calls) {
        bool cleared = false;
        EXPECT_EQ(c.call(root, &cleared), E_FAIL) << "window gone: " << c.name;
        EXPECT_TRUE(cleared) << "window gone: " << c.name << " left an output set";
    }
    root->Release();
}

// Valid ids run from 0, the object itself, to the number of children, which is 3 for this window.
TEST_F(KmAccessibleTest, ChildIdsAndArgumentsAreChecked)
{
    TestWindow* window = new TestWindow;
    KmAccessibleObject* root = KmAccessibleObject::create(KmAccessible::accessibleFor(window), nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    BSTR name = nullptr;
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    // The backdrop is child 1, so 2 is the first button; this shows that ids count from 1.
    child.lVal = 2;
    ASSERT_EQ(root->get_accName(child, &name), S_OK);
    EXPECT_STREQ(name, L"firstButton");
    SysFreeString(name);
    // One value below the range, one just past it (three children, so 4) and one far outside it.
    for (LONG id : {-1L, 4L, 1000000L}) {
        child.lVal = id;
        name = nullptr;
        EXPECT_EQ(root->get_accName(child, &name), E_INVALIDARG) << id;
    }
    VARIANT text;
    VariantInit(&text);
    // The child must be given as an integer; a string variant is refused by its type, whatever it
    // holds.
    text.vt = VT_BSTR;
    text.bstrVal = nullptr;
    EXPECT_EQ(root->get_accName(text, &name), E_INVALIDARG);
    EXPECT_EQ(root->get_accName(self(), nullptr), E_POINTER);
    EXPECT_EQ(root->accLocation(nullptr, nullptr, nullptr, nullptr, self()), E_POINTER);
    // Names cannot be set through this interface, and that is the answer even with a null string,
    // instead of a complaint about the argument.
    EXPECT_EQ(root->put_accName(self(), nullptr), DISP_E_MEMBERNOTFOUND);
    root->Release();
    delete window;
}

// Sends WM_GETOBJECT straight to the adapter. False means it did not handle the message, so
// requests for other parts of the window are left to default handling.
TEST_F(KmAccessibleTest, OnlyTheClientObjectIsAnswered)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    KmWindowAdapter& adapter = window->window()->host()->adapter();
    LRESULT result = 0;
    EXPECT_FALSE(adapter.processMessage(WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW), &result));
    EXPECT_FALSE(adapter.processMessage(WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CARET), &result));
    EXPECT_TRUE(adapter.processMessage(WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT), &result));
    // A positive result is a packed reference to the object; a failure would be an HRESULT, which
    // is negative as an LRESULT.
    EXPECT_GT(result, 0);
    // Hand the object over as a client would, and drop it.
    IAccessible* object = nullptr;
    // Unpacking uses up the reference inside the result, so it may be done once per answer. The
    // pointer received carries its own reference, released below.
    EXPECT_EQ(ObjectFromLresult(result, IID_IAccessible, 0, reinterpret_cast<void**>(&object)), S_OK);
    if (object)
        object->Release();
    delete window;
}

// Values are read through a new interface after each change, so they have to come from the
// widget's present state.
TEST_F(KmAccessibleTest, ValuesComeFromWhatTheWidgetsShow)
{
    TestWindow* window = new TestWindow;
    KmProgressBar* bar = new KmProgressBar(window);
    bar->setObjectName(KmString(L"progressBar"));
    const struct {
        double value;
        // The fraction is shown as a whole percentage, rounded: 0.004 gives 0.4 and reads "0",
        // while 0.125 gives 12.5 and reads "13", which cutting off would turn into "12".
        const wchar_t* text;
    } cases[] = {{0.5, L"50"}, {0.0, L"0"}, {1.0, L"100"}, {0.004, L"0"}, {0.125, L"13"}};
    for (const auto& c : cases) {
        bar->setValue(c.value);
        KmAccessibleInterface* accessible = KmAccessible::accessibleFor(bar).release();
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(0), 48);
        EXPECT_EQ(accessible->text(KmAccessibleInterface::Value, 0), KmString(c.text)) << c.value;
        delete accessible;
    }
    KmAccessibleInterface* button = KmAccessible::accessibleFor(window->first).release();
    EXPECT_EQ(button->text(KmAccessibleInterface::Value, 0), KmString(L"First"));
    // An override set by a client wins over the item's own value.
    button->setText(KmAccessibleInterface::Value, 0, KmString(L"Other"));
    EXPECT_EQ(button->text(KmAccessibleInterface::Value, 0), KmString(L"Other"));
    delete button;
    // A plain item without an object name reads "NoNameWidget".
    KmAccessibleInterface* plain = KmAccessible::accessibleFor(window->popupLayer()).release();
    EXPECT_EQ(plain->text(KmAccessibleInterface::Name, 0), KmString(L"NoNameWidget"));
    EXPECT_EQ(plain->role(0), 10);
    delete plain;
    delete window;
}

TEST_F(KmAccessibleTest, StandardActionTextsAndDispatchIds)
{
    using A = KmAccessibleInterface;
    // The default action shares its texts with SetFocus, and only Press has a shortcut. The last
    // two rows, -12 and 1, are not standard actions and must yield empty texts instead of a
    // neighbour's.
    const struct {
        int action;
        const wchar_t* name;
        const wchar_t* description;
        const wchar_t* shortcut;
    } actions[] = {
        {A::DefaultAction, L"SetFocus", L"Passes focus to this widget", L""},
        {A::Press, L"Press", L"", L"Space"},
        {A::SetFocus, L"SetFocus", L"Passes focus to this widget", L""},
        {A::Increase, L"Increase", L"", L""},
        {A::Decrease, L"Decrease", L"", L""},
        {A::Accept, L"Accept", L"", L""},
        {A::Cancel, L"Cancel", L"", L""},
        {A::Select, L"Select", L"", L""},
        {A::ClearSelection, L"ClearSelection", L"", L""},
        {A::RemoveSelection, L"RemoveSelection", L"", L""},
        {A::ExtendSelection, L"ExtendSelection", L"", L""},
        {A::AddToSelection, L"AddToSelection", L"", L""},
        {-12, L"", L"", L""},
        {1, L"", L"", L""},
    };
    for (const auto& a : actions) {
        EXPECT_EQ(A::standardActionText(a.action, A::Name), KmString(a.name)) << a.action;
        EXPECT_EQ(A::standardActionText(a.action, A::Description), KmString(a.description)) << a.action;
        EXPECT_EQ(A::standardActionText(a.action, A::KeyboardShortcut), KmString(a.shortcut)) << a.action;
        EXPECT_EQ(A::standardActionText(a.action, A::Help), KmString()) << a.action;
    }
    // Late-bound clients call by these numbers, so they are fixed by the IAccessible type library
    // and must not be renumbered. An unlisted name maps to DISPID_UNKNOWN, not to the next free
    // id.
    const struct {
        const wchar_t* name;
        DISPID id;
    } ids[] = {
        {L"accParent", -5000}, {L"accChildCount", -5001}, {L"accChild", -5002}, {L"accName", -5003},
        {L"accValue", -5004}, {L"accDescription", -5005}, {L"accRole", -5006}, {L"accState", -5007},
        {L"accHelp", -5008}, {L"accHelpTopic", -5009}, {L"accKeyboardShortcut", -5010}, {L"accFocus", -5011},
        {L"accSelection", -5012}, {L"accDefaultAction", -5013}, {L"accSelect", -5014}, {L"accLocation", -5015},
        {L"accNavigate", -5016}, {L"accHitTest", -5017}, {L"accDoDefaultAction", -5018}, {L"accBogus", DISPID_UNKNOWN},
    };
    for (const auto& entry : ids)
        EXPECT_EQ(KmAccessibleObject::dispatchIdOf(entry.name), entry.id) << accessprobe::toUtf8(entry.name);
}

TEST_F(KmAccessibleTest, TheApplicationListsItsShownFrameWindows)
{
    TestWindow* first = new TestWindow;
    TestWindow* second = new TestWindow;
    // Both windows start with the object name "testWindow"; without a different one the list below
    // could not tell whether each appears once.
    second->setObjectName(KmString(L"otherWindow"));
    showAndSettle(first);
    showAndSettle(second);
    KmAccessibleInterface* application = KmAccessible::accessibleFor(m_app.get()).release();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->role(0), 14);
    EXPECT_EQ(application->childCount(), 2);
    KmString names;
    // Children are asked for from 1 to childCount() inclusive. Each call hands over a new
    // interface, which the loop deletes after reading its name.
    for (int i = 1; i <= application->childCount(); ++i) {
        KmAccessibleInterface* child = application->child(i).release();
        ASSERT_NE(child, nullptr);
        names.append(child->text(KmAccessibleInterface::Name, 0).constData());
        names.append(L";");
        delete child;
    }
    // The order of the windows is not promised, so both are accepted, but a missing or repeated
    // window matches neither.
    EXPECT_TRUE(names == KmString(L"testWindow;otherWindow;") || names == KmString(L"otherWindow;testWindow;"));
    EXPECT_EQ(application->actionText(0, KmAccessibleInterface::Name, 0), KmString(L"Activate"));
    delete application;
    delete first;
    delete second;
}

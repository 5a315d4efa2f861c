// The gallery as a screen reader and a keyboard user meet it: its accessibility tree, read
// from another process, against the item tree; hit testing at every item's centre; every
// default action; the whole window by keyboard alone; and gallery.exe in its fixed states
// and at 96 and 144 dpi.

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AccessProbe.h"
#include "GalleryTreeOracle.h"
#include "RealInput.h"
#include "gui/app/KmApplication.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmFont.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/text/edit/KmSimpleEdit.h"
#include "gui/widgets/KmCheckBox.h"
#include "gui/widgets/KmLabel.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/widgets/KmScrollBar.h"
#include "tests/support/TestMessageLoop.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/TestSuites.h"
#include "tools/gallery/GalleryWindow.h"

#include <gtest/gtest.h>

QX_SUITE(GalleryWindowTest, DISPLAY);
QX_SUITE(GalleryWindowKeyboardTest, DISPLAY);
QX_SUITE(GalleryWindowStatesTest, DISPLAY);

using gallerytest::ExpectedItem;

namespace {

std::string utf8(const std::wstring& text)
{
    return accessprobe::toUtf8(text);
}

std::wstring wide(const KmString& text)
{
    return std::wstring(text.constData(), std::size_t(text.length()));
}

#define REQUIRE_REAL_INPUT()                                                                       \
    do {                                                                                           \
        const std::string reason = realinput::unavailableReason();                                 \
        if (!reason.empty())                                                                       \
            GTEST_SKIP() << reason;                                                                \
    } while (0)

// The gallery window of this process, shown, with an application around it.
class GalleryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<KmApplication>();
        const KmFont font(KmString("Microsoft YaHei"));
        if (KmFont::canCreate(font))
            KmFont::setDefaultFamily(KmString("Microsoft YaHei"));
        m_gallery = new GalleryWindow;
        m_gallery->show();
        ASSERT_TRUE(realinput::waitFor([&] { return m_gallery->nativeHandle() && IsWindowVisible(m_gallery->nativeHandle()); }));
        realinput::settle(150);
    }

    void TearDown() override
    {
        delete m_gallery;
        if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
            deferred->flush();
        m_app.reset();
        takeQuitMessage();
    }

    std::vector<accessprobe::Item> readTree() { return accessprobe::tree(GetCurrentProcessId()); }

    std::unique_ptr<KmApplication> m_app;
    GalleryWindow* m_gallery = nullptr;
};

} // namespace

class GalleryWindowTest : public GalleryFixture {};
class GalleryWindowKeyboardTest : public GalleryFixture {};

TEST_F(GalleryWindowTest, AnotherProcessReadsTheItemTreeAsItIsDrawn)
{
    const std::vector<accessprobe::Item> read = readTree();
    const std::vector<ExpectedItem> expected = gallerytest::expectedTree(m_gallery);
    ASSERT_GT(expected.size(), 20u);
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        const accessprobe::Item& r = read[i];
        const ExpectedItem& e = expected[i];
        SCOPED_TRACE("item " + e.path + " " + utf8(e.name));
        ASSERT_EQ(r.path, e.path);
        EXPECT_EQ(r.depth, e.depth);
        EXPECT_EQ(r.name, e.name);
        EXPECT_EQ(r.role, e.role);
        EXPECT_EQ(r.state, e.state);
        EXPECT_EQ(r.value, e.value);
        EXPECT_EQ(r.children, e.children);
        // A location is empty (all zero) for an item of no size.
        if (e.location.width() > 0 && e.location.height() > 0) {
            EXPECT_EQ(r.x, e.location.x());
            EXPECT_EQ(r.y, e.location.y());
            EXPECT_EQ(r.width, e.location.width());
            EXPECT_EQ(r.height, e.location.height());
        }
    }
    // Every widget the gallery shows has a name of its own, and every location lies inside
    // its parent's.
    for (std::size_t i = 0; i < read.size(); ++i) {
        const accessprobe::Item& r = read[i];
        if (r.role == 43 || r.role == 48) {
            EXPECT_NE(r.name, L"NoNameWidget") << r.path;
        }
        if (r.depth == 0 || r.width <= 0 || r.height <= 0)
            continue;
        const std::string parentPath = r.path.find('.') == std::string::npos ? "" : r.path.substr(0, r.path.rfind('.'));
        for (const accessprobe::Item& p : read) {
            if (p.path != parentPath || p.width <= 0)
                continue;
            EXPECT_GE(r.x, p.x) << r.path;
            EXPECT_GE(r.y, p.y) << r.path;
            EXPECT_LE(r.x + r.width, p.x + p.width) << r.path;
            EXPECT_LE(r.y + r.height, p.y + p.height) << r.path;
        }
    }
}

TEST_F(GalleryWindowTest, HitTestingAtEachNamedItemsCentreReturnsThatItem)
{
    const std::vector<accessprobe::Item> read = readTree();
    int tested = 0;
    for (const accessprobe::Item& r : read) {
        if (r.name == L"NoNameWidget" || r.width <= 0 || r.height <= 0)
            continue;
        const std::vector<accessprobe::Item> chain = accessprobe::hitPath(GetCurrentProcessId(), r.centreX(), r.centreY());
        ASSERT_GT(chain.size(), std::size_t(r.depth)) << utf8(r.name);
        EXPECT_EQ(chain[std::size_t(r.depth)].name, r.name) << "at the centre of " << utf8(r.name);
        // Every object on the way down holds the point, the innermost one included.
        for (const accessprobe::Item& step : chain) {
            EXPECT_TRUE(step.x <= r.centreX() && r.centreX() < step.x + step.width && step.y <= r.centreY()
                        && r.centreY() < step.y + step.height)
                << utf8(step.name) << " on the way to " << utf8(r.name);
        }
        ++tested;
    }
    EXPECT_GT(tested, 15);
}

namespace {

// The path of the first item named `name`, or "-" when there is none.
std::string pathOf(const std::vector<accessprobe::Item>& items, const std::wstring& name)
{
    const accessprobe::Item* found = accessprobe::find(items, name);
    return found ? found->path : std::string("-");
}

bool below(const accessprobe::Item& item, const std::string& path)
{
    return item.path.compare(0, path.size() + 1, path + ".") == 0;
}

bool isCheckBox(const accessprobe::Item& item)
{
    return item.role == 43 && (item.value.rfind(L"$Checked", 0) == 0 || item.value.rfind(L"Unchecked", 0) == 0);
}

// Names met more than once cannot be told apart by name.
bool isUnique(const std::vector<accessprobe::Item>& items, const std::wstring& name)
{
    int seen = 0;
    for (const accessprobe::Item& item : items)
        seen += item.name == name ? 1 : 0;
    return seen == 1;
}

} // namespace

TEST_F(GalleryWindowTest, EveryDefaultActionWorks)
{
    const std::vector<accessprobe::Item> read = readTree();
    const DWORD pid = GetCurrentProcessId();
    // The title bar's buttons drive the window itself: its close is the last action below.
    const std::string titleBar = pathOf(read, L"titlebar");
    const std::string content = pathOf(read, L"galleryContent");
    int pressed = 0;
    for (const accessprobe::Item& r : read) {
        const bool acts = (r.state & 0x100000) != 0 && !r.action.empty() && !r.isUnavailable() && !r.isInvisible()
                          && r.depth > 0;
        if (!acts || below(r, titleBar) || !isUnique(read, r.name))
            continue;
        SCOPED_TRACE(utf8(r.name));
        KmGraphicsItem* item = m_gallery->findItem(KmString(r.name.c_str()));
        ASSERT_NE(item, nullptr);
        KmCheckBox* box = kmCast<KmCheckBox>(item);
        const bool wasChecked = box && box->isChecked();
        m_gallery->noteAction(KmString(L"-"));
        ASSERT_TRUE(accessprobe::press(pid, r.name));
        // The action sets the focus (which the box the button opens takes at once); then a
        // check box toggles and a push button clicks.
        if (r.name != L"messageBoxButton") {
            EXPECT_TRUE(realinput::waitFor([&] { return item->hasFocus(); }));
        }
        if (box) {
            EXPECT_TRUE(realinput::waitFor([&] { return box->isChecked() != wasChecked; }));
            EXPECT_EQ(wide(m_gallery->lastAction()), r.name + (wasChecked ? L" unchecked" : L" checked"));
        } else if (r.role == 43 && below(r, content) && !kmCast<KmScrollBar>(item->parentItem())) {
            // A push button of the sections (a scroll bar's thumb clicks nothing).
            EXPECT_TRUE(realinput::waitFor([&] { return wide(m_gallery->lastAction()) == L"clicked " + r.name; }));
        }
        if (r.name == L"messageBoxButton") {
            // The box it opens answers through its own buttons' actions, and goes.
            ASSERT_TRUE(realinput::waitFor([&] {
                KmGraphicsItem* shown = m_gallery->findItem(KmString(L"msgBox"));
                return shown && shown->isVisible();
            }));
            ASSERT_TRUE(accessprobe::press(pid, L"msgBoxOkBtn"));
            KmLabel* answer = kmCast<KmLabel>(m_gallery->findItem(KmString(L"answerLabel")));
            ASSERT_NE(answer, nullptr);
            EXPECT_TRUE(realinput::waitFor([&] { return wide(answer->text()) == L"answer: msgBoxOkBtn"; }));
            EXPECT_TRUE(realinput::waitFor([&] {
                KmGraphicsItem* shown = m_gallery->findItem(KmString(L"msgBox"));
                return !shown || !shown->isVisible();
            }));
        }
        ++pressed;
    }
    EXPECT_GE(pressed, 12);
    // A disabled widget refuses its action, and nothing happens.
    m_gallery->noteAction(KmString(L"-"));
    EXPECT_FALSE(accessprobe::press(pid, L"disabledButton"));
    EXPECT_FALSE(accessprobe::press(pid, L"checkBoxDisabled"));
    EXPECT_TRUE(accessprobe::press(pid, L"normalButton"));
    EXPECT_TRUE(realinput::waitFor([&] { return wide(m_gallery->lastAction()) == L"clicked normalButton"; }));
    // The title bar's close closes the window.
    const HWND hwnd = m_gallery->nativeHandle();
    ASSERT_TRUE(accessprobe::press(pid, L"closed"));
    EXPECT_TRUE(realinput::waitFor([&] { return !IsWindow(hwnd) || !IsWindowVisible(hwnd); }, 6000));
}

TEST_F(GalleryWindowKeyboardTest, TabReachesEveryEnabledButtonInOrderAndSpaceAndEnterAct)
{
    REQUIRE_REAL_INPUT();
    const HWND hwnd = m_gallery->nativeHandle();
    SetForegroundWindow(hwnd);
    RECT r = {};
    GetWindowRect(hwnd, &r);
    // A click on the window's empty background right of the sections gives it the keyboard.
    ASSERT_TRUE(realinput::click(r.right - 30, r.top + 300));
    ASSERT_TRUE(realinput::waitFor([&] { return GetFocus() == hwnd; }));
    realinput::settle(200);

    // What a keyboard user must reach: every enabled button, check box and edit box, in the
    // order drawn.
    const std::vector<accessprobe::Item> read = readTree();
    const std::string content = pathOf(read, L"galleryContent");
    std::vector<accessprobe::Item> order;
    int edits = 0;
    for (const accessprobe::Item& item : read) {
        if ((item.role == 43 || item.role == 42) && !item.isUnavailable() && !item.isInvisible())
            order.push_back(item);
        edits += item.role == 42 ? 1 : 0;
    }
    EXPECT_EQ(edits, 5);
    ASSERT_GE(order.size(), 10u);
    const auto focusName = [&]() {
        KmGraphicsScene* scene = m_gallery->scene();
        KmGraphicsItem* focus = scene ? scene->focusItem() : nullptr;
        return focus ? wide(focus->objectName()) : std::wstring();
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        const accessprobe::Item& target = order[i];
        SCOPED_TRACE(utf8(target.name));
        // A scroll bar's thumb passes the focus on to its bar.
        KmGraphicsItem* targetItem = m_gallery->findItem(KmString(target.name.c_str()));
        ASSERT_NE(targetItem, nullptr);
        KmScrollBar* bar = kmCast<KmScrollBar>(targetItem->parentItem());
        const std::wstring focused = bar ? wide(bar->objectName()) : target.name;
        ASSERT_TRUE(realinput::key("Tab"));
        ASSERT_TRUE(realinput::waitFor([&] { return focusName() == focused; })) << "focus on " << utf8(focusName());
        // Read from another process, the focus is there too.
        const std::vector<std::wstring> chain = accessprobe::focusChain(GetCurrentProcessId());
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(chain.back(), focused);
        if (!below(target, content) || target.name == L"messageBoxButton")
            continue;
        m_gallery->noteAction(KmString(L"-"));
        if (target.role == 42) {
            // Typing goes into an edit box at its caret, and is refused by a read-only one.
            KmSimpleEdit* edit = kmCast<KmSimpleEdit>(targetItem);
            ASSERT_NE(edit, nullptr);
            const std::wstring before = wide(edit->text());
            ASSERT_TRUE(realinput::key("End"));
            ASSERT_TRUE(realinput::xdotool("type --delay 40 'k9'"));
            if (edit->readOnly()) {
                realinput::settle(300);
                EXPECT_EQ(wide(edit->text()), before);
            } else {
                EXPECT_TRUE(realinput::waitFor([&] { return wide(edit->text()) == before + L"k9"; }))
                    << utf8(wide(edit->text()));
                // Read from another process, the value is the new text.
                EXPECT_TRUE(realinput::waitFor([&] {
                    for (const accessprobe::Item& now : readTree()) {
                        if (now.name == target.name)
                            return now.value == before + L"k9";
                    }
                    return false;
                }));
            }
        } else if (isCheckBox(target)) {
            KmCheckBox* box = kmCast<KmCheckBox>(m_gallery->findItem(KmString(target.name.c_str())));
            ASSERT_NE(box, nullptr);
            const bool wasChecked = box->isChecked();
            ASSERT_TRUE(realinput::key("space"));
            EXPECT_TRUE(realinput::waitFor([&] { return box->isChecked() != wasChecked; }));
        } else if (!bar) {
            // A push button of the sections (a scroll bar's thumb clicks nothing).
            ASSERT_TRUE(realinput::key("Return"));
            EXPECT_TRUE(realinput::waitFor([&] { return wide(m_gallery->lastAction()) == L"clicked " + target.name; }));
        }
    }
    // Tab wraps to the first, Shift+Tab goes back to the last.
    ASSERT_TRUE(realinput::key("Tab"));
    EXPECT_TRUE(realinput::waitFor([&] { return focusName() == order.front().name; }));
    ASSERT_TRUE(realinput::key("shift+Tab"));
    EXPECT_TRUE(realinput::waitFor([&] { return focusName() == order.back().name; }));

    // The message box by keyboard: Tab round to its button, Enter opens it, Enter answers OK.
    for (std::size_t i = 0; i < order.size() && focusName() != L"messageBoxButton"; ++i) {
        ASSERT_TRUE(realinput::key("Tab"));
        realinput::waitFor([&] { return focusName() != order.back().name; }, 500);
    }
    ASSERT_EQ(focusName(), L"messageBoxButton");
    ASSERT_TRUE(realinput::key("Return"));
    ASSERT_TRUE(realinput::waitFor([&] {
        KmGraphicsItem* shown = m_gallery->findItem(KmString(L"msgBox"));
        return shown && shown->isVisible();
    }));
    ASSERT_TRUE(realinput::key("Return"));
    KmLabel* answer = kmCast<KmLabel>(m_gallery->findItem(KmString(L"answerLabel")));
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(realinput::waitFor([&] { return wide(answer->text()) == L"answer: msgBoxOkBtn"; }));
}

namespace {

std::wstring galleryExe()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
    return folder + L"gallery.exe";
}

// The current user's LogPixels for the programs started from now on (Wine reads the DPI from
// it when a process starts); what was there comes back when it goes.
class ScopedLogPixels {
public:
    explicit ScopedLogPixels(DWORD dpi)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            nullptr, &m_key, nullptr)
            != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        DWORD type = 0;
        DWORD size = sizeof m_old;
        m_hadOld = RegQueryValueExW(m_key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&m_old), &size)
                == ERROR_SUCCESS
            && type == REG_DWORD;
        m_set = RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi)
            == ERROR_SUCCESS;
    }
    ~ScopedLogPixels()
    {
        if (!m_key)
            return;
        if (m_hadOld)
            RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_old), sizeof m_old);
        else
            RegDeleteValueW(m_key, L"LogPixels");
        RegCloseKey(m_key);
    }
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;
    bool isSet() const { return m_set; }

private:
    HKEY m_key = nullptr;
    DWORD m_old = 0;
    bool m_hadOld = false;
    bool m_set = false;
};

// gallery.exe started in a state, with its window once shown; closed (WM_CLOSE, as the
// user's close does) when it goes, and ended if it does not end by itself.
class RunningGallery {
public:
    explicit RunningGallery(const std::wstring& arguments)
        : m_process(testprocs::start(galleryExe(), arguments))
    {
        if (!m_process)
            return;
        m_pid = GetProcessId(m_process.get());
        const std::vector<accessprobe::Window> windows = accessprobe::waitForWindow(m_pid, 20000);
        if (!windows.empty())
            m_window = windows.front();
        // The first frames before anything is read.
        Sleep(300);
    }
    ~RunningGallery() { close(); }
    RunningGallery(const RunningGallery&) = delete;
    RunningGallery& operator=(const RunningGallery&) = delete;

    bool isShown() const { return m_window.visible; }
    unsigned long pid() const { return m_pid; }
    const accessprobe::Window& window() const { return m_window; }
    // Closes the window and returns the exit code (-1 when it had to be ended).
    int close()
    {
        if (!m_process)
            return -1;
        if (!m_window.hwnd.empty()) {
            accessprobe::postFromOtherProcess(
                reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoul(m_window.hwnd.c_str(), nullptr, 16))), WM_CLOSE,
                0, 0);
        }
        DWORD code = DWORD(-1);
        if (WaitForSingleObject(m_process.get(), 20000) != WAIT_OBJECT_0)
            TerminateProcess(m_process.get(), 1);
        else
            GetExitCodeProcess(m_process.get(), &code);
        m_process.reset();
        return int(code);
    }

private:
    KmScopedKernelHandle m_process;
    unsigned long m_pid = 0;
    accessprobe::Window m_window;
};

} // namespace

class GalleryWindowStatesTest : public ::testing::Test {};

TEST_F(GalleryWindowStatesTest, AnUnknownStateOrOptionIsRefused)
{
    EXPECT_EQ(testprocs::run(galleryExe(), L"--state nosuchstate", 30000), 2);
    EXPECT_EQ(testprocs::run(galleryExe(), L"--nosuchoption", 30000), 2);
    EXPECT_EQ(testprocs::run(galleryExe(), L"--list-states", 30000), 0);
}

TEST_F(GalleryWindowStatesTest, TheNormalStateIsCentredAndMaximisedFillsTheWorkArea)
{
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    {
        RunningGallery normal(L"--state normal");
        ASSERT_TRUE(normal.isShown());
        const accessprobe::Window& w = normal.window();
        EXPECT_LT(w.width, work.right - work.left);
        EXPECT_LE(std::abs((w.x + w.width / 2) - (work.left + work.right) / 2), 1);
        EXPECT_LE(std::abs((w.y + w.height / 2) - (work.top + work.bottom) / 2), 1);
        EXPECT_EQ(normal.close(), 0);
    }
    RunningGallery maximised(L"--state maximised");
    ASSERT_TRUE(maximised.isShown());
    const HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(maximised.window().hwnd.c_str(), nullptr, 16)));
    EXPECT_TRUE(IsZoomed(hwnd));
    // A maximised window hangs over the work area by 2 pixels on every side.
    const std::vector<accessprobe::Item> items = accessprobe::tree(maximised.pid());
    const accessprobe::Item* root = accessprobe::find(items, L"galleryWindow");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->x, work.left - 2);
    EXPECT_EQ(root->y, work.top - 2);
    const bool filled = root->x + root->width == work.right + 2 && root->y + root->height == work.bottom + 2;
    EXPECT_EQ(maximised.close(), 0);
    if (!filled && GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "Wine without a window manager gives a layered window its old size back after "
                        "SW_MAXIMIZE (Windows keeps the maximised size); the place and the zoomed state were checked";
    EXPECT_TRUE(filled) << root->width << " x " << root->height;
}

// The tree of a gallery that has settled: another process reads it item by item between the
// window's own messages, so a reading that began while the window was still showing (a fade,
// the first blink) can hold one item more or less than the window shows a moment later. Two
// readings in a row that agree in their items' paths are taken as the settled tree.
static std::vector<accessprobe::Item> settledTree(unsigned long pid)
{
    std::vector<accessprobe::Item> last = accessprobe::tree(pid);
    for (int attempt = 0; attempt < 4; ++attempt) {
        Sleep(300);
        std::vector<accessprobe::Item> next = accessprobe::tree(pid);
        bool same = next.size() == last.size();
        for (std::size_t i = 0; same && i < next.size(); ++i)
            same = next[i].path == last[i].path;
        if (same)
            return next;
        last = std::move(next);
    }
    return last;
}

TEST_F(GalleryWindowStatesTest, AtOneHundredAndFortyFourDpiEveryItemIsScaledInTheSameTree)
{
    std::vector<accessprobe::Item> at96;
    std::vector<accessprobe::Item> at144;
    {
        ScopedLogPixels dpi(96);
        ASSERT_TRUE(dpi.isSet());
        RunningGallery gallery(L"");
        ASSERT_TRUE(gallery.isShown());
        at96 = settledTree(gallery.pid());
        EXPECT_EQ(gallery.close(), 0);
    }
    {
        ScopedLogPixels dpi(144);
        ASSERT_TRUE(dpi.isSet());
        RunningGallery gallery(L"");
        ASSERT_TRUE(gallery.isShown());
        at144 = settledTree(gallery.pid());
        EXPECT_EQ(gallery.close(), 0);
    }
    ASSERT_GT(at96.size(), 20u);
    ASSERT_EQ(at144.size(), at96.size());
    const accessprobe::Item& root96 = at96.front();
    const accessprobe::Item& root144 = at144.front();
    EXPECT_LE(std::abs(root144.width - root96.width * 3 / 2), 1);
    EXPECT_LE(std::abs(root144.height - root96.height * 3 / 2), 1);
    for (std::size_t i = 0; i < at96.size(); ++i) {
        const accessprobe::Item& a = at96[i];
        const accessprobe::Item& b = at144[i];
        SCOPED_TRACE(a.path + " " + utf8(a.name));
        ASSERT_EQ(b.path, a.path);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.role, a.role);
        EXPECT_EQ(b.value, a.value);
        if (a.width <= 0 || a.name == L"NoNameWidget")
            continue;
        // Places inside the window scale by 1.5, to within the rounding of both.
        EXPECT_LE(std::abs((b.x - root144.x) - (a.x - root96.x) * 1.5), 2.0);
        EXPECT_LE(std::abs((b.y - root144.y) - (a.y - root96.y) * 1.5), 2.0);
        // Widgets take 1.5 times their size; texts are laid out again at the larger size,
        // whose glyph widths need not scale exactly.
        if (a.role == 43 || a.role == 48) {
            EXPECT_LE(std::abs(b.width - a.width * 1.5), 2.0);
            EXPECT_LE(std::abs(b.height - a.height * 1.5), 2.0);
        }
    }
}

// The interactive uninstall clicked through with the real mouse and keyboard: prompt, retry
// while the product runs, the relocated copy's progress window, its done state.
#include "tests/e2e/InteractiveFixture.h"

#include "tests/support/LogWatch.h"
#include "uninstall/QXProductConfig.h"

#include <algorithm>
#include <cwctype>
#include <ostream>
#include "tests/support/TestSuites.h"

namespace {

bool isRegistryGuid(const std::wstring& text)
{
    if (text.size() != 38 || text.front() != L'{' || text.back() != L'}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphen ? text[i] != L'-' : !(iswdigit(text[i]) || (text[i] >= L'A' && text[i] <= L'F')))
            return false;
    }
    return true;
}

int valueOf(const accessprobe::Item& item)
{
    return item.value.empty() ? -1 : std::stoi(item.value);
}

QX_SUITE(InteractiveUninstallTest, DISPLAY);

class InteractiveUninstallTest : public InteractiveFixture {
protected:
    // From the moment the prompt has gone: the copy's progress window until its done state,
    // sampling the bar on the way, then OK. Returns the copy's exit code.
    int finishThroughProgressWindow(std::vector<int>* barValues = nullptr)
    {
        Launched copy = waitForCopy();
        EXPECT_TRUE(copy.isValid()) << "no relocated copy started";
        if (!copy.isValid())
            return -1;
        const uninstallerwindows::Window window = uninstallerwindows::waitVisible(copy.pid, 716, 427);
        EXPECT_NE(nullptr, window.hwnd) << "no progress window 716 x 427";
        if (!window.hwnd)
            return -1;
        EXPECT_TRUE(uninstallerwindows::isCentred(window));
        const ULONGLONG end = GetTickCount64() + 60000;
        const accessprobe::Item* sure = nullptr;
        std::vector<accessprobe::Item> items;
        while (GetTickCount64() < end) {
            items = itemsOf(copy.pid);
            if ((sure = accessprobe::find(items, L"sureButton")) != nullptr)
                break;
            if (const accessprobe::Item* bar = accessprobe::find(items, L"progressBar")) {
                if (barValues)
                    barValues->push_back(valueOf(*bar));
            }
            Sleep(30);
        }
        EXPECT_NE(nullptr, sure) << "the done state never came";
        if (!sure)
            return -1;
        // A tree is read item by item, each a call the window answers between its own
        // messages, so the reading that first met OK may have begun before the switch to the
        // done state: the done state is judged on a reading made wholly after it.
        items = itemsOf(copy.pid);
        sure = accessprobe::find(items, L"sureButton");
        EXPECT_NE(nullptr, sure) << "OK went again";
        if (!sure)
            return -1;
        // The done state: the farewell text, no bar, OK enabled and 128 x 41.
        EXPECT_EQ(nullptr, accessprobe::find(items, L"progressBar"));
        const bool farewell = std::any_of(items.begin(), items.end(),
                                          [](const accessprobe::Item& item) { return item.value == L"常回家看看!"; });
        EXPECT_TRUE(farewell);
        EXPECT_FALSE(sure->isUnavailable());
        EXPECT_EQ(128, sure->width);
        EXPECT_EQ(41, sure->height);
        EXPECT_TRUE(realinput::click(sure->centreX(), sure->centreY()));
        return exitCodeOf(copy);
    }
};

TEST_F(InteractiveUninstallTest, HappyPathRemovesTheProductAndNothingElse)
{
    LogWatch watch(testfiles::uninstallLogPath());
    Launched prompt = launchPrompt();
    ASSERT_TRUE(prompt.isValid());
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, window.hwnd) << "no prompt 297 x 187";
    EXPECT_TRUE(uninstallerwindows::isCentred(window));
    accessprobe::Item ok, cancel;
    ASSERT_TRUE(waitForItem(prompt.pid, L"okButton", &ok));
    ASSERT_TRUE(waitForItem(prompt.pid, L"cancelButton", &cancel));
    EXPECT_EQ(L"确定", ok.value);
    EXPECT_EQ(L"取消", cancel.value);

    ASSERT_TRUE(realinput::click(ok.centreX(), ok.centreY()));
    EXPECT_EQ(0, exitCodeOf(prompt)) << "the first process ends once its copy is started";

    std::vector<int> bar;
    EXPECT_EQ(0, finishThroughProgressWindow(&bar));
    for (size_t i = 1; i < bar.size(); ++i)
        EXPECT_LE(bar[i - 1], bar[i]) << "the bar went back at sample " << i;

    // The copy came from a new GUID-named folder of the relocation folder.
    std::set<std::wstring> made;
    for (const std::wstring& guid : guidFolders()) {
        if (!m_guidsBefore.count(guid))
            made.insert(guid);
    }
    ASSERT_EQ(1u, made.size());
    EXPECT_TRUE(isRegistryGuid(*made.begin())) << testfiles::toUtf8(*made.begin());

    expectEverythingRemoved();
    const std::wstring folder = withoutTrailingBackslash(m_product);
    const std::wstring copy = relocationFolder() + *made.begin() + L"\\uninstall.exe";
    expectLogInOrder({
        L"Uninstall start, command line is ",
        L"QXUninstallControl::uninstall, run model is 0.",
        L"QXUninstallControl::_initPath, current path is : " + m_product,
        L"para is -delete -path \"" + folder + L"\"",
        L"runExeFile, CreateProcess " + copy + L", params is -delete -path \"" + folder + L"\", isWait: 0 .",
        L"Uninstall start, command line is -path \"" + folder + L"\"",
        L"QXUninstallControl::uninstall, run model is 2.",
        L"QXFileCleaner::execute begin.",
        L"Begin delete files, directory is " + m_product,
        L"End delete files.",
        L"Clean finish, stop timer.",
    });
}

TEST_F(InteractiveUninstallTest, ProductRunningAsksToRetryUntilItIsClosed)
{
    Launched qx = launchProduct();
    ASSERT_TRUE(qx.isValid());
    Launched prompt = launchPrompt();
    const uninstallerwindows::Window first = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, first.hwnd);
    ASSERT_TRUE(clickItem(prompt.pid, L"okButton"));

    // The window comes back in its retry state, at its size and centred.
    accessprobe::Item retryLabel;
    ASSERT_TRUE(waitForItem(prompt.pid, L"retryLabel", &retryLabel)) << "no retry state";
    const std::vector<accessprobe::Item> items = itemsOf(prompt.pid);
    const accessprobe::Item* retry = accessprobe::find(items, L"okButton");
    ASSERT_NE(nullptr, retry);
    EXPECT_EQ(L"重试", retry->value);
    EXPECT_EQ(nullptr, accessprobe::find(items, L"uninstallLabel"));
    EXPECT_NE(std::wstring::npos, retryLabel.value.find(L"检测到QX正在运行"));
    const uninstallerwindows::Window shown = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, shown.hwnd);
    EXPECT_TRUE(uninstallerwindows::isCentred(shown));

    // Retry while QX still runs: the retry state again, nothing started.
    ASSERT_TRUE(clickItem(prompt.pid, L"okButton"));
    Sleep(1500);
    EXPECT_TRUE(testprocs::isRunning(prompt.process));
    ASSERT_NE(nullptr, uninstallerwindows::waitVisible(prompt.pid, 297, 187).hwnd);
    EXPECT_TRUE(waitForItem(prompt.pid, L"retryLabel", nullptr, 5000));
    EXPECT_EQ(m_guidsBefore, guidFolders());

    // Once QX is closed, Retry goes on as OK does.
    TerminateProcess(qx.process.get(), 0);
    WaitForSingleObject(qx.process.get(), 5000);
    ASSERT_TRUE(clickItem(prompt.pid, L"okButton"));
    EXPECT_EQ(0, exitCodeOf(prompt));
    EXPECT_EQ(0, finishThroughProgressWindow());
    expectEverythingRemoved();
}

TEST_F(InteractiveUninstallTest, KeyboardAloneConfirmsAndCloses)
{
    Launched prompt = launchPrompt();
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, window.hwnd);
    // Without a window manager a window gets the keyboard by a click.
    ASSERT_TRUE(clickBackground(window));
    ASSERT_TRUE(realinput::key("Return"));
    EXPECT_EQ(0, exitCodeOf(prompt)) << "Enter presses OK, the default button";

    Launched copy = waitForCopy();
    ASSERT_TRUE(copy.isValid());
    const uninstallerwindows::Window progress = uninstallerwindows::waitVisible(copy.pid, 716, 427);
    ASSERT_NE(nullptr, progress.hwnd);
    ASSERT_TRUE(waitForItem(copy.pid, L"sureButton", nullptr, 60000));
    ASSERT_TRUE(clickBackground(progress));
    ASSERT_TRUE(realinput::key("Return"));
    EXPECT_EQ(0, exitCodeOf(copy)) << "Enter presses OK in the done state";
    expectEverythingRemoved();
}

TEST_F(InteractiveUninstallTest, TabGoesRoundEveryButtonOfThePromptAndShiftTabBack)
{
    Launched prompt = launchPrompt();
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, window.hwnd);
    ASSERT_TRUE(clickBackground(window));
    // The focused item as a screen reader sees it.
    const auto focused = [&] {
        for (const accessprobe::Item& item : itemsOf(prompt.pid)) {
            if (item.state & 0x4)
                return item.name;
        }
        return std::wstring();
    };
    const auto press = [&](const char* keys, std::wstring* now) {
        const std::wstring before = focused();
        if (!realinput::key(keys))
            return false;
        return testprocs::waitUntil([&] {
            *now = focused();
            return !now->empty() && *now != before;
        }, 5000);
    };
    std::vector<std::wstring> order;
    std::wstring seen;
    for (int i = 0; i < 6; ++i) {
        std::wstring now;
        ASSERT_TRUE(press("Tab", &now)) << "Tab " << i << " moved no focus after " << testfiles::toUtf8(seen);
        order.push_back(now);
        seen += now + L" ";
    }
    // Every button of the window in the order the window made them, then round again.
    ASSERT_GE(order.size(), 6u);
    const std::vector<std::wstring> round(order.begin(), order.begin() + 4);
    EXPECT_EQ(round, (std::vector<std::wstring>{L"closeButton", L"minimumButton", L"cancelButton", L"okButton"}))
        << testfiles::toUtf8(seen);
    EXPECT_EQ(order[4], order[0]) << testfiles::toUtf8(seen);
    EXPECT_EQ(order[5], order[1]) << testfiles::toUtf8(seen);
    // Onto OK, then Shift+Tab to Cancel, which Enter presses: the prompt ends.
    std::wstring now = focused();
    for (int i = 0; i < 4 && now != L"okButton"; ++i)
        ASSERT_TRUE(press("Tab", &now));
    ASSERT_EQ(now, L"okButton");
    ASSERT_TRUE(press("shift+Tab", &now));
    EXPECT_EQ(now, L"cancelButton");
    ASSERT_TRUE(realinput::key("Return"));
    EXPECT_EQ(1602, exitCodeOf(prompt)) << "Enter on Cancel is the user's cancel";
    expectNothingRemoved();
}

TEST_F(InteractiveUninstallTest, PressOkDragOffAndReleaseStartsNothing)
{
    Launched prompt = launchPrompt();
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, window.hwnd);
    accessprobe::Item ok;
    ASSERT_TRUE(waitForItem(prompt.pid, L"okButton", &ok));
    // A point of the button's face away from its text.
    const int x = ok.x + 6;
    const int y = ok.centreY();
    ASSERT_TRUE(realinput::moveTo(window.rect.left - 50, window.rect.top - 50));
    // Once a hover fade from an earlier pointer position has ended.
    const long normal = settledScreenPixel(x, y);
    ASSERT_NE(-1, normal);

    ASSERT_TRUE(realinput::moveTo(ok.centreX(), ok.centreY()));
    ASSERT_TRUE(realinput::press());
    EXPECT_TRUE(waitForScreenPixel(x, y, [&](long now) { return now != -1 && now != normal; }))
        << "no pressed image while held";
    ASSERT_TRUE(realinput::moveTo(window.rect.right + 60, window.rect.bottom + 60));
    ASSERT_TRUE(realinput::release());

    // The button has taken the release and its look has settled again: a click would have
    // started the check by then.
    const long released = settledScreenPixel(x, y);
    EXPECT_TRUE(testprocs::isRunning(prompt.process));
    EXPECT_TRUE(IsWindowVisible(window.hwnd));
    EXPECT_EQ(m_guidsBefore, guidFolders());
    EXPECT_EQ(normal, released) << "OK does not show its normal image again";

    ASSERT_TRUE(clickItem(prompt.pid, L"cancelButton"));
    EXPECT_EQ(1602, exitCodeOf(prompt)) << "cancelled by the user";
    expectNothingRemoved();
}

TEST_F(InteractiveUninstallTest, MinimiseAndRestoreKeepPlaceAndSize)
{
    Launched prompt = launchPrompt();
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, window.hwnd);
    ASSERT_TRUE(clickItem(prompt.pid, L"minimumButton"));
    ASSERT_TRUE(testprocs::waitUntil([&] { return IsIconic(window.hwnd) != FALSE; }, 5000));
    // The taskbar's restore.
    ShowWindowAsync(window.hwnd, SW_RESTORE);
    ASSERT_TRUE(testprocs::waitUntil([&] { return !IsIconic(window.hwnd); }, 5000));
    // Once the restore has put it back at its old place; a wrong place fails below.
    RECT rect = {};
    testprocs::waitUntil([&] {
        GetWindowRect(window.hwnd, &rect);
        return rect.left == window.rect.left && rect.top == window.rect.top && rect.right - rect.left == 297 &&
               rect.bottom - rect.top == 187;
    }, 3000);
    EXPECT_EQ(window.rect.left, rect.left);
    EXPECT_EQ(window.rect.top, rect.top);
    EXPECT_EQ(297, rect.right - rect.left);
    EXPECT_EQ(187, rect.bottom - rect.top);
    // And the restored window still works where it is.
    ASSERT_TRUE(clickItem(prompt.pid, L"cancelButton"));
    EXPECT_EQ(1602, exitCodeOf(prompt)) << "cancelled by the user";
    expectNothingRemoved();
}

TEST_F(InteractiveUninstallTest, ProgressWindowWhileTheRemovalRuns)
{
    // The statistics and registration programs hang, so the removal takes the 10 s the
    // cleaner waits for each: 20 s in the removing state, room enough for the checks below
    // on a loaded machine.
    Launched copy;
    uninstallerwindows::Window window;
    ASSERT_TRUE(startHangingRemoval(&copy, &window));

    // The disabled close button and Alt+F4 do nothing while the removal runs. One reading of
    // the tree gives both items, while the window is surely still removing.
    accessprobe::Item close;
    accessprobe::Item bar;
    {
        std::vector<accessprobe::Item> items;
        ASSERT_TRUE(testprocs::waitUntil([&] {
            items = itemsOf(copy.pid);
            return accessprobe::find(items, L"closeButton") != nullptr;
        }, 20000));
        close = *accessprobe::find(items, L"closeButton");
        const accessprobe::Item* found = accessprobe::find(items, L"progressBar");
        ASSERT_NE(nullptr, found) << "the bar is not shown while the removal runs";
        bar = *found;
    }
    EXPECT_TRUE(close.isUnavailable());
    ASSERT_TRUE(realinput::click(close.centreX(), close.centreY()));
    ASSERT_TRUE(clickBackground(window));
    ASSERT_TRUE(realinput::key("alt+F4"));

    // Pressing on the bar and dragging moves the window. The window takes its input in the
    // order it was made, so once it has followed the drag it has had the clicks and Alt+F4.
    EXPECT_TRUE(dragOtherProcessWindow(window, bar.centreX(), bar.centreY(), 60, 40))
        << "the window did not follow the drag on the bar";
    EXPECT_TRUE(testprocs::isRunning(copy.process));
    EXPECT_TRUE(IsWindowVisible(window.hwnd));

    // The bar moves on its timer and never goes back: the value read with the close button
    // first, then more until the bar goes (the done state) or enough were read.
    std::vector<int> values = {valueOf(bar)};
    const ULONGLONG until = GetTickCount64() + 8000;
    while (GetTickCount64() < until && values.size() < 3) {
        const std::vector<accessprobe::Item> items = itemsOf(copy.pid);
        const accessprobe::Item* now = accessprobe::find(items, L"progressBar");
        if (!now)
            break;
        values.push_back(valueOf(*now));
        Sleep(100);
    }
    ASSERT_GE(values.size(), 2u) << "the bar went before it could be read twice";
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i - 1], values[i]);
    EXPECT_LT(values.front(), values.back()) << "the bar did not move";

    // Done, then closable.
    accessprobe::Item sure;
    ASSERT_TRUE(waitForItem(copy.pid, L"sureButton", &sure, 60000));
    ASSERT_TRUE(realinput::click(sure.centreX(), sure.centreY()));
    // The hanging helpers still run: their files are left for the restart.
    EXPECT_EQ(3010, exitCodeOf(copy));
}

// Cancel, the close button, Alt+F4 and Esc, in the question and in the retry state: the
// process ends with 0 and nothing is removed or copied.
struct CancelCase {
    const char* name;
    bool retryState;
    enum How { CancelButton, CloseButton, AltF4, Escape } how;
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

QX_SUITE(InteractiveUninstallCancelTest, DISPLAY);

class InteractiveUninstallCancelTest : public InteractiveFixture, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(InteractiveUninstallCancelTest, EndsWithNothingRemoved)
{
    Launched qx;
    if (GetParam().retryState) {
        qx = launchProduct();
        ASSERT_TRUE(qx.isValid());
    }
    Launched prompt = launchPrompt();
    ASSERT_TRUE(prompt.isValid());
    ASSERT_NE(nullptr, uninstallerwindows::waitVisible(prompt.pid, 297, 187).hwnd);
    if (GetParam().retryState) {
        ASSERT_TRUE(clickItem(prompt.pid, L"okButton"));
        ASSERT_TRUE(waitForItem(prompt.pid, L"retryLabel", nullptr));
    }
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, window.hwnd);
    switch (GetParam().how) {
    case CancelCase::CancelButton:
        ASSERT_TRUE(clickItem(prompt.pid, L"cancelButton"));
        break;
    case CancelCase::CloseButton:
        ASSERT_TRUE(clickItem(prompt.pid, L"closeButton"));
        break;
    case CancelCase::AltF4:
        ASSERT_TRUE(clickBackground(window));
        ASSERT_TRUE(realinput::key("alt+F4"));
        break;
    case CancelCase::Escape:
        ASSERT_TRUE(clickBackground(window));
        ASSERT_TRUE(realinput::key("Escape"));
        break;
    }
    EXPECT_EQ(1602, exitCodeOf(prompt, 15000)) << "cancelled by the user";
    if (qx.isValid()) {
        TerminateProcess(qx.process.get(), 0);
        WaitForSingleObject(qx.process.get(), 5000);
    }
    expectNothingRemoved();
    const std::vector<std::wstring> lines =
        logLines(testfiles::fromUtf16(testfiles::readFile(testfiles::uninstallLogPath())));
    for (const std::wstring& line : lines)
        EXPECT_EQ(std::wstring::npos, line.find(L"para is")) << "a relocation was started";
}

INSTANTIATE_TEST_SUITE_P(Ways, InteractiveUninstallCancelTest, ::testing::Values(
    CancelCase{"CancelInQuestion", false, CancelCase::CancelButton},
    CancelCase{"CloseButtonInQuestion", false, CancelCase::CloseButton},
    CancelCase{"AltF4InQuestion", false, CancelCase::AltF4},
    CancelCase{"EscapeInQuestion", false, CancelCase::Escape},
    CancelCase{"CancelInRetry", true, CancelCase::CancelButton},
    CancelCase{"CloseButtonInRetry", true, CancelCase::CloseButton},
    CancelCase{"AltF4InRetry", true, CancelCase::AltF4},
    CancelCase{"EscapeInRetry", true, CancelCase::Escape}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

QX_SUITE(InteractiveUninstallAccessibleTest, DISPLAY);

// A screen reader's way: only accessible default actions, no mouse and no keys.
class InteractiveUninstallAccessibleTest : public InteractiveFixture {};

TEST_F(InteractiveUninstallAccessibleTest, WholeUninstallThroughDefaultActions)
{
    Launched prompt = launchPrompt();
    ASSERT_NE(nullptr, uninstallerwindows::waitVisible(prompt.pid, 297, 187).hwnd);
    ASSERT_TRUE(waitForItem(prompt.pid, L"okButton", nullptr));
    ASSERT_TRUE(accessprobe::press(prompt.pid, L"okButton"));
    EXPECT_EQ(0, exitCodeOf(prompt));
    Launched copy = waitForCopy();
    ASSERT_TRUE(copy.isValid());
    ASSERT_NE(nullptr, uninstallerwindows::waitVisible(copy.pid, 716, 427).hwnd);
    ASSERT_TRUE(waitForItem(copy.pid, L"sureButton", nullptr, 60000));
    ASSERT_TRUE(accessprobe::press(copy.pid, L"sureButton"));
    EXPECT_EQ(0, exitCodeOf(copy));
    expectEverythingRemoved();
}

} // namespace

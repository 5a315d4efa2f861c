#include "tests/e2e/InteractiveFixture.h"

#include "tests/support/LogWatch.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/TestSuites.h"

#include <cstdlib>

void InteractiveFixture::SetUp()
{
    const std::string reason = realinput::unavailableReason();
    if (!reason.empty())
        GTEST_SKIP() << "no real input here: " << reason;
    realinput::releaseAll();
    StandinFixture::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so it has to be looked for
    // here.
    if (HasFatalFailure())
        return;
    // Set before the assertions below, so that a failure in one of them still gets the full
    // TearDown.
    m_ready = true;
    m_sentinel = m_root + L"Program Files\\Sentinel\\";
    ASSERT_TRUE(testfiles::writeFile(m_sentinel + L"keep.txt", "sentinel"));
    ASSERT_TRUE(testfiles::writeFile(m_sentinel + L"QX Voice\\same name.dat", std::string(3000, '\x5a')));
    m_sentinelBefore = testfiles::snapshotTree(m_sentinel);
    m_productBefore = testfiles::snapshotTree(m_product);
    // Folders already there from earlier runs go into this set, so they are not taken for a copy
    // made by this test.
    m_guidsBefore = guidFolders();
}

void InteractiveFixture::TearDown()
{
    if (!m_ready)
        return;
    realinput::releaseAll();
    // A copy still running (a test that failed half way) would hold the log.
    for (const std::wstring& guid : guidFolders()) {
        if (!m_guidsBefore.count(guid))
            testprocs::terminateBelow(relocationFolder() + guid + L"\\");
    }
    StandinFixture::TearDown();
}

std::wstring InteractiveFixture::relocationFolder()
{
    return getUserDataDir() + L"setup\\uninstall\\";
}

// Gives the names of the direct subfolders, whatever their form. A relocation folder that does not
// exist yet gives an empty set.
std::set<std::wstring> InteractiveFixture::guidFolders()
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((relocationFolder() + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            names.insert(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

InteractiveFixture::Launched InteractiveFixture::launchPrompt(const std::wstring& arguments)
{
    testsuite::requireDisplay("starts the interactive uninstall");
    Launched launched;
    launched.process = testprocs::start(m_product + L"uninstall.exe", arguments);
    if (launched.process.isValid())
        launched.pid = GetProcessId(launched.process.get());
    return launched;
}

// Waits up to 10 seconds for the new process to show up in the process list under its path,
// matched by id so that another running instance does not count. A timeout there is not reported:
// the caller still gets the started process.
InteractiveFixture::Launched InteractiveFixture::launchProduct()
{
    Launched launched;
    launched.process = testprocs::start(m_product + L"QX.exe", L"");
    if (!launched.process.isValid())
        return launched;
    launched.pid = GetProcessId(launched.process.get());
    const std::wstring product = m_product + L"QX.exe";
    testprocs::waitUntil([&] {
        for (const testprocs::ProcessInfo& info : testprocs::processesBelow(product)) {
            if (info.id == launched.pid)
                return true;
        }
        return false;
    }, 10000);
    return launched;
}

// Leaves a removal stuck in its helper, with the progress window on screen. Failures are recorded
// with EXPECT and returned as false, because ASSERT cannot be used in a function that returns a
// value.
bool InteractiveFixture::startHangingRemoval(Launched* copy, uninstallerwindows::Window* progress)
{
    // Only the prompt is started with the hang: its copy and the copy's helpers inherit it.
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"installstat,qxrun");
    Launched prompt = launchPrompt();
    // Cleared straight after the start, as the prompt already has its own copy of the environment;
    // left set, it would reach later processes of the test too.
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", nullptr);
    const bool confirmed = prompt.isValid() && uninstallerwindows::waitVisible(prompt.pid, 297, 187).hwnd &&
                           clickItem(prompt.pid, L"okButton");
    EXPECT_TRUE(confirmed) << "the prompt did not come up or could not be confirmed";
    if (!confirmed)
        return false;
    // The prompt ends by itself once it has handed over to the copy, so its exit code says nothing
    // about the removal.
    EXPECT_EQ(0, exitCodeOf(prompt));
    *copy = waitForCopy();
    EXPECT_TRUE(copy->isValid()) << "no relocated copy runs";
    if (!copy->isValid())
        return false;
    *progress = uninstallerwindows::waitVisible(copy->pid, 716, 427);
    EXPECT_NE(nullptr, progress->hwnd) << "no progress window 716 x 427";
    return progress->hwnd != nullptr;
}

InteractiveFixture::Launched InteractiveFixture::waitForCopy(unsigned timeoutMs)
{
    Launched launched;
    const std::wstring folder = relocationFolder();
    testprocs::waitUntil([&] {
        for (const testprocs::ProcessInfo& info : testprocs::processesBelow(folder)) {
            // Only a copy made by this test: its folder is new.
            const std::wstring rest = info.exePath.substr(folder.size());
            if (m_guidsBefore.count(rest.substr(0, rest.find(L'\\'))))
                continue;
            launched.process = KmScopedKernelHandle(
                OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, info.id));
            // The process may have ended since it was listed; the search then goes on with the
            // next one.
            if (launched.process.isValid()) {
                launched.pid = info.id;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return launched;
}

// Gives -1 when there is no process or it outlives the timeout. Waiting first matters, since the
// code of a running process reads as 259, STILL_ACTIVE.
int InteractiveFixture::exitCodeOf(const Launched& launched, unsigned timeoutMs)
{
    if (!launched.isValid() || WaitForSingleObject(launched.process.get(), timeoutMs) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(launched.process.get(), &code);
    return static_cast<int>(code);
}

std::vector<accessprobe::Item> InteractiveFixture::itemsOf(unsigned long pid)
{
    return accessprobe::tree(pid);
}

// Reads the tree afresh on each pass and looks at least once, even with a timeout of 0. `found`
// may be null and is left untouched on failure.
bool InteractiveFixture::waitForItem(unsigned long pid, const std::wstring& name, accessprobe::Item* found,
                                     unsigned timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    do {
        const std::vector<accessprobe::Item> items = itemsOf(pid);
        if (const accessprobe::Item* item = accessprobe::find(items, name)) {
            if (found)
                *found = *item;
            return true;
        }
        Sleep(50);
    } while (GetTickCount64() < end);
    return false;
}

bool InteractiveFixture::clickItem(unsigned long pid, const std::wstring& name)
{
    accessprobe::Item item;
    if (!waitForItem(pid, name, &item, 10000))
        return false;
    return realinput::click(item.centreX(), item.centreY());
}

bool InteractiveFixture::dragOtherProcessWindow(const uninstallerwindows::Window& window, int x, int y, int dx,
                                                int dy)
{
    RECT before = {};
    if (!GetWindowRect(window.hwnd, &before))
        return false;
    const DWORD thread = GetWindowThreadProcessId(window.hwnd, nullptr);
    // The move loop runs in the other process, so its state is asked of the thread that owns the
    // window.
    const auto inMoveLoop = [thread] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE) != 0;
    };
    const auto isAt = [&window](int left, int top) {
        RECT now = {};
        return GetWindowRect(window.hwnd, &now) && now.left == left && now.top == top;
    };
    // The moves must wait until the loop has begun, or it could miss part of the distance.
    bool done = realinput::moveTo(x, y) && realinput::press() && testprocs::waitUntil(inMoveLoop, 10000);
    // The moves and the release reach the loop in the order they were made; whether the
    // window follows each move or only lands at the release is the system's setting, so only
    // the end is checked.
    constexpr int kSteps = 4;
    // Multiplying before dividing makes the last step land exactly on the target: dx = 10 gives 2,
    // 5, 7, 10.
    for (int i = 1; done && i <= kSteps; ++i)
        done = realinput::moveTo(x + dx * i / kSteps, y + dy * i / kSteps);
    // Done even when a step failed, so the button does not stay down.
    const bool released = realinput::release();
    return done && released && testprocs::waitUntil([&] { return !inMoveLoop(); }, 10000) &&
           testprocs::waitUntil([&] { return isAt(before.left + dx, before.top + dy); }, 5000);
}

// Uses the rectangle stored in `window`, so after a move the caller needs a fresh one. A window at
// 100,200 is clicked at 120,260.
bool InteractiveFixture::clickBackground(const uninstallerwindows::Window& window)
{
    // Inside the window item, below the caption band and left of the texts and buttons.
    return realinput::click(window.rect.left + 20, window.rect.top + 60);
}

// Gives the colour as 0xRRGGBB, red highest, unlike a COLORREF; "#FF8000" gives 0xFF8000. A failed
// reading gives -1.
long InteractiveFixture::screenPixel(int x, int y)
{
    const realinput::Result result = realinput::runUnix(
        "import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:-");
    // The first line is ImageMagick's "# ImageMagick pixel enumeration" header; the pixel's
    // line then reads "0,0: (r,g,b)  #RRGGBB  ...".
    const size_t hash = result.output.find('#', result.output.find('\n'));
    // Output without a second line ends here too: searching from npos finds nothing.
    if (!result.finished || result.exitCode != 0 || hash == std::string::npos)
        return -1;
    return std::strtol(result.output.substr(hash + 1, 6).c_str(), nullptr, 16);
}

// Gives the colour once readings have agreed for holdMs, otherwise -1. With holdMs 300, a change
// seen at 100 ms is returned by the first equal reading at 400 ms or later. Failed readings never
// count as settled.
long InteractiveFixture::settledScreenPixel(int x, int y, unsigned holdMs, unsigned timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    long held = screenPixel(x, y);
    ULONGLONG since = GetTickCount64();
    while (GetTickCount64() < end) {
        const long now = screenPixel(x, y);
        if (now != held) {
            held = now;
            since = GetTickCount64();
        } else if (held != -1 && GetTickCount64() - since >= holdMs) {
            return held;
        }
    }
    return -1;
}

// `accept` is also given the -1 of a failed reading, so a test such as "differs from the old
// colour" must rule that out itself.
bool InteractiveFixture::waitForScreenPixel(int x, int y, const std::function<bool(long)>& accept, unsigned timeoutMs)
{
    return testprocs::waitUntil([&] { return accept(screenPixel(x, y)); }, timeoutMs);
}

void InteractiveFixture::expectEverythingRemoved()
{
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_FALSE(testregistry::valueExists(standin::kRunKey, L"QX"));
    EXPECT_FALSE(testregistry::keyExists(standin::kProductKey));
    EXPECT_FALSE(testregistry::keyExists(standin::kUninstallKey));
    for (const std::wstring& shortcut : standin::shortcutPaths())
        EXPECT_FALSE(testfiles::exists(shortcut)) << testfiles::toUtf8(shortcut);
    EXPECT_EQ(m_sentinelBefore, testfiles::snapshotTree(m_sentinel));
}

void InteractiveFixture::expectNothingRemoved()
{
    EXPECT_EQ(m_productBefore, testfiles::snapshotTree(m_product));
    EXPECT_TRUE(testregistry::valueExists(standin::kRunKey, L"QX"));
    EXPECT_TRUE(testregistry::keyExists(standin::kProductKey));
    EXPECT_TRUE(testregistry::keyExists(standin::kUninstallKey));
    for (const std::wstring& shortcut : standin::shortcutPaths())
        EXPECT_TRUE(testfiles::exists(shortcut)) << testfiles::toUtf8(shortcut);
    EXPECT_EQ(m_sentinelBefore, testfiles::snapshotTree(m_sentinel));
    // An unchanged set shows that the run stopped before relocating itself.
    EXPECT_EQ(m_guidsBefore, guidFolders()) << "a copy of the uninstaller was made";
}

// Each part is searched for from the line after the previous match. Other lines may lie between,
// but one line cannot serve two parts, so a part listed twice needs two lines.
void InteractiveFixture::expectLogInOrder(const std::vector<std::wstring>& expected)
{
    const std::vector<std::wstring> lines =
        logLines(testfiles::fromUtf16(testfiles::readFile(testfiles::uninstallLogPath())));
    size_t at = 0;
    for (const std::wstring& part : expected) {
        while (at < lines.size() && lines[at].find(part) == std::wstring::npos)
            ++at;
        EXPECT_LT(at, lines.size()) << "missing, or out of order: " << testfiles::toUtf8(part);
        // The log is used up, so every later part would fail as well; one message is enough.
        if (at == lines.size())
            return;
        ++at;
    }
}

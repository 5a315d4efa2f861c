// The removal modes of the real executable, started with real command lines from a copy
// outside the product folder (as the relocated copy is).
#include "tests/e2e/StandinFixture.h"
#include "tests/e2e/UninstallerWindows.h"
#include "tests/support/LogWatch.h"
#include "tests/support/ProtectedSpellings.h"
#include "tests/support/TestRegistry.h"
#include "uninstall/QXUninstallCore.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include "tests/support/TestSuites.h"

namespace {

using uninstallerwindows::Shows;

struct ModeRow {
    const char* name;
    const wchar_t* arguments; // "%F": the product folder without its final backslash
    int mode;
    bool removes;
    Shows window;
    int code; // the exit code
};

void PrintTo(const ModeRow& c, std::ostream* os)
{
    *os << c.name << ": " << ::testing::PrintToString(c.arguments) << " exits " << c.code;
}

QX_SUITE(RemovalModesTest, DISPLAY);

class RemovalModesTest : public StandinFixture, public ::testing::WithParamInterface<ModeRow> {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        m_exe = m_root + L"bin\\uninstall.exe";
        ASSERT_TRUE(testfiles::writeFile(m_exe, ""));
        ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), m_exe.c_str(), FALSE));
    }

    std::wstring expand(const wchar_t* arguments) const
    {
        std::wstring text = arguments;
        const std::wstring folder = withoutTrailingBackslash(m_product);
        for (size_t at = text.find(L"%F"); at != std::wstring::npos; at = text.find(L"%F"))
            text.replace(at, 2, folder);
        return text;
    }

    std::wstring m_exe;
};

TEST_P(RemovalModesTest, CommandLineSelectsModeOfTheRealExecutable)
{
    LogWatch watch(testfiles::uninstallLogPath());
    ASSERT_EQ(GetParam().code, uninstallerwindows::runClosingItsWindow(m_exe, expand(GetParam().arguments), GetParam().window));
    EXPECT_TRUE(watch.contains(L"QXUninstallControl::uninstall, run model is " + std::to_wstring(GetParam().mode) + L"."));
    EXPECT_EQ(!GetParam().removes, testfiles::exists(m_product));
}

INSTANTIATE_TEST_SUITE_P(Rows, RemovalModesTest, ::testing::Values(
    ModeRow{"SilenceDelete", L"-silencedelete -path \"%F\"", 3, true, Shows::Nothing, 0},
    ModeRow{"SilenceDeleteWithEquals", L"-silencedelete -path=\"%F\"", 3, true, Shows::Nothing, 0},
    ModeRow{"PathFirstBothRemovalOptions", L"-path \"%F\" -silencedelete -delete", 2, true, Shows::Progress, 0},
    // A silent removal never falls back to the prompt: without a usable path it ends at once.
    ModeRow{"SilenceDeleteWithMissingFolder", L"-silencedelete -path \"C:\\qxtest\\e2e\\nothing here\"", 3, false,
            Shows::Nothing, 1603},
    ModeRow{"SilenceDeleteWithoutValue", L"-silencedelete -path", 3, false, Shows::Nothing, 1603},
    // The prompt is closed unanswered: cancelled.
    ModeRow{"CapitalLetters", L"-SilenceDelete -path \"%F\"", 0, false, Shows::Prompt, 1602}),
    [](const ::testing::TestParamInfo<ModeRow>& info) { return std::string(info.param.name); });

QX_SUITE(RemovalModesInteractiveTest, DISPLAY);

class RemovalModesInteractiveTest : public StandinFixture {};

// The interactive removal runs the cleaner to its end under its progress window and then
// removes the registry entries and shortcuts; once done, the window closes when asked.
TEST_F(RemovalModesInteractiveTest, RemovesFilesRegistryAndShortcuts)
{
    const std::wstring exe = m_root + L"bin\\uninstall.exe";
    ASSERT_TRUE(testfiles::writeFile(exe, ""));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), exe.c_str(), FALSE));
    const std::wstring keep = standin::programsFolder() + L"\\QX语音\\QX帮助.lnk";
    ASSERT_TRUE(testfiles::writeFile(keep, "another shortcut"));

    ASSERT_EQ(0, uninstallerwindows::runClosingItsWindow(exe, L"-delete -path \"" + withoutTrailingBackslash(m_product) + L"\"",
                             Shows::Progress));
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_FALSE(testregistry::keyExists(standin::kProductKey));
    EXPECT_FALSE(testregistry::keyExists(standin::kUninstallKey));
    for (const std::wstring& shortcut : standin::shortcutPaths())
        EXPECT_FALSE(testfiles::exists(shortcut)) << testfiles::toUtf8(shortcut);
    EXPECT_TRUE(testfiles::exists(keep));
    EXPECT_FALSE(testfiles::exists(standin::programsFolder() + L"\\柯摩拉"));
    DeleteFileW(keep.c_str());
}

TEST_F(RemovalModesInteractiveTest, RefusedFolderIsLeftAlone)
{
    const std::wstring exe = m_root + L"bin\\uninstall.exe";
    ASSERT_TRUE(testfiles::writeFile(exe, ""));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), exe.c_str(), FALSE));
    const std::wstring desktop = standin::desktopFolder();
    const auto before = testfiles::snapshotTree(desktop);
    ASSERT_FALSE(before.empty()); // the stand-in's shortcuts are there

    LogWatch watch(testfiles::uninstallLogPath());
    ASSERT_EQ(1603, testprocs::run(exe, L"-silencedelete -path \"" + desktop + L"\"")) << "refused";
    EXPECT_EQ(before, testfiles::snapshotTree(desktop));
    EXPECT_TRUE(watch.contains(L"QXUninstallControl::uninstall, run model is 3."));
    EXPECT_TRUE(watch.contains(L"refused to remove " + desktop + L"\\"));
}

TEST_F(RemovalModesInteractiveTest, RelativePathIsTheFolderItNamesWhenStarted)
{
    // The cleaner moves its current folder before it deletes; a relative -path must still
    // mean the folder it named at the start.
    const std::wstring exe = m_root + L"bin\\uninstall.exe";
    ASSERT_TRUE(testfiles::writeFile(exe, ""));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(testfiles::writeFile(m_root + L"bin\\Program Files\\QX Voice\\decoy.txt", "not the product"));

    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(m_root.c_str()));
    const int code = testprocs::run(exe, L"-silencedelete -path \"Program Files\\QX Voice\"");
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(0, code);
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_EQ("not the product", testfiles::readFile(m_root + L"bin\\Program Files\\QX Voice\\decoy.txt"));
}

TEST_F(RemovalModesInteractiveTest, RemovalStartedFromInsideTheProductFolderDoesNotEndItself)
{
    // Started by hand from the product folder, the cleaner must not count itself among the
    // product's programs to end. Its own running file cannot be deleted; it moves out of the
    // product into a folder of its own that waits for the restart. (The folder itself stays:
    // it is this process's current folder, its executable's folder.)
    LogWatch watch(testfiles::uninstallLogPath());
    const std::wstring self = m_product + L"uninstall.exe";
    // Its own running file waits for the restart outside the product, and the emptied folder
    // stays as the process's current folder: not everything is removed.
    ASSERT_EQ(1603, testprocs::run(self, L"-silencedelete -path \"" + withoutTrailingBackslash(m_product) + L"\""));
    EXPECT_TRUE(watch.contains(L"End delete files."));
    EXPECT_TRUE(watch.contains(L"delete file " + self + L" fail, last error is "));
    EXPECT_TRUE(watch.contains(L"move file " + self + L" to C:\\QX.DeleteAtRestart"));
    EXPECT_FALSE(testfiles::exists(self));
    EXPECT_TRUE(testfiles::snapshotTree(m_product).empty()) << "everything else of the product is gone";
}

TEST_F(RemovalModesInteractiveTest, UninstallerInTheProductFolderIsNotEndedAsAProductProgram)
{
    // A program named as the uninstaller runs from the product folder; the removal ends the
    // product's programs there, but never an uninstaller.
    const std::wstring uninstaller = m_product + L"Uninstall.exe";
    ASSERT_TRUE(DeleteFileW((m_product + L"uninstall.exe").c_str()));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"QX.exe").c_str(), uninstaller.c_str(), FALSE));
    KmScopedKernelHandle running = testprocs::start(uninstaller, L"");
    ASSERT_TRUE(running.isValid());
    ASSERT_TRUE(testprocs::waitUntil([&] { return !testprocs::processesBelow(uninstaller).empty(); }, 10000));
    KmScopedKernelHandle product = testprocs::start(m_product + L"QX.exe", L"");
    ASSERT_TRUE(testprocs::waitUntil([&] { return !testprocs::processesBelow(m_product + L"QX.exe").empty(); }, 10000));

    LogWatch watch(testfiles::uninstallLogPath());
    // The running file is left for the restart.
    EXPECT_EQ(3010, testprocs::run(copyOutside(), L"-silencedelete -path \"" + withoutTrailingBackslash(m_product) + L"\""));
    EXPECT_TRUE(testprocs::isRunning(running)) << "the uninstaller was ended as a product program";
    EXPECT_FALSE(testprocs::isRunning(product)) << "the product itself is still ended";
    EXPECT_TRUE(watch.contains(L"delete file " + uninstaller + L" fail, last error is "));
    TerminateProcess(running.get(), 0);
    WaitForSingleObject(running.get(), 5000);
}

TEST_F(RemovalModesInteractiveTest, ProductFolderAsCurrentFolderIsLeftBeforeTheRemoval)
{
    // The uninstall shortcut starts the uninstaller in the product folder. A process whose
    // current folder it is holds it open: this one keeps it...
    const std::wstring idle = m_root + L"other\\idle.exe";
    ASSERT_TRUE(testfiles::writeFile(idle, ""));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"QX.exe").c_str(), idle.c_str(), FALSE));
    const std::wstring folder = withoutTrailingBackslash(m_product);
    {
        KmScopedKernelHandle holder = testprocs::start(idle, L"", m_product);
        ASSERT_TRUE(holder.isValid());
        ASSERT_TRUE(testprocs::waitUntil([&] { return !testprocs::processesBelow(idle).empty(); }, 10000));
        LogWatch watch(testfiles::uninstallLogPath());
        // The folder stays, and nothing will remove it: not everything was removed.
        ASSERT_EQ(1603, testprocs::run(copyOutside(), L"-silencedelete -path \"" + folder + L"\""));
        EXPECT_TRUE(watch.contains(L"RemoveDirectory " + m_product + L" fail, last error is 32"));
        EXPECT_TRUE(watch.contains(L"product folder kept"));
        TerminateProcess(holder.get(), 0);
        WaitForSingleObject(holder.get(), 5000);
    }
    // (An emptied folder is no longer a QX installation: the uninstaller is put back.)
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), (m_product + L"uninstall.exe").c_str(),
                          FALSE));
    // ...but the uninstaller moves its own current folder away first, and the folder goes.
    LogWatch watch(testfiles::uninstallLogPath());
    ASSERT_EQ(0, testprocs::run(copyOutside(), L"-silencedelete -path \"" + folder + L"\"", 60000, m_product));
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_TRUE(watch.contains(L"Uninstall result: 1 files deleted, 0 files not deleted, product folder removed"));
}

TEST_F(RemovalModesInteractiveTest, SilentStartFromDownloadsRemovesNothing)
{
    // Modes 0 and 1 take the executable's own folder for the product folder.
    PWSTR path = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path)));
    const std::wstring downloads = path;
    CoTaskMemFree(path);
    const std::wstring exe = downloads + L"\\uninstall.exe";
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(protectedspellings::placeSentinel(downloads));
    const std::wstring before = testfiles::treeChecksum(downloads, protectedspellings::checksumExclusions());

    LogWatch watch(testfiles::uninstallLogPath());
    const int code = testprocs::run(exe, L"-silence");
    // The run has ended, and a copy it started would be named in its log (checked below), so
    // nothing is left that could still write.
    const std::wstring after = testfiles::treeChecksum(downloads, protectedspellings::checksumExclusions());
    protectedspellings::removeSentinel(downloads);
    DeleteFileW(exe.c_str());
    EXPECT_EQ(1603, code) << "refused";
    EXPECT_EQ(before, after);
    EXPECT_TRUE(watch.contains(L"QXUninstallCore::prepareUninstall, refused to remove " + downloads +
                               L"\\: it is or holds a system or user folder."));
    EXPECT_FALSE(watch.contains(L"runExeFile"));
}

// Every thread of process `id` stopped, as a debugger stops a program.
void suspendProcess(DWORD id)
{
    KmScopedKernelHandle threads(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 thread = {};
    thread.dwSize = sizeof thread;
    for (BOOL more = Thread32First(threads.get(), &thread); more; more = Thread32Next(threads.get(), &thread)) {
        if (thread.th32OwnerProcessID != id)
            continue;
        KmScopedKernelHandle handle(OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread.th32ThreadID));
        if (handle)
            SuspendThread(handle.get());
    }
}

TEST_F(RemovalModesInteractiveTest, StalledHolderOfTheLogLockDoesNotStallTheRemoval)
{
    const int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(testfiles::writeFile(m_product + L"many\\" + std::to_wstring(i) + L".dat", "x"));
    // A writer of the same log takes the shared lock and is then stopped while holding it.
    KmScopedKernelHandle holding(CreateEventW(nullptr, TRUE, FALSE, L"QXLogWriterHolding"));
    const std::wstring log = testfiles::uninstallLogPath();
    KmScopedKernelHandle holder =
        testprocs::start(testfiles::programFolder() + L"logwriter.exe", L"--hold \"" + log + L"\"");
    ASSERT_TRUE(holder.isValid());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holding.get(), 10000));
    suspendProcess(GetProcessId(holder.get()));

    LogWatch watch(log);
    const ULONGLONG start = GetTickCount64();
    const int code = testprocs::run(copyOutside(), L"-silencedelete -path \"" + withoutTrailingBackslash(m_product) + L"\"",
                                    170000);
    const ULONGLONG elapsed = GetTickCount64() - start;
    TerminateProcess(holder.get(), 0);
    WaitForSingleObject(holder.get(), 5000);

    EXPECT_EQ(0, code);
    // Waiting the lock's time-out on every line would take more than an hour.
    EXPECT_LT(elapsed, 60000u);
    EXPECT_FALSE(testfiles::exists(m_product));
    const std::vector<std::wstring> lines = watch.newLines();
    int deleted = 0;
    for (const std::wstring& line : lines)
        if (line.compare(0, 12, L"delete file ") == 0 && line.find(L" success") != std::wstring::npos)
            ++deleted;
    EXPECT_EQ(kFiles + static_cast<int>(standin::productFiles().size()), deleted);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(L"Uninstall result: " + std::to_wstring(deleted) + L" files deleted, 0 files not deleted, "
              L"product folder removed",
              lines.back());
}

} // namespace

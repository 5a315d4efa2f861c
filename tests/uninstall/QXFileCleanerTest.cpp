#include "uninstall/QXFileCleaner.h"

#include "tests/support/LogWatch.h"
#include "tests/support/RestartFolders.h"
#include "tests/support/StandinInstallation.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLinks.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/TestRegistry.h"
#include "tests/uninstall/RecordingObserver.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXProductConfig.h"
#include "uninstall/SetupLog.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The lines of a removal from "End delete files." to the end of the log.
std::vector<std::wstring> linesFromEnd(const LogWatch& watch)
{
    const std::vector<std::wstring> lines = watch.newLines();
    const auto end = std::find(lines.begin(), lines.end(), L"End delete files.");
    return end == lines.end() ? std::vector<std::wstring>() : std::vector<std::wstring>(end, lines.end());
}

class QXFileCleanerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = testfiles::freshFolder(L"cleaner");
        m_product = m_root + L"QX Voice\\";
        CreateDirectoryW(m_product.c_str(), nullptr);
        // Only a QX installation is removed; an empty version folder marks one (as a folder
        // a previous removal left half done) without adding a file to any count.
        CreateDirectoryW((m_product + kProductVersionStat).c_str(), nullptr);
        m_record = m_root + L"helpers.txt";
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", m_record.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", nullptr);
        SetEnvironmentVariableW(L"QX_STANDIN_HANG", nullptr);
        testprocs::terminateBelow(m_root);
        testfiles::removeTree(m_root);
        testfiles::removeTree(getInstallSetupDir(m_product));
        // Files a test left in use were scheduled for a restart of the test prefix.
        testregistry::removePendingRenamesBelow(m_root);
        restartfolders::clean();
    }

    void installStandin(int number = 7)
    {
        standin::Options options;
        options.productNumber = number;
        options.registry = false;
        options.shortcuts = false;
        std::wstring error;
        // ASSERT_TRUE leaves only the function it stands in, which must return void.
        ASSERT_TRUE(standin::install(m_product, testfiles::programFolder(), options, &error))
            << testfiles::toUtf8(error);
    }

    // Runs the cleaner on the calling thread, so the log, the disk and the observer can be checked
    // as soon as this returns. The observer may be null.
    void clean(QXUninstallObserver* observer)
    {
        QXFileCleaner cleaner;
        cleaner.setObserver(observer);
        cleaner.setPath(m_product);
        cleaner.execute();
    }

    std::wstring m_root;
    std::wstring m_product;
    std::wstring m_record;
};

TEST_F(QXFileCleanerTest, ReportsHelpersThenEachFileThenFinish)
{
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"})
        ASSERT_TRUE(testfiles::writeFile(m_product + L"sub\\" + name, "x"));
    RecordingObserver observer;
    clean(&observer);

    const std::vector<RecordingObserver::Progress> reports = observer.progress();
    ASSERT_EQ(6u, reports.size());
    const std::wstring version = m_product + kProductVersionStat + L"\\";
    EXPECT_EQ(m_product + L"UnInstall.exe", reports[0].file);
    EXPECT_EQ(version + L"installstat.exe", reports[1].file);
    EXPECT_EQ(version + L"qxrun.exe", reports[2].file);
    std::vector<std::wstring> files;
    for (size_t i = 0; i < reports.size(); ++i) {
        // The count starts at 1 and rises by one with each report, while the total stays at 200
        // however few files there are.
        EXPECT_EQ(static_cast<int>(i) + 1, reports[i].done);
        EXPECT_EQ(200, reports[i].total);
        if (i >= 3)
            files.push_back(reports[i].file);
    }
    // Sorted because the order in which the files are visited is not part of what is checked.
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::wstring>{m_product + L"sub\\a.txt", m_product + L"sub\\b.txt",
                                         m_product + L"sub\\c.txt"}),
              files);
    EXPECT_EQ((std::vector<std::wstring>{L"progress", L"progress", L"progress", L"progress", L"progress",
                                         L"progress", L"finished"}),
              observer.events());
    EXPECT_FALSE(testfiles::exists(m_product));
}

TEST_F(QXFileCleanerTest, ReportsGoPastTheFixedTotal)
{
    // 250 files and 3 helpers give 253 reports, so the count passes the total of 200 and must not
    // be capped.
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(testfiles::writeFile(m_product + L"many\\" + std::to_wstring(i) + L".dat", "x"));
    RecordingObserver observer;
    clean(&observer);
    const std::vector<RecordingObserver::Progress> reports = observer.progress();
    ASSERT_EQ(253u, reports.size());
    EXPECT_EQ(253, reports.back().done);
    EXPECT_EQ(200, reports.back().total);
    EXPECT_EQ(1, observer.m_finished.load());
}

TEST_F(QXFileCleanerTest, RemovesWholeStandinInstallation)
{
    installStandin();
    LogWatch watch(SetupLog::instance().path());
    clean(nullptr);
    EXPECT_FALSE(testfiles::exists(m_product));
    for (const std::wstring& file : standin::productFiles())
        EXPECT_TRUE(watch.contains(L"delete file " + m_product + file + L" success")) << testfiles::toUtf8(file);
    EXPECT_TRUE(watch.contains(L"End delete files."));
    // The log names RemoveDirectory when a folder could not be removed, so its absence shows that
    // no folder failed.
    EXPECT_FALSE(watch.contains(L"RemoveDirectory"));
}

struct InfoCase {
    const char* name;
    const char* contents; // nullptr: no file
    int number;
};

void PrintTo(const InfoCase& c, std::ostream* os)
{
    *os << c.name;
}

class QXFileCleanerProductInfoTest : public QXFileCleanerTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(QXFileCleanerProductInfoTest, HelpersGetTheirExactCommandLines)
{
    installStandin();
    const std::wstring info = getInstallSetupDir(m_product) + L"ProductInfo.txt";
    if (GetParam().contents)
        ASSERT_TRUE(testfiles::writeFile(info, GetParam().contents));
    else
        DeleteFileW(info.c_str());

    clean(nullptr);
    const std::string expected = "installstat\t\"|{setup.config.product_version_stat}|" +
                                 std::to_string(GetParam().number) + "|u|\"\nqxrun\t-unreg\n";
    EXPECT_EQ(expected, testfiles::readFile(m_record));
}

INSTANTIATE_TEST_SUITE_P(Files, QXFileCleanerProductInfoTest, ::testing::Values(
    InfoCase{"Seven", "\xEF\xBB\xBFname=7\r\nother=3\r\n", 7},
    InfoCase{"Zero", "\xEF\xBB\xBFname=0\r\n", 1},
    InfoCase{"NothingAfterEquals", "\xEF\xBB\xBFname=\r\n", 1},
    InfoCase{"NoEquals", "\xEF\xBB\xBFname 9\r\n", 1},
    InfoCase{"Negative", "\xEF\xBB\xBFname=-3\r\n", -3},
    InfoCase{"BlanksAndTrailingText", "\xEF\xBB\xBFname=  12abc\r\n", 12},
    InfoCase{"OnlyFirstLineCounts", "\xEF\xBB\xBFname\r\nid=5\r\n", 1},
    InfoCase{"WithoutByteOrderMark", "name=5\r\n", 5},
    InfoCase{"Missing", nullptr, 1}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

TEST_F(QXFileCleanerTest, HangingHelperIsLeftAfterTenSecondsAndWaitsForTheRestartOutsideTheProduct)
{
    installStandin();
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"qxrun");
    LogWatch watch(SetupLog::instance().path());
    clean(nullptr);
    EXPECT_TRUE(watch.contains(L"runExeFile, WaitForSingleObject timeout."));
    EXPECT_TRUE(watch.contains(L"End delete files."));
    const std::wstring helper = m_product + kProductVersionStat + L"\\qxrun.exe";
    EXPECT_FALSE(testfiles::exists(m_product + L"QX.exe"));
    EXPECT_FALSE(testfiles::exists(m_product + L"data"));
    // The running program's image cannot go now. It can move, though: into a folder of its
    // own at the volume root that only administrators can change, where it goes at the next
    // restart with that folder; the folders it came from go now.
    EXPECT_TRUE(watch.contains(L"delete file " + helper + L" fail, last error is 5"));
    EXPECT_FALSE(testfiles::exists(helper));
    EXPECT_FALSE(testfiles::exists(m_product)) << "nothing keeps the product folder";
    const std::vector<std::wstring> waiting = restartfolders::list();
    ASSERT_EQ(1u, waiting.size());
    EXPECT_TRUE(testfiles::exists(waiting[0] + L"\\1"));
    EXPECT_TRUE(watch.contains(L"move file " + helper + L" to " + waiting[0] + L"\\1"));
    EXPECT_TRUE(watch.contains(L"Uninstall result: " + std::to_wstring(standin::productFiles().size() - 1) +
                               L" files deleted, 1 files not deleted, product folder removed"));
    if (testregistry::canSchedulePendingRenames()) {
        EXPECT_TRUE(watch.contains(L"delete file " + helper + L" scheduled at restart"));
        EXPECT_TRUE(watch.contains(L"remove directory " + waiting[0] + L" scheduled at restart"));
        EXPECT_TRUE(watch.contains(L"Uninstall result: 2 items scheduled for removal at restart"));
        using Operation = std::pair<std::wstring, std::wstring>;
        EXPECT_EQ((std::vector<Operation>{{L"\\??\\" + waiting[0] + L"\\1", L""}, {L"\\??\\" + waiting[0], L""}}),
                  testregistry::pendingRenamesBelow(waiting[0]));
        EXPECT_TRUE(testregistry::pendingRenamesBelow(m_root).empty()) << "nothing waits at the product's paths";
    }
}

TEST_F(QXFileCleanerTest, EndsProcessesRunningDirectlyFromProductFolder)
{
    installStandin();
    const std::wstring other = m_root + L"elsewhere\\QX.exe";
    const std::wstring nested = m_product + L"plugins\\QX.exe";
    SHCreateDirectory(nullptr, (m_root + L"elsewhere").c_str());
    ASSERT_TRUE(CopyFileW((m_product + L"QX.exe").c_str(), other.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((m_product + L"QX.exe").c_str(), nested.c_str(), FALSE));

    // Started through an upper-case spelling of the folder: still the product folder.
    std::wstring upper = m_product;
    for (wchar_t& c : upper)
        c = towupper(c);
    KmScopedKernelHandle product = testprocs::start(upper + L"QX.exe", L"");
    KmScopedKernelHandle elsewhere = testprocs::start(other, L"");
    KmScopedKernelHandle inSubfolder = testprocs::start(nested, L"");
    ASSERT_TRUE(product.isValid() && elsewhere.isValid() && inSubfolder.isValid());
    // A process shows its executable's path once it has started up.
    ASSERT_TRUE(testprocs::waitUntil([&] { return testprocs::processesBelow(m_root).size() == 3; }, 10000));

    clean(nullptr);
    EXPECT_FALSE(testprocs::isRunning(product)) << "the product's QX.exe must be ended";
    EXPECT_TRUE(testprocs::isRunning(elsewhere));
    EXPECT_TRUE(testprocs::isRunning(inSubfolder)) << "only programs directly in the folder are ended";
    EXPECT_FALSE(testfiles::exists(m_product + L"QX.exe")) << "the ended product's file is deleted";
}

TEST_F(QXFileCleanerTest, DirectoryLinkIsNeverEntered)
{
    const std::wstring outside = m_root + L"outside\\";
    ASSERT_TRUE(testfiles::writeFile(outside + L"precious.txt", "keep me"));
    ASSERT_TRUE(testfiles::writeFile(outside + L"inner\\also.txt", "keep me too"));
    ASSERT_TRUE(testfiles::writeFile(m_product + L"own.txt", "product"));
    // Creating a symbolic link can be refused, for instance for lack of the privilege, so the test
    // is skipped then rather than failed.
    if (!testlinks::makeDirectoryLink(withoutTrailingBackslash(outside), m_product + L"linked"))
        GTEST_SKIP() << "no directory link could be made here";
    // Taken before the run, so that the comparison afterwards shows a change to anything behind
    // the link.
    const auto before = testfiles::snapshotTree(outside);

    LogWatch watch(SetupLog::instance().path());
    RecordingObserver observer;
    clean(&observer);

    EXPECT_EQ(before, testfiles::snapshotTree(outside)) << "files behind the link were touched";
    for (const RecordingObserver::Progress& report : observer.progress())
        EXPECT_EQ(std::wstring::npos, report.file.find(L"linked\\")) << testfiles::toUtf8(report.file);
    EXPECT_FALSE(testfiles::exists(m_product + L"own.txt"));
    EXPECT_TRUE(watch.contains(L"remove link " + m_product + L"linked"));
    if (testlinks::isWine()) {
        EXPECT_TRUE(testlinks::removeLink(m_product + L"linked"));
        // Wine's RemoveDirectoryW acts on a Unix link's target (and fails, it is not empty);
        // on Windows it removes the link alone and the product folder goes too.
        return;
    }
    EXPECT_FALSE(testfiles::exists(m_product));
}

TEST_F(QXFileCleanerTest, RemovesPathsLongerThanMaxPath)
{
    std::wstring deep = m_product;
    // Each round adds 43 characters, so no single folder name comes near the length limit for one
    // name, while the whole path passes the 260 of MAX_PATH.
    while (deep.size() < 300)
        deep += L"a-rather-long-folder-name-to-pass-max-path\\";
    const std::wstring file = deep + L"deep file.txt";
    ASSERT_GT(file.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_TRUE(testfiles::writeFile(file, "deep"));
    ASSERT_TRUE(testfiles::exists(file));

    LogWatch watch(SetupLog::instance().path());
    clean(nullptr);
    EXPECT_FALSE(testfiles::exists(file));
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_TRUE(watch.contains(L"delete file " + file + L" success")) << "the log shows the plain path";
    // This prefix is the Win32 form for long paths; it must not show up in messages.
    EXPECT_FALSE(watch.contains(L"\\\\?\\"));
}

TEST_F(QXFileCleanerTest, ReadOnlyAndLockedFilesStayWithTheirFolders)
{
    const std::wstring readOnly = m_product + L"ro\\fixed.txt";
    const std::wstring locked = m_product + L"busy\\open.txt";
    ASSERT_TRUE(testfiles::writeFile(readOnly, "ro"));
    ASSERT_TRUE(testfiles::writeFile(locked, "busy"));
    ASSERT_TRUE(testfiles::writeFile(m_product + L"free.txt", "free"));
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    KmScopedKernelHandle held(CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.isValid());

    LogWatch watch(SetupLog::instance().path());
    RecordingObserver observer;
    clean(&observer);
    held.reset();

    EXPECT_TRUE(testfiles::exists(readOnly));
    EXPECT_TRUE(testfiles::exists(locked));
    EXPECT_FALSE(testfiles::exists(m_product + L"free.txt"));
    EXPECT_TRUE(watch.contains(L"delete file " + readOnly + L" fail, last error is 5"));
    EXPECT_TRUE(watch.contains(L"delete file " + locked + L" fail, last error is 32"));
    EXPECT_TRUE(watch.contains(L"RemoveDirectory " + m_product + L" fail, last error is "));
    EXPECT_EQ(6u, observer.progress().size()) << "failed files are reported too";
    EXPECT_EQ(1, observer.m_finished.load());
    // The file in use goes at the next restart with its folder; the read-only file stays
    // and keeps its folder and the product folder.
    EXPECT_FALSE(watch.contains(L"delete file " + readOnly + L" scheduled"));
    EXPECT_FALSE(watch.contains(L"remove directory " + m_product + L"ro"));
    EXPECT_FALSE(watch.contains(L"remove directory " + withoutTrailingBackslash(m_product) + L" "));
    const std::vector<std::wstring> end = linesFromEnd(watch);
    ASSERT_FALSE(end.empty());
    if (testregistry::canSchedulePendingRenames()) {
        EXPECT_TRUE(watch.contains(L"delete file " + locked + L" scheduled at restart"));
        EXPECT_TRUE(watch.contains(L"remove directory " + m_product + L"busy scheduled at restart"));
        EXPECT_EQ(L"Uninstall result: 1 files deleted, 2 files not deleted, product folder kept", end[end.size() - 2]);
        EXPECT_EQ(L"Uninstall result: 2 items scheduled for removal at restart", end.back());
    }
}

TEST_F(QXFileCleanerTest, ResultLineEndsEveryRemoval)
{
    for (const wchar_t* name : {L"a.txt", L"sub\\b.txt", L"sub\\deeper\\c.txt"})
        ASSERT_TRUE(testfiles::writeFile(m_product + name, "x"));
    CreateDirectoryW((m_product + L"empty").c_str(), nullptr);
    LogWatch watch(SetupLog::instance().path());
    clean(nullptr);
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_EQ((std::vector<std::wstring>{L"End delete files.",
                                         L"Uninstall result: 3 files deleted, 0 files not deleted, product folder removed"}),
              linesFromEnd(watch));
}

TEST_F(QXFileCleanerTest, FileHeldOpenGoesAtRestartWithItsFoldersAndNothingElse)
{
    if (!testregistry::canSchedulePendingRenames())
        GTEST_SKIP() << "scheduling a deletion at restart needs administrator rights";
    const std::wstring locked = m_product + L"busy\\deeper\\open.txt";
    ASSERT_TRUE(testfiles::writeFile(locked, "busy"));
    ASSERT_TRUE(testfiles::writeFile(m_product + L"busy\\free.txt", "free"));
    ASSERT_TRUE(testfiles::writeFile(m_product + L"other\\free.txt", "free"));
    KmScopedKernelHandle held(CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.isValid());

    using Operation = std::pair<std::wstring, std::wstring>;
    const std::vector<Operation> before = testregistry::pendingRenames();
    LogWatch watch(SetupLog::instance().path());
    clean(nullptr);
    held.reset();

    // Files before their folders, the deepest folder first, the product folder last; and
    // nothing else anywhere.
    const std::wstring product = withoutTrailingBackslash(m_product);
    const std::vector<Operation> expected = {{L"\\??\\" + locked, L""},
                                             {L"\\??\\" + m_product + L"busy\\deeper", L""},
                                             {L"\\??\\" + m_product + L"busy", L""},
                                             {L"\\??\\" + product, L""}};
    EXPECT_EQ(expected, testregistry::pendingRenamesBelow(m_root));
    std::vector<Operation> added(testregistry::pendingRenames());
    ASSERT_GE(added.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), added.begin())) << "scheduled operations were lost";
    added.erase(added.begin(), added.begin() + before.size());
    EXPECT_EQ(expected, added);
    EXPECT_TRUE(watch.contains(L"delete file " + locked + L" fail, last error is 32"));
    EXPECT_TRUE(watch.contains(L"delete file " + locked + L" scheduled at restart"));
    EXPECT_TRUE(watch.contains(L"remove directory " + m_product + L"busy\\deeper scheduled at restart"));
    EXPECT_TRUE(watch.contains(L"remove directory " + product + L" scheduled at restart"));
    EXPECT_EQ((std::vector<std::wstring>{
                  L"End delete files.", L"RemoveDirectory " + m_product + L" fail, last error is 145",
                  L"remove directory " + product + L" scheduled at restart",
                  L"Uninstall result: 2 files deleted, 1 files not deleted, product folder kept",
                  L"Uninstall result: 4 items scheduled for removal at restart"}),
              linesFromEnd(watch));
    EXPECT_FALSE(testfiles::exists(m_product + L"other"));
}

TEST_F(QXFileCleanerTest, ProgressFollowsTheListingDepthFirst)
{
    for (const wchar_t* name : {L"b.txt", L"a\\1.txt", L"a\\x\\2.txt", L"a\\3.txt", L"c\\4.txt", L"d.txt"})
        ASSERT_TRUE(testfiles::writeFile(m_product + name, "x"));
    // The order the removal has always had: each folder in the order the file system lists
    // it, a subfolder emptied where it is met.
    std::vector<std::wstring> expected;
    std::function<void(const std::wstring&)> walk = [&](const std::wstring& folder) {
        WIN32_FIND_DATAW entry;
        KmScopedFindHandle find(FindFirstFileW((folder + L"*.*").c_str(), &entry));
        ASSERT_TRUE(find.isValid());
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                walk(folder + name + L"\\");
            } else {
                expected.push_back(folder + name);
            }
        } while (FindNextFileW(find.get(), &entry));
    };
    walk(m_product);

    RecordingObserver observer;
    clean(&observer);
    std::vector<std::wstring> reported;
    for (size_t i = 3; i < observer.progress().size(); ++i)
        reported.push_back(observer.progress()[i].file);
    EXPECT_EQ(expected, reported);
    EXPECT_FALSE(testfiles::exists(m_product));
}

// Runs `body` on a new thread with about `bytes` of stack left. Wine gives every thread and
// fiber at least 1 MiB whatever is asked for, so the thread first takes all but `bytes` of
// its stack for itself.
struct SmallStack {
    std::function<void()> body;
    size_t bytes;
    bool finished = false;

    static DWORD WINAPI threadMain(void* parameter)
    {
        auto* self = static_cast<SmallStack*>(parameter);
        MEMORY_BASIC_INFORMATION region = {};
        char here = 0;
        VirtualQuery(&here, &region, sizeof region);
        const size_t left = static_cast<size_t>(&here - static_cast<char*>(region.AllocationBase));
        if (left > self->bytes) {
            volatile char* taken = static_cast<volatile char*>(__builtin_alloca(left - self->bytes));
            taken[0] = 0;
        }
        callBody(self);
        return 0;
    }
    __attribute__((noinline)) static void callBody(SmallStack* self)
    {
        self->body();
        self->finished = true;
    }
};

bool runOnSmallStack(size_t bytes, std::function<void()> body)
{
    SmallStack stack{std::move(body), bytes};
    KmScopedKernelHandle thread(
        CreateThread(nullptr, bytes, &SmallStack::threadMain, &stack, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread)
        return false;
    WaitForSingleObject(thread.get(), INFINITE);
    return stack.finished;
}

TEST_F(QXFileCleanerTest, DeepTreeIsRemovedOnASmallStack)
{
    // A walk that calls itself per level needs about a kilobyte of stack for each and runs out
    // of 64 KiB some sixty levels down. (Wine resolves a deep path one folder at a time, so a
    // much deeper tree would only make the test slow.)
    const int kLevels = 300;
    std::wstring folder = toExtendedPath(m_product);
    for (int level = 0; level < kLevels; ++level) {
        folder += L"d\\";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << "level " << level << ", error " << GetLastError();
        if (level % 100 == 99) {
            ASSERT_TRUE(testfiles::writeFile(folder + L"f.txt", "deep"));
        }
    }
    LogWatch watch(SetupLog::instance().path());
    QXFileCleaner cleaner;
    cleaner.setPath(m_product);
    // A stack overflow would end this whole process; finishing is what is tested.
    ASSERT_TRUE(runOnSmallStack(64 * 1024, [&] { cleaner.execute(); }));
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_TRUE(watch.contains(L"Uninstall result: 3 files deleted, 0 files not deleted, product folder removed"));
}

TEST_F(QXFileCleanerTest, FolderThatCannotBeListedIsLoggedWithItsError)
{
    // Only a folder's permissions can stop it being listed while it is there; Wine keeps no
    // permissions of its own.
    const std::wstring closed = m_product + L"closed";
    ASSERT_TRUE(testfiles::writeFile(closed + L"\\inside.txt", "x"));
    ASSERT_TRUE(testfiles::writeFile(m_product + L"open.txt", "x"));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;0x1;;;WD)(A;;FA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SetFileSecurityW(closed.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    WIN32_FIND_DATAW entry;
    if (KmScopedFindHandle(FindFirstFileW((closed + L"\\*").c_str(), &entry)).isValid()) {
        GTEST_SKIP() << (testlinks::isWine() ? "Wine does not enforce folder permissions"
                                              : "the folder can still be listed (backup rights?)");
    }
    LogWatch watch(SetupLog::instance().path());
    clean(nullptr);
    EXPECT_TRUE(watch.contains(L"list directory " + closed + L" fail, last error is 5"));
    EXPECT_FALSE(testfiles::exists(m_product + L"open.txt"));
    EXPECT_TRUE(watch.contains(L"product folder kept"));
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                                     nullptr));
    SetFileSecurityW(closed.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
}

TEST_F(QXFileCleanerTest, ExtendedSpellingOfTheFolderStillEndsItsPrograms)
{
    installStandin();
    KmScopedKernelHandle product = testprocs::start(m_product + L"QX.exe", L"");
    ASSERT_TRUE(product.isValid());
    ASSERT_TRUE(testprocs::waitUntil([&] { return !testprocs::processesBelow(m_product).empty(); }, 10000));
    QXFileCleaner cleaner;
    cleaner.setPath(L"\\\\?\\" + m_product);
    cleaner.execute();
    EXPECT_FALSE(testprocs::isRunning(product));
    EXPECT_FALSE(testfiles::exists(m_product));
}

TEST_F(QXFileCleanerTest, RefusesAUserShellFolder)
{
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE));
    const std::wstring sentinel = std::wstring(desktop) + L"\\qx-cleaner-sentinel.txt";
    ASSERT_TRUE(testfiles::writeFile(sentinel, "must stay"));

    LogWatch watch(SetupLog::instance().path());
    RecordingObserver observer;
    QXFileCleaner cleaner;
    cleaner.setObserver(&observer);
    cleaner.setPath(std::wstring(desktop) + L"\\");
    cleaner.execute();

    EXPECT_EQ("must stay", testfiles::readFile(sentinel));
    DeleteFileW(sentinel.c_str());
    EXPECT_TRUE(watch.contains(L"refused to remove " + std::wstring(desktop) + L"\\"));
    EXPECT_FALSE(watch.contains(L"Begin delete files"));
    EXPECT_FALSE(watch.contains(L"runExeFile"));
    EXPECT_TRUE(observer.progress().empty());
    EXPECT_EQ(0, observer.m_finished.load());
    // The window must still hear of the end, without the removal of registry and shortcuts.
    EXPECT_EQ(std::vector<std::wstring>{L"nothing removed"}, observer.events());
}

TEST_F(QXFileCleanerTest, EmptyPathStopsBeforeDeletingAndReportsNothingRemoved)
{
    LogWatch watch(SetupLog::instance().path());
    RecordingObserver observer;
    QXFileCleaner cleaner;
    cleaner.setObserver(&observer);
    cleaner.setPath(L"");
    cleaner.execute();
    EXPECT_TRUE(watch.contains(L"QXFileCleaner::setPath, path is empty."));
    EXPECT_TRUE(watch.contains(L"Exception case."));
    EXPECT_FALSE(watch.contains(L"End delete files."));
    EXPECT_EQ(3u, observer.progress().size());
    EXPECT_EQ(0, observer.m_finished.load());
    EXPECT_EQ(1, observer.m_nothingRemoved.load());
    EXPECT_EQ(L"nothing removed", observer.events().back());
}

TEST_F(QXFileCleanerTest, RelativeFolderMeansWhatItNamedAtTheStart)
{
    // The cleaner moves its current folder to its own executable's folder before deleting.
    ASSERT_TRUE(testfiles::writeFile(m_product + L"file.txt", "x"));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    // From here the relative name "QX Voice\" means m_product.
    ASSERT_TRUE(SetCurrentDirectoryW(m_root.c_str()));
    QXFileCleaner cleaner;
    cleaner.setPath(L"QX Voice\\");
    cleaner.execute();
    // Put back before the checks, so that a failing one cannot leave later tests in another
    // folder.
    SetCurrentDirectoryW(previous);
    EXPECT_FALSE(testfiles::exists(m_product));
    // The relative name has been turned into the full path, which is why the cleaner's own change
    // of folder does no harm.
    EXPECT_EQ(m_product, cleaner.path());
}

TEST_F(QXFileCleanerTest, EmptyPathKeepsThePreviousFolder)
{
    QXFileCleaner cleaner;
    cleaner.setPath(m_product);
    // The empty path is ignored rather than stored.
    cleaner.setPath(L"");
    EXPECT_EQ(m_product, cleaner.path());
}

TEST_F(QXFileCleanerTest, BackgroundRunReportsOnItsOwnThread)
{
    ASSERT_TRUE(testfiles::writeFile(m_product + L"one.txt", "1"));
    struct ThreadObserver : RecordingObserver {
        void onFinished() override
        {
            m_thread = GetCurrentThreadId();
            RecordingObserver::onFinished();
        }
        // Atomic because the worker thread writes it and the test thread reads it.
        std::atomic<DWORD> m_thread{0};
    } observer;
    QXFileCleaner cleaner;
    cleaner.setObserver(&observer);
    cleaner.setPath(m_product);
    cleaner.run(WorkerThread::Background::Yes);
    // Without the join the checks below could run before the worker has finished.
    cleaner.join();
    EXPECT_EQ(1, observer.m_finished.load());
    EXPECT_NE(GetCurrentThreadId(), observer.m_thread.load());
    EXPECT_FALSE(testfiles::exists(m_product));
}

} // namespace

namespace {

// What a folder holds, and whether that makes it a QX installation.
struct InstallationCase {
    const char* name;
    const wchar_t* file;   // a file made in the folder, or null
    const wchar_t* folder; // a folder made in the folder, or null
    bool isInstallation;
};

void PrintTo(const InstallationCase& c, std::ostream* os)
{
    *os << c.name;
}

class QXFileCleanerInstallationMarkTest : public QXFileCleanerTest, public ::testing::WithParamInterface<InstallationCase> {};

TEST_P(QXFileCleanerInstallationMarkTest, OnlyAQXInstallationIsRemoved)
{
    const InstallationCase& row = GetParam();
    // Nothing of the product but what the row makes.
    RemoveDirectoryW((m_product + kProductVersionStat).c_str());
    ASSERT_TRUE(testfiles::writeFile(m_product + L"data\\store.db", "another product's data"));
    if (row.file) {
        ASSERT_TRUE(testfiles::writeFile(m_product + row.file, "x"));
    }
    if (row.folder) {
        ASSERT_TRUE(CreateDirectoryW((m_product + row.folder).c_str(), nullptr));
    }
    const auto before = testfiles::snapshotTree(m_product);

    LogWatch watch(SetupLog::instance().path());
    RecordingObserver observer;
    clean(&observer);

    const bool refused = watch.contains(L"QXFileCleaner::execute, refused to remove " + m_product +
                                        L": it is not a QX installation (it holds neither uninstall.exe, QX.exe "
                                        L"nor the product's version folder).");
    if (row.isInstallation) {
        EXPECT_FALSE(refused);
        EXPECT_FALSE(testfiles::exists(m_product));
        EXPECT_EQ(L"finished", observer.events().back());
    } else {
        EXPECT_TRUE(refused);
        EXPECT_EQ(before, testfiles::snapshotTree(m_product));
        EXPECT_EQ(std::vector<std::wstring>{L"nothing removed"}, observer.events());
        EXPECT_FALSE(watch.contains(L"runExeFile"));
        EXPECT_FALSE(watch.contains(L"Begin delete files"));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, QXFileCleanerInstallationMarkTest, ::testing::Values(
    InstallationCase{"Uninstaller", L"uninstall.exe", nullptr, true},
    InstallationCase{"UninstallerInOtherCase", L"UnInstall.EXE", nullptr, true},
    InstallationCase{"ProductLeftByAnEarlierRun", L"QX.exe", nullptr, true},
    InstallationCase{"VersionFolderLeftByAnEarlierRun", nullptr, kProductVersionStat, true},
    InstallationCase{"NothingOfTheProduct", nullptr, nullptr, false},
    InstallationCase{"FolderNamedLikeTheUninstaller", nullptr, L"uninstall.exe", false},
    InstallationCase{"FileNamedLikeTheVersionFolder", kProductVersionStat, nullptr, false},
    InstallationCase{"SimilarNameOnly", L"uninstall.exe.bak", nullptr, false}),
    [](const ::testing::TestParamInfo<InstallationCase>& info) { return std::string(info.param.name); });

TEST_F(QXFileCleanerTest, FoldersKeepingAFileInUseAreChangedOnlyByAdministrators)
{
    if (!testregistry::canSchedulePendingRenames())
        GTEST_SKIP() << "scheduling a deletion at restart needs administrator rights";
    const std::wstring locked = m_product + L"busy\\open.txt";
    ASSERT_TRUE(testfiles::writeFile(locked, "busy"));
    KmScopedKernelHandle held(CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.isValid());
    clean(nullptr);
    held.reset();
    // The file cannot move (it is held without delete sharing), so it is deleted at the
    // restart where it is; nobody but an administrator may rename or add to the folders on its
    // way meanwhile.
    for (const std::wstring& folder : {m_product + L"busy", withoutTrailingBackslash(m_product)}) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        PACL dacl = nullptr;
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        &dacl, nullptr, &descriptor));
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        const bool isProtected = (control & SE_DACL_PROTECTED) != 0;
        LocalFree(descriptor);
        if (!isProtected && testlinks::isWine())
            GTEST_SKIP() << "Wine keeps no permissions of a folder: it shows a descriptor made from the Unix mode";
        EXPECT_TRUE(isProtected) << testfiles::toUtf8(folder);
        // Only the system and the administrators may change anything.
        for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
            ACCESS_ALLOWED_ACE* ace = nullptr;
            ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
            const PSID sid = &ace->SidStart;
            const bool admin = IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid);
            if (!admin) {
                EXPECT_EQ(0u, ace->Mask & (FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | DELETE | FILE_DELETE_CHILD | WRITE_DAC |
                                           WRITE_OWNER))
                    << testfiles::toUtf8(folder) << " ace " << i;
            }
        }
    }
}

TEST_F(QXFileCleanerTest, FileLetGoBeforeTheEndIsNotLeftForTheRestart)
{
    if (!testregistry::canSchedulePendingRenames())
        GTEST_SKIP() << "scheduling a deletion at restart needs administrator rights";
    const std::wstring locked = m_product + L"busy\\open.txt";
    ASSERT_TRUE(testfiles::writeFile(locked, "busy"));
    ASSERT_TRUE(testfiles::writeFile(m_product + L"later.txt", "x"));
    KmScopedKernelHandle held(CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.isValid());
    // Whoever held the file lets it go and deletes it as soon as the removal has met it (as a
    // second uninstaller would), long before the removal ends.
    struct LettingGo : RecordingObserver {
        void onProgress(const std::wstring& file, int done, int total) override
        {
            if (file == m_locked && m_held->isValid()) {
                m_held->reset();
                DeleteFileW(m_locked.c_str());
            }
            RecordingObserver::onProgress(file, done, total);
        }
        std::wstring m_locked;
        KmScopedKernelHandle* m_held = nullptr;
    } observer;
    observer.m_locked = locked;
    observer.m_held = &held;
    LogWatch watch(SetupLog::instance().path());
    clean(&observer);
    EXPECT_FALSE(held.isValid()) << "the removal never met the file";
    EXPECT_TRUE(watch.contains(L"delete file " + locked + L" fail, last error is 32"));
    // Nothing is scheduled for what is gone when the removal ends.
    EXPECT_TRUE(testregistry::pendingRenamesBelow(m_root).empty());
    EXPECT_FALSE(watch.contains(L"scheduled at restart"));
    EXPECT_FALSE(watch.contains(L"items scheduled for removal at restart"));
}

} // namespace

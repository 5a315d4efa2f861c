// Another program that races the real executable while it removes: it renames the folders
// the removal works in and puts links to a sentinel folder at their names at chosen moments
// (qxrace.exe), and it plants links inside the product. The sentinel beside the installation
// comes through unchanged, and the result line says what really happened.
#include "tests/e2e/StandinFixture.h"
#include "tests/support/LogWatch.h"
#include "tests/support/RestartFolders.h"
#include "tests/support/TestLinks.h"
#include "uninstall/QXProductConfig.h"
#include "uninstall/QXUninstallCore.h"

#include <algorithm>

namespace {

class RemovalRaceTest : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        m_sentinel = m_root + L"sentinel\\";
        ASSERT_TRUE(testfiles::writeFile(m_sentinel + L"keep.txt", "keep me"));
        ASSERT_TRUE(testfiles::writeFile(m_sentinel + L"deeper\\also.txt", std::string(40, 'k')));
        // Names the removal meets in the product, so that a redirected walk would hit them.
        ASSERT_TRUE(testfiles::writeFile(m_sentinel + L"f0.dat", "same name as a product file"));
        ASSERT_TRUE(
            testfiles::writeFile(m_sentinel + kProductVersionStat + L"\\qxrun.exe", "same name as a helper"));
        CreateDirectoryW((m_sentinel + L"empty").c_str(), nullptr);
        m_report = m_root + L"race.txt";
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"QX_STANDIN_HANG", nullptr);
        SetEnvironmentVariableW(L"QX_STANDIN_HANG_MS", nullptr);
        if (m_race)
            WaitForSingleObject(m_race.get(), 60000);
        // A case that stopped half way may have left the links it or the race planted; later
        // cases in this prefix would meet them in their product folder.
        EXPECT_TRUE(testlinks::removeLinksBelow(withoutTrailingBackslash(m_root)));
        EXPECT_TRUE(testlinks::removeLinksBelow(withoutTrailingBackslash(QXUninstallCore::relocationFolder())));
        StandinFixture::TearDown();
    }

    // `count` files in `folder`, enough that emptying it takes a while.
    void fill(const std::wstring& folder, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(testfiles::writeFile(folder + L"f" + std::to_wstring(i) + L".dat", "x"));
    }

    void startRace(const std::wstring& arguments)
    {
        m_race = testprocs::start(testfiles::programFolder() + L"qxrace.exe",
                                  L"\"" + m_report + L"\" " + arguments);
        ASSERT_TRUE(m_race.isValid());
    }
    // What qxrace did: its exit code and its report.
    std::string raceReport()
    {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_race.get(), 60000));
        DWORD code = 1;
        GetExitCodeProcess(m_race.get(), &code);
        EXPECT_EQ(0u, code) << "the race's moment never came";
        m_race.reset();
        return testfiles::readFile(m_report);
    }
    static std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

    int removeSilently()
    {
        return testprocs::run(copyOutside(),
                              L"-silencedelete -path " + quoted(withoutTrailingBackslash(m_product)), 120000);
    }
    std::wstring resultLine(int deleted, int notDeleted, bool removed) const
    {
        return L"Uninstall result: " + std::to_wstring(deleted) + L" files deleted, "
            + std::to_wstring(notDeleted) + L" files not deleted, product folder "
            + (removed ? L"removed" : L"kept");
    }
    int productFileCount() const { return static_cast<int>(standin::productFiles().size()); }

    std::wstring m_sentinel;
    std::wstring m_report;
    KmScopedKernelHandle m_race;
};

TEST_F(RemovalRaceTest, ProductSubfolderSwappedMidWalkIsNeitherRenamedNorFollowed)
{
    const int count = 3000;
    fill(m_product + L"big\\", count);
    const auto before = testfiles::snapshotTree(m_sentinel);
    LogWatch watch(testfiles::uninstallLogPath());
    startRace(L"log " + quoted(testfiles::uninstallLogPath()) + L" "
              + quoted(L"delete file " + m_product + L"big\\f") + L" swap " + quoted(m_product + L"big")
              + L" " + quoted(withoutTrailingBackslash(m_sentinel)));
    ASSERT_EQ(0, removeSilently());
    const std::string report = raceReport();
    EXPECT_NE(std::string::npos, report.find("triggered")) << report;
    EXPECT_EQ(std::string::npos, report.find("rename 0"))
        << "the folder being emptied was renamed: " << report;
    EXPECT_EQ(before, testfiles::snapshotTree(m_sentinel)) << "the removal reached the sentinel";
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_TRUE(watch.contains(resultLine(productFileCount() + count, 0, true)));
}

TEST_F(RemovalRaceTest, FolderSwappedAfterItsParentWasListedIsNotEntered)
{
    // Folders the walk has listed but not reached yet are not held: another program may swap
    // them for links. What the walk then opens is the link itself, which it never enters. The
    // order of the listing is the file system's, so several such folders wait beside a large
    // one; those the walk reaches before the moment are gone by then.
    const int count = 3000;
    fill(m_product + L"big\\", count);
    std::wstring swaps;
    for (int i = 0; i < 5; ++i) {
        const std::wstring late = m_product + L"late" + std::to_wstring(i);
        ASSERT_TRUE(testfiles::writeFile(late + L"\\f0.dat", "x"));
        swaps += L" swap " + quoted(late) + L" " + quoted(withoutTrailingBackslash(m_sentinel));
    }
    const auto before = testfiles::snapshotTree(m_sentinel);
    LogWatch watch(testfiles::uninstallLogPath());
    startRace(L"log " + quoted(testfiles::uninstallLogPath()) + L" "
              + quoted(L"delete file " + m_product + L"big\\f") + swaps);
    const int code = removeSilently();
    const std::string report = raceReport();
    EXPECT_EQ(before, testfiles::snapshotTree(m_sentinel))
        << "the removal entered a folder swapped for a link";
    const bool swapped = report.find("rename 0") != std::string::npos;
    const bool kept = testfiles::exists(m_product);
    // A product folder that stays is not a success.
    EXPECT_EQ(kept ? 1603 : 0, code);
    // The result says what stays: a link Wine cannot remove as itself keeps the product folder.
    EXPECT_TRUE(watch.contains(L"product folder " + std::wstring(kept ? L"kept" : L"removed")));
    for (int i = 0; i < 5; ++i)
        testlinks::removeLink(m_product + L"late" + std::to_wstring(i));
    if (!swapped)
        GTEST_SKIP() << "the walk reached every swapped folder before the moment came: " << report;
}

TEST_F(RemovalRaceTest, ProductFolderSwappedWhileAHelperHangsIsNeitherRenamedNorReportedWrongly)
{
    // The helper hangs for a while but ends within the uninstaller's wait.
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"qxrun");
    SetEnvironmentVariableW(L"QX_STANDIN_HANG_MS", L"3000");
    const auto before = testfiles::snapshotTree(m_sentinel);
    LogWatch watch(testfiles::uninstallLogPath());
    startRace(L"process qxrun.exe swap " + quoted(withoutTrailingBackslash(m_product)) + L" "
              + quoted(withoutTrailingBackslash(m_sentinel)));
    ASSERT_EQ(0, removeSilently());
    const std::string report = raceReport();
    EXPECT_EQ(std::string::npos, report.find("rename 0")) << "the product folder was renamed: " << report;
    EXPECT_EQ(before, testfiles::snapshotTree(m_sentinel)) << "the removal reached the sentinel";
    // The helper was started from the product folder itself, and the product is gone.
    const std::wstring helper = m_product + kProductVersionStat + L"\\qxrun.exe";
    EXPECT_TRUE(watch.contains(L"runExeFile, CreateProcess " + helper + L", params is -unreg"));
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_TRUE(watch.contains(resultLine(productFileCount(), 0, true)));
}

TEST_F(RemovalRaceTest, RelocationFolderSwappedMidWalkIsNeitherRenamedNorFollowed)
{
    // An earlier copy's folder, full, in the per-user relocation folder that every run of
    // mode 1 empties elevated.
    const std::wstring relocation = QXUninstallCore::relocationFolder();
    ASSERT_TRUE(testprocs::processesBelow(relocation).empty())
        << "a copy still runs from the relocation folder";
    testfiles::removeTree(relocation);
    const std::wstring old = relocation + L"{00000000-0000-0000-0000-00000000BEEF}\\";
    const int count = 3000;
    fill(old + L"big\\", count);
    const auto before = testfiles::snapshotTree(m_sentinel);
    startRace(L"fewer " + quoted(old + L"big") + L" " + std::to_wstring(count - 10) + L" swap "
              + quoted(old + L"big") + L" " + quoted(withoutTrailingBackslash(m_sentinel)));
    LogWatch watch(testfiles::uninstallLogPath());
    ASSERT_EQ(0, testprocs::run(m_product + L"uninstall.exe", L"-silence", 120000));
    const std::string report = raceReport();
    EXPECT_EQ(std::string::npos, report.find("rename 0"))
        << "the folder being emptied was renamed: " << report;
    EXPECT_EQ(before, testfiles::snapshotTree(m_sentinel))
        << "the relocation's emptying reached the sentinel";
    EXPECT_FALSE(testfiles::exists(old)) << "the earlier copy's folder was emptied and removed";
    // The copy it started removes the product; wait for it before the folders are cleaned up.
    ASSERT_TRUE(testprocs::waitUntil([&] { return !testfiles::exists(m_product); }, 90000));
    ASSERT_TRUE(testprocs::waitUntil([&] { return testprocs::processesBelow(relocation).empty(); }, 60000));
    testfiles::removeTree(old + L"big.raced");
    testlinks::removeLink(old + L"big");
    testfiles::removeTree(old);
}

TEST_F(RemovalRaceTest, FileAndEmptyFolderLinksInsideTheProductLeaveTheirTargetsAlone)
{
    const bool fileLink = testlinks::makeFileLink(m_sentinel + L"keep.txt", m_product + L"linked.txt");
    const bool folderLink = testlinks::makeDirectoryLink(m_sentinel + L"empty", m_product + L"linked folder");
    if (!fileLink || !folderLink)
        GTEST_SKIP() << "no links could be made here";
    const auto before = testfiles::snapshotTree(m_sentinel);
    LogWatch watch(testfiles::uninstallLogPath());
    const int code = removeSilently();
    EXPECT_EQ(before, testfiles::snapshotTree(m_sentinel)) << "a link's target was changed";
    EXPECT_TRUE(testfiles::exists(m_sentinel + L"empty")) << "the empty folder behind the link was removed";
    EXPECT_EQ(testfiles::exists(m_product) ? 1603 : 0, code) << "a product folder that stays is not a success";
    if (testfiles::exists(m_product)) {
        // Under Wine the links show as a plain file and folder, so they cannot be removed as
        // themselves: they stay, and the result says the product folder stays with them.
        EXPECT_TRUE(testlinks::isWine()) << "Windows removes a link as itself";
        EXPECT_TRUE(watch.contains(L"remove link " + m_product + L"linked.txt fail, last error is 50"));
        EXPECT_TRUE(watch.contains(L"remove link " + m_product + L"linked folder fail, last error is 50"));
        EXPECT_TRUE(watch.contains(resultLine(productFileCount(), 1, false)));
        testlinks::removeLink(m_product + L"linked.txt");
        testlinks::removeLink(m_product + L"linked folder");
    } else {
        EXPECT_TRUE(watch.contains(L"remove link " + m_product + L"linked folder success"));
        EXPECT_TRUE(watch.contains(resultLine(productFileCount() + 1, 0, true)));
    }
}

TEST_F(RemovalRaceTest, RestartDeletionsGoWhereTheyWereMeantAfterTheProductIsSwapped)
{
    if (!testregistry::canSchedulePendingRenames())
        GTEST_SKIP() << "scheduling a deletion at restart needs administrator rights";
    // The helper hangs past the uninstaller's wait, so its running image cannot be deleted
    // and waits for the restart.
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"qxrun");
    SetEnvironmentVariableW(L"QX_STANDIN_HANG_MS", L"20000");
    const auto before = testfiles::snapshotTree(m_sentinel);
    // The running helper's image waits for the restart outside the product.
    ASSERT_EQ(3010, removeSilently());
    testprocs::terminateBelow(m_root);
    for (const std::wstring& folder : restartfolders::list())
        testprocs::terminateBelow(folder + L"\\");
    // Nothing the restart deletes is named by a path in the product's folders, which the user
    // may write.
    EXPECT_TRUE(testregistry::pendingRenamesBelow(m_product).empty());
    // The product's place taken by a link to the sentinel, and a restart.
    if (testfiles::exists(m_product)) {
        ASSERT_TRUE(MoveFileExW(withoutTrailingBackslash(m_product).c_str(),
                                (withoutTrailingBackslash(m_product) + L".raced").c_str(), 0));
    }
    if (!testlinks::makeDirectoryLink(withoutTrailingBackslash(m_sentinel),
                                      withoutTrailingBackslash(m_product)))
        GTEST_SKIP() << "no directory link could be made here";
    if (!testlinks::isWine()) {
        testlinks::removeLink(withoutTrailingBackslash(m_product));
        GTEST_SKIP() << "a test cannot restart Windows; the scheduled paths were checked above";
    }
    const std::vector<std::wstring> waiting = restartfolders::list();
    ASSERT_EQ(0, testprocs::run(L"C:\\windows\\system32\\wineboot.exe", L"-r", 120000));
    EXPECT_EQ(before, testfiles::snapshotTree(m_sentinel)) << "a deletion at restart went through the link";
    for (const std::wstring& folder : waiting) {
        EXPECT_FALSE(testfiles::exists(folder)) << "the restart ran the scheduled deletions";
    }
    testlinks::removeLink(withoutTrailingBackslash(m_product));
}

TEST_F(RemovalRaceTest, FolderThatIsNotAQXInstallationIsRefusedAndUnchanged)
{
    // Another product's data beside ours, in the per-user folder of the same maker.
    const std::wstring other = withoutTrailingBackslash(roamingAppDataDir()) + L"\\kelmora\\other\\";
    testfiles::removeTree(other);
    ASSERT_TRUE(testfiles::writeFile(other + L"settings.ini", "[other]"));
    ASSERT_TRUE(testfiles::writeFile(other + L"data\\store.db", std::string(2000, 'd')));
    const auto before = testfiles::snapshotTree(other);
    LogWatch watch(testfiles::uninstallLogPath());
    ASSERT_EQ(1603,
              testprocs::run(copyOutside(),
                             L"-silencedelete -path " + quoted(withoutTrailingBackslash(other)), 60000));
    EXPECT_EQ(before, testfiles::snapshotTree(other));
    EXPECT_TRUE(watch.contains(L"QXFileCleaner::execute, refused to remove " + other
                               + L": it is not a QX installation"));
    EXPECT_FALSE(watch.contains(L"runExeFile"));
    EXPECT_FALSE(watch.contains(L"Begin delete files"));
    testfiles::removeTree(other);
}

} // namespace

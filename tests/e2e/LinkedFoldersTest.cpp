// Links planted where the real executable removes, empties or writes: at the product folder,
// at the relocation folder and at the log file. Whatever they point to comes through a full
// run unchanged.
#include "tests/e2e/StandinFixture.h"
#include "tests/e2e/UninstallerWindows.h"
#include "tests/support/LogWatch.h"
#include "tests/support/TestLinks.h"
#include "uninstall/QXUninstallCore.h"

#include <algorithm>
#include "tests/support/TestSuites.h"

namespace {

QX_SUITE(LinkedFoldersTest, DISPLAY);

class LinkedFoldersTest : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        m_outside = m_root + L"outside\\";
        ASSERT_TRUE(testfiles::writeFile(m_outside + L"precious.txt", "keep me"));
        ASSERT_TRUE(testfiles::writeFile(m_outside + L"{00000000-0000-0000-0000-000000000001}\\uninstall.exe", "x"));
        ASSERT_TRUE(testfiles::writeFile(m_outside + L"deeper\\also.txt", std::string(3000, 'k')));
    }
    void TearDown() override
    {
        for (const std::wstring& link : m_links)
            testlinks::removeLink(link);
        StandinFixture::TearDown();
    }

    bool link(const std::wstring& target, const std::wstring& link)
    {
        if (!testlinks::makeDirectoryLink(withoutTrailingBackslash(target), link))
            return false;
        m_links.push_back(link);
        return true;
    }

    // The copy a run started, if any, from the log lines of that run.
    std::wstring startedCopy(const LogWatch& watch) const { return copyPath(watch.newLines()); }

    std::wstring m_outside;
    std::vector<std::wstring> m_links;
};

TEST_F(LinkedFoldersTest, ProductFolderThatIsALinkLeavesItsTargetAlone)
{
    const std::wstring linked = m_root + L"Program Files\\QX Linked";
    if (!link(m_outside, linked))
        GTEST_SKIP() << "no directory link could be made here";
    const auto before = testfiles::snapshotTree(m_outside);
    for (const wchar_t* mode : {L"-silencedelete", L"-delete"}) {
        LogWatch watch(testfiles::uninstallLogPath());
        // The interactive removal shows its progress window, which must still reach its end.
        const auto shows = std::wstring(mode) == L"-delete" ? uninstallerwindows::Shows::Progress
                                                            : uninstallerwindows::Shows::Nothing;
        ASSERT_EQ(1603, uninstallerwindows::runClosingItsWindow(copyOutside(),
                                                                 std::wstring(mode) + L" -path \"" + linked + L"\"", shows))
            << "refused";
        EXPECT_EQ(before, testfiles::snapshotTree(m_outside)) << testfiles::toUtf8(mode);
        EXPECT_TRUE(watch.contains(L"QXFileCleaner::execute, refused to remove " + linked + L"\\: it is a link."));
        EXPECT_FALSE(watch.contains(L"runExeFile"));
    }
}

TEST_F(LinkedFoldersTest, UninstallerStartedThroughALinkedFolderRelocatesNothing)
{
    // Modes 0 and 1 take the executable's own folder for the product folder.
    const std::wstring linked = m_root + L"Program Files\\QX Linked";
    ASSERT_TRUE(CopyFileW((m_product + L"uninstall.exe").c_str(), (m_outside + L"uninstall.exe").c_str(), FALSE));
    if (!link(m_outside, linked))
        GTEST_SKIP() << "no directory link could be made here";
    const auto before = testfiles::snapshotTree(m_outside);
    LogWatch watch(testfiles::uninstallLogPath());
    ASSERT_EQ(1603, testprocs::run(linked + L"\\uninstall.exe", L"-silence")) << "refused";
    EXPECT_TRUE(watch.contains(L"QXUninstallCore::prepareUninstall, refused to remove " + linked + L"\\: it is a link."));
    EXPECT_TRUE(startedCopy(watch).empty()) << "a copy was started to remove the link's target";
    // The run has ended and its log names no copy: nothing is left that could still write.
    EXPECT_EQ(before, testfiles::snapshotTree(m_outside));
}

TEST_F(LinkedFoldersTest, RelocationFolderThatIsALinkIsNeitherEmptiedNorWritten)
{
    const std::wstring relocation = withoutTrailingBackslash(QXUninstallCore::relocationFolder());
    testfiles::removeTree(relocation);
    ASSERT_FALSE(testfiles::exists(relocation)) << "a copy still runs from the relocation folder";
    if (!link(m_outside, relocation)) {
        CreateDirectoryW(relocation.c_str(), nullptr);
        GTEST_SKIP() << "no directory link could be made here";
    }
    const auto before = testfiles::snapshotTree(m_outside);

    LogWatch watch(testfiles::uninstallLogPath());
    ASSERT_EQ(1603, testprocs::run(m_product + L"uninstall.exe", L"-silence")) << "the relocation stopped";
    EXPECT_TRUE(watch.contains(L"QXUninstallCore::prepareUninstall, relocation stopped at " + relocation +
                               L": it is a link or another reparse point, last error is "));
    EXPECT_TRUE(startedCopy(watch).empty());
    EXPECT_FALSE(watch.contains(L"copy file fail"));
    EXPECT_EQ(before, testfiles::snapshotTree(m_outside)) << "the link's target was emptied or written";
    EXPECT_TRUE(testfiles::exists(m_product + L"QX.exe")) << "no removal may run without its relocation";

    testlinks::removeLink(relocation);
    m_links.clear();
    CreateDirectoryW(relocation.c_str(), nullptr);
}

class LinkedFoldersLogTest : public LinkedFoldersTest {
protected:
    void TearDown() override
    {
        // Only this name of the file goes; the file the link leads to stays.
        DeleteFileW(testfiles::uninstallLogPath().c_str());
        LinkedFoldersTest::TearDown();
    }

    // Runs the product's uninstall.exe -silence and waits until its copy has removed the
    // product folder and ended; there is no log to say so.
    void uninstallSilently()
    {
        ASSERT_EQ(0, testprocs::run(m_product + L"uninstall.exe", L"-silence"));
        ASSERT_TRUE(testprocs::waitUntil([&] { return !testfiles::exists(m_product); }, 90000))
            << "the product folder was not removed";
        const std::wstring relocation = QXUninstallCore::relocationFolder();
        ASSERT_TRUE(testprocs::waitUntil([&] { return testprocs::processesBelow(relocation).empty(); }, 60000));
    }
};

TEST_F(LinkedFoldersLogTest, LogThatIsASecondNameOfAnotherFileIsNeitherCutNorWritten)
{
    // Above 1 MiB a log is emptied when a run opens it.
    const std::wstring victim = m_outside + L"victim.dat";
    const std::string bytes(1048577, 'v');
    ASSERT_TRUE(testfiles::writeFile(victim, bytes));
    ASSERT_TRUE(CreateHardLinkW(testfiles::uninstallLogPath().c_str(), victim.c_str(), nullptr))
        << "error " << GetLastError();
    uninstallSilently();
    EXPECT_EQ(bytes, testfiles::readFile(victim));
}

TEST_F(LinkedFoldersLogTest, LogThatIsASymbolicLinkIsNeitherCutNorWritten)
{
    const std::wstring victim = m_outside + L"victim.dat";
    ASSERT_TRUE(testfiles::writeFile(victim, "a small file is appended to"));
    const std::wstring log = testfiles::uninstallLogPath();
    if (!testlinks::makeFileLink(victim, log))
        GTEST_SKIP() << "no file link could be made here";
    if (!(GetFileAttributesW(log.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
        testlinks::removeLink(log);
        GTEST_SKIP() << "Wine shows a Unix file link as a plain file, also on a handle opened with "
                        "FILE_FLAG_OPEN_REPARSE_POINT; Windows shows the reparse point there";
    }
    uninstallSilently();
    EXPECT_EQ("a small file is appended to", testfiles::readFile(victim));
    testlinks::removeLink(log);
}

} // namespace

// The tree remover on its own: a folder held by a chain, emptied by the remover alone, with no
// guard or cleaner around it, so that each of its own refusals shows by itself.
#include "uninstall/QXTreeRemover.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestLinks.h"
#include "uninstall/QXFolderChain.h"
#include "uninstall/QXPaths.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

class QXTreeRemoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = testfiles::freshFolder(L"remover-" + std::to_wstring(GetCurrentProcessId()));
        m_tree = m_root + L"tree\\";
        m_outside = m_root + L"outside\\";
        ASSERT_TRUE(testfiles::writeFile(m_outside + L"precious.txt", "keep me"));
        ASSERT_TRUE(testfiles::writeFile(m_outside + L"inner\\also.txt", "keep me too"));
        ASSERT_TRUE(CreateDirectoryW((m_outside + L"empty").c_str(), nullptr));
        ASSERT_TRUE(testfiles::writeFile(m_tree + L"own.txt", "tree"));
        ASSERT_TRUE(testfiles::writeFile(m_tree + L"sub\\deeper\\own.txt", "tree"));
    }
    void TearDown() override
    {
        for (const std::wstring& link : m_links)
            testlinks::removeLink(link);
        testfiles::removeTree(m_root);
    }

    bool folderLink(const std::wstring& target, const std::wstring& name)
    {
        m_links.push_back(m_tree + name);
        return testlinks::makeDirectoryLink(withoutTrailingBackslash(target), m_tree + name);
    }

    // Empties the tree through a chain that holds it, and nothing else.
    QXTreeRemover::Counts empty()
    {
        QXFolderChain chain;
        EXPECT_TRUE(chain.pinBase(m_tree, QXFolderChain::LinkAtBase::Refuse));
        QXTreeRemover remover(chain, m_tree, QXTreeRemover::Reporting::Quiet);
        remover.run();
        return remover.counts();
    }

    std::wstring m_root;
    std::wstring m_tree;
    std::wstring m_outside;
    std::vector<std::wstring> m_links;
};

TEST_F(QXTreeRemoverTest, EmptiesTheTreeAndLeavesTheFolderItself)
{
    const QXTreeRemover::Counts counts = empty();
    EXPECT_EQ(2, counts.deleted);
    EXPECT_EQ(0, counts.notDeleted);
    EXPECT_TRUE(testfiles::snapshotTree(m_tree).empty());
    EXPECT_TRUE(testfiles::exists(m_tree));
    EXPECT_FALSE(testfiles::exists(m_tree + L"sub"));
}

TEST_F(QXTreeRemoverTest, FolderLinksAreNeverEnteredWhateverTheirTarget)
{
    // A link to a full folder, one to an empty folder (which a removal through the link would
    // delete outright), and one below a subfolder.
    if (!folderLink(m_outside, L"linked") || !folderLink(m_outside + L"empty", L"empty link")
        || !folderLink(m_outside, L"sub\\linked too"))
        GTEST_SKIP() << "no directory link could be made here";
    const auto before = testfiles::snapshotTree(m_outside);
    empty();
    EXPECT_EQ(before, testfiles::snapshotTree(m_outside)) << "files behind a link were touched";
    EXPECT_TRUE(testfiles::exists(m_outside + L"empty")) << "the empty folder behind a link was removed";
    EXPECT_FALSE(testfiles::exists(m_tree + L"own.txt"));
    EXPECT_FALSE(testfiles::exists(m_tree + L"sub\\deeper"));
}

TEST_F(QXTreeRemoverTest, FileLinkLeavesItsTargetAlone)
{
    m_links.push_back(m_tree + L"linked.txt");
    if (!testlinks::makeFileLink(m_outside + L"precious.txt", m_tree + L"linked.txt"))
        GTEST_SKIP() << "no file link could be made here";
    const auto before = testfiles::snapshotTree(m_outside);
    const QXTreeRemover::Counts counts = empty();
    EXPECT_EQ(before, testfiles::snapshotTree(m_outside))
        << "the file behind the link was changed or deleted";
    if (testfiles::exists(m_tree + L"linked.txt")) {
        // Wine shows the Unix link as a plain file; it cannot be removed as itself, so it stays.
        EXPECT_TRUE(testlinks::isWine()) << "Windows removes a file link as itself";
        EXPECT_EQ(1, counts.notDeleted);
    } else {
        EXPECT_EQ(3, counts.deleted);
    }
}

TEST_F(QXTreeRemoverTest, FolderHeldByAnotherProgramIsEmptiedButStays)
{
    // Another program's current folder: shared for reading and writing, never for deletion.
    KmScopedKernelHandle other(CreateFileW((m_tree + L"sub").c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(other.isValid());
    const QXTreeRemover::Counts counts = empty();
    EXPECT_EQ(2, counts.deleted);
    EXPECT_TRUE(testfiles::exists(m_tree + L"sub"));
    EXPECT_FALSE(testfiles::exists(m_tree + L"sub\\deeper"));
    other.reset();
}

} // namespace

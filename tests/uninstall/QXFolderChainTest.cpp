/*
 * Runs the folder chain against a real folder tree and checks what it holds, creates, refuses and
 * lets go. A chain is first given a base with pinBase and then stepped down with pinChild or
 * pinChildren; folder(), status() and identities() tell where it stands. Each test gets its own
 * tree under m_root, and the outside folder in it serves both as the target of links and as
 * content that must stay as it was. Tests that need a directory link are skipped where none can be
 * made.
 */
#include "uninstall/QXFolderChain.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestLinks.h"
#include "uninstall/QXPaths.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using Status = QXFolderChain::Status;
using LinkAtBase = QXFolderChain::LinkAtBase;
using Creation = QXFolderChain::Creation;

class QXFolderChainTest : public ::testing::Test {
protected:
    // Both paths end in a backslash, so the tests append names directly. The snapshot is taken
    // after precious.txt is written; a later difference therefore comes from the test itself. The
    // process id keeps test programs running at once in separate trees.
    void SetUp() override
    {
        m_root = testfiles::freshFolder(L"chain-" + std::to_wstring(GetCurrentProcessId()));
        m_outside = m_root + L"outside\\";
        ASSERT_TRUE(testfiles::writeFile(m_outside + L"precious.txt", "keep me"));
        m_before = testfiles::snapshotTree(m_outside);
    }
    void TearDown() override { testfiles::removeTree(m_root); }

    // Makes m_root + name lead to the outside folder. False means the system made no link, and the
    // caller then skips.
    bool link(const std::wstring& name)
    {
        return testlinks::makeDirectoryLink(withoutTrailingBackslash(m_outside), m_root + name);
    }

    std::wstring m_root;
    std::wstring m_outside;
    std::map<std::wstring, std::string> m_before;
};

TEST_F(QXFolderChainTest, CreatesOwnFoldersOneLevelAtATime)
{
    QXFolderChain chain;
    ASSERT_TRUE(chain.pinBase(m_root, LinkAtBase::Follow));
    ASSERT_TRUE(chain.pinChildren(L"kelmora\\qx\\setup\\", Creation::Yes));
    EXPECT_EQ(L"\\\\?\\" + m_root + L"kelmora\\qx\\setup\\", chain.folder());
    // Only the steps below the base count: kelmora, qx and setup make 3, and pop() takes setup
    // off, which leaves 2.
    EXPECT_EQ(3u, chain.childDepth());
    EXPECT_TRUE(testfiles::exists(m_root + L"kelmora\\qx\\setup"));
    chain.pop();
    EXPECT_EQ(L"\\\\?\\" + m_root + L"kelmora\\qx\\", chain.folder());
    EXPECT_EQ(2u, chain.childDepth());
}

TEST_F(QXFolderChainTest, MissingChildIsNotCreatedUnlessAsked)
{
    QXFolderChain chain;
    ASSERT_TRUE(chain.pinBase(m_root, LinkAtBase::Follow));
    EXPECT_FALSE(chain.pinChild(L"later", Creation::No));
    EXPECT_EQ(Status::Missing, chain.status());
    EXPECT_FALSE(testfiles::exists(m_root + L"later"));
    EXPECT_EQ(L"\\\\?\\" + m_root, chain.folder()) << "a failed step keeps what was held";
}

TEST_F(QXFolderChainTest, LinkOnTheWayIsRefusedAndNothingIsCreatedThroughIt)
{
    if (!link(L"kelmora"))
        GTEST_SKIP() << "no directory link could be made here";
    QXFolderChain chain;
    ASSERT_TRUE(chain.pinBase(m_root, LinkAtBase::Follow));
    // If the link were followed, qx and setup would appear inside the outside folder even though
    // Creation::Yes is meant for folders under m_root. The snapshot comparison below would show
    // them.
    EXPECT_FALSE(chain.pinChildren(L"kelmora\\qx\\setup\\", Creation::Yes));
    EXPECT_EQ(Status::Link, chain.status());
    // The failed path stops at the link itself, not at the full path asked for, and has no
    // trailing backslash.
    EXPECT_EQ(L"\\\\?\\" + m_root + L"kelmora", chain.failedPath());
    EXPECT_EQ(m_before, testfiles::snapshotTree(m_outside)) << "a folder was created behind the link";
    // createOwnFolders must stop at the same link as the chain does.
    EXPECT_FALSE(createOwnFolders(m_root, L"kelmora\\qx\\"));
    EXPECT_EQ(m_before, testfiles::snapshotTree(m_outside));
}

TEST_F(QXFolderChainTest, BaseThatIsALinkIsFollowedOrRefusedAsAsked)
{
    if (!link(L"base"))
        GTEST_SKIP() << "no directory link could be made here";
    QXFolderChain chain;
    // A refused base leaves the chain empty, and the same chain can then be given another base.
    EXPECT_FALSE(chain.pinBase(m_root + L"base", LinkAtBase::Refuse));
    EXPECT_EQ(Status::Link, chain.status());
    EXPECT_TRUE(chain.isEmpty());
    // Followed, the chain holds the folder the link leads to, by that folder's own path.
    ASSERT_TRUE(chain.pinBase(m_root + L"base", LinkAtBase::Follow));
    EXPECT_EQ(L"\\\\?\\" + m_outside, chain.folder());
}

TEST_F(QXFolderChainTest, FileIsNotAFolder)
{
    QXFolderChain chain;
    EXPECT_FALSE(chain.pinBase(m_outside + L"precious.txt", LinkAtBase::Refuse));
    EXPECT_EQ(Status::NotAFolder, chain.status());
    ASSERT_TRUE(chain.pinBase(m_root, LinkAtBase::Follow));
    // The first step, outside, is a folder and succeeds; the second meets a file. Creation::Yes
    // does not help, because the name is already taken.
    EXPECT_FALSE(chain.pinChildren(L"outside\\precious.txt", Creation::Yes));
    EXPECT_EQ(Status::NotAFolder, chain.status());
}

TEST_F(QXFolderChainTest, NamesThatLeaveTheFolderAreRefused)
{
    QXFolderChain chain;
    ASSERT_TRUE(chain.pinBase(m_outside, LinkAtBase::Follow));
    // None of these names is one direct child: they mean the parent, the folder itself, two levels
    // with either separator, or nothing at all.
    for (const wchar_t* name : {L"..", L".", L"a\\b", L"a/b", L""}) {
        EXPECT_FALSE(chain.pinChild(name, Creation::Yes)) << testfiles::toUtf8(name);
        EXPECT_EQ(Status::Failed, chain.status());
    }
    // Had "a\b" or "a/b" been split and walked, its first part would now exist.
    EXPECT_FALSE(testfiles::exists(m_outside + L"a"));
}

TEST_F(QXFolderChainTest, HoldsEveryFolderFromTheRoot)
{
    QXFolderChain chain;
    std::wstring spelled = m_outside;
    // Turns the path into upper case with forward slashes, which still names the same folder on
    // Windows. folder() must nevertheless return the spelling stored on disk.
    for (wchar_t& c : spelled)
        c = c == L'\\' ? L'/' : towupper(c);
    ASSERT_TRUE(chain.pinBase(spelled, LinkAtBase::Refuse));
    EXPECT_EQ(L"\\\\?\\" + m_outside, chain.folder());
    const std::vector<QXFileIdentity> identities = chain.identities();
    // The four are the drive root, the test root's parent, m_root and outside, in order from the
    // root down.
    ASSERT_EQ(4u, identities.size());
    QXFileIdentity root, outside;
    ASSERT_TRUE(QXFolderChain::identityOf(L"C:\\", &root));
    ASSERT_TRUE(QXFolderChain::identityOf(m_outside, &outside));
    EXPECT_EQ(root, identities.front());
    EXPECT_EQ(outside, identities.back());
    EXPECT_FALSE(chain.isAtRoot());
    ASSERT_TRUE(chain.pinBase(L"C:\\", LinkAtBase::Refuse));
    EXPECT_TRUE(chain.isAtRoot());
}

TEST_F(QXFolderChainTest, DifferentFoldersOnOneVolumeHaveDifferentIdentities)
{
    ASSERT_TRUE(CreateDirectoryW((m_root + L"a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((m_root + L"b").c_str(), nullptr));
    QXFileIdentity a, b, aAgain;
    ASSERT_TRUE(QXFolderChain::identityOf(m_root + L"a", &a));
    ASSERT_TRUE(QXFolderChain::identityOf(m_root + L"b", &b));
    // Goes down into b, back up, and then to a in the other case and with a trailing backslash, so
    // only the folder reached can make the identities equal.
    ASSERT_TRUE(QXFolderChain::identityOf(m_root + L"b\\..\\A\\", &aAgain));
    ASSERT_EQ(a.volume, b.volume) << "both folders are on one volume";
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    // An ordered set treats two keys as equal when neither is less than the other. Different
    // folders must therefore order one way, and the same folder neither way.
    EXPECT_TRUE(a < b || b < a) << "a set of identities would take them for one";
    EXPECT_TRUE(a == aAgain) << "one folder by two spellings";
    EXPECT_FALSE(a < aAgain || aAgain < a);
}

TEST_F(QXFolderChainTest, HeldFoldersCannotBeRenamedByAnotherOpener)
{
    QXFolderChain chain;
    ASSERT_TRUE(chain.pinBase(m_root, LinkAtBase::Follow));
    ASSERT_TRUE(chain.pinChildren(L"held\\inner\\", Creation::Yes));
    // The rename of a held folder, or of one on the way to it, would let a link take its
    // place: both are refused while the chain holds them.
    for (const wchar_t* name : {L"held\\inner", L"held"}) {
        EXPECT_FALSE(MoveFileExW((m_root + name).c_str(), (m_root + name + L"-moved").c_str(), 0))
            << testfiles::toUtf8(name);
        // A sharing violation ties the refusal to the handles the chain keeps open, rather than to
        // a missing right or a missing folder.
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    }
    chain.release();
    EXPECT_TRUE(MoveFileExW((m_root + L"held").c_str(), (m_root + L"held-moved").c_str(), 0)) << "let go, it can move";
}

TEST_F(QXFolderChainTest, RemovesTheLastFolderThroughItsHoldOnlyWhileItIsStillThatFolder)
{
    QXFolderChain chain;
    ASSERT_TRUE(chain.pinBase(m_root, LinkAtBase::Follow));
    ASSERT_TRUE(chain.pinChild(L"gone", Creation::Yes));
    // The result is a Windows error code. After a success the chain has stepped back to the
    // parent, so it can take the next child at once.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), chain.removeLast());
    EXPECT_FALSE(testfiles::exists(m_root + L"gone"));
    EXPECT_EQ(L"\\\\?\\" + m_root, chain.folder());
    // A folder that is not empty stays, with the system's reason.
    ASSERT_TRUE(chain.pinChild(L"outside", Creation::No));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIR_NOT_EMPTY), chain.removeLast());
    EXPECT_TRUE(testfiles::exists(m_outside + L"precious.txt"));
}

} // namespace

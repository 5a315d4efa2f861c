#include "uninstall/QXUninstallLock.h"

#include "tests/support/TestFiles.h"
#include "uninstall/QXPaths.h"

#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

namespace {

class QXUninstallLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = testfiles::freshFolder(L"lock");
        m_product = m_root + L"QX Voice\\";
        ASSERT_TRUE(CreateDirectoryW(m_product.c_str(), nullptr));
    }
    void TearDown() override { testfiles::removeTree(m_root); }

    std::wstring m_root;
    std::wstring m_product;
};

TEST_F(QXUninstallLockTest, SecondUninstallOfTheFolderFindsItBusyWhateverTheSpelling)
{
    QXUninstallLock first;
    ASSERT_EQ(QXUninstallLock::Result::Taken, first.acquire(m_product));
    EXPECT_TRUE(first.isHeld());
    for (const std::wstring& spelling :
         {m_product, withoutTrailingBackslash(m_product), m_product + L".\\", toExtendedPath(m_product)}) {
        QXUninstallLock second;
        EXPECT_EQ(QXUninstallLock::Result::Busy, second.acquire(spelling)) << testfiles::toUtf8(spelling);
        EXPECT_EQ(GetCurrentProcessId(), second.holder());
        EXPECT_FALSE(second.isHeld());
        EXPECT_EQ(nullptr, second.handle());
    }
    // Another installation has a lock of its own.
    const std::wstring other = m_root + L"Other QX\\";
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
    QXUninstallLock elsewhere;
    EXPECT_EQ(QXUninstallLock::Result::Taken, elsewhere.acquire(other));
}

TEST_F(QXUninstallLockTest, OnlyTheNamedHeirTakesItOverAndOnlyOnce)
{
    QXUninstallLock first;
    ASSERT_EQ(QXUninstallLock::Result::Taken, first.acquire(m_product));
    first.setHeir(GetCurrentProcessId() + 4); // some other process
    QXUninstallLock notTheHeir;
    EXPECT_EQ(QXUninstallLock::Result::Busy, notTheHeir.acquire(m_product));

    first.setHeir(GetCurrentProcessId());
    QXUninstallLock heir;
    EXPECT_EQ(QXUninstallLock::Result::Inherited, heir.acquire(m_product));
    EXPECT_TRUE(heir.isHeld());
    QXUninstallLock again;
    EXPECT_EQ(QXUninstallLock::Result::Busy, again.acquire(m_product)) << "the hand-over happens once";
}

TEST_F(QXUninstallLockTest, LockGoesWithItsLastHolder)
{
    {
        QXUninstallLock first;
        ASSERT_EQ(QXUninstallLock::Result::Taken, first.acquire(m_product));
    }
    QXUninstallLock next;
    EXPECT_EQ(QXUninstallLock::Result::Taken, next.acquire(m_product));
}

TEST_F(QXUninstallLockTest, NameTakenByAnotherKindOfObjectBlocksButIsNeverBelieved)
{
    // A program of the user makes an object of the lock's name first.
    KmScopedKernelHandle squatter(CreateMutexW(nullptr, FALSE, QXUninstallLock::nameFor(m_product).c_str()));
    ASSERT_TRUE(squatter.isValid());
    QXUninstallLock lock;
    EXPECT_EQ(QXUninstallLock::Result::Failed, lock.acquire(m_product));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_NE(0u, lock.error());
}

TEST_F(QXUninstallLockTest, SectionWithoutOurOwnerIsNeverBelieved)
{
    // A section of the lock's name that a program without our rights made, with a forged
    // hand-over to this process in it.
    KmScopedLocal descriptor;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:WDD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                     descriptor.receive(), nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    KmScopedKernelHandle forged(CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, 8,
                                                   QXUninstallLock::nameFor(m_product).c_str()));
    if (!forged.isValid())
        GTEST_SKIP() << "this process may not make an object owned by Everyone (error " << GetLastError()
                     << ")";
    LONG* numbers = static_cast<LONG*>(MapViewOfFile(forged.get(), FILE_MAP_WRITE, 0, 0, 8));
    ASSERT_NE(nullptr, numbers);
    numbers[0] = 4;
    numbers[1] = static_cast<LONG>(GetCurrentProcessId());
    UnmapViewOfFile(numbers);

    QXUninstallLock lock;
    EXPECT_EQ(QXUninstallLock::Result::Failed, lock.acquire(m_product)) << "a forged hand-over was believed";
    EXPECT_FALSE(lock.isHeld());
}

} // namespace

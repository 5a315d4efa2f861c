#include "uninstall/QXProcessChecker.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestProcesses.h"
#include "tests/uninstall/RecordingObserver.h"

#include <gtest/gtest.h>

namespace {

class QXProcessCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The product sits one level below the root, which leaves room for tests to put
        // look-alikes beside it. A failed copy ends SetUp, and the test body is then skipped.
        m_root = testfiles::freshFolder(L"checker");
        m_product = m_root + L"QX Voice\\";
        CreateDirectoryW(m_product.c_str(), nullptr);
        const std::wstring qx = testfiles::programFolder() + L"QX.exe";
        ASSERT_TRUE(CopyFileW(qx.c_str(), (m_product + L"QX.exe").c_str(), FALSE));
    }
    void TearDown() override
    {
        // Processes go first, since Windows does not delete the file of a running program.
        testprocs::terminateBelow(m_root);
        testfiles::removeTree(m_root);
    }

    KmScopedKernelHandle startProduct(const std::wstring& folder)
    {
        KmScopedKernelHandle process = testprocs::start(folder + L"QX.exe", L"");
        // The module list is readable once the process has started up.
        testprocs::waitUntil([&] { return !testprocs::processesBelow(folder + L"QX.exe").empty(); }, 10000);
        return process;
    }

    std::wstring m_root;
    std::wstring m_product;
};

TEST_F(QXProcessCheckerTest, FindsProductInFolderSpelledInOtherCase)
{
    QXProcessChecker checker;
    std::wstring lower = m_product;
    for (wchar_t& c : lower)
        c = towlower(c);
    checker.setPath(lower);
    EXPECT_FALSE(checker.isProductRunning());
    KmScopedKernelHandle product = startProduct(m_product);
    ASSERT_TRUE(product.isValid());
    EXPECT_TRUE(checker.isProductRunning());
}

TEST_F(QXProcessCheckerTest, ProductFromAnotherFolderDoesNotCount)
{
    const std::wstring other = m_root + L"other\\";
    CreateDirectoryW(other.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((m_product + L"QX.exe").c_str(), (other + L"QX.exe").c_str(), FALSE));
    KmScopedKernelHandle process = startProduct(other);
    QXProcessChecker checker;
    checker.setPath(m_product);
    EXPECT_FALSE(checker.isProductRunning());
}

TEST_F(QXProcessCheckerTest, FileNameMustBeExactlyQXexe)
{
    const std::wstring lowerName = m_root + L"lower\\";
    CreateDirectoryW(lowerName.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((m_product + L"QX.exe").c_str(), (lowerName + L"qx.exe").c_str(), FALSE));
    KmScopedKernelHandle process = testprocs::start(lowerName + L"qx.exe", L"");
    ASSERT_TRUE(process.isValid());
    testprocs::waitUntil([&] { return !testprocs::processesBelow(lowerName).empty(); }, 10000);
    QXProcessChecker checker;
    checker.setPath(lowerName);
    EXPECT_FALSE(checker.isProductRunning());
}

TEST_F(QXProcessCheckerTest, WithoutObserverGoesOnAtOnce)
{
    KmScopedKernelHandle product = startProduct(m_product);
    QXProcessChecker checker;
    checker.setPath(m_product);
    EXPECT_TRUE(checker.waitUntilProductClosed());
}

TEST_F(QXProcessCheckerTest, RetryReportsAgainWhileRunningThenGoesOn)
{
    KmScopedKernelHandle product = startProduct(m_product);
    RecordingObserver observer;
    QXProcessChecker checker;
    checker.setObserver(&observer);
    checker.setPath(m_product);
    checker.run(WorkerThread::Background::Yes);

    ASSERT_TRUE(testprocs::waitUntil([&] { return observer.m_productRunning == 1; }, 10000));
    checker.requestRetry();
    ASSERT_TRUE(testprocs::waitUntil([&] { return observer.m_productRunning == 2; }, 10000));
    EXPECT_EQ(0, observer.m_ready.load());
    EXPECT_TRUE(checker.isRunning());

    TerminateProcess(product.get(), 0);
    WaitForSingleObject(product.get(), 5000);
    checker.requestRetry();
    ASSERT_TRUE(testprocs::waitUntil([&] { return observer.m_ready == 1; }, 10000));
    checker.join();
    EXPECT_EQ(2, observer.m_productRunning.load());
}

TEST_F(QXProcessCheckerTest, StopEndsTheWaitPromptly)
{
    KmScopedKernelHandle product = startProduct(m_product);
    RecordingObserver observer;
    QXProcessChecker checker;
    checker.setObserver(&observer);
    checker.setPath(m_product);
    checker.run(WorkerThread::Background::Yes);
    ASSERT_TRUE(testprocs::waitUntil([&] { return observer.m_productRunning == 1; }, 10000));

    const ULONGLONG before = GetTickCount64();
    checker.stop();
    EXPECT_LT(GetTickCount64() - before, 1000u);
    EXPECT_EQ(0, observer.m_ready.load());
}

TEST_F(QXProcessCheckerTest, NotRunningGoesStraightOn)
{
    RecordingObserver observer;
    QXProcessChecker checker;
    checker.setObserver(&observer);
    checker.setPath(m_product);
    // Without a background thread the check is over when run returns, so the counters can be read
    // at once.
    checker.run(WorkerThread::Background::No);
    EXPECT_EQ(0, observer.m_productRunning.load());
    EXPECT_EQ(1, observer.m_ready.load());
}

} // namespace

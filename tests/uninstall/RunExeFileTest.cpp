#include "uninstall/RunExeFile.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/LogWatch.h"
#include "uninstall/SetupLog.h"

#include <gtest/gtest.h>

namespace {

class RunExeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testfiles::freshFolder(L"runexe");
        m_record = m_folder + L"record.txt";
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", m_record.c_str());
        m_helper = testfiles::programFolder() + L"installstat.exe";
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", nullptr);
        SetEnvironmentVariableW(L"QX_STANDIN_HANG", nullptr);
        testprocs::terminateBelow(m_helper);
        testfiles::removeTree(m_folder);
    }

    std::wstring m_folder;
    std::wstring m_record;
    std::wstring m_helper;
};

TEST_F(RunExeFileTest, ChildGetsParametersAloneAsItsCommandLine)
{
    LogWatch watch(SetupLog::instance().path());
    runExeFile(m_helper, L"\"|v|7|u|\"", WaitForExit::Yes, 0);
    EXPECT_EQ("installstat\t\"|v|7|u|\"\n", testfiles::readFile(m_record));
    EXPECT_TRUE(watch.contains(L"runExeFile, CreateProcess " + m_helper + L", params is \"|v|7|u|\", isWait: 1 ."));
    EXPECT_FALSE(watch.contains(L"timeout"));
}

TEST_F(RunExeFileTest, WithoutWaitReturnsAtOnce)
{
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"installstat");
    LogWatch watch(SetupLog::instance().path());
    const ULONGLONG before = GetTickCount64();
    runExeFile(m_helper, L"-x", WaitForExit::No, 0);
    EXPECT_LT(GetTickCount64() - before, 5000u);
    EXPECT_TRUE(watch.contains(L"params is -x, isWait: 0 ."));
    EXPECT_TRUE(testprocs::waitUntil([&] { return testprocs::processesBelow(m_helper).size() == 1; }, 10000));
}

TEST_F(RunExeFileTest, HangingProgramIsWaitedForTenSecondsAndLeftRunning)
{
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"installstat");
    LogWatch watch(SetupLog::instance().path());
    const ULONGLONG before = GetTickCount64();
    runExeFile(m_helper, L"-unreg", WaitForExit::Yes, 0);
    const ULONGLONG waited = GetTickCount64() - before;
    EXPECT_GE(waited, 9900u);
    EXPECT_LT(waited, 14000u); // returned before the program's own 15 s
    EXPECT_TRUE(watch.contains(L"runExeFile, WaitForSingleObject timeout."));
    EXPECT_EQ(1u, testprocs::processesBelow(m_helper).size()) << "the slow program is left running";
}

TEST_F(RunExeFileTest, MissingProgramIsLoggedWithErrorCode)
{
    LogWatch watch(SetupLog::instance().path());
    const std::wstring missing = m_folder + L"absent.exe";
    runExeFile(missing, L"-unreg", WaitForExit::Yes, 0);
    EXPECT_TRUE(watch.contains(L"runExeFile,Error in CreateProcess " + missing + L", last error is 2."));
}

} // namespace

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
        // Set in the test process itself, because a child started from it inherits its
        // environment.
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", m_record.c_str());
        m_helper = testfiles::programFolder() + L"installstat.exe";
    }
    void TearDown() override
    {
        // The variables last as long as the test process, so they are removed to keep them from
        // reaching programs that later tests start.
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", nullptr);
        SetEnvironmentVariableW(L"QX_STANDIN_HANG", nullptr);
        // Two tests leave a hanging helper behind; it has to end before the folder with its record
        // is removed.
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
    // The record shows the parameters without the program's path in front, so a child must not
    // expect its own name as the first argument.
    EXPECT_EQ("installstat\t\"|v|7|u|\"\n", testfiles::readFile(m_record));
    EXPECT_TRUE(watch.contains(L"runExeFile, CreateProcess " + m_helper + L", params is \"|v|7|u|\", isWait: 1 ."));
    EXPECT_FALSE(watch.contains(L"timeout"));
}

TEST_F(RunExeFileTest, WithoutWaitReturnsAtOnce)
{
    // The helper hangs so that a call that did wait would take far longer than the limit below.
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"installstat");
    LogWatch watch(SetupLog::instance().path());
    const ULONGLONG before = GetTickCount64();
    runExeFile(m_helper, L"-x", WaitForExit::No, 0);
    EXPECT_LT(GetTickCount64() - before, 5000u);
    EXPECT_TRUE(watch.contains(L"params is -x, isWait: 0 ."));
    // One process must turn up, which shows that the call came back early with the program started
    // and not because the start failed.
    EXPECT_TRUE(testprocs::waitUntil([&] { return testprocs::processesBelow(m_helper).size() == 1; }, 10000));
}

TEST_F(RunExeFileTest, HangingProgramIsWaitedForTenSecondsAndLeftRunning)
{
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"installstat");
    LogWatch watch(SetupLog::instance().path());
    const ULONGLONG before = GetTickCount64();
    runExeFile(m_helper, L"-unreg", WaitForExit::Yes, 0);
    const ULONGLONG waited = GetTickCount64() - before;
    // The limit is 10 s; the 100 ms below it allow for the coarse steps of the tick counter.
    EXPECT_GE(waited, 9900u);
    EXPECT_LT(waited, 14000u); // returned before the program's own 15 s
    EXPECT_TRUE(watch.contains(L"runExeFile, WaitForSingleObject timeout."));
    EXPECT_EQ(1u, testprocs::processesBelow(m_helper).size()) << "the slow program is left running";
}

TEST_F(RunExeFileTest, MissingProgramIsLoggedWithErrorCode)
{
    LogWatch watch(SetupLog::instance().path());
    // The folder exists and the file does not, so Windows reports error 2, file not found. The
    // call returns normally and the failure shows up in the log alone.
    const std::wstring missing = m_folder + L"absent.exe";
    runExeFile(missing, L"-unreg", WaitForExit::Yes, 0);
    EXPECT_TRUE(watch.contains(L"runExeFile,Error in CreateProcess " + missing + L", last error is 2."));
}

// A parameter text of `length` characters: quoted, so that the child sees one token.
std::wstring parametersOfLength(size_t length)
{
    std::wstring text = L"\"";
    for (size_t i = 1; i + 1 < length; ++i)
        text += static_cast<wchar_t>(L'a' + i % 26);
    return text + L"\"";
}

struct LengthCase {
    const char* name;
    size_t length;
    bool starts; // false: too long for the system, so nothing is started
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.length << " characters, " << (c.starts ? "starts" : "starts nothing");
}

class RunExeFileCommandLineLengthTest : public RunExeFileTest, public ::testing::WithParamInterface<LengthCase> {};

// A command line is passed whole or not at all: a cut one could name another folder.
TEST_P(RunExeFileCommandLineLengthTest, IsPassedWholeOrNotAtAll)
{
    const std::wstring parameters = parametersOfLength(GetParam().length);
    LogWatch watch(SetupLog::instance().path());
    runExeFile(m_helper, parameters, WaitForExit::Yes, 0);
    if (GetParam().starts) {
        EXPECT_EQ("installstat\t" + testfiles::toUtf8(parameters) + "\n", testfiles::readFile(m_record))
            << "the child did not get its command line whole";
    } else {
        EXPECT_EQ("", testfiles::readFile(m_record)) << "a command line too long for the system was started";
        EXPECT_TRUE(watch.contains(L"runExeFile, the command line of " + m_helper + L" is " +
                                   std::to_wstring(GetParam().length) +
                                   L" characters long, more than the system passes; nothing is started."));
        EXPECT_FALSE(watch.contains(L"runExeFile, CreateProcess"));
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, RunExeFileCommandLineLengthTest, ::testing::Values(
    LengthCase{"Short", 12, true},
    LengthCase{"BeyondTheOldBuffer", 4096, true},
    LengthCase{"Long", 20000, true},
    LengthCase{"Longest", kLongestCommandLine, true},
    LengthCase{"OneTooMany", kLongestCommandLine + 1, false},
    LengthCase{"Huge", 100000, false}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST_F(RunExeFileTest, HeldStartRunsOnlyWhatItsCheckAccepts)
{
    LogWatch watch(SetupLog::instance().path());
    DWORD seen = 0;
    EXPECT_FALSE(runHeldExeFile(m_helper, L"-refused", nullptr, [&](HANDLE, DWORD id) {
        seen = id;
        return false;
    }));
    EXPECT_NE(0u, seen) << "the check saw the suspended process";
    Sleep(300);
    EXPECT_EQ("", testfiles::readFile(m_record)) << "a refused process ran";
    EXPECT_TRUE(testprocs::processesBelow(m_helper).empty()) << "a refused process was left";

    EXPECT_TRUE(runHeldExeFile(m_helper, L"-accepted", nullptr, [](HANDLE, DWORD) { return true; }));
    EXPECT_TRUE(testprocs::waitUntil([&] { return !testfiles::readFile(m_record).empty(); }, 10000));
    EXPECT_EQ("installstat\t-accepted\n", testfiles::readFile(m_record));
}

} // namespace

#include "uninstall/SetupLog.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestLinks.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/LogWatch.h"
#include "uninstall/QXPaths.h"
#include "uninstall/SharedSpinLock.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

class SetupLogTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = testfiles::freshFolder(L"setuplog"); }
    void TearDown() override { testfiles::removeTree(m_folder); }

    // Decodes the file to text. logBytes returns it raw, for tests that look for the mark itself.
    std::wstring logText(const std::wstring& name = L"unistV2.log") const
    {
        return testfiles::fromUtf16(testfiles::readFile(m_folder + name));
    }
    std::string logBytes(const std::wstring& name = L"unistV2.log") const
    {
        return testfiles::readFile(m_folder + name);
    }

    std::wstring m_folder;
};

// The byte order mark of UTF-16 in little-endian order, as it stands in the file.
const std::string kBom = "\xFF\xFE";

TEST_F(SetupLogTest, DefaultNameUntilAnotherIsChosen)
{
    SetupLog log(m_folder);
    EXPECT_EQ(m_folder + L"setupV2.log", log.path());
    log.setFileName(L"unistV2.log");
    EXPECT_EQ(m_folder + L"unistV2.log", log.path());
}

TEST_F(SetupLogTest, ProcessLogLivesInRoamingAppData)
{
    const std::wstring expected = testfiles::uninstallLogPath();
    // Keeps the final backslash, because folder() returns the path with one.
    const std::wstring folder = expected.substr(0, expected.find_last_of(L'\\') + 1);
    EXPECT_EQ(folder, SetupLog::instance().folder());
}

TEST_F(SetupLogTest, FirstLineCreatesFileWithMarkAndStamp)
{
    SetupLog log(m_folder);
    log.setFileName(L"unistV2.log");
    EXPECT_FALSE(testfiles::exists(log.path())); // nothing is created before the first line
    // Leading blank lines belong to the message, so the stamp comes before them and not before the
    // visible text.
    log.writeLine(L"\r\n\r\nUninstall start, command line is -silence");

    const std::string bytes = logBytes();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(kBom, bytes.substr(0, 2));
    const std::wstring text = testfiles::fromUtf16(bytes);
    ASSERT_TRUE(hasStamp(text)) << testfiles::toUtf8(text);
    // The stamp takes 22 characters, so the message begins at index 22. The mark is not part of
    // the decoded text.
    EXPECT_EQ(L"\r\n\r\nUninstall start, command line is -silence\r\n", text.substr(22));
}

TEST_F(SetupLogTest, NameCannotChangeOnceOpened)
{
    SetupLog log(m_folder);
    log.writeLine(L"first");
    // The first line has already opened the file, so this call is ignored and both lines land in
    // setupV2.log.
    log.setFileName(L"other.log");
    log.writeLine(L"second");
    EXPECT_EQ(m_folder + L"setupV2.log", log.path());
    EXPECT_FALSE(testfiles::exists(m_folder + L"other.log"));
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"second"}), logLines(logText(L"setupV2.log")));
}

TEST_F(SetupLogTest, SecondRunAppends)
{
    {
        // The inner block destroys the first log, so the second one opens an existing file as a
        // new run would.
        SetupLog first(m_folder);
        first.setFileName(L"unistV2.log");
        first.writeLine(L"run one");
    }
    {
        SetupLog second(m_folder);
        second.setFileName(L"unistV2.log");
        second.writeLine(L"\r\n\r\nUninstall start, command line is x");
    }
    const std::string bytes = logBytes();
    EXPECT_EQ(kBom, bytes.substr(0, 2));
    // The search starts behind the first mark. A second one would mean that the later run treated
    // the file as new.
    EXPECT_EQ(std::string::npos, bytes.find(kBom, 2)); // one mark only
    // The second entry contains line breaks of its own and still counts as one, so logLines does
    // not split at plain line ends.
    EXPECT_EQ((std::vector<std::wstring>{L"run one", L"\r\n\r\nUninstall start, command line is x"}),
              logLines(logText()));
}

struct SizeCase {
    const char* name;
    size_t size;       // bytes of the existing file
    bool keepsContent; // appended to, rather than emptied
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.size << " bytes)";
}

// SetupLogTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SetupLogSizeTest : public SetupLogTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SetupLogSizeTest, EmptiedAtStartOnlyWhenEmptyOrAboveOneMebibyte)
{
    // Plain letters without a mark, so old content can be told from what the log writes.
    std::string existing(GetParam().size, 'a');
    ASSERT_TRUE(testfiles::writeFile(m_folder + L"unistV2.log", existing));
    SetupLog log(m_folder);
    log.setFileName(L"unistV2.log");
    // The size is judged when this line opens the file, not when the log is constructed.
    log.writeLine(L"next");

    const std::string bytes = logBytes();
    std::string added;
    if (GetParam().keepsContent) {
        // Kept content must be unchanged, and no mark is put between it and the new line.
        ASSERT_EQ(existing, bytes.substr(0, existing.size()));
        added = bytes.substr(existing.size());
    } else {
        ASSERT_EQ(kBom, bytes.substr(0, 2));
        added = bytes.substr(2);
    }
    const std::wstring line = testfiles::fromUtf16(added);
    EXPECT_TRUE(hasStamp(line));
    EXPECT_EQ(L"next\r\n", line.substr(22));
}

// The limit is 1024 * 1024 = 1048576 bytes. A file of exactly that size is appended to, one byte
// more empties it, and an empty file is treated as new and gets its mark.
INSTANTIATE_TEST_SUITE_P(Sizes, SetupLogSizeTest,
    ::testing::Values(SizeCase{"Empty", 0, false}, SizeCase{"Small", 10, true},
                      SizeCase{"ExactlyOneMebibyte", 1048576, true},
                      SizeCase{"OneByteMore", 1048577, false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(SetupLogTest, LongLineIsCutWithoutLineEnd)
{
    SetupLog log(m_folder);
    log.writeLine(std::wstring(3000, L'x'));
    const std::wstring text = logText(L"setupV2.log");
    // The limit counts the stamp too, which leaves kMaxLineLength - 22 characters for the message
    // and no room for the line end.
    ASSERT_EQ(SetupLog::kMaxLineLength, text.size());
    EXPECT_TRUE(hasStamp(text));
    EXPECT_EQ(std::wstring(SetupLog::kMaxLineLength - 22, L'x'), text.substr(22));
}

TEST_F(SetupLogTest, LogPrintFormatsWideStringsAndNumbers)
{
    LogWatch watch(SetupLog::instance().path());
    // %s takes a wide string here, and %.2d pads to two digits, so 7 is written as 07.
    logPrint(L"format check %s, %d, %.2d.", L"wide 文字", -42, 7);
    const std::vector<std::wstring> lines = watch.newLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(L"format check wide 文字, -42, 07.", lines[0]);
}

TEST_F(SetupLogTest, LogPrintCutsLongMessages)
{
    LogWatch watch(SetupLog::instance().path());
    const std::wstring message(3000, L'y');
    logPrint(L"%s", message.c_str());
    // Reads the raw file instead of using the watch, because the point is how the file ends.
    const std::wstring text = testfiles::fromUtf16(testfiles::readFile(SetupLog::instance().path()));
    // The stamped line is cut to its limit and has no line end.
    EXPECT_EQ(std::wstring(SetupLog::kMaxLineLength - 22, L'y'),
              text.substr(text.size() - (SetupLog::kMaxLineLength - 22)));
    EXPECT_NE(L'\n', text.back());
    logPrint(L"after the long line"); // keeps the rest of the file readable
}

// Every line written by any writer must be in the file whole, exactly once.
void expectAllLinesWhole(const std::wstring& text, const std::vector<std::wstring>& tags, int count)
{
    // Counts equal lines, so one that is written twice shows up as 2 and one that is lost or torn
    // as 0.
    std::map<std::wstring, int> seen;
    for (const std::wstring& line : logLines(text))
        ++seen[line];
    for (const std::wstring& tag : tags)
        for (int i = 0; i < count; ++i) {
            const std::wstring line = tag + L" " + std::to_wstring(i);
            // Looking up a missing line adds it with 0, which fails the comparison. The final
            // check does not use this map, so such entries do not disturb it.
            ASSERT_EQ(1, seen[line]) << testfiles::toUtf8(line);
        }
    // Catches what the loop cannot see, such as fragments that match no expected line: four tags
    // with 500 lines need exactly 2000 entries.
    EXPECT_EQ(tags.size() * count, logLines(text).size());
}

TEST_F(SetupLogTest, ThreadsNeverOverwriteEachOthersLines)
{
    // One object is shared by the four threads, so its own locking is under test; the next test
    // gives each writer a process of its own.
    SetupLog log(m_folder);
    const int kLines = 500;
    std::vector<std::wstring> tags = {L"thread-a", L"thread-b", L"thread-c", L"thread-d"};
    std::vector<std::thread> threads;
    for (const std::wstring& tag : tags)
        threads.emplace_back([&log, tag] {
            for (int i = 0; i < kLines; ++i)
                log.writeLine(tag + L" " + std::to_wstring(i));
        });
    // The file is read after the last writer has ended, otherwise lines could still be missing.
    for (std::thread& thread : threads)
        thread.join();
    const std::string bytes = logBytes(L"setupV2.log");
    EXPECT_EQ(kBom, bytes.substr(0, 2));
    // The threads race for the first line, and just one of them may open the file and write the
    // mark.
    EXPECT_EQ(std::string::npos, bytes.find(kBom, 2));
    expectAllLinesWhole(testfiles::fromUtf16(bytes), tags, kLines);
}

TEST_F(SetupLogTest, ProcessesNeverOverwriteEachOthersLines)
{
    // The first uninstaller and its copy can hold the log at once; here four processes open
    // it together and write as fast as they can.
    const int kLines = 400;
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"QXLogWriterGo");
    ASSERT_NE(nullptr, go);
    const std::wstring writer = testfiles::programFolder() + L"logwriter.exe";
    std::vector<std::wstring> tags = {L"process-a", L"process-b", L"process-c", L"process-d"};
    std::vector<KmScopedKernelHandle> processes;
    for (const std::wstring& tag : tags) {
        processes.push_back(testprocs::start(writer, L"\"" + withoutTrailingBackslash(m_folder) + L"\" unistV2.log " + tag + L" " +
                                                         std::to_wstring(kLines)));
        ASSERT_TRUE(processes.back().isValid());
    }
    Sleep(300); // let every writer reach the start line
    SetEvent(go);
    for (KmScopedKernelHandle& process : processes)
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.get(), 60000));
    CloseHandle(go);

    const std::string bytes = logBytes();
    EXPECT_EQ(kBom, bytes.substr(0, 2));
    EXPECT_EQ(std::string::npos, bytes.find(kBom, 2)) << "two writers both started the file";
    expectAllLinesWhole(testfiles::fromUtf16(bytes), tags, kLines);
}

TEST_F(SetupLogTest, MissingFolderDropsLinesUntilItCanOpen)
{
    const std::wstring folder = m_folder + L"later\\";
    SetupLog log(folder);
    testfiles::removeTree(folder); // the constructor made it; take it away again
    // The file cannot be opened without its folder. The line is dropped and not stored for later,
    // which the final list confirms.
    log.writeLine(L"lost");
    EXPECT_FALSE(log.isOpened());
    CreateDirectoryW(folder.c_str(), nullptr);
    // Opening is tried again with this line, so one failure does not switch the log off for the
    // rest of the run.
    log.writeLine(L"kept");
    EXPECT_TRUE(log.isOpened());
    EXPECT_EQ((std::vector<std::wstring>{L"kept"}),
              logLines(testfiles::fromUtf16(testfiles::readFile(folder + L"setupV2.log"))));
}

struct VictimCase {
    const char* name;
    size_t size; // of the file the link leads to
};

void PrintTo(const VictimCase& value, std::ostream* out)
{
    *out << value.name;
}

class SetupLogLinkTest : public SetupLogTest, public ::testing::WithParamInterface<VictimCase> {};

// Whatever size the file has that a second name of it leads to (emptied when empty or above
// 1 MiB, appended to otherwise), it is neither cut nor written.
TEST_P(SetupLogLinkTest, HardLinkAtTheLogsNameIsNeverWrittenOrCut)
{
    const std::wstring victim = m_folder + L"elsewhere\\victim.dat";
    const std::string bytes(GetParam().size, '\x5a');
    ASSERT_TRUE(testfiles::writeFile(victim, bytes));
    ASSERT_TRUE(CreateHardLinkW((m_folder + L"unistV2.log").c_str(), victim.c_str(), nullptr));

    SetupLog log(m_folder);
    log.setFileName(L"unistV2.log");
    log.writeLine(L"first");
    log.writeLine(L"second");
    EXPECT_TRUE(log.isRefused());
    EXPECT_FALSE(log.isOpened());
    EXPECT_EQ(bytes, testfiles::readFile(victim));
}

INSTANTIATE_TEST_SUITE_P(Victims, SetupLogLinkTest,
    ::testing::Values(VictimCase{"Empty", 0}, VictimCase{"Small", 100}, VictimCase{"AboveOneMebibyte", 1048577}),
    [](const ::testing::TestParamInfo<VictimCase>& info) { return std::string(info.param.name); });

TEST_F(SetupLogTest, SymbolicLinkAtTheLogsNameIsNeverWrittenOrCut)
{
    const std::wstring victim = m_folder + L"victim.dat";
    ASSERT_TRUE(testfiles::writeFile(victim, ""));
    const std::wstring link = m_folder + L"unistV2.log";
    if (!testlinks::makeFileLink(victim, link))
        GTEST_SKIP() << "no file link could be made here";
    // The link goes first: once its target is gone, Wine no longer lists it.
    struct LinkRemover {
        std::wstring link;
        ~LinkRemover() { testlinks::removeLink(link); }
    } remover{link};
    if (!(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "Wine shows a Unix file link as a plain file, also on a handle opened with "
                        "FILE_FLAG_OPEN_REPARSE_POINT; Windows shows the reparse point there";
    SetupLog log(m_folder);
    log.setFileName(L"unistV2.log");
    log.writeLine(L"first");
    EXPECT_TRUE(log.isRefused());
    EXPECT_EQ("", testfiles::readFile(victim)) << "an empty file would have got a byte-order mark";
}

TEST_F(SetupLogTest, FolderAtTheLogsNameEndsLoggingForTheRun)
{
    ASSERT_TRUE(CreateDirectoryW((m_folder + L"unistV2.log").c_str(), nullptr));
    SetupLog log(m_folder);
    log.setFileName(L"unistV2.log");
    log.writeLine(L"first");
    EXPECT_TRUE(log.isRefused());
    RemoveDirectoryW((m_folder + L"unistV2.log").c_str());
    log.writeLine(L"second"); // the run writes no log, even once the name is free
    EXPECT_FALSE(testfiles::exists(m_folder + L"unistV2.log"));
}

TEST_F(SetupLogTest, LinkAmongTheLogsOwnFoldersIsNeverWrittenThrough)
{
    const std::wstring outside = m_folder + L"outside\\";
    ASSERT_TRUE(testfiles::writeFile(outside + L"precious.txt", "keep me"));
    if (!testlinks::makeDirectoryLink(withoutTrailingBackslash(outside), m_folder + L"kelmora"))
        GTEST_SKIP() << "no directory link could be made here";
    const auto before = testfiles::snapshotTree(outside);
    SetupLog log(m_folder, L"kelmora\\qx\\setup\\");
    EXPECT_EQ(m_folder + L"kelmora\\qx\\setup\\setupV2.log", log.path());
    log.writeLine(L"first");
    EXPECT_TRUE(log.isRefused());
    EXPECT_EQ(before, testfiles::snapshotTree(outside)) << "the log or its folders were made behind the link";
    testlinks::removeLink(m_folder + L"kelmora");
}

TEST_F(SetupLogTest, OwnFoldersAreCreatedForTheLog)
{
    SetupLog log(m_folder, L"kelmora\\qx\\setup\\");
    log.writeLine(L"first");
    EXPECT_TRUE(log.isOpened());
    EXPECT_EQ((std::vector<std::wstring>{L"first"}),
              logLines(testfiles::fromUtf16(testfiles::readFile(m_folder + L"kelmora\\qx\\setup\\setupV2.log"))));
}

TEST_F(SetupLogTest, StalledLockHolderIsWaitedForOnce)
{
    SetupLog log(m_folder);
    // A holder that stays alive and never lets go, as a process stopped in a debugger would.
    KmScopedKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    KmScopedKernelHandle holding(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread holder([&] {
        SharedSpinLock lock;
        lock.open(SetupLog::lockNameFor(log.path()));
        lock.lock();
        SetEvent(holding.get());
        WaitForSingleObject(release.get(), INFINITE);
        lock.unlock();
    });
    const DWORD held = WaitForSingleObject(holding.get(), 10000);
    if (held != WAIT_OBJECT_0) {
        SetEvent(release.get());
        holder.join();
        FAIL() << "the holder did not take the lock";
    }
    const ULONGLONG start = GetTickCount64();
    const int kLines = 50;
    for (int i = 0; i < kLines; ++i)
        log.writeLine(L"line " + std::to_wstring(i));
    const ULONGLONG elapsed = GetTickCount64() - start;
    SetEvent(release.get());
    holder.join();
    // Waiting the time-out for each line would take 100 s.
    EXPECT_LT(elapsed, 20000u);
    std::vector<std::wstring> expected;
    for (int i = 0; i < kLines; ++i)
        expected.push_back(L"line " + std::to_wstring(i));
    EXPECT_EQ(expected, logLines(testfiles::fromUtf16(logBytes(L"setupV2.log"))));
}

} // namespace

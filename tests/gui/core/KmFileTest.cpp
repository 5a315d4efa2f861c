#include "gui/core/KmFile.h"
#include "gui/core/KmFileEngine.h"
#include "gui/core/KmNativeFileEngine.h"
#include "gui/core/KmResourceFileEngine.h"

#include "tests/support/DebugCapture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// Ends in a blank because the debug message adds one after each item.
const std::wstring kRefusal = L"KmResourceFileEngine Not implemented ";

// A private folder under the user's temporary folder (on drive C: of the test prefix),
// removed with its files after each test.
class KmFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        // GetTempPathW returns a path that ends in a backslash, so the name follows directly.
        // Process id and tick count tell runs apart, and CreateDirectoryW fails on an existing
        // folder, so a clash fails the test instead of reusing old files.
        m_dir = std::wstring(temp) + L"kmfile-" + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(GetTickCount());
        ASSERT_TRUE(CreateDirectoryW(m_dir.c_str(), nullptr)) << GetLastError();
        // Drive Z: is the Linux root: tests never write there.
        ASSERT_NE(towupper(m_dir[0]), L'Z');
    }
    void TearDown() override
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((m_dir + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // Skips the entries "." and "..". Subfolders are not removed either, and
                // RemoveDirectoryW needs an empty folder, so tests should create plain files only.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((m_dir + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(m_dir.c_str());
    }

    KmString path(const wchar_t* name) const { return KmString((m_dir + L"\\" + name).c_str()); }

    // The ASSERT macros return from this helper alone, which is why it returns void; the calling
    // test carries on after a failure.
    void writeFile(const wchar_t* name, const std::string& bytes) const
    {
        HANDLE h = CreateFileW((m_dir + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr);
        CloseHandle(h);
        ASSERT_EQ(done, bytes.size());
    }

    std::string readFile(const wchar_t* name) const
    {
        std::string bytes;
        // Sharing for writing is allowed so that a file can be read while a KmFile still has it
        // open for writing.
        HANDLE h = CreateFileW((m_dir + L"\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The marker tells a missing file from an empty one, which gives an empty string.
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        CloseHandle(h);
        return bytes;
    }

    static std::string text(const KmByteArray& bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

    // Has no trailing backslash; the helpers add it before the name.
    std::wstring m_dir;
};

// A device over a fixed text whose size claims more than its read delivers, as a file that
// shrinks between the two calls does.
class ShrinkingDevice : public KmIODevice {
public:
    std::int64_t bytesAvailable() const override { return 10; }
    std::int64_t read(void* buffer, std::int64_t count) override
    {
        // Delivers at most four bytes: a request for 10 gets 4, a request for 3 gets 3.
        const std::int64_t n = count < 4 ? count : 4;
        std::memcpy(buffer, "abcd", std::size_t(n));
        return n;
    }
    std::int64_t write(const void*, std::int64_t) override { return 0; }
};

} // namespace

TEST_F(KmFileTest, MissingFileDoesNotOpenForReadingAndDoesNotExist)
{
    KmFile file(path(L"missing.bin"));
    EXPECT_FALSE(file.open(KmIODevice::ReadOnly));
    EXPECT_EQ(file.openMode(), 0);
    EXPECT_FALSE(KmFile::exists(path(L"missing.bin")));
    // A missing file has size -1, which keeps it apart from an empty one with size 0.
    EXPECT_EQ(file.size(), -1);
    // Also shows that the failed open did not create the file.
    EXPECT_EQ(readFile(L"missing.bin"), "<missing>");
}

TEST_F(KmFileTest, WriteModeCreatesAMissingFile)
{
    KmFile file(path(L"new.txt"));
    ASSERT_TRUE(file.open(KmIODevice::WriteOnly));
    EXPECT_EQ(file.openMode(), KmIODevice::WriteOnly);
    EXPECT_EQ(file.write("hello", 5), 5);
    // The size is read from the disk by name, and shows what was written.
    EXPECT_EQ(file.size(), 5);
    file.close();
    EXPECT_EQ(file.openMode(), 0);
    EXPECT_TRUE(KmFile::exists(path(L"new.txt")));
    EXPECT_EQ(readFile(L"new.txt"), "hello");
}

TEST_F(KmFileTest, WriteModeWithoutTruncateOverwritesFromTheStart)
{
    writeFile(L"keep.txt", "0123456789");
    KmFile file(path(L"keep.txt"));
    // Without Truncate the old contents stay, and the two bytes written replace only the first two
    // of ten.
    ASSERT_TRUE(file.open(KmIODevice::WriteOnly));
    EXPECT_EQ(file.pos(), 0);
    file.write("ab", 2);
    file.close();
    EXPECT_EQ(readFile(L"keep.txt"), "ab23456789");
}

TEST_F(KmFileTest, TruncateEmptiesAnExistingFile)
{
    writeFile(L"full.txt", "0123456789");
    KmFile file(path(L"full.txt"));
    ASSERT_TRUE(file.open(KmIODevice::WriteOnly | KmIODevice::Truncate));
    EXPECT_EQ(file.size(), 0);
    file.write("xy", 2);
    file.close();
    EXPECT_EQ(readFile(L"full.txt"), "xy");
}

TEST_F(KmFileTest, AppendWritesAfterTheExistingBytes)
{
    writeFile(L"log.txt", "first;");
    KmFile file(path(L"log.txt"));
    ASSERT_TRUE(file.open(KmIODevice::WriteOnly | KmIODevice::Append));
    // Append starts at the end of the existing data: "first;" is six bytes long.
    EXPECT_EQ(file.pos(), 6);
    EXPECT_TRUE(file.atEnd());
    file.write("second", 6);
    file.close();
    EXPECT_EQ(readFile(L"log.txt"), "first;second");
}

TEST_F(KmFileTest, BytesAvailableAndAtEndFollowTheReads)
{
    writeFile(L"25.bin", "abcdefghijklmnopqrstuvwxy");
    KmFile file(path(L"25.bin"));
    ASSERT_TRUE(file.open(KmIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 25);
    EXPECT_EQ(file.bytesAvailable(), 25);
    char buffer[32] = {};
    EXPECT_EQ(file.read(buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), "abcdefghij");
    EXPECT_EQ(file.bytesAvailable(), 15);
    EXPECT_FALSE(file.atEnd());
    // Asking for more than is left is a short read and not an error: 25 - 10 = 15 bytes arrive. At
    // the end a further read returns 0.
    EXPECT_EQ(file.read(buffer, 32), 15);
    EXPECT_EQ(file.bytesAvailable(), 0);
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(file.read(buffer, 32), 0);
}

TEST_F(KmFileTest, SeekMovesWithinTheFileAndRefusesFourGiBAndBeyond)
{
    writeFile(L"seek.bin", "0123456789");
    KmFile file(path(L"seek.bin"));
    ASSERT_TRUE(file.open(KmIODevice::ReadOnly));
    EXPECT_TRUE(file.seek(7));
    EXPECT_EQ(file.pos(), 7);
    char c = 0;
    EXPECT_EQ(file.read(&c, 1), 1);
    EXPECT_EQ(c, '7');
    EXPECT_FALSE(file.seek(std::int64_t(1) << 32));
    // Cut to 32 bits, this offset would become 3 and the seek would wrongly succeed.
    EXPECT_FALSE(file.seek((std::int64_t(1) << 32) + 3));
    EXPECT_FALSE(file.seek(-1));
    // Refused seeks leave the position alone: 7 from the accepted seek plus the one byte read.
    EXPECT_EQ(file.pos(), 8);
    // Below 4 GiB a position past the end is a valid place to be.
    EXPECT_TRUE(file.seek((std::int64_t(1) << 32) - 1));
}

TEST_F(KmFileTest, ReadOnlyFileRefusesWrites)
{
    writeFile(L"ro.txt", "abc");
    KmFile file(path(L"ro.txt"));
    ASSERT_TRUE(file.open(KmIODevice::ReadOnly));
    // A refused write reports 0 bytes, not a negative value.
    EXPECT_EQ(file.write("zz", 2), 0);
    file.close();
    EXPECT_EQ(readFile(L"ro.txt"), "abc");
}

TEST_F(KmFileTest, OthersMayReadAndWriteAnOpenFile)
{
    writeFile(L"shared.txt", "abc");
    KmFile file(path(L"shared.txt"));
    ASSERT_TRUE(file.open(KmIODevice::ReadWrite));
    EXPECT_EQ(readFile(L"shared.txt"), "abc");
    // Opened while the first object still holds the file, so this succeeds only if the first open
    // allowed sharing for writing.
    KmFile second(path(L"shared.txt"));
    EXPECT_TRUE(second.open(KmIODevice::WriteOnly));
}

TEST_F(KmFileTest, ReadAllReturnsTheRestOfTheFile)
{
    // The length of 9 is needed because a plain literal would end at the zero byte: 4 + 1 + 4.
    writeFile(L"all.bin", std::string("head\0tail", 9));
    KmFile file(path(L"all.bin"));
    ASSERT_TRUE(file.open(KmIODevice::ReadOnly));
    KmByteArray all = file.readAll();
    EXPECT_EQ(text(all), std::string("head\0tail", 9));
    // Offset 5 is just past the zero byte, so readAll must start at the current position and not
    // at the beginning.
    EXPECT_TRUE(file.seek(5));
    EXPECT_EQ(text(file.readAll()), "tail");
}

TEST_F(KmFileTest, ReadAllOfAnEmptyFileIsEmpty)
{
    writeFile(L"empty.bin", "");
    KmFile file(path(L"empty.bin"));
    ASSERT_TRUE(file.open(KmIODevice::ReadOnly));
    KmByteArray all = file.readAll();
    EXPECT_TRUE(all.isEmpty());
    // An empty file gives an empty array that is not null.
    EXPECT_FALSE(all.isNull());
}

TEST_F(KmFileTest, ReadAllKeepsOnlyTheBytesActuallyRead)
{
    ShrinkingDevice device;
    // The device announces 10 bytes and delivers 4, so the result must shrink to the bytes that
    // were read.
    KmByteArray all = device.readAll();
    EXPECT_EQ(text(all), "abcd");
}

// ---- Modes without read or write ------------------------------------------------------------

struct UselessModeCase {
    const char* name;
    int mode;
};

void PrintTo(const UselessModeCase& c, std::ostream* out)
{
    *out << c.name << " (mode " << c.mode << ")";
}

class KmFileUselessModeTest : public KmFileTest, public ::testing::WithParamInterface<UselessModeCase> {};

// Such a mode used to open a handle with no access, kept by the engine while the file
// reported itself closed; with the truncate bit it emptied the file on the way.
TEST_P(KmFileUselessModeTest, OpenFailsAndLeavesNoHandleAndTheFileUntouched)
{
    writeFile(L"kept.txt", "contents");
    KmFile file(path(L"kept.txt"));
    auto* engine = dynamic_cast<KmNativeFileEngine*>(file.engine());
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(file.open(GetParam().mode));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(engine->handle(), INVALID_HANDLE_VALUE);

    // Over a file that is open, the failed open closes it, and the file says so.
    ASSERT_TRUE(file.open(KmIODevice::ReadOnly));
    ASSERT_NE(engine->handle(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(file.open(GetParam().mode));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.openMode(), 0);
    EXPECT_EQ(engine->handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(readFile(L"kept.txt"), "contents");

    // A mode that names a file nobody has is refused without creating it.
    KmFile missing(path(L"never.txt"));
    EXPECT_FALSE(missing.open(GetParam().mode));
    EXPECT_EQ(readFile(L"never.txt"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Modes, KmFileUselessModeTest,
                         ::testing::Values(UselessModeCase{"None", 0}, UselessModeCase{"AppendAlone", KmIODevice::Append},
                                           UselessModeCase{"TruncateAlone", KmIODevice::Truncate},
                                           UselessModeCase{"AppendAndTruncate", KmIODevice::Append | KmIODevice::Truncate}),
                         [](const ::testing::TestParamInfo<UselessModeCase>& info) { return std::string(info.param.name); });

// ---- Files too large for a buffer -------------------------------------------------------------

struct HugeFileCase {
    const char* name;
    long long size;
    // Whether the size fits in a byte array, so that only memory stands in the way.
    bool fitsAnArray;
};

void PrintTo(const HugeFileCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.size << " bytes)";
}

// A device whose size claims far more than any buffer can take; it records whether it was
// ever asked to read.
class HugeDevice : public KmIODevice {
public:
    explicit HugeDevice(long long size) : m_size(size) {}
    std::int64_t bytesAvailable() const override { return m_size; }
    std::int64_t read(void*, std::int64_t) override
    {
        ++reads;
        return 0;
    }
    std::int64_t write(const void*, std::int64_t) override { return 0; }
    int reads = 0;

private:
    long long m_size;
};

class KmFileHugeTest : public KmFileTest, public ::testing::WithParamInterface<HugeFileCase> {};

// 2047 MiB fits a byte array but no 32-bit process without the large-address flag has that
// much address space in one piece; 3 GiB does not fit an array at all.
const HugeFileCase kHugeFiles[] = {
    {"BeyondTheAddressSpace", 2047LL << 20, true},
    {"BeyondAnArray", 3LL << 30, false},
};

TEST_P(KmFileHugeTest, ReadAllGivesTheNullArrayAndReadsNothing)
{
    const HugeFileCase& c = GetParam();
    if (c.fitsAnArray) {
        // The test needs a request that cannot be met; a process that can hold the file whole
        // (a large-address-aware build on 64-bit Windows) cannot show the failure.
        if (void* whole = std::malloc(std::size_t(c.size))) {
            std::free(whole);
            GTEST_SKIP() << "this process can allocate " << c.size << " bytes in one piece";
        }
    }
    // A sparse file: setting the end of file allocates no disk space for the bytes.
    const std::wstring name = m_dir + L"\\huge.bin";
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = c.size;
    const bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    ASSERT_TRUE(sized) << GetLastError();

    KmFile file(path(L"huge.bin"));
    ASSERT_TRUE(file.open(KmIODevice::ReadOnly));
    ASSERT_EQ(file.size(), c.size);
    const KmByteArray all = file.readAll();
    EXPECT_TRUE(all.isNull());
    EXPECT_EQ(file.pos(), 0) << "no read was issued";
    // The shared empty values are intact.
    EXPECT_EQ(KmByteArray().constData()[0], 0);
    EXPECT_EQ(KmByteArray().size(), 0);
    file.close();

    HugeDevice device(c.size);
    EXPECT_TRUE(device.readAll().isNull());
    EXPECT_EQ(device.reads, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KmFileHugeTest, ::testing::ValuesIn(kHugeFiles),
                         [](const ::testing::TestParamInfo<HugeFileCase>& info) { return std::string(info.param.name); });

TEST_F(KmFileTest, PlainNamesGetTheNativeEngine)
{
    KmFile file(path(L"x.txt"));
    ASSERT_NE(file.engine(), nullptr);
    // The engine is chosen from the name alone; the file does not exist and has not been opened.
    EXPECT_NE(dynamic_cast<KmNativeFileEngine*>(file.engine()), nullptr);
    EXPECT_TRUE(file.fileName() == path(L"x.txt"));
}

TEST_F(KmFileTest, ColonNameGetsTheResourceEngineWhichRefusesToOpen)
{
    coretest::DebugCapture debug;
    KmFile file(KmString(":/images/logo.png"));
    ASSERT_NE(file.engine(), nullptr);
    EXPECT_NE(dynamic_cast<KmResourceFileEngine*>(file.engine()), nullptr);
    // Picking the resource engine is silent; the message comes with the first operation.
    EXPECT_EQ(debug.count(), 0);
    EXPECT_FALSE(file.open(KmIODevice::ReadOnly));
    EXPECT_EQ(file.openMode(), 0);
    ASSERT_EQ(debug.count(), 1);
    EXPECT_EQ(debug.texts()[0], kRefusal);
}

TEST_F(KmFileTest, EveryResourceEngineOperationRefusesWithTheDebugText)
{
    coretest::DebugCapture debug;
    KmResourceFileEngine engine;
    engine.setFileName(KmString(":/a"));
    char buffer[4];
    EXPECT_FALSE(engine.atEnd());
    EXPECT_EQ(engine.pos(), 0);
    EXPECT_EQ(engine.size(), 0);
    EXPECT_FALSE(engine.open(KmIODevice::ReadOnly));
    EXPECT_FALSE(engine.seek(0));
    EXPECT_EQ(engine.read(buffer, 4), 0);
    EXPECT_EQ(engine.write(buffer, 4), 0);
    engine.close();
    // Each of the eight calls after setFileName refuses once; setFileName itself reports nothing.
    EXPECT_EQ(debug.count(), 8);
    EXPECT_EQ(debug.countOf(kRefusal), 8);
}

TEST_F(KmFileTest, ExistsOfAColonNameIsTheRefusal)
{
    coretest::DebugCapture debug;
    EXPECT_FALSE(KmFile::exists(KmString(":/res/background.png")));
    // One message shows that exists also goes through the resource engine.
    EXPECT_EQ(debug.countOf(kRefusal), 1);
}

TEST_F(KmFileTest, ResourceMappingOfAColonNameSeesAnUnreadableFile)
{
    coretest::DebugCapture debug;
    KmFile file(KmString(":/res/background.png"));
    if (file.open(KmIODevice::ReadOnly))
        ADD_FAILURE() << "a ':' name opened";
    EXPECT_EQ(debug.countOf(kRefusal), 1);
}

namespace {

KmByteArray testResources(const KmString& name)
{
    if (name == L":/greeting.txt")
        return KmByteArray("hello resource");
    return KmByteArray();
}

} // namespace

TEST_F(KmFileTest, InstalledReaderServesReadOnlyOpensOfColonNames)
{
    coretest::DebugCapture debug;
    // The reader is global, so the old one is kept and put back at the end. The inner block
    // destroys the file objects before that happens.
    KmResourceFileEngine::Reader previous = KmResourceFileEngine::setReader(&testResources);
    {
        KmFile file(KmString(":/greeting.txt"));
        ASSERT_TRUE(file.open(KmIODevice::ReadOnly));
        EXPECT_EQ(file.size(), 14);
        // Offset 6 skips "hello ", which leaves "resource" of the 14 bytes.
        EXPECT_TRUE(file.seek(6));
        EXPECT_EQ(text(file.readAll()), "resource");
        EXPECT_TRUE(file.atEnd());
        file.close();
        EXPECT_TRUE(KmFile::exists(KmString(":/greeting.txt")));
        EXPECT_FALSE(KmFile::exists(KmString(":/other.txt")));
        // Unknown names fail like missing files; writing is still refused.
        KmFile unknown(KmString(":/other.txt"));
        EXPECT_FALSE(unknown.open(KmIODevice::ReadOnly));
        // With a reader installed, an unknown name fails without the refusal message; opening for
        // writing still produces it.
        EXPECT_EQ(debug.count(), 0);
        KmFile writer(KmString(":/greeting.txt"));
        EXPECT_FALSE(writer.open(KmIODevice::WriteOnly));
        EXPECT_EQ(debug.countOf(kRefusal), 1);
    }
    KmResourceFileEngine::setReader(previous);
}

namespace {

// A handler for names beginning with "mem:", constructed after the library's own.
class MemHandler : public KmFileEngineHandler {
public:
    // Returns a new engine that the caller must delete, or null to pass the name on to the next
    // handler.
    KmFileEngine* create(const KmString& name) const override
    {
        if (name.left(4) == L"mem:")
            return new KmResourceFileEngine;
        return nullptr;
    }
};

} // namespace

TEST_F(KmFileTest, LatestHandlerIsAskedFirstAndLeavesTheListWhenDestroyed)
{
    // Remembered so that the test can check the list is unchanged once the extra handler has gone.
    const KmFileEngineHandler* libraryFirst = KmFileEngineHandler::first();
    ASSERT_NE(libraryFirst, nullptr);
    // The library's resource handler is asked before its native one.
    ASSERT_NE(libraryFirst->next(), nullptr);
    EXPECT_EQ(libraryFirst->next()->next(), nullptr);
    {
        MemHandler mem;
        // Constructing a handler puts it at the front of the list, and the end of this block takes
        // it out again.
        EXPECT_EQ(KmFileEngineHandler::first(), &mem);
        KmFileEngine* engine = KmFileEngine::create(KmString("mem:thing"));
        EXPECT_NE(dynamic_cast<KmResourceFileEngine*>(engine), nullptr);
        delete engine;
        // MemHandler returns null for this name, so the search goes on to the native handler.
        KmFileEngine* native = KmFileEngine::create(KmString("C:\\thing"));
        EXPECT_NE(dynamic_cast<KmNativeFileEngine*>(native), nullptr);
        delete native;
    }
    EXPECT_EQ(KmFileEngineHandler::first(), libraryFirst);
}

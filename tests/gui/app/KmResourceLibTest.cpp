/*
 * Checks how a key becomes bytes: an alias held by KmAssignLib is replaced by its target, the
 * URL's scheme picks a mapping in KmResourceLib, and the mapping finds the data in registered
 * tables or on disk. Table tests register a table first, then read by key and compare with the
 * bytes taken straight from the table. Both libraries are shared by all tests of the process; the
 * fixture resets the aliases, but nothing here removes registered tables or mappings, so made-up
 * entries use name prefixes of their own.
 */
#include "gui/app/KmResourceLib.h"

#include "gui/app/KmAssignLib.h"
#include "gui/app/KmResourceMapping.h"
#include "gui/app/KmResourceMappingDLL.h"
#include "gui/app/KmResourceMappingFile.h"
#include "gui/app/KmUrl.h"
#include "resources/KmEmbeddedTable.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include "tests/support/TestSuites.h"

namespace {

std::string bytesOf(const KmByteArray& bytes)
{
    // Built from the length and not as a C string, so that zero bytes inside the data are kept and
    // compared.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.length()));
}

KmByteArray readKey(const char* key)
{
    return KmResourceLib::instance()->read(KmUrl(KmString(key)));
}

// The bytes of entry `name` of an embedded table, found by walking the sizes.
std::string tableEntry(const KmEmbeddedTable& table, const char* name)
{
    // Entries lie back to back and the table holds no offsets, so an entry starts at the sum of
    // the sizes before it.
    size_t offset = 0;
    for (int i = 0; i < table.count; ++i) {
        if (std::strcmp(table.names[i], name) == 0)
            return std::string(reinterpret_cast<const char*>(table.data + offset),
                               static_cast<size_t>(table.sizes[i]));
        offset += static_cast<size_t>(table.sizes[i]);
    }
    // An unknown name gives an empty string, hence the checks that the expected bytes are not
    // empty: two empty strings would compare equal.
    return std::string();
}

class KmResourceLibTest : public ::testing::Test
{
protected:
    // An alias assigned by one test would still be there for the next, so the aliases are reset on
    // both sides of each test.
    void SetUp() override { KmAssignLib::instance()->reset(); }
    void TearDown() override { KmAssignLib::instance()->reset(); }
};

TEST_F(KmResourceLibTest, RegistersTheDllAndFileMappingsWhenMade)
{
    KmResourceLib* lib = KmResourceLib::instance();
    EXPECT_NE(kmCast<KmResourceMappingDLL>(lib->mapping(KmString("dll"))), nullptr);
    EXPECT_NE(kmCast<KmResourceMappingFile>(lib->mapping(KmString("file"))), nullptr);
    EXPECT_EQ(lib->mapping(KmString("http")), nullptr);
}

TEST_F(KmResourceLibTest, AUninstallerKeyReadsTheBytesOfItsTableEntry)
{
    ASSERT_TRUE(registerTable(qxUninstallTable));
    KmAssignLib::instance()->assign(KmString("uninstall"), KmString("dll:///res"));
    const std::string expected = tableEntry(qxUninstallTable, "res/background.png");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(bytesOf(readKey("uninstall:background.png")), expected);
    EXPECT_EQ(bytesOf(readKey("uninstall:title.png")), tableEntry(qxUninstallTable, "res/title.png"));
}

TEST_F(KmResourceLibTest, AThemeKeyReadsThroughTheDefaultAlias)
{
    ASSERT_TRUE(registerTable(kmThemeTable));
    const std::string expected = tableEntry(kmThemeTable, "theme/gui/shadow.png");
    ASSERT_FALSE(expected.empty());
    // No alias is assigned in this test: "kmgui" must still exist after the fixture's reset and
    // lead to theme/gui in the "dll" mapping.
    EXPECT_EQ(bytesOf(readKey("kmgui:shadow.png")), expected);
    EXPECT_EQ(bytesOf(readKey("dll:///theme/gui/shadow.png")), expected);
}

TEST_F(KmResourceLibTest, MissingEntriesAndUnknownSchemesReadAsNull)
{
    ASSERT_TRUE(registerTable(kmThemeTable));
    // The three keys fail at different steps: the first has no such entry, the second no such
    // alias, and the third no mapping for its scheme although its path names a real entry.
    EXPECT_TRUE(readKey("kmgui:no_such_image.png").isNull());
    EXPECT_TRUE(readKey("nosuchalias:shadow.png").isNull());
    EXPECT_TRUE(readKey("zz://host/theme/gui/shadow.png").isNull());
    // Keys are exact: another letter case is another entry.
    EXPECT_TRUE(readKey("kmgui:SHADOW.png").isNull());
}

TEST_F(KmResourceLibTest, ATableStoresEntriesBackToBackAndSkipsEmptyOnes)
{
    static const char* const names[] = {"t1/a.bin", "t1/empty.bin", "t1/b.bin", "t1/neg.bin",
                                        "t1/c.bin"};
    // A size of zero or less takes no room in the data: "a" is bytes 0 to 2, "b" bytes 3 and 4,
    // and "c" bytes 5 to 8, starting with the zero byte. If -4 moved the offset, "c" would be read
    // from the wrong place.
    static const int sizes[] = {3, 0, 2, -4, 4};
    static const unsigned char data[] = {'a', 'a', 'a', 'b', 'b', 0, 'c', 'c', 'c'};
    ASSERT_TRUE(registerTable(5, names, data, sizes));
    EXPECT_EQ(bytesOf(readKey("dll:///t1/a.bin")), "aaa");
    EXPECT_EQ(bytesOf(readKey("dll:///t1/b.bin")), "bb");
    // The explicit length is needed, as a plain C string would end at its leading zero byte.
    EXPECT_EQ(bytesOf(readKey("dll:///t1/c.bin")), std::string("\0ccc", 4));
    EXPECT_TRUE(readKey("dll:///t1/empty.bin").isNull());
    EXPECT_TRUE(readKey("dll:///t1/neg.bin").isNull());
}

TEST_F(KmResourceLibTest, RegisteringANameAgainKeepsOneEntryWithTheLastBytes)
{
    KmResourceMapping* dll = KmResourceLib::instance()->mapping(KmString("dll"));
    ASSERT_NE(dll, nullptr);
    static const char* const names[] = {"t2/x.bin"};
    static const int sizes[] = {2};
    static const unsigned char first[] = {'1', '1'};
    static const unsigned char second[] = {'2', '2'};
    ASSERT_TRUE(registerTable(1, names, first, sizes));
    // Counted after the first registration, so entries left by other tests do not matter and only
    // a second entry for the same name would change the number.
    const int count = dll->storedCount();
    ASSERT_TRUE(registerTable(1, names, second, sizes));
    EXPECT_EQ(dll->storedCount(), count);
    EXPECT_EQ(bytesOf(readKey("dll:///t2/x.bin")), "22");

    // The uninstaller's windows both register their table; the second call changes nothing.
    ASSERT_TRUE(registerTable(qxUninstallTable));
    const int afterFirst = dll->storedCount();
    ASSERT_TRUE(registerTable(qxUninstallTable));
    EXPECT_EQ(dll->storedCount(), afterFirst);
}

TEST_F(KmResourceLibTest, RegisterMappingRefusesTakenSchemesAndUnsuitableClasses)
{
    KmResourceLib* lib = KmResourceLib::instance();
    // Refused in turn: a scheme already taken, a null class, and a class that is not a mapping.
    // The last must also leave no mapping behind.
    EXPECT_FALSE(lib->registerMapping(KmString("dll"), KmResourceMapping::staticMetaObject()));
    EXPECT_FALSE(lib->registerMapping(KmString("nomapping"), nullptr));
    EXPECT_FALSE(lib->registerMapping(KmString("notamapping"), KmAssignLib::staticMetaObject()));
    EXPECT_EQ(lib->mapping(KmString("notamapping")), nullptr);

    // The base mapping class can be registered itself and keeps written bytes in memory. The URL
    // has no data until write, after which the library's read reaches the bytes through the new
    // scheme.
    ASSERT_TRUE(lib->registerMapping(KmString("mem"), KmResourceMapping::staticMetaObject()));
    KmResourceMapping* mem = lib->mapping(KmString("mem"));
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->metaObject(), KmResourceMapping::staticMetaObject());
    const KmUrl url(KmString("mem:///a/b"));
    EXPECT_FALSE(mem->exists(url));
    EXPECT_EQ(mem->storedData(url), nullptr);
    EXPECT_TRUE(mem->write(url, KmByteArray("xyz", 3)));
    EXPECT_TRUE(mem->exists(url));
    ASSERT_NE(mem->storedData(url), nullptr);
    EXPECT_EQ(bytesOf(lib->read(url)), "xyz");
    EXPECT_FALSE(mem->isCaseInsensitive());
}

// The file-mapping cases share one folder, C:\qxtest\resfile, which each one lays out and
// removes again.
QX_SUITE(KmResourceLibMappingFileTest, LOCK(qxtest-resfile));

// Files for the "file" mapping live on drive C: of the test prefix.
class KmResourceLibMappingFileTest : public KmResourceLibTest
{
protected:
    void SetUp() override
    {
        KmResourceLibTest::SetUp();
        CreateDirectoryW(L"C:\\qxtest", nullptr);
        CreateDirectoryW(L"C:\\qxtest\\resfile", nullptr);
        // Opened without sharing, so the handle has to be closed before a test can read the file
        // through the mapping.
        HANDLE file = CreateFileW(L"C:\\qxtest\\resfile\\a.png", GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, "disk bytes", 10, &written, nullptr);
        CloseHandle(file);
    }
    void TearDown() override
    {
        // RemoveDirectoryW takes only an empty folder, so the file goes first. The parent folder
        // C:\qxtest stays.
        DeleteFileW(L"C:\\qxtest\\resfile\\a.png");
        RemoveDirectoryW(L"C:\\qxtest\\resfile");
        KmResourceLibTest::TearDown();
    }
};

TEST_F(KmResourceLibMappingFileTest, DrivePathsAndFileUrlsReadTheFile)
{
    // Backslashes, forward slashes and a file URL must all reach the same file, and the drive
    // letter must not be taken for an alias or a scheme.
    EXPECT_EQ(bytesOf(readKey("C:\\qxtest\\resfile\\a.png")), "disk bytes");
    EXPECT_EQ(bytesOf(readKey("C:/qxtest/resfile/a.png")), "disk bytes");
    EXPECT_EQ(bytesOf(readKey("file:///C:/qxtest/resfile/a.png")), "disk bytes");
    KmAssignLib::instance()->assign(KmString("skins"), KmString("C:\\qxtest\\resfile"));
    EXPECT_EQ(bytesOf(readKey("skins:a.png")), "disk bytes");
}

TEST_F(KmResourceLibMappingFileTest, AMissingFileReadsAsNull)
{
    EXPECT_TRUE(readKey("C:/qxtest/resfile/missing.png").isNull());
    EXPECT_TRUE(readKey("C:/qxtest/nosuchfolder/a.png").isNull());
}

TEST_F(KmResourceLibMappingFileTest, ExistsLooksOnDisk)
{
    const KmResourceMapping* file = KmResourceLib::instance()->mapping(KmString("file"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->exists(KmUrl(KmString("C:/qxtest/resfile/a.png"))));
    EXPECT_FALSE(file->exists(KmUrl(KmString("C:/qxtest/resfile/missing.png"))));
}

TEST_F(KmResourceLibMappingFileTest, BytesFromDiskAreReadAgainEachTime)
{
    // This first read gives the library its chance to keep the bytes, so that the last read shows
    // whether it went back to the disk.
    ASSERT_EQ(bytesOf(readKey("C:/qxtest/resfile/a.png")), "disk bytes");
    // CREATE_ALWAYS cuts the old content; without that, writing three bytes would leave "newk
    // bytes".
    HANDLE file = CreateFileW(L"C:\\qxtest\\resfile\\a.png", GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "new", 3, &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(bytesOf(readKey("C:/qxtest/resfile/a.png")), "new");
}

} // namespace

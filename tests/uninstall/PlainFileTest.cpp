/*
 * Exercises PlainFile against real files in a folder made before each test and removed after it.
 * The tests write through PlainFile, close it, and then read the bytes back with testfiles, so the
 * result is checked independently of the class. One PlainFile object may be opened again after
 * close.
 */
#include "uninstall/PlainFile.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

class PlainFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = testfiles::freshFolder(L"plainfile"); }
    void TearDown() override { testfiles::removeTree(m_folder); }
    std::wstring m_folder;
};

TEST_F(PlainFileTest, ClosedFileFailsSoftly)
{
    PlainFile file;
    EXPECT_FALSE(file.isOpen());
    // Without an open file each call returns a failure or zero value: 0 bytes written, position
    // -1, size 0.
    EXPECT_EQ(0u, file.write("x", 1));
    EXPECT_EQ(-1, file.seek(0, FILE_END));
    EXPECT_EQ(0, file.size());
    EXPECT_FALSE(file.truncate());
}

TEST_F(PlainFileTest, OpensExistingFileUnchangedAndCreatesMissingOne)
{
    const std::wstring existing = m_folder + L"existing.bin";
    ASSERT_TRUE(testfiles::writeFile(existing, "abcdef"));
    PlainFile file;
    ASSERT_TRUE(file.open(existing, GENERIC_WRITE));
    EXPECT_EQ(6, file.size());
    file.close();
    EXPECT_EQ("abcdef", testfiles::readFile(existing));

    const std::wstring missing = m_folder + L"missing.bin";
    // Reuses the object closed above; name must now give the new path.
    ASSERT_TRUE(file.open(missing, GENERIC_WRITE));
    EXPECT_EQ(missing, file.name());
    EXPECT_EQ(0, file.size());
    EXPECT_TRUE(testfiles::exists(missing));
}

TEST_F(PlainFileTest, SeekWriteSizeAndTruncate)
{
    const std::wstring path = m_folder + L"data.bin";
    PlainFile file;
    ASSERT_TRUE(file.open(path, GENERIC_WRITE));
    EXPECT_EQ(5u, file.write("hello", 5));
    EXPECT_EQ(2, file.seek(2, FILE_BEGIN));
    EXPECT_EQ(5, file.size()); // the position is not moved by asking the size
    // Overwrites the byte at offset 2, so "hello" becomes "heLlo" and the size stays 5.
    EXPECT_EQ(1u, file.write("L", 1));
    EXPECT_EQ(5, file.seek(0, FILE_END));
    file.close();
    EXPECT_EQ("heLlo", testfiles::readFile(path));

    ASSERT_TRUE(file.open(path, GENERIC_WRITE));
    // A fresh open starts at position 0, so cutting there empties the file.
    EXPECT_TRUE(file.truncate());
    EXPECT_EQ(0, file.size());
}

TEST_F(PlainFileTest, AppendOnlyHandleWritesAtTheEnd)
{
    const std::wstring path = m_folder + L"append.bin";
    ASSERT_TRUE(testfiles::writeFile(path, "head"));
    PlainFile file;
    // With FILE_APPEND_DATA but no FILE_WRITE_DATA, Windows puts each write at the end of the
    // file, so the seek to the start below must not make "tail" overwrite "head".
    ASSERT_TRUE(file.open(path, FILE_APPEND_DATA | SYNCHRONIZE));
    file.seek(0, FILE_BEGIN);
    EXPECT_EQ(4u, file.write("tail", 4));
    file.close();
    EXPECT_EQ("headtail", testfiles::readFile(path));
}

} // namespace

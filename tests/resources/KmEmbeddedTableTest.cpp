/*
 * Checks the four embedded image tables against name lists written out here and against files on
 * disk. A table is one run of bytes with a name and a size per entry, so the tests find each entry
 * with a running offset that adds up the sizes before it. Bytes are compared with the files the
 * build embedded, and decoded pixels with the committed images. Each of the four tests runs once
 * for each table, 16 runs in all. GDI+ must be running in the process when decodedPixels is
 * called.
 */
#include "resources/KmEmbeddedTable.h"

#include <gtest/gtest.h>

#include <windows.h>
// GDI+ needs the COM stream declarations, which WIN32_LEAN_AND_MEAN leaves out of windows.h.
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The entries, in the order the windows and the theme index them.
const char* const kUninstallNames[] = {
    "res/button_click.png", "res/button_hover.png", "res/button_normal.png",
    "res/hover_close.png", "res/normal_close.png", "res/press_big_close.png",
    "res/hover_big_close.png", "res/normal_big_close.png", "res/press_close.png",
    "res/background.png", "res/retry_icon.png", "res/button_disable.png",
    "res/progressbar.png", "res/progressbar_bk.png", "res/min_press.png",
    "res/min_normal.png", "res/min_hover.png", "res/recycle.png",
    "res/confirm_uninstall.png", "res/uninstall_done.png", "res/uninstalling.png",
    "res/title.png", "res/prompt_bk.png", "res/cancel_disable.png",
    "res/cancel_down.png", "res/cancel_hover.png", "res/cancel_normal.png",
    "res/button_mid_normal.png", "res/button_mid_hover.png", "res/button_mid_down.png",
    "res/button_mid_disable.png",
};

// The position of a name counts, not just its presence: head.png must be entry 26, and
// slider_hover.png (44) stands before scroll_bk.png (45). Sorting this list would fail the order
// test.
const char* const kThemeNames[] = {
    "theme/gui/btn_4word_hover.png", "theme/gui/btn_4word_normal.png",
    "theme/gui/btn_4word_pushed.png", "theme/gui/button_disable.png",
    "theme/gui/button_focus.png", "theme/gui/button_hover.png",
    "theme/gui/button_normal.png", "theme/gui/button_pressdown.png",
    "theme/gui/checkbox_default_disable.png", "theme/gui/checkbox_default_hover.png",
    "theme/gui/checkbox_default_normal.png", "theme/gui/checkbox_default_pressdown.png",
    "theme/gui/checkbox_selected_disable.png", "theme/gui/checkbox_selected_hover.png",
    "theme/gui/checkbox_selected_normal.png", "theme/gui/checkbox_selected_pressdown.png",
    "theme/gui/checkbox_normal.png", "theme/gui/checkbox_selected.png",
    "theme/gui/close_down.png", "theme/gui/close_hover.png", "theme/gui/close_normal.png",
    "theme/gui/edit_disable.png", "theme/gui/edit_focus.png", "theme/gui/edit_hover.png",
    "theme/gui/edit_normal.png", "theme/gui/edit_pressdown.png", "theme/gui/head.png",
    "theme/gui/icon_background_hover.png", "theme/gui/icon_background_pressdown.png",
    "theme/gui/icon_notice.png", "theme/gui/mask_dialog.png",
    "theme/gui/mask_mainframe.png", "theme/gui/mask_popup.png", "theme/gui/max_down.png",
    "theme/gui/max_hover.png", "theme/gui/max_normal.png", "theme/gui/min_down.png",
    "theme/gui/min_hover.png", "theme/gui/min_normal.png", "theme/gui/restore_down.png",
    "theme/gui/restore_hover.png", "theme/gui/restore_normal.png", "theme/gui/shadow.png",
    "theme/gui/icon.png", "theme/gui/slider_hover.png", "theme/gui/scroll_bk.png",
    "theme/gui/slider_pressdown.png", "theme/gui/slider_normal.png",
};

// The double-size variants, in the same order.
const char* const kUninstallNames2x[] = {
    "res/button_click@2x.png", "res/button_hover@2x.png", "res/button_normal@2x.png",
    "res/hover_close@2x.png", "res/normal_close@2x.png", "res/press_big_close@2x.png",
    "res/hover_big_close@2x.png", "res/normal_big_close@2x.png", "res/press_close@2x.png",
    "res/background@2x.png", "res/retry_icon@2x.png", "res/button_disable@2x.png",
    "res/progressbar@2x.png", "res/progressbar_bk@2x.png", "res/min_press@2x.png",
    "res/min_normal@2x.png", "res/min_hover@2x.png", "res/recycle@2x.png",
    "res/confirm_uninstall@2x.png", "res/uninstall_done@2x.png", "res/uninstalling@2x.png",
    "res/title@2x.png", "res/prompt_bk@2x.png", "res/cancel_disable@2x.png",
    "res/cancel_down@2x.png", "res/cancel_hover@2x.png", "res/cancel_normal@2x.png",
    "res/button_mid_normal@2x.png", "res/button_mid_hover@2x.png", "res/button_mid_down@2x.png",
    "res/button_mid_disable@2x.png",
};

// Each name is the one at the same index of the single-size list with @2x before the extension. A
// new image needs a line in both lists, and both counts at the end of the file raised.
const char* const kThemeNames2x[] = {
    "theme/gui/btn_4word_hover@2x.png", "theme/gui/btn_4word_normal@2x.png",
    "theme/gui/btn_4word_pushed@2x.png", "theme/gui/button_disable@2x.png",
    "theme/gui/button_focus@2x.png", "theme/gui/button_hover@2x.png",
    "theme/gui/button_normal@2x.png", "theme/gui/button_pressdown@2x.png",
    "theme/gui/checkbox_default_disable@2x.png", "theme/gui/checkbox_default_hover@2x.png",
    "theme/gui/checkbox_default_normal@2x.png", "theme/gui/checkbox_default_pressdown@2x.png",
    "theme/gui/checkbox_selected_disable@2x.png", "theme/gui/checkbox_selected_hover@2x.png",
    "theme/gui/checkbox_selected_normal@2x.png", "theme/gui/checkbox_selected_pressdown@2x.png",
    "theme/gui/checkbox_normal@2x.png", "theme/gui/checkbox_selected@2x.png",
    "theme/gui/close_down@2x.png", "theme/gui/close_hover@2x.png", "theme/gui/close_normal@2x.png",
    "theme/gui/edit_disable@2x.png", "theme/gui/edit_focus@2x.png", "theme/gui/edit_hover@2x.png",
    "theme/gui/edit_normal@2x.png", "theme/gui/edit_pressdown@2x.png", "theme/gui/head@2x.png",
    "theme/gui/icon_background_hover@2x.png", "theme/gui/icon_background_pressdown@2x.png",
    "theme/gui/icon_notice@2x.png", "theme/gui/mask_dialog@2x.png",
    "theme/gui/mask_mainframe@2x.png", "theme/gui/mask_popup@2x.png", "theme/gui/max_down@2x.png",
    "theme/gui/max_hover@2x.png", "theme/gui/max_normal@2x.png", "theme/gui/min_down@2x.png",
    "theme/gui/min_hover@2x.png", "theme/gui/min_normal@2x.png", "theme/gui/restore_down@2x.png",
    "theme/gui/restore_hover@2x.png", "theme/gui/restore_normal@2x.png", "theme/gui/shadow@2x.png",
    "theme/gui/icon@2x.png", "theme/gui/slider_hover@2x.png", "theme/gui/scroll_bk@2x.png",
    "theme/gui/slider_pressdown@2x.png", "theme/gui/slider_normal@2x.png",
};

// One test parameter. It owns nothing: the pointers refer to tables and lists that live as long as
// the program.
struct TableCase
{
    const char* label;
    const KmEmbeddedTable* table;
    const char* const* names;
    // Written by hand instead of taken from the table, so that a table which gains or loses an
    // entry fails.
    int count;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TableCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.label; }

// The bytes of a file below `folder`, read with plain Win32 so that nothing of ours is under
// test here.
bool readFileBelow(const wchar_t* folder, const char* name, std::vector<unsigned char>& bytes)
{
    std::wstring path = folder;
    path += L'/';
    // Widening char by char is right for ASCII only, which all the listed names are.
    for (const char* p = name; *p; ++p)
        path += static_cast<wchar_t>(*p);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // On this path the caller's vector keeps what it held before.
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // A short read counts as a failure too: the result is true only when the whole file came
        // in with this one call.
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) != 0
             && got == bytes.size();
    }
    // Reached whether or not the size query and the read succeeded, so the handle is closed on
    // both paths.
    CloseHandle(file);
    return ok;
}

// The committed image the build embeds (as it is, or recompressed).
bool readSourceFile(const char* name, std::vector<unsigned char>& bytes)
{
    return readFileBelow(QX_RESOURCES_DIR, name, bytes);
}

// The very file the build embedded.
bool readEmbeddedFile(const char* name, std::vector<unsigned char>& bytes)
{
    return readFileBelow(QX_EMBEDDED_DIR, name, bytes);
}

// PNG bytes decoded by GDI+ into straight 32-bit ARGB, row after row; empty when they do not
// decode. Width and height come back through the arguments.
std::vector<uint32_t> decodedPixels(const std::vector<unsigned char>& bytes, UINT* width, UINT* height)
{
    std::vector<uint32_t> pixels;
    // The stream takes its own copy of the bytes and comes with one reference, which the Release
    // at the end gives back.
    IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    if (!stream)
        return pixels;
    {
        // The enclosing braces destroy the bitmap before the stream is released, since GDI+ may
        // read from the stream as long as the bitmap lives. FALSE turns off embedded colour
        // correction, so the stored values are what gets compared.
        Gdiplus::Bitmap bitmap(stream, FALSE);
        // When decoding fails, width and height are not written, so callers set them to 0
        // beforehand.
        if (bitmap.GetLastStatus() == Gdiplus::Ok) {
            *width = bitmap.GetWidth();
            *height = bitmap.GetHeight();
            Gdiplus::Rect whole(0, 0, INT(*width), INT(*height));
            Gdiplus::BitmapData data;
            if (bitmap.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
                for (UINT y = 0; y < *height; ++y) {
                    // Rows are found by Stride, not by width times 4, because a stride may be
                    // padded and is negative for a bottom-up image. The cast keeps the product
                    // signed; multiplying the unsigned y by a negative stride would wrap.
                    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(data.Scan0)
                                                                         + ptrdiff_t(y) * data.Stride);
                    // Only the visible pixels are taken, so rows lie end to end and pixel (x, y)
                    // is at y * width + x.
                    pixels.insert(pixels.end(), row, row + *width);
                }
                bitmap.UnlockBits(&data);
            }
        }
    }
    stream->Release();
    return pixels;
}

// Holds no state of its own; each test fetches its table through GetParam.
class KmEmbeddedTableTest : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(KmEmbeddedTableTest, HoldsTheListedNamesInTableOrder)
{
    const TableCase& c = GetParam();
    // Has to stop the test on a mismatch, because the loop indexes both arrays up to c.count and
    // would run past the shorter one.
    ASSERT_EQ(c.table->count, c.count);
    for (int i = 0; i < c.count; ++i)
        EXPECT_STREQ(c.table->names[i], c.names[i]) << "entry " << i;
}

TEST_P(KmEmbeddedTableTest, StoresEachFileBackToBackAtTheSumOfTheEarlierSizes)
{
    const TableCase& c = GetParam();
    ASSERT_EQ(c.table->count, c.count);
    // Sizes of 100, 250 and 80 would put the entries at offsets 0, 100 and 350. Padding or a gap
    // between two files would shift every later comparison.
    size_t offset = 0;
    for (int i = 0; i < c.count; ++i) {
        std::vector<unsigned char> expected;
        ASSERT_TRUE(readEmbeddedFile(c.names[i], expected)) << c.names[i];
        // Fatal, because the comparison below reads expected.size() bytes from the table, and the
        // next offset relies on the two sizes being equal.
        ASSERT_EQ(c.table->sizes[i], static_cast<int>(expected.size())) << c.names[i];
        // Not fatal: with the sizes equal, later offsets still hold, so one run can report every
        // entry whose bytes differ.
        EXPECT_EQ(std::memcmp(c.table->data + offset, expected.data(), expected.size()), 0)
            << c.names[i] << " at offset " << offset;
        offset += expected.size();
    }
}

// What the build embeds may be compressed anew, never changed: every entry decodes to exactly
// the pixels of the committed file, and is no larger than it.
TEST_P(KmEmbeddedTableTest, EveryEntryDecodesToTheCommittedFilesPixels)
{
    const TableCase& c = GetParam();
    ASSERT_EQ(c.table->count, c.count);
    size_t offset = 0;
    for (int i = 0; i < c.count; ++i) {
        // Cut out by the table's own sizes, not those of a file, since a recompressed entry may be
        // shorter than the committed image.
        const std::vector<unsigned char> embedded(c.table->data + offset, c.table->data + offset + c.table->sizes[i]);
        offset += static_cast<size_t>(c.table->sizes[i]);
        std::vector<unsigned char> committed;
        ASSERT_TRUE(readSourceFile(c.names[i], committed)) << c.names[i];
        // Equal sizes pass, which is the case of an image embedded as it is.
        EXPECT_LE(embedded.size(), committed.size()) << c.names[i];
        UINT width = 0, height = 0, committedWidth = 0, committedHeight = 0;
        const std::vector<uint32_t> pixels = decodedPixels(embedded, &width, &height);
        const std::vector<uint32_t> expected = decodedPixels(committed, &committedWidth, &committedHeight);
        // Only the committed image is checked for having decoded. If the embedded one did not, its
        // width is still 0 and the next assertion fails.
        ASSERT_FALSE(expected.empty()) << c.names[i];
        ASSERT_EQ(committedWidth, width) << c.names[i];
        ASSERT_EQ(committedHeight, height) << c.names[i];
        size_t differing = 0;
        // Each unequal pair adds 1, so a file gives one message with a total instead of one for
        // each pixel. The loop ends at the shorter vector; the size check after it catches a
        // difference in length.
        for (size_t p = 0; p < expected.size() && p < pixels.size(); ++p)
            differing += pixels[p] != expected[p];
        EXPECT_EQ(expected.size(), pixels.size()) << c.names[i];
        EXPECT_EQ(0u, differing) << c.names[i] << ": pixels that differ from the committed file";
    }
}

TEST_P(KmEmbeddedTableTest, EveryEntryIsAPngFile)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const TableCase& c = GetParam();
    size_t offset = 0;
    // Runs over the table's own count and names, so this test needs neither the lists above nor
    // any file on disk.
    for (int i = 0; i < c.table->count; ++i) {
        // Makes sure the eight bytes compared next belong to this entry and that something follows
        // them: a size of exactly 8 fails.
        ASSERT_GT(c.table->sizes[i], 8) << c.table->names[i];
        EXPECT_EQ(std::memcmp(c.table->data + offset, kSignature, sizeof kSignature), 0)
            << c.table->names[i];
        offset += static_cast<size_t>(c.table->sizes[i]);
    }
}

// The label ends the test's name, as in Tables/KmEmbeddedTableTest.EveryEntryIsAPngFile/Theme, so
// labels must be unique and made of letters and digits. Each count has to match the length of the
// list beside it, 31 or 48.
INSTANTIATE_TEST_SUITE_P(
    Tables, KmEmbeddedTableTest,
    ::testing::Values(TableCase{"Uninstall", &qxUninstallTable, kUninstallNames, 31},
                      TableCase{"Theme", &kmThemeTable, kThemeNames, 48},
                      TableCase{"UninstallDoubleSize", &qxUninstallTable2x, kUninstallNames2x, 31},
                      TableCase{"ThemeDoubleSize", &kmThemeTable2x, kThemeNames2x, 48}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.label); });

} // namespace

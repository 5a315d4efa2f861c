// Checks the skin images where they lie in the source tree, before the build packs them into
// the executable's two image tables: each file's name, pixel size and PNG form (8-bit RGBA
// with intact chunks), that nothing else lies beside them, that each has its SVG source, and
// the drawing rules the widgets rely on (flat stretched parts, clear corners, opaque window
// faces, readable button text, states that look different, a seamless shadow).
#include "tests/support/TestText.h"

#include <windows.h>
#include <objidl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// MinGW's GDI+ headers call min and max unqualified, which NOMINMAX takes away.
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include <gtest/gtest.h>

namespace {

// One expected image. The folder is relative to QX_SKIN_DIR and the name must end in a
// four-character extension, because the SVG test swaps the last four characters. Width and height
// are in pixels and are held against the PNG header, the decoded picture and the SVG root.
struct SkinImage {
    const char* folder;
    const char* name;
    int width;
    int height;
};

// The uninstaller's table, then the library's theme table, each in table order. The keys the
// windows and widgets use and the sizes they lay themselves out by come from these.
constexpr SkinImage kImages[] = {
    {"res", "button_click.png", 69, 30},
    {"res", "button_hover.png", 69, 30},
    {"res", "button_normal.png", 69, 30},
    {"res", "hover_close.png", 30, 30},
    {"res", "normal_close.png", 30, 30},
    {"res", "press_big_close.png", 31, 31},
    {"res", "hover_big_close.png", 31, 31},
    {"res", "normal_big_close.png", 31, 31},
    {"res", "press_close.png", 30, 30},
    {"res", "background.png", 700, 410},
    {"res", "retry_icon.png", 64, 64},
    {"res", "button_disable.png", 69, 30},
    {"res", "progressbar.png", 600, 12},
    {"res", "progressbar_bk.png", 600, 12},
    {"res", "min_press.png", 30, 30},
    {"res", "min_normal.png", 30, 30},
    {"res", "min_hover.png", 30, 30},
    {"res", "recycle.png", 240, 250},
    {"res", "confirm_uninstall.png", 182, 157},
    {"res", "uninstall_done.png", 97, 105},
    {"res", "uninstalling.png", 90, 101},
    {"res", "title.png", 19, 14},
    {"res", "prompt_bk.png", 280, 170},
    {"res", "cancel_disable.png", 68, 29},
    {"res", "cancel_down.png", 68, 29},
    {"res", "cancel_hover.png", 68, 29},
    {"res", "cancel_normal.png", 68, 29},
    {"res", "button_mid_normal.png", 130, 41},
    {"res", "button_mid_hover.png", 130, 41},
    {"res", "button_mid_down.png", 130, 41},
    {"res", "button_mid_disable.png", 130, 41},

    {"theme/gui", "btn_4word_hover.png", 60, 20},
    {"theme/gui", "btn_4word_normal.png", 60, 20},
    {"theme/gui", "btn_4word_pushed.png", 60, 20},
    {"theme/gui", "button_disable.png", 15, 22},
    {"theme/gui", "button_focus.png", 15, 22},
    {"theme/gui", "button_hover.png", 15, 22},
    {"theme/gui", "button_normal.png", 15, 22},
    {"theme/gui", "button_pressdown.png", 15, 22},
    {"theme/gui", "checkbox_default_disable.png", 17, 17},
    {"theme/gui", "checkbox_default_hover.png", 17, 17},
    {"theme/gui", "checkbox_default_normal.png", 17, 17},
    {"theme/gui", "checkbox_default_pressdown.png", 17, 17},
    {"theme/gui", "checkbox_selected_disable.png", 17, 17},
    {"theme/gui", "checkbox_selected_hover.png", 17, 17},
    {"theme/gui", "checkbox_selected_normal.png", 17, 17},
    {"theme/gui", "checkbox_selected_pressdown.png", 17, 17},
    {"theme/gui", "checkbox_normal.png", 17, 17},
    {"theme/gui", "checkbox_selected.png", 17, 17},
    {"theme/gui", "close_down.png", 44, 22},
    {"theme/gui", "close_hover.png", 44, 22},
    {"theme/gui", "close_normal.png", 44, 22},
    {"theme/gui", "edit_disable.png", 17, 24},
    {"theme/gui", "edit_focus.png", 17, 24},
    {"theme/gui", "edit_hover.png", 17, 24},
    {"theme/gui", "edit_normal.png", 28, 16},
    {"theme/gui", "edit_pressdown.png", 17, 24},
    {"theme/gui", "head.png", 40, 40},
    {"theme/gui", "icon_background_hover.png", 20, 20},
    {"theme/gui", "icon_background_pressdown.png", 20, 20},
    {"theme/gui", "icon_notice.png", 16, 16},
    {"theme/gui", "mask_dialog.png", 225, 225},
    {"theme/gui", "mask_mainframe.png", 210, 510},
    {"theme/gui", "mask_popup.png", 150, 150},
    {"theme/gui", "max_down.png", 28, 22},
    {"theme/gui", "max_hover.png", 28, 22},
    {"theme/gui", "max_normal.png", 28, 22},
    {"theme/gui", "min_down.png", 28, 22},
    {"theme/gui", "min_hover.png", 28, 22},
    {"theme/gui", "min_normal.png", 28, 22},
    {"theme/gui", "restore_down.png", 28, 22},
    {"theme/gui", "restore_hover.png", 28, 22},
    {"theme/gui", "restore_normal.png", 28, 22},
    {"theme/gui", "shadow.png", 66, 66},
    {"theme/gui", "icon.png", 16, 16},
    {"theme/gui", "slider_hover.png", 7, 45},
    {"theme/gui", "scroll_bk.png", 10, 11},
    {"theme/gui", "slider_pressdown.png", 7, 45},
    {"theme/gui", "slider_normal.png", 7, 45},
};

// The number of rows for each folder in kImages. Adding or removing an image means changing its
// row and the matching count together.
constexpr int kUninstallerCount = 31;
constexpr int kThemeCount = 48;
// This guards the sum only. Raising one count and lowering the other would still compile, and the
// mismatch would then show up in SkinFolderTest, which counts each folder by itself.
static_assert(std::size(kImages) == kUninstallerCount + kThemeCount);

std::filesystem::path skinFolder(const std::string& folder)
{
    return std::filesystem::path(testtext::fromUtf8(QX_SKIN_DIR)) / testtext::fromUtf8(folder);
}

std::filesystem::path skinPath(const std::string& folder, const std::string& name)
{
    return skinFolder(folder) / testtext::fromUtf8(name);
}

// "res/button_normal.png" and the like, as the tests below name their images.
std::filesystem::path skinPath(const std::string& key)
{
    // Splitting at the last slash keeps nested folders together: "theme/gui/head.png" gives the
    // folder "theme/gui" and the name "head.png". The key must contain a slash.
    const size_t slash = key.rfind('/');
    return skinPath(key.substr(0, slash), key.substr(slash + 1));
}

// "button_normal.png" -> "button_normal@2x.png": the variant render.sh makes at twice the size.
std::string doubleSizeName(const std::string& name)
{
    return name.substr(0, name.size() - 4) + "@2x.png";
}

// Returns an empty vector when the file can't be opened, since the stream iterator is then at its
// end from the start. Callers therefore treat a missing file and an empty one alike.
std::vector<unsigned char> readFile(const std::filesystem::path& path)
{
    // Binary mode matters on Windows: text mode would turn each CR LF into LF, which damages the
    // PNG signature and any image data holding that pair.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a PNG integer, most significant byte first: 00 00 00 0D gives 13. Each byte is widened to
// unsigned before the shift, because a plain unsigned char promotes to int and a value of 0x80 or
// more shifted by 24 would reach the sign bit.
uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The CRC-32 that PNG uses, worked out bit by bit without a lookup table. It starts from all ones
// and inverts the result at the end; both steps are part of the definition, and leaving out either
// one would make every chunk fail.
uint32_t crc32(const unsigned char* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives a mask of all ones when the bit is set and zero
        // when it is clear, so the polynomial is mixed in only for set bits, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Walks the PNG's chunks: the signature, IHDR first with the expected size, 8-bit depth and
// colour type 6 (RGBA), every chunk's CRC, at least one IDAT, and IEND as the very end.
::testing::AssertionResult isRgbaPng(const std::vector<unsigned char>& bytes, int width, int height)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested first so that the comparison never reads past a short file.
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin()))
        return ::testing::AssertionFailure() << "no PNG signature";
    size_t at = 8;
    bool first = true;
    bool sawData = false;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so even an empty one
    // takes 12 bytes. The loop goes on only while that much is left, which keeps the reads of
    // length and type in bounds.
    while (at + 12 <= bytes.size()) {
        const uint32_t length = bigEndian32(&bytes[at]);
        // Written as a subtraction so that a huge length can't wrap the sum round to a small
        // number. The subtraction itself can't go below zero, because the loop condition has
        // already found 12 bytes.
        if (length > bytes.size() - at - 12)
            return ::testing::AssertionFailure() << "chunk at " << at << " runs past the end";
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const unsigned char* data = &bytes[at + 8];
        // The CRC covers the type and the data but not the length field, hence the start at at + 4
        // and the length + 4 bytes. The stored value follows directly after the data.
        if (crc32(&bytes[at + 4], length + 4) != bigEndian32(data + length))
            return ::testing::AssertionFailure() << "bad CRC in chunk " << type;
        // IHDR has 13 data bytes: width and height of four bytes each, then one byte each for
        // depth, colour type, compression, filter and interlace. The length is checked here before
        // the code below reads data[0] to data[12].
        if (first) {
            if (type != "IHDR" || length != 13)
                return ::testing::AssertionFailure() << "first chunk is " << type << ", not IHDR";
            const int w = static_cast<int>(bigEndian32(data));
            const int h = static_cast<int>(bigEndian32(data + 4));
            if (w != width || h != height)
                return ::testing::AssertionFailure() << "size " << w << " x " << h << ", expected " << width
                                                     << " x " << height;
            if (data[8] != 8 || data[9] != 6)
                return ::testing::AssertionFailure() << "bit depth " << int(data[8]) << " colour type "
                                                     << int(data[9]) << ", expected 8-bit RGBA (6)";
            // PNG defines only method 0 for compression and for filtering, and 0 or 1 for
            // interlacing.
            if (data[10] != 0 || data[11] != 0 || data[12] > 1)
                return ::testing::AssertionFailure() << "unknown compression, filter or interlace method";
            first = false;
        }
        sawData = sawData || type == "IDAT";
        // Steps over the whole chunk. IHDR starts at 8 and takes 12 + 13 bytes, so the second
        // chunk starts at 33.
        at += 12 + length;
        // IEND decides the result: the file must stop right here, and image data must have come
        // before it.
        if (type == "IEND") {
            if (at != bytes.size())
                return ::testing::AssertionFailure() << bytes.size() - at << " bytes after IEND";
            if (!sawData)
                return ::testing::AssertionFailure() << "no IDAT chunk";
            return ::testing::AssertionSuccess();
        }
    }
    // Reached when fewer than 12 bytes are left and no IEND has been met, which includes a file
    // that holds nothing but the signature.
    return ::testing::AssertionFailure() << "no IEND chunk (truncated file)";
}

// Keeps GDI+ running for the whole test program. GoogleTest calls SetUp before the first test and
// TearDown after the last, and it owns the object once it is registered below. The tests hold
// their Pixels as locals, so no bitmap is alive when GDI+ shuts down.
class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, nullptr));
    }
    void TearDown() override
    {
        if (m_token)
            Gdiplus::GdiplusShutdown(m_token);
    }

private:
    // Remains 0 until startup fills it in, and TearDown uses that to skip a shutdown that has no
    // matching startup.
    ULONG_PTR m_token = 0;
};

::testing::Environment* const gdiplusEnvironment = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

// Channels from 0 to 255, kept as int so that the products and differences in the tests can
// neither wrap nor lose their sign.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// An image decoded by GDI+ into straight (not premultiplied) RGBA, as the painter sees it.
class Pixels {
public:
    // Loads the picture and copies its pixels out, so the GDI+ bitmap and its hold on the file end
    // with the constructor. If decoding or locking fails the object stays empty, and callers must
    // ask isNull before they read a pixel.
    explicit Pixels(const std::filesystem::path& path)
    {
        Gdiplus::Bitmap bitmap(path.c_str());
        if (bitmap.GetLastStatus() != Gdiplus::Ok)
            return;
        const int w = static_cast<int>(bitmap.GetWidth());
        const int h = static_cast<int>(bitmap.GetHeight());
        Gdiplus::Rect whole(0, 0, w, h);
        Gdiplus::BitmapData data;
        // Asking for 32bppARGB makes GDI+ convert whatever format the bitmap has and keeps colour
        // separate from alpha; the PARGB format would deliver premultiplied values.
        if (bitmap.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
            return;
        m_pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            // Rows are Stride bytes apart, which may be more than w * 4 and is negative for a
            // bottom-up bitmap. The offset is therefore worked out as a signed number and the rows
            // are copied one at a time, leaving m_pixels packed without padding.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(data.Scan0)
                                                                 + static_cast<ptrdiff_t>(y) * data.Stride);
            std::copy(row, row + w, m_pixels.begin() + static_cast<ptrdiff_t>(y) * w);
        }
        bitmap.UnlockBits(&data);
        m_width = w;
        m_height = h;
    }

    bool isNull() const { return m_pixels.empty(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Row by row from the top left, each value laid out as 0xAARRGGBB. There is no bounds check,
    // so x and y must lie inside the picture.
    uint32_t at(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    Rgba rgba(int x, int y) const
    {
        const uint32_t p = at(x, y);
        // For example, 0x80FF0000 comes apart as red 255, green 0, blue 0 and alpha 128.
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF), int(p >> 24)};
    }
    int alpha(int x, int y) const { return int(at(x, y) >> 24); }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// --- Every file against the table -------------------------------------------------------------

std::string keyOf(const SkinImage& image)
{
    return std::string(image.folder) + "/" + image.name;
}

TEST(SkinArtworkTableTest, EveryFileIsRgbaPngOfItsTableSize)
{
    for (const SkinImage& image : kImages) {
        const std::vector<unsigned char> bytes = readFile(skinPath(image.folder, image.name));
        if (bytes.empty()) {
            ADD_FAILURE() << keyOf(image) << " is missing or empty";
            continue;
        }
        EXPECT_TRUE(isRgbaPng(bytes, image.width, image.height)) << keyOf(image);
    }
}

TEST(SkinArtworkTableTest, EveryFileDecodesToItsTableSize)
{
    for (const SkinImage& image : kImages) {
        const Pixels pixels(skinPath(image.folder, image.name));
        if (pixels.isNull()) {
            ADD_FAILURE() << keyOf(image) << " does not decode";
            continue;
        }
        EXPECT_EQ(image.width, pixels.width()) << keyOf(image);
        EXPECT_EQ(image.height, pixels.height()) << keyOf(image);
    }
}

// The SVG beside each PNG is what render.sh draws it from, at the size its root declares.
TEST(SkinArtworkTableTest, EverySourceBesideItsImageHasTheSameSize)
{
    for (const SkinImage& image : kImages) {
        std::string name = image.name;
        name.replace(name.size() - 4, 4, ".svg");
        const std::vector<unsigned char> bytes = readFile(skinPath(image.folder, name));
        if (bytes.empty()) {
            ADD_FAILURE() << image.folder << "/" << name << " is missing";
            continue;
        }
        const std::string text(bytes.begin(), bytes.end());
        const size_t open = text.find("<svg");
        if (open == std::string::npos) {
            ADD_FAILURE() << name << " has no svg element";
            continue;
        }
        const std::string root = text.substr(open, text.find('>', open) - open);
        EXPECT_NE(std::string::npos, root.find(" width=\"" + std::to_string(image.width) + "\"")) << name;
        EXPECT_NE(std::string::npos, root.find(" height=\"" + std::to_string(image.height) + "\"")) << name;
    }
}

// Every image again at twice its size, for high display scales, beside it.
TEST(SkinArtworkTableTest, EveryDoubleSizeFileIsRgbaPngOfTwiceItsTableSize)
{
    for (const SkinImage& image : kImages) {
        const std::string name = doubleSizeName(image.name);
        const std::vector<unsigned char> bytes = readFile(skinPath(image.folder, name));
        if (bytes.empty()) {
            ADD_FAILURE() << image.folder << "/" << name << " is missing or empty";
            continue;
        }
        EXPECT_TRUE(isRgbaPng(bytes, 2 * image.width, 2 * image.height)) << image.folder << "/" << name;
        const Pixels pixels(skinPath(image.folder, name));
        EXPECT_EQ(2 * image.width, pixels.width()) << image.folder << "/" << name;
        EXPECT_EQ(2 * image.height, pixels.height()) << image.folder << "/" << name;
    }
}

// The double-size render is the same picture: averaged over 2 x 2 blocks (colours weighted by
// their alpha) it is the 1x image, within a few levels of rounding and anti-aliasing per
// channel on average, and nowhere a different shape.
TEST(SkinArtworkTableTest, DoubleSizeRenderShowsTheSamePicture)
{
    for (const SkinImage& image : kImages) {
        const Pixels single(skinPath(image.folder, image.name));
        const Pixels twice(skinPath(image.folder, doubleSizeName(image.name)));
        if (single.isNull() || twice.isNull() || twice.width() != 2 * single.width()
            || twice.height() != 2 * single.height()) {
            ADD_FAILURE() << keyOf(image) << ": no double-size render to compare";
            continue;
        }
        double sum = 0;
        int worst = 0;
        for (int y = 0; y < single.height(); ++y) {
            for (int x = 0; x < single.width(); ++x) {
                int a = 0, r = 0, g = 0, b = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const Rgba p = twice.rgba(2 * x + dx, 2 * y + dy);
                        a += p.a;
                        r += p.r * p.a;
                        g += p.g * p.a;
                        b += p.b * p.a;
                    }
                const Rgba q = single.rgba(x, y);
                const int alpha = (a + 2) / 4;
                // Colours count as far as they show: premultiplied by their alpha.
                const int diffs[4] = {std::abs(alpha - q.a), std::abs(r / 4 / 255 - q.r * q.a / 255),
                                      std::abs(g / 4 / 255 - q.g * q.a / 255), std::abs(b / 4 / 255 - q.b * q.a / 255)};
                for (int d : diffs) {
                    sum += d;
                    worst = std::max(worst, d);
                }
            }
        }
        const double mean = sum / (4.0 * single.width() * single.height());
        EXPECT_LE(mean, 6.0) << keyOf(image) << ": the 2x render differs by " << mean << " on average";
        EXPECT_LE(worst, 160) << keyOf(image) << ": the 2x render has another shape somewhere";
    }
}

struct SkinFolder {
    const char* folder;
    // How many different names kImages must list for this folder.
    int count;
};

void PrintTo(const SkinFolder& c, std::ostream* os)
{
    *os << c.folder << " (" << c.count << " images)";
}

class SkinArtworkFolderTest : public ::testing::TestWithParam<SkinFolder> {};

TEST_P(SkinArtworkFolderTest, HoldsOnlyTheTablesPngFiles)
{
    std::set<std::wstring> expected;
    for (const SkinImage& image : kImages)
        if (std::string(image.folder) == GetParam().folder) {
            expected.insert(testtext::fromUtf8(image.name));
            expected.insert(testtext::fromUtf8(doubleSizeName(image.name)));
        }
    ASSERT_EQ(static_cast<size_t>(2 * GetParam().count), expected.size());

    std::error_code error;
    std::set<std::wstring> found;
    for (const auto& entry : std::filesystem::directory_iterator(skinFolder(GetParam().folder), error)) {
        std::wstring extension = entry.path().extension().wstring();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::towlower);
        if (extension == L".png")
            found.insert(entry.path().filename().wstring());
    }
    ASSERT_FALSE(error) << error.message();
    for (const std::wstring& name : found)
        EXPECT_TRUE(expected.count(name)) << "stray image in " << GetParam().folder << ": "
                                          << std::string(name.begin(), name.end());
    for (const std::wstring& name : expected)
        EXPECT_TRUE(found.count(name)) << "missing in " << GetParam().folder << ": "
                                       << std::string(name.begin(), name.end());
}

INSTANTIATE_TEST_SUITE_P(Tables, SkinArtworkFolderTest,
    ::testing::Values(SkinFolder{"res", kUninstallerCount}, SkinFolder{"theme/gui", kThemeCount}),
    [](const ::testing::TestParamInfo<SkinFolder>& info) {
        return std::string(info.param.count == kUninstallerCount ? "Uninstaller" : "Theme");
    });

// --- How the widgets draw them --------------------------------------------------------------

// Nine-patch skins: corners are copied as they are, edges repeated and the centre stretched.
// Between the margins every column must be the same (for a skin that may grow sideways) and
// every row the same (for one that may grow in height), or a grown skin shows steps.
struct NinePatch {
    const char* key;
    int left, top, right, bottom;
    bool sideways, upwards;
    const char* drawnAs; // who draws it with these margins, and at what size
};

// Margins as the widgets draw them, one row for each way an image is drawn. The uninstaller's
// text buttons keep their image's height and are narrowed to their set size; the progress
// bar is 601 x 13, one pixel larger each way than its track, and its fill keeps the image's
// height while its margins follow the progress: (1..3, 3) up to 3 %, (p, p) up to 10 %,
// (5, 10) after. Every step has a left margin of 1 or more and a right one of 3 or more, so
// the first row of the fill holds for all of them.
const NinePatch kNinePatches[] = {
    {"res/button_normal.png", 15, 0, 15, 0, true, false, "prompt OK button, 67 x 30"},
    {"res/button_hover.png", 15, 0, 15, 0, true, false, "prompt OK button, 67 x 30"},
    {"res/button_click.png", 15, 0, 15, 0, true, false, "prompt OK button, 67 x 30"},
    {"res/button_disable.png", 15, 0, 15, 0, true, false, "a state of the prompt OK button"},
    {"res/cancel_normal.png", 15, 0, 15, 0, true, false, "prompt Cancel button, 67 x 29"},
    {"res/cancel_hover.png", 15, 0, 15, 0, true, false, "prompt Cancel button, 67 x 29"},
    {"res/cancel_down.png", 15, 0, 15, 0, true, false, "prompt Cancel button, 67 x 29"},
    {"res/cancel_disable.png", 15, 0, 15, 0, true, false, "a state of the prompt Cancel button"},
    {"res/button_mid_normal.png", 15, 0, 15, 0, true, false, "progress OK button, 128 x 41"},
    {"res/button_mid_hover.png", 15, 0, 15, 0, true, false, "progress OK button, 128 x 41"},
    {"res/button_mid_down.png", 15, 0, 15, 0, true, false, "progress OK button, 128 x 41"},
    {"res/button_mid_disable.png", 15, 0, 15, 0, true, false, "progress OK button, 128 x 41"},
    {"res/progressbar_bk.png", 3, 3, 3, 3, true, true, "progress bar track, 601 x 13"},
    {"res/progressbar.png", 1, 0, 3, 0, true, false, "progress bar fill, smallest margins of any step"},
    {"res/progressbar.png", 5, 0, 10, 0, true, false, "progress bar fill past 10 %"},
    {"theme/gui/btn_4word_normal.png", 3, 3, 3, 3, true, true, "push button's default skin"},
    {"theme/gui/btn_4word_hover.png", 3, 3, 3, 3, true, true, "push button's default skin"},
    {"theme/gui/btn_4word_pushed.png", 3, 3, 3, 3, true, true, "push button's default skin"},
    {"theme/gui/edit_normal.png", 3, 3, 3, 3, true, true, "progress bar's default track, 120 x 22"},
    {"theme/gui/edit_hover.png", 3, 3, 3, 3, true, true, "progress bar's default track, 120 x 22"},
    {"theme/gui/edit_pressdown.png", 3, 3, 3, 3, true, true, "progress bar's default track, 120 x 22"},
    {"theme/gui/edit_focus.png", 3, 3, 3, 3, true, true, "progress bar's default track, 120 x 22"},
    {"theme/gui/edit_disable.png", 3, 3, 3, 3, true, true, "progress bar's default track, 120 x 22"},
    {"theme/gui/edit_normal.png", 6, 6, 6, 6, true, true, "image widget, scroll area and edit frames"},
    {"theme/gui/edit_hover.png", 6, 6, 6, 6, true, true, "image widget and edit frames"},
    {"theme/gui/edit_pressdown.png", 6, 6, 6, 6, true, true, "image widget and edit frames"},
    {"theme/gui/edit_focus.png", 6, 6, 6, 6, true, true, "image widget and edit frames"},
    {"theme/gui/edit_disable.png", 6, 6, 6, 6, true, true, "image widget and edit frames"},
    {"theme/gui/edit_focus.png", 0, 6, 0, 6, false, true, "scroll thumb's focus image, 7 x 50"},
    {"theme/gui/edit_disable.png", 0, 6, 0, 6, false, true, "scroll thumb's disabled image, 7 x 50"},
    {"theme/gui/scroll_bk.png", 0, 3, 0, 3, false, true, "scroll bar track, as wide as the image"},
    {"theme/gui/slider_normal.png", 0, 6, 0, 6, false, true, "scroll thumb, 7 x 50"},
    {"theme/gui/slider_hover.png", 0, 6, 0, 6, false, true, "scroll thumb, 7 x 50"},
    {"theme/gui/slider_pressdown.png", 0, 6, 0, 6, false, true, "scroll thumb, 7 x 50"},
    {"theme/gui/shadow.png", 12, 12, 12, 12, true, true, "frame window and message box shadow"},
    // No widget draws these yet; they are held to the margins their corners are made for.
    {"theme/gui/button_normal.png", 3, 3, 3, 3, true, true, "small button, not drawn yet"},
    {"theme/gui/button_hover.png", 3, 3, 3, 3, true, true, "small button, not drawn yet"},
    {"theme/gui/button_pressdown.png", 3, 3, 3, 3, true, true, "small button, not drawn yet"},
    {"theme/gui/button_focus.png", 3, 3, 3, 3, true, true, "small button, not drawn yet"},
    {"theme/gui/button_disable.png", 3, 3, 3, 3, true, true, "small button, not drawn yet"},
    {"theme/gui/mask_dialog.png", 6, 6, 6, 6, true, true, "dimming mask, not drawn yet"},
    {"theme/gui/mask_mainframe.png", 6, 6, 6, 6, true, true, "dimming mask, not drawn yet"},
    {"theme/gui/mask_popup.png", 6, 6, 6, 6, true, true, "dimming mask, not drawn yet"},
};

void expectFlatBetweenMargins(const NinePatch& patch)
{
    const Pixels pixels(skinPath(patch.key));
    if (pixels.isNull()) {
        ADD_FAILURE() << patch.key << " does not decode";
        return;
    }
    const int w = pixels.width();
    const int h = pixels.height();
    if (patch.left + patch.right >= w || patch.top + patch.bottom >= h) {
        ADD_FAILURE() << patch.key << " (" << patch.drawnAs << "): margins larger than the image";
        return;
    }
    int steps = 0;
    if (patch.sideways)
        for (int y = 0; y < h; ++y)
            for (int x = patch.left + 1; x < w - patch.right; ++x)
                if (pixels.at(x, y) != pixels.at(patch.left, y) && steps++ < 3)
                    ADD_FAILURE() << patch.key << " (" << patch.drawnAs << "): column " << x
                                  << " differs from column " << patch.left << " in row " << y;
    if (patch.upwards)
        for (int x = 0; x < w; ++x)
            for (int y = patch.top + 1; y < h - patch.bottom; ++y)
                if (pixels.at(x, y) != pixels.at(x, patch.top) && steps++ < 3)
                    ADD_FAILURE() << patch.key << " (" << patch.drawnAs << "): row " << y
                                  << " differs from row " << patch.top << " in column " << x;
    EXPECT_EQ(0, steps) << patch.key << " (" << patch.drawnAs << ")";
}

TEST(SkinArtworkDrawingTest, NinePatchesAreFlatWhereRepeatedOrStretched)
{
    for (const NinePatch& patch : kNinePatches)
        expectFlatBetweenMargins(patch);
}

// At high display scales the painter draws the 2x render with the margins doubled.
TEST(SkinArtworkDrawingTest, DoubleSizeNinePatchesAreFlatWhereRepeatedOrStretched)
{
    for (const NinePatch& patch : kNinePatches) {
        const std::string key = doubleSizeName(patch.key);
        NinePatch twice = patch;
        twice.key = key.c_str();
        twice.left *= 2;
        twice.top *= 2;
        twice.right *= 2;
        twice.bottom *= 2;
        expectFlatBetweenMargins(twice);
    }
}

// Round or free-standing skins sit over whatever lies below them, so their corners must be
// clear rather than a square of colour. Frames with 3-pixel margins are left out: their small
// anti-aliased corners cover a little of the corner pixel by design.
const char* const kRoundSkins[] = {
    "res/button_normal.png", "res/button_hover.png", "res/button_click.png", "res/button_disable.png",
    "res/cancel_normal.png", "res/cancel_down.png", "res/button_mid_normal.png", "res/button_mid_down.png",
    "res/normal_close.png", "res/hover_close.png", "res/press_close.png", "res/normal_big_close.png",
    "res/hover_big_close.png", "res/press_big_close.png", "res/min_normal.png", "res/min_hover.png",
    "res/min_press.png", "res/progressbar.png", "res/title.png",
    "res/uninstalling.png", "res/uninstall_done.png", "res/confirm_uninstall.png", "res/recycle.png",
    "res/retry_icon.png", "theme/gui/checkbox_default_normal.png", "theme/gui/checkbox_selected_normal.png",
    "theme/gui/close_hover.png", "theme/gui/max_hover.png", "theme/gui/icon_notice.png", "theme/gui/icon.png",
    "theme/gui/head.png", "theme/gui/scroll_bk.png", "theme/gui/shadow.png",
};

TEST(SkinArtworkDrawingTest, RoundSkinsHaveTransparentCorners)
{
    for (const char* key : kRoundSkins) {
        const Pixels pixels(skinPath(key));
        if (pixels.isNull()) {
            ADD_FAILURE() << key << " does not decode";
            continue;
        }
        const int r = pixels.width() - 1;
        const int b = pixels.height() - 1;
        EXPECT_EQ(0, pixels.alpha(0, 0)) << key << " top left";
        EXPECT_EQ(0, pixels.alpha(r, 0)) << key << " top right";
        EXPECT_EQ(0, pixels.alpha(0, b)) << key << " bottom left";
        EXPECT_EQ(0, pixels.alpha(r, b)) << key << " bottom right";
    }
}

TEST(SkinArtworkDrawingTest, DoubleSizeRoundSkinsHaveTransparentCorners)
{
    for (const char* key : kRoundSkins) {
        const std::string name = doubleSizeName(key);
        const Pixels pixels(skinPath(name));
        if (pixels.isNull()) {
            ADD_FAILURE() << name << " does not decode";
            continue;
        }
        const int r = pixels.width() - 1;
        const int b = pixels.height() - 1;
        EXPECT_EQ(0, pixels.alpha(0, 0)) << name << " top left";
        EXPECT_EQ(0, pixels.alpha(r, 0)) << name << " top right";
        EXPECT_EQ(0, pixels.alpha(0, b)) << name << " bottom left";
        EXPECT_EQ(0, pixels.alpha(r, b)) << name << " bottom right";
    }
}

// Frames drawn with 3-pixel margins round their corners within those 3 pixels, so the arc
// covers a sliver of the corner pixel; it must stay a sliver (alpha 16 or less), not a
// square corner.
const char* const kSmallRoundSkins[] = {
    "res/progressbar_bk.png", "theme/gui/btn_4word_normal.png", "theme/gui/btn_4word_hover.png",
    "theme/gui/btn_4word_pushed.png", "theme/gui/edit_normal.png", "theme/gui/edit_hover.png",
    "theme/gui/edit_pressdown.png", "theme/gui/edit_focus.png", "theme/gui/edit_disable.png",
    "theme/gui/button_normal.png", "theme/gui/button_hover.png", "theme/gui/button_pressdown.png",
    "theme/gui/button_focus.png", "theme/gui/button_disable.png",
};

TEST(SkinArtworkDrawingTest, SmallRoundCornersAreNearlyClear)
{
    for (const char* key : kSmallRoundSkins) {
        const Pixels pixels(skinPath(key));
        if (pixels.isNull()) {
            ADD_FAILURE() << key << " does not decode";
            continue;
        }
        const int r = pixels.width() - 1;
        const int b = pixels.height() - 1;
        EXPECT_LE(pixels.alpha(0, 0), 16) << key << " top left";
        EXPECT_LE(pixels.alpha(r, 0), 16) << key << " top right";
        EXPECT_LE(pixels.alpha(0, b), 16) << key << " bottom left";
        EXPECT_LE(pixels.alpha(r, b), 16) << key << " bottom right";
    }
}

// The windows' backgrounds are the window's face: a see-through pixel there would be a hole
// in the window.
TEST(SkinArtworkDrawingTest, WindowBackgroundsAreOpaqueEverywhere)
{
    for (const char* key : {"res/prompt_bk.png", "res/background.png"}) {
        const Pixels pixels(skinPath(key));
        ASSERT_FALSE(pixels.isNull()) << key;
        int holes = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (pixels.alpha(x, y) != 255 && holes++ < 3)
                    ADD_FAILURE() << key << ": alpha " << pixels.alpha(x, y) << " at " << x << ", " << y;
        EXPECT_EQ(0, holes) << key;
    }
}

// Relative luminance as the WCAG contrast formula uses it, from 0 for black to 1 for white. Alpha
// is ignored, so a see-through colour has to be blended with its background before it is passed
// in.
double luminance(const Rgba& c)
{
    // Undoes the sRGB curve, linear near black and a power above that, because the weights below
    // apply to linear light and not to stored values.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1 and green counts most, so a green face reads as lighter than a blue
    // one of the same level.
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The colour a skin pixel shows over the windows' grey (85, 85, 85).
Rgba overWindow(Rgba c)
{
    const int window = 85;
    c.r = (c.r * c.a + window * (255 - c.a)) / 255;
    c.g = (c.g * c.a + window * (255 - c.a)) / 255;
    c.b = (c.b * c.a + window * (255 - c.a)) / 255;
    c.a = 255;
    return c;
}

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double contrast(const Rgba& a, const Rgba& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const Rgba kLabel{39, 39, 43, 255};
const Rgba kWindow{85, 85, 85, 255};

// The buttons' labels are dark (39, 39, 43); every state a user can click must keep them
// readable, at least the 4.5 : 1 contrast asked of body text. The centre of a button is where
// its label lies; a skin that is not opaque there is seen over the window's grey.
TEST(SkinArtworkDrawingTest, DarkButtonLabelsAreReadable)
{
    for (const char* key : {"res/button_normal.png", "res/button_hover.png", "res/button_click.png",
        "res/cancel_normal.png", "res/cancel_hover.png", "res/cancel_down.png", "res/button_mid_normal.png",
        "res/button_mid_hover.png", "res/button_mid_down.png", "theme/gui/btn_4word_normal.png",
        "theme/gui/btn_4word_hover.png", "theme/gui/btn_4word_pushed.png"}) {
        const Pixels pixels(skinPath(key));
        ASSERT_FALSE(pixels.isNull()) << key;
        const Rgba c = overWindow(pixels.rgba(pixels.width() / 2, pixels.height() / 2));
        EXPECT_GE(contrast(c, kLabel), 4.5) << key << " centre (" << c.r << ", " << c.g << ", " << c.b << ")";
    }
}

// A disabled button keeps the same dark label, so its face is what says "not now": the label
// fades on it to a low contrast, yet stays legible (between 2 : 1 and 3.5 : 1), where on an
// enabled face it stands out at 4.5 : 1 or more.
TEST(SkinArtworkDrawingTest, DisabledButtonsLookInactive)
{
    for (const char* key : {"res/button_disable.png", "res/cancel_disable.png", "res/button_mid_disable.png",
             "theme/gui/button_disable.png"}) {
        const Pixels pixels(skinPath(key));
        ASSERT_FALSE(pixels.isNull()) << key;
        const Rgba c = overWindow(pixels.rgba(pixels.width() / 2, pixels.height() / 2));
        const double ratio = contrast(c, kLabel);
        EXPECT_LE(ratio, 3.5) << key << " centre (" << c.r << ", " << c.g << ", " << c.b << ") looks enabled";
        EXPECT_GE(ratio, 2.0) << key << " centre (" << c.r << ", " << c.g << ", " << c.b << ") hides its label";
    }
}

// A disabled check box must still show whether it is checked. Its box stands out from the
// window: across the box's left side in the middle row (border and the face inside it), some
// pixel reaches 1.6 : 1 or more against the window. A checked one's mark stands out from the
// box: 2.3 : 1 or more against the box's face just above the mark. (That the disabled images
// differ from the others is checked with the states below.)
TEST(SkinArtworkDrawingTest, DisabledCheckBoxesStayVisible)
{
    for (const char* key : {"theme/gui/checkbox_default_disable.png", "theme/gui/checkbox_selected_disable.png"}) {
        const Pixels pixels(skinPath(key));
        ASSERT_FALSE(pixels.isNull()) << key;
        double outline = 1.0;
        for (int x = 0; x < 4; ++x)
            outline = std::max(outline, contrast(overWindow(pixels.rgba(x, pixels.height() / 2)), kWindow));
        EXPECT_GE(outline, 1.6) << key << ": the box hardly shows on the window";
    }
    const Pixels checked(skinPath("theme/gui/checkbox_selected_disable.png"));
    ASSERT_FALSE(checked.isNull());
    const Rgba face = overWindow(checked.rgba(checked.width() / 2, 3));
    double mark = 1.0;
    for (int y = 3; y < checked.height() - 3; ++y) // inside the box's border
        for (int x = 3; x < checked.width() - 3; ++x)
            mark = std::max(mark, contrast(overWindow(checked.rgba(x, y)), face));
    EXPECT_GE(mark, 2.3) << "the check mark of a disabled checked box hardly shows";
}

// The scroll bar's track and thumb are narrow, upright strips; an edge that falls between two
// pixel columns smears into a grey column on each side. In their flat middle rows every pixel
// is either clear or as opaque as the strip's most opaque pixel of that row.
TEST(SkinArtworkDrawingTest, ScrollBarStripsLieOnWholePixels)
{
    for (const char* key : {"theme/gui/scroll_bk.png", "theme/gui/slider_normal.png", "theme/gui/slider_hover.png",
             "theme/gui/slider_pressdown.png"}) {
        const Pixels pixels(skinPath(key));
        ASSERT_FALSE(pixels.isNull()) << key;
        const int y = pixels.height() / 2;
        int full = 0;
        for (int x = 0; x < pixels.width(); ++x)
            full = std::max(full, pixels.alpha(x, y));
        ASSERT_GT(full, 0) << key << " is clear in its middle row";
        for (int x = 0; x < pixels.width(); ++x)
            EXPECT_TRUE(pixels.alpha(x, y) == 0 || pixels.alpha(x, y) == full)
                << key << ": column " << x << " is partly covered (alpha " << pixels.alpha(x, y) << " of " << full
                << ")";
    }
}

// The state images of one widget must be told apart at a glance: any two of them differ
// clearly (by 24 levels or more of a premultiplied channel) over at least 4 % of the picture.
struct StateSet {
    // Shown with each failure through SCOPED_TRACE.
    const char* name;
    // Image keys as skinPath takes them. All images of a set must have the same size, since they
    // are compared pixel by pixel.
    std::vector<const char*> keys;
};

// Compares each image of the set with each of the others. A failed assertion here leaves this
// helper only, so the calling test still goes on to the next set.
void expectStatesDiffer(const StateSet& set)
{
    std::vector<Pixels> images;
    for (const char* key : set.keys) {
        images.emplace_back(skinPath(key));
        ASSERT_FALSE(images.back().isNull()) << key;
    }
    // Weighs colour by alpha, so that what can't be seen doesn't count: clear red and clear blue
    // both become all zeros and are equal, while a faint tint differs only slightly from nothing.
    auto premultiplied = [](const Rgba& c) {
        return Rgba{c.r * c.a / 255, c.g * c.a / 255, c.b * c.a / 255, c.a};
    };
    for (size_t i = 0; i < images.size(); ++i) {
        // Starting after i visits each pair once and never sets an image against itself: four
        // states make six pairs, five make ten.
        for (size_t j = i + 1; j < images.size(); ++j) {
            const Pixels& a = images[i];
            const Pixels& b = images[j];
            // Must hold before the pixel loops, which read b at coordinates bounded by a.
            ASSERT_EQ(a.width(), b.width()) << set.keys[i] << " and " << set.keys[j];
            ASSERT_EQ(a.height(), b.height()) << set.keys[i] << " and " << set.keys[j];
            int differing = 0;
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x) {
                    const Rgba p = premultiplied(a.rgba(x, y));
                    const Rgba q = premultiplied(b.rgba(x, y));
                    // The largest of the four differences decides, so a change in one channel
                    // alone, or in alpha alone, is enough to count the pixel.
                    const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                                            std::abs(p.a - q.a)});
                    differing += d >= 24;
                }
            }
            // Four per cent without a division that would round. A 69 x 30 button has 2070 pixels,
            // so differing * 100 must reach 8280, which takes 83 pixels; a 17 x 17 checkbox needs
            // 12.
            EXPECT_GE(differing * 100, 4 * a.width() * a.height())
                << set.keys[i] << " and " << set.keys[j] << " differ in only " << differing << " pixels";
        }
    }
}

// The order within a set has no effect here. "Edit" lists no normal image: that one is 28 x 16
// while the other edit images are 17 x 24, and the size assertions would fail.
const StateSet kStateSets[] = {
        StateSet{"PromptOk", {"res/button_normal.png", "res/button_hover.png", "res/button_click.png",
                                 "res/button_disable.png"}},
        StateSet{"PromptCancel", {"res/cancel_normal.png", "res/cancel_hover.png", "res/cancel_down.png",
                                     "res/cancel_disable.png"}},
        StateSet{"ProgressOk", {"res/button_mid_normal.png", "res/button_mid_hover.png",
                                   "res/button_mid_down.png", "res/button_mid_disable.png"}},
        StateSet{"PromptClose", {"res/normal_close.png", "res/hover_close.png", "res/press_close.png"}},
        StateSet{"ProgressClose", {"res/normal_big_close.png", "res/hover_big_close.png",
                                      "res/press_big_close.png"}},
        StateSet{"PromptMinimise", {"res/min_normal.png", "res/min_hover.png", "res/min_press.png"}},
        StateSet{"PushButton", {"theme/gui/btn_4word_normal.png", "theme/gui/btn_4word_hover.png",
                                   "theme/gui/btn_4word_pushed.png"}},
        StateSet{"SmallButton", {"theme/gui/button_normal.png", "theme/gui/button_hover.png",
                                    "theme/gui/button_pressdown.png", "theme/gui/button_focus.png",
                                    "theme/gui/button_disable.png"}},
        StateSet{"CheckBoxUnchecked", {"theme/gui/checkbox_default_normal.png",
                                          "theme/gui/checkbox_default_hover.png",
                                          "theme/gui/checkbox_default_pressdown.png",
                                          "theme/gui/checkbox_default_disable.png"}},
        StateSet{"CheckBoxChecked", {"theme/gui/checkbox_selected_normal.png",
                                        "theme/gui/checkbox_selected_hover.png",
                                        "theme/gui/checkbox_selected_pressdown.png",
                                        "theme/gui/checkbox_selected_disable.png"}},
        StateSet{"CheckBoxMark", {"theme/gui/checkbox_normal.png", "theme/gui/checkbox_selected.png"}},
        StateSet{"Edit", {"theme/gui/edit_hover.png", "theme/gui/edit_pressdown.png", "theme/gui/edit_focus.png",
                             "theme/gui/edit_disable.png"}},
        StateSet{"TitleClose", {"theme/gui/close_normal.png", "theme/gui/close_hover.png",
                                   "theme/gui/close_down.png"}},
        StateSet{"TitleMinimise", {"theme/gui/min_normal.png", "theme/gui/min_hover.png",
                                      "theme/gui/min_down.png"}},
        StateSet{"TitleMaximise", {"theme/gui/max_normal.png", "theme/gui/max_hover.png",
                                      "theme/gui/max_down.png"}},
        StateSet{"TitleRestore", {"theme/gui/restore_normal.png", "theme/gui/restore_hover.png",
                                     "theme/gui/restore_down.png"}},
        StateSet{"ScrollThumb", {"theme/gui/slider_normal.png", "theme/gui/slider_hover.png",
                                    "theme/gui/slider_pressdown.png"}},
        StateSet{"IconPlate", {"theme/gui/icon_background_hover.png", "theme/gui/icon_background_pressdown.png"}},
};

TEST(SkinArtworkDrawingTest, StatesOfOneWidgetLookDifferent)
{
    for (const StateSet& set : kStateSets) {
        SCOPED_TRACE(set.name);
        expectStatesDiffer(set);
    }
}

// A widget's frame shows its normal image all the time and lays the hover, pressed, focus and
// disabled images over it. Each of those must cover at least what the normal image covers, or
// the normal image peeks out around it (a second border, a doubled edge); a few levels of
// difference in an anti-aliased edge pixel are allowed.
void expectStatesCoverNormal(const StateSet& set)
{
    // The first key is the reference, so a set with another state in front would be measured
    // against the wrong image.
    const Pixels normal(skinPath(set.keys.front()));
    ASSERT_FALSE(normal.isNull()) << set.keys.front();
    // The states are compared with the normal image but not with one another, since each is laid
    // over the normal one alone.
    for (size_t i = 1; i < set.keys.size(); ++i) {
        const Pixels state(skinPath(set.keys[i]));
        ASSERT_FALSE(state.isNull()) << set.keys[i];
        // Both sizes must agree because the loops below use the normal image's bounds to read the
        // state image.
        ASSERT_EQ(normal.width(), state.width()) << set.keys[i];
        ASSERT_EQ(normal.height(), state.height()) << set.keys[i];
        // Pixels where the state's alpha falls more than 4 levels short. Over a normal alpha of
        // 255, a state alpha of 251 passes and 250 counts. Colour plays no part in this test.
        int uncovered = 0;
        for (int y = 0; y < normal.height(); ++y)
            for (int x = 0; x < normal.width(); ++x)
                if (state.alpha(x, y) + 4 < normal.alpha(x, y) && uncovered++ < 3)
                    ADD_FAILURE() << set.keys[i] << " leaves the normal image showing at " << x << ", " << y
                                  << " (alpha " << state.alpha(x, y) << " over " << normal.alpha(x, y) << ")";
        EXPECT_EQ(0, uncovered) << set.keys[i];
    }
}

// Normal image first.
const StateSet kStackedSets[] = {
        StateSet{"PromptOk", {"res/button_normal.png", "res/button_hover.png", "res/button_click.png",
                                 "res/button_disable.png"}},
        StateSet{"PromptCancel", {"res/cancel_normal.png", "res/cancel_hover.png", "res/cancel_down.png",
                                     "res/cancel_disable.png"}},
        StateSet{"ProgressOk", {"res/button_mid_normal.png", "res/button_mid_hover.png",
                                   "res/button_mid_down.png", "res/button_mid_disable.png"}},
        StateSet{"PromptClose", {"res/normal_close.png", "res/hover_close.png", "res/press_close.png"}},
        StateSet{"ProgressClose", {"res/normal_big_close.png", "res/hover_big_close.png",
                                      "res/press_big_close.png"}},
        StateSet{"PromptMinimise", {"res/min_normal.png", "res/min_hover.png", "res/min_press.png"}},
        StateSet{"PushButton", {"theme/gui/btn_4word_normal.png", "theme/gui/btn_4word_hover.png",
                                   "theme/gui/btn_4word_pushed.png"}},
        StateSet{"SmallButton", {"theme/gui/button_normal.png", "theme/gui/button_hover.png",
                                    "theme/gui/button_pressdown.png", "theme/gui/button_focus.png",
                                    "theme/gui/button_disable.png"}},
        StateSet{"TitleClose", {"theme/gui/close_normal.png", "theme/gui/close_hover.png",
                                   "theme/gui/close_down.png"}},
        StateSet{"TitleMinimise", {"theme/gui/min_normal.png", "theme/gui/min_hover.png",
                                      "theme/gui/min_down.png"}},
        StateSet{"TitleMaximise", {"theme/gui/max_normal.png", "theme/gui/max_hover.png",
                                      "theme/gui/max_down.png"}},
        StateSet{"TitleRestore", {"theme/gui/restore_normal.png", "theme/gui/restore_hover.png",
                                     "theme/gui/restore_down.png"}},
        StateSet{"ScrollThumb", {"theme/gui/slider_normal.png", "theme/gui/slider_hover.png",
                                    "theme/gui/slider_pressdown.png"}},
};

TEST(SkinArtworkDrawingTest, StackedStatesHideTheNormalImage)
{
    for (const StateSet& set : kStackedSets) {
        SCOPED_TRACE(set.name);
        expectStatesCoverNormal(set);
    }
}

// The drop shadow is laid around the window in strips cut from one 66 x 66 image with margins
// 12: where a corner piece meets an edge piece the shadow must continue without a step, it
// must fade to nothing at the outer border, and darken steadily towards the window.
TEST(SkinArtworkShadowTest, CornersMeetEdgesWithoutStep)
{
    const Pixels shadow(skinPath("theme/gui/shadow.png"));
    ASSERT_FALSE(shadow.isNull());
    const int m = 12;
    const int s = shadow.width();
    ASSERT_EQ(66, s);
    for (int i = 0; i < m; ++i) {
        // Across each of the eight corner/edge seams, one pixel on either side.
        const int pairs[8][4] = {
            {m - 1, i, m, i}, {s - m - 1, i, s - m, i},                      // top
            {m - 1, s - 1 - i, m, s - 1 - i}, {s - m - 1, s - 1 - i, s - m, s - 1 - i}, // bottom
            {i, m - 1, i, m}, {i, s - m - 1, i, s - m},                      // left
            {s - 1 - i, m - 1, s - 1 - i, m}, {s - 1 - i, s - m - 1, s - 1 - i, s - m}, // right
        };
        for (const auto& p : pairs)
            EXPECT_LE(std::abs(shadow.alpha(p[0], p[1]) - shadow.alpha(p[2], p[3])), 3)
                << "step between (" << p[0] << ", " << p[1] << ") and (" << p[2] << ", " << p[3] << ")";
    }
}

TEST(SkinArtworkShadowTest, FadesOutwardsFromTheWindow)
{
    const Pixels shadow(skinPath("theme/gui/shadow.png"));
    ASSERT_FALSE(shadow.isNull());
    const int middle = shadow.height() / 2;
    // The window's content starts 8 pixels in; outside it the shadow grows darker inwards.
    EXPECT_EQ(0, shadow.alpha(0, middle));
    EXPECT_EQ(0, shadow.alpha(middle, 0));
    for (int x = 1; x <= 8; ++x)
        EXPECT_GE(shadow.alpha(x, middle), shadow.alpha(x - 1, middle)) << "column " << x;
    EXPECT_GT(shadow.alpha(7, middle), 40) << "no visible shadow next to the window";
    int coloured = 0;
    for (int y = 0; y < shadow.height(); ++y) {
        for (int x = 0; x < shadow.width(); ++x) {
            const Rgba c = shadow.rgba(x, y);
            if (c.a > 0 && (c.r != 0 || c.g != 0 || c.b != 0) && coloured++ < 3)
                ADD_FAILURE() << "coloured shadow at " << x << ", " << y;
        }
    }
    EXPECT_EQ(0, coloured);
}

// --- Smooth fills ----------------------------------------------------------------------------

// A gentle gradient stored in 8 bits climbs one level at a time; where each level covers a
// wide flat area, the eye sees every step as the edge of a band. A skin's gradients are
// either steep enough that each level spans only a few pixels, or dithered. A band edge is
// where two flat areas (pixels whose whole 5 x 5 neighbourhood has their colour) of slightly
// different colours (no more than 2 levels apart in any premultiplied channel) come within
// 6 pixels of each other along a row or a column, that is, touch but for the neighbourhoods'
// borders. A dithered gradient has flat areas only where its value is close to a whole level,
// and those lie a whole level's climb apart.
int bandEdges(const Pixels& pixels, std::string& where)
{
    const int w = pixels.width();
    const int h = pixels.height();
    const int reach = 2;
    const int gap = 2 * reach + 2;
    std::vector<char> flat(static_cast<size_t>(w) * h, 0);
    for (int y = reach; y < h - reach; ++y) {
        for (int x = reach; x < w - reach; ++x) {
            bool same = true;
            for (int dy = -reach; dy <= reach && same; ++dy)
                for (int dx = -reach; dx <= reach && same; ++dx)
                    same = pixels.at(x + dx, y + dy) == pixels.at(x, y);
            flat[static_cast<size_t>(y) * w + x] = same;
        }
    }
    auto premultiplied = [&](int x, int y) {
        const Rgba c = pixels.rgba(x, y);
        return Rgba{c.r * c.a / 255, c.g * c.a / 255, c.b * c.a / 255, c.a};
    };
    auto slight = [&](int x0, int y0, int x1, int y1) {
        const Rgba p = premultiplied(x0, y0);
        const Rgba q = premultiplied(x1, y1);
        const int most = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
        return most > 0 && most <= 2;
    };
    int edges = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!flat[static_cast<size_t>(y) * w + x])
                continue;
            for (int d = 1; d <= gap; ++d) {
                const bool across = x + d < w && flat[static_cast<size_t>(y) * w + x + d] && slight(x, y, x + d, y);
                const bool down = y + d < h && flat[static_cast<size_t>(y + d) * w + x] && slight(x, y, x, y + d);
                if ((across || down) && edges++ == 0)
                    where = std::to_string(x) + ", " + std::to_string(y) + (across ? " and to its right" : " and below");
            }
        }
    }
    return edges;
}

TEST(SkinArtworkDrawingTest, GradientsShowNoBands)
{
    for (const SkinImage& image : kImages) {
        const Pixels pixels(skinPath(image.folder, image.name));
        ASSERT_FALSE(pixels.isNull()) << keyOf(image);
        std::string where;
        EXPECT_EQ(0, bandEdges(pixels, where)) << keyOf(image) << ": bands meet at " << where;
    }
}

// --- Caption bands ---------------------------------------------------------------------------

// Each window's face is its native size less the 8-pixel drop shadow on every side; its
// background image is stretched over the face. The caption buttons hang from the face's top
// edge at their images' sizes and centre their glyphs in them, and the prompt's title image
// sits 10 pixels in from the face's top left corner. The darker caption band baked into each
// background must have its middle line where the glyphs' middles are, and so must the product
// mark: the prompt's title image, and the mark baked into the progress window's background,
// which sits where the prompt's title does.
struct CaptionLayout {
    const char* background;
    int faceWidth, faceHeight;
    std::vector<const char*> buttons;
};

const CaptionLayout kCaptions[] = {
    {"res/prompt_bk.png", 297 - 16, 187 - 16, {"res/normal_close.png", "res/min_normal.png"}},
    {"res/background.png", 716 - 16, 427 - 16, {"res/normal_big_close.png"}},
};
constexpr int kTitleInset = 10;
constexpr double kAlignTolerance = 0.75;

// Rows (or columns) of an inclusive span, as a centre line in pixel coordinates.
double middleOf(int first, int last)
{
    return (first + last + 1) / 2.0;
}

struct Span {
    int first = -1, last = -1;
    void add(int v)
    {
        first = first < 0 ? v : std::min(first, v);
        last = std::max(last, v);
    }
    bool empty() const { return first < 0; }
};

// The glyph of a caption button: its pixels of alpha 128 or more.
Span glyphRows(const Pixels& pixels)
{
    Span rows;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (pixels.alpha(x, y) >= 128)
                rows.add(y);
    return rows;
}

// The product mark's white dots, which lie on the middle line of its bubble, within the
// given rows of an image.
void whiteDots(const Pixels& pixels, int rows, Span& xs, Span& ys)
{
    for (int y = 0; y < std::min(rows, pixels.height()); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const Rgba c = pixels.rgba(x, y);
            if (c.a == 255 && c.r >= 240 && c.g >= 240 && c.b >= 240) {
                xs.add(x);
                ys.add(y);
            }
        }
    }
}

// The caption band: the rows from the top that keep the top row's colour, in the middle column.
int bandRows(const Pixels& pixels)
{
    const int x = pixels.width() / 2;
    int rows = 1;
    while (rows < pixels.height() && pixels.at(x, rows) == pixels.at(x, 0))
        ++rows;
    return rows;
}

TEST(SkinArtworkDrawingTest, CaptionGlyphsSitOnTheMiddleOfTheirBand)
{
    const Pixels title(skinPath("res/title.png"));
    ASSERT_FALSE(title.isNull());
    Span titleXs, titleYs;
    whiteDots(title, title.height(), titleXs, titleYs);
    ASSERT_FALSE(titleYs.empty()) << "no dots in the title mark";

    for (const CaptionLayout& layout : kCaptions) {
        SCOPED_TRACE(layout.background);
        const Pixels background(skinPath(layout.background));
        ASSERT_FALSE(background.isNull());
        const double scaleX = double(layout.faceWidth) / background.width();
        const double scaleY = double(layout.faceHeight) / background.height();
        const int band = bandRows(background);
        ASSERT_LT(band, background.height() / 2) << "no caption band";
        const double bandMiddle = band * scaleY / 2;

        for (const char* key : layout.buttons) {
            const Pixels button(skinPath(key));
            ASSERT_FALSE(button.isNull()) << key;
            const Span rows = glyphRows(button);
            ASSERT_FALSE(rows.empty()) << key << " has no glyph";
            EXPECT_NEAR(bandMiddle, middleOf(rows.first, rows.last), kAlignTolerance) << key;
        }

        // The prompt's title item, or the mark baked into the band.
        Span xs, ys;
        whiteDots(background, band, xs, ys);
        if (xs.empty()) {
            EXPECT_NEAR(bandMiddle, kTitleInset + middleOf(titleYs.first, titleYs.last), kAlignTolerance)
                << "res/title.png";
            continue;
        }
        EXPECT_NEAR(bandMiddle, middleOf(ys.first, ys.last) * scaleY, kAlignTolerance) << "baked mark";
        EXPECT_NEAR(kTitleInset + titleYs.first, ys.first * scaleY, kAlignTolerance)
            << "the baked mark is not level with the prompt's title";
        EXPECT_NEAR(kTitleInset + titleXs.first, xs.first * scaleX, kAlignTolerance)
            << "the baked mark is not as far in as the prompt's title";
    }
}

} // namespace

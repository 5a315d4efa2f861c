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

constexpr int kUninstallerCount = 31;
constexpr int kThemeCount = 48;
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
    const size_t slash = key.rfind('/');
    return skinPath(key.substr(0, slash), key.substr(slash + 1));
}

std::vector<unsigned char> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t crc32(const unsigned char* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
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
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin()))
        return ::testing::AssertionFailure() << "no PNG signature";
    size_t at = 8;
    bool first = true;
    bool sawData = false;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = bigEndian32(&bytes[at]);
        if (length > bytes.size() - at - 12)
            return ::testing::AssertionFailure() << "chunk at " << at << " runs past the end";
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const unsigned char* data = &bytes[at + 8];
        if (crc32(&bytes[at + 4], length + 4) != bigEndian32(data + length))
            return ::testing::AssertionFailure() << "bad CRC in chunk " << type;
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
            if (data[10] != 0 || data[11] != 0 || data[12] > 1)
                return ::testing::AssertionFailure() << "unknown compression, filter or interlace method";
            first = false;
        }
        sawData = sawData || type == "IDAT";
        at += 12 + length;
        if (type == "IEND") {
            if (at != bytes.size())
                return ::testing::AssertionFailure() << bytes.size() - at << " bytes after IEND";
            if (!sawData)
                return ::testing::AssertionFailure() << "no IDAT chunk";
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "no IEND chunk (truncated file)";
}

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
    ULONG_PTR m_token = 0;
};

::testing::Environment* const gdiplusEnvironment = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// An image decoded by GDI+ into straight (not premultiplied) RGBA, as the painter sees it.
class Pixels {
public:
    explicit Pixels(const std::filesystem::path& path)
    {
        Gdiplus::Bitmap bitmap(path.c_str());
        if (bitmap.GetLastStatus() != Gdiplus::Ok)
            return;
        const int w = static_cast<int>(bitmap.GetWidth());
        const int h = static_cast<int>(bitmap.GetHeight());
        Gdiplus::Rect whole(0, 0, w, h);
        Gdiplus::BitmapData data;
        if (bitmap.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
            return;
        m_pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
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
    uint32_t at(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    Rgba rgba(int x, int y) const
    {
        const uint32_t p = at(x, y);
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

TEST(SkinTableTest, EveryFileIsRgbaPngOfItsTableSize)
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

TEST(SkinTableTest, EveryFileDecodesToItsTableSize)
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
TEST(SkinTableTest, EverySourceBesideItsImageHasTheSameSize)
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

struct SkinFolder {
    const char* folder;
    int count;
};

void PrintTo(const SkinFolder& c, std::ostream* os)
{
    *os << c.folder << " (" << c.count << " images)";
}

class SkinFolderTest : public ::testing::TestWithParam<SkinFolder> {};

TEST_P(SkinFolderTest, HoldsOnlyTheTablesPngFiles)
{
    std::set<std::wstring> expected;
    for (const SkinImage& image : kImages)
        if (std::string(image.folder) == GetParam().folder)
            expected.insert(testtext::fromUtf8(image.name));
    ASSERT_EQ(static_cast<size_t>(GetParam().count), expected.size());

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

INSTANTIATE_TEST_SUITE_P(Tables, SkinFolderTest,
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
};

// Margins as the widgets draw them. The uninstaller's buttons keep their image's height and
// are only widened or narrowed; the library's frames may take any size. The progress track and
// fill are checked between their round ends, which their margins and the bar's fill-margin
// steps keep whole.
const NinePatch kNinePatches[] = {
    {"res/button_normal.png", 15, 0, 15, 0, true, false},
    {"res/button_hover.png", 15, 0, 15, 0, true, false},
    {"res/button_click.png", 15, 0, 15, 0, true, false},
    {"res/button_disable.png", 15, 0, 15, 0, true, false},
    {"res/cancel_normal.png", 15, 0, 15, 0, true, false},
    {"res/cancel_hover.png", 15, 0, 15, 0, true, false},
    {"res/cancel_down.png", 15, 0, 15, 0, true, false},
    {"res/cancel_disable.png", 15, 0, 15, 0, true, false},
    {"res/button_mid_normal.png", 15, 0, 15, 0, true, false},
    {"res/button_mid_hover.png", 15, 0, 15, 0, true, false},
    {"res/button_mid_down.png", 15, 0, 15, 0, true, false},
    {"res/button_mid_disable.png", 15, 0, 15, 0, true, false},
    {"res/progressbar_bk.png", 6, 0, 6, 0, true, false},
    {"res/progressbar.png", 7, 0, 7, 0, true, false},
    {"theme/gui/btn_4word_normal.png", 3, 3, 3, 3, true, true},
    {"theme/gui/btn_4word_hover.png", 3, 3, 3, 3, true, true},
    {"theme/gui/btn_4word_pushed.png", 3, 3, 3, 3, true, true},
    {"theme/gui/button_normal.png", 3, 3, 3, 3, true, true},
    {"theme/gui/button_hover.png", 3, 3, 3, 3, true, true},
    {"theme/gui/button_pressdown.png", 3, 3, 3, 3, true, true},
    {"theme/gui/button_focus.png", 3, 3, 3, 3, true, true},
    {"theme/gui/button_disable.png", 3, 3, 3, 3, true, true},
    {"theme/gui/edit_normal.png", 3, 3, 3, 3, true, true},
    {"theme/gui/edit_hover.png", 3, 3, 3, 3, true, true},
    {"theme/gui/edit_pressdown.png", 3, 3, 3, 3, true, true},
    {"theme/gui/edit_focus.png", 3, 3, 3, 3, true, true},
    {"theme/gui/edit_disable.png", 3, 3, 3, 3, true, true},
    {"theme/gui/scroll_bk.png", 0, 3, 0, 3, false, true},
    {"theme/gui/slider_normal.png", 0, 6, 0, 6, false, true},
    {"theme/gui/slider_hover.png", 0, 6, 0, 6, false, true},
    {"theme/gui/slider_pressdown.png", 0, 6, 0, 6, false, true},
    {"theme/gui/shadow.png", 12, 12, 12, 12, true, true},
    {"theme/gui/mask_dialog.png", 6, 6, 6, 6, true, true},
    {"theme/gui/mask_mainframe.png", 6, 6, 6, 6, true, true},
    {"theme/gui/mask_popup.png", 6, 6, 6, 6, true, true},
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
        ADD_FAILURE() << patch.key << ": margins larger than the image";
        return;
    }
    int steps = 0;
    if (patch.sideways)
        for (int y = 0; y < h; ++y)
            for (int x = patch.left + 1; x < w - patch.right; ++x)
                if (pixels.at(x, y) != pixels.at(patch.left, y) && steps++ < 3)
                    ADD_FAILURE() << patch.key << ": column " << x << " differs from column " << patch.left
                                  << " in row " << y;
    if (patch.upwards)
        for (int x = 0; x < w; ++x)
            for (int y = patch.top + 1; y < h - patch.bottom; ++y)
                if (pixels.at(x, y) != pixels.at(x, patch.top) && steps++ < 3)
                    ADD_FAILURE() << patch.key << ": row " << y << " differs from row " << patch.top
                                  << " in column " << x;
    EXPECT_EQ(0, steps) << patch.key;
}

TEST(SkinDrawingTest, NinePatchesAreFlatWhereRepeatedOrStretched)
{
    for (const NinePatch& patch : kNinePatches)
        expectFlatBetweenMargins(patch);
}

// Round or free-standing skins sit over whatever lies below them, so their corners must be
// clear rather than a square of colour. Frames with 3-pixel margins are left out: their small
// anti-aliased corners cover a little of the corner pixel by design.
const char* const kRoundSkins[] = {
    "res/button_normal.png", "res/button_hover.png", "res/button_click.png", "res/button_disable.png",
    "res/cancel_normal.png", "res/cancel_down.png", "res/button_mid_normal.png", "res/button_mid_down.png",
    "res/normal_close.png", "res/hover_close.png", "res/press_close.png", "res/normal_big_close.png",
    "res/hover_big_close.png", "res/press_big_close.png", "res/min_normal.png", "res/min_hover.png",
    "res/min_press.png", "res/progressbar.png", "res/progressbar_bk.png", "res/title.png",
    "res/uninstalling.png", "res/uninstall_done.png", "res/confirm_uninstall.png", "res/recycle.png",
    "res/retry_icon.png", "theme/gui/checkbox_default_normal.png", "theme/gui/checkbox_selected_normal.png",
    "theme/gui/close_hover.png", "theme/gui/max_hover.png", "theme/gui/icon_notice.png", "theme/gui/icon.png",
    "theme/gui/head.png", "theme/gui/scroll_bk.png", "theme/gui/shadow.png",
};

TEST(SkinDrawingTest, RoundSkinsHaveTransparentCorners)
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

// The windows' backgrounds are the window's face: a see-through pixel there would be a hole
// in the window.
TEST(SkinDrawingTest, WindowBackgroundsAreOpaqueEverywhere)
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

double luminance(const Rgba& c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The buttons' labels are dark (39, 39, 43); every state a user can click must keep them
// readable, at least the 4.5 : 1 contrast asked of body text. The centre of a button is where
// its label lies; a skin that is not opaque there is seen over the window's grey.
TEST(SkinDrawingTest, DarkButtonLabelsAreReadable)
{
    for (const char* key : {"res/button_normal.png", "res/button_hover.png", "res/button_click.png",
        "res/cancel_normal.png", "res/cancel_hover.png", "res/cancel_down.png", "res/button_mid_normal.png",
        "res/button_mid_hover.png", "res/button_mid_down.png", "theme/gui/btn_4word_normal.png",
        "theme/gui/btn_4word_hover.png", "theme/gui/btn_4word_pushed.png"}) {
        const Pixels pixels(skinPath(key));
        ASSERT_FALSE(pixels.isNull()) << key;
        Rgba c = pixels.rgba(pixels.width() / 2, pixels.height() / 2);
        const int window = 85;
        c.r = (c.r * c.a + window * (255 - c.a)) / 255;
        c.g = (c.g * c.a + window * (255 - c.a)) / 255;
        c.b = (c.b * c.a + window * (255 - c.a)) / 255;
        const double label = luminance({39, 39, 43, 255});
        const double face = luminance(c);
        const double contrast = (std::max(face, label) + 0.05) / (std::min(face, label) + 0.05);
        EXPECT_GE(contrast, 4.5) << key << " centre (" << c.r << ", " << c.g << ", " << c.b << ")";
    }
}

// The state images of one widget must be told apart at a glance: any two of them differ
// clearly (by 24 levels or more of a premultiplied channel) over at least 4 % of the picture.
struct StateSet {
    const char* name;
    std::vector<const char*> keys;
};

void expectStatesDiffer(const StateSet& set)
{
    std::vector<Pixels> images;
    for (const char* key : set.keys) {
        images.emplace_back(skinPath(key));
        ASSERT_FALSE(images.back().isNull()) << key;
    }
    auto premultiplied = [](const Rgba& c) {
        return Rgba{c.r * c.a / 255, c.g * c.a / 255, c.b * c.a / 255, c.a};
    };
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j) {
            const Pixels& a = images[i];
            const Pixels& b = images[j];
            ASSERT_EQ(a.width(), b.width()) << set.keys[i] << " and " << set.keys[j];
            ASSERT_EQ(a.height(), b.height()) << set.keys[i] << " and " << set.keys[j];
            int differing = 0;
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x) {
                    const Rgba p = premultiplied(a.rgba(x, y));
                    const Rgba q = premultiplied(b.rgba(x, y));
                    const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                                            std::abs(p.a - q.a)});
                    differing += d >= 24;
                }
            }
            EXPECT_GE(differing * 100, 4 * a.width() * a.height())
                << set.keys[i] << " and " << set.keys[j] << " differ in only " << differing << " pixels";
        }
    }
}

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

TEST(SkinDrawingTest, StatesOfOneWidgetLookDifferent)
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
    const Pixels normal(skinPath(set.keys.front()));
    ASSERT_FALSE(normal.isNull()) << set.keys.front();
    for (size_t i = 1; i < set.keys.size(); ++i) {
        const Pixels state(skinPath(set.keys[i]));
        ASSERT_FALSE(state.isNull()) << set.keys[i];
        ASSERT_EQ(normal.width(), state.width()) << set.keys[i];
        ASSERT_EQ(normal.height(), state.height()) << set.keys[i];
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

TEST(SkinDrawingTest, StackedStatesHideTheNormalImage)
{
    for (const StateSet& set : kStackedSets) {
        SCOPED_TRACE(set.name);
        expectStatesCoverNormal(set);
    }
}

// The drop shadow is laid around the window in strips cut from one 66 x 66 image with margins
// 12: where a corner piece meets an edge piece the shadow must continue without a step, it
// must fade to nothing at the outer border, and darken steadily towards the window.
TEST(ShadowTest, CornersMeetEdgesWithoutStep)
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

TEST(ShadowTest, FadesOutwardsFromTheWindow)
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

} // namespace

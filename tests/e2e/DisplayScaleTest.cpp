// The interactive uninstall at 96, 144 and 192 DPI: the windows take their logical size times
// the display scale, real clicks at the scaled accessible centres press the right buttons,
// text and artwork are drawn at the scale (glyphs as tall as the scaled font, the button
// outline as sharp as at 96, which a stretched 1x image is not), and messages that claim a
// DPI change from another process change nothing.
//
// Under Wine the DPI of every window is the system DPI, which a process reads once when it
// starts from the prefix's HKCU\Control Panel\Desktop LogPixels (before HKLM's font setting);
// these tests set it for the programs they start and put it back afterwards. They share the
// prefix's registry and the display (see CMakeLists.txt).
#include "tests/e2e/InteractiveFixture.h"

#include "gui/app/KmGdiplus.h"
#include "gui/app/KmImage.h"
#include "gui/core/KmByteArray.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSuites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";

// Sets the current user's LogPixels for the programs started from now on, and puts back what
// was there (or removes the value) when it goes.
class ScopedLogPixels {
public:
    explicit ScopedLogPixels(DWORD dpi)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                            &m_key, nullptr)
            != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        DWORD type = 0;
        DWORD size = sizeof m_old;
        m_hadOld = RegQueryValueExW(m_key, kLogPixels, nullptr, &type, reinterpret_cast<BYTE*>(&m_old), &size)
                == ERROR_SUCCESS
            && type == REG_DWORD;
        m_set = RegSetValueExW(m_key, kLogPixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi)
            == ERROR_SUCCESS;
    }
    ~ScopedLogPixels()
    {
        if (!m_key)
            return;
        if (m_hadOld)
            RegSetValueExW(m_key, kLogPixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_old), sizeof m_old);
        else
            RegDeleteValueW(m_key, kLogPixels);
        RegCloseKey(m_key);
    }
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

    bool isSet() const { return m_set; }

private:
    HKEY m_key = nullptr;
    DWORD m_old = 0;
    bool m_hadOld = false;
    bool m_set = false;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

int distance(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A part of the screen as the X server shows it.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Capture capture(int x, int y, int width, int height)
{
    Capture result;
    const std::string file = "/tmp/qx-dpi-" + std::to_string(GetCurrentProcessId()) + ".rgb";
    const realinput::Result shot = realinput::runUnix("import -window root -crop " + std::to_string(width) + "x"
                                                      + std::to_string(height) + "+" + std::to_string(x) + "+"
                                                      + std::to_string(y) + " +repage -depth 8 rgb:" + file);
    const std::string bytes = testfiles::readFile(L"Z:" + testfiles::fromUtf8(file));
    realinput::runUnix("rm -f " + file);
    if (!shot.finished || shot.exitCode != 0 || bytes.size() != size_t(width) * height * 3)
        return result;
    result.width = width;
    result.height = height;
    result.pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < result.pixels.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 3;
        result.pixels[i] = {p[0], p[1], p[2]};
    }
    return result;
}

// How many pixels of a row lie between its start and the colour it reaches `to` pixels in:
// the width of an edge, with pixels counted that are neither the colour outside nor the one
// inside (a sharp outline of one pixel gives 1, a blurred or stretched one more).
int edgeWidth(const std::vector<Rgb>& row, int to)
{
    if (row.empty() || to <= 0 || to >= int(row.size()))
        return -1;
    const Rgb outside = row.front();
    const Rgb inside = row[size_t(to)];
    constexpr int kTolerance = 24;
    int width = 0;
    for (int i = 0; i < to; ++i) {
        if (distance(row[size_t(i)], outside) > kTolerance && distance(row[size_t(i)], inside) > kTolerance)
            ++width;
    }
    return width;
}

// The edge width of the left border of a button skin drawn one to one on the window's fill.
int edgeWidthOf(Gdiplus::Bitmap& bitmap)
{
    const int y = int(bitmap.GetHeight()) / 2;
    const Rgb fill = {85, 85, 85};
    std::vector<Rgb> row;
    for (int i = 0; i < 3; ++i)
        row.push_back(fill);
    for (int x = 0; x < 8; ++x) {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        const int a = c.GetA();
        row.push_back({(c.GetR() * a + fill.r * (255 - a)) / 255, (c.GetG() * a + fill.g * (255 - a)) / 255,
                       (c.GetB() * a + fill.b * (255 - a)) / 255});
    }
    return edgeWidth(row, int(row.size()) - 1);
}

// The edge width of the button skin's left border as drawn at 96 DPI: its own 1x pixels on
// the window's fill, from the file the build embeds.
int referenceEdgeWidth(int* status)
{
    const std::string bytes = testfiles::readFile(testfiles::fromUtf8(QX_SKIN_DIR) + L"/res/button_normal.png");
    *status = -1;
    if (bytes.empty())
        return -1;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return -1;
    int width = -1;
    {
        const KmImage image = KmImage::fromData(KmByteArray(bytes.data(), int(bytes.size())));
        if (Gdiplus::Bitmap* bitmap = image.bitmap()) {
            *status = 0;
            width = edgeWidthOf(*bitmap);
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return width;
}

// The skin file `name` (under res/) drawn at width x height on the window's fill, filtered as
// the painter filters (low-quality interpolation, edges mirrored), as a capture.
Capture renderSkin(const std::wstring& name, int width, int height, const Rgb& fill = {85, 85, 85})
{
    Capture result;
    const std::string bytes = testfiles::readFile(testfiles::fromUtf8(QX_SKIN_DIR) + L"/res/" + name);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (bytes.empty() || Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return result;
    {
        const KmImage image = KmImage::fromData(KmByteArray(bytes.data(), int(bytes.size())));
        Gdiplus::Bitmap target(width, height, PixelFormat32bppARGB);
        if (Gdiplus::Bitmap* source = image.bitmap()) {
            Gdiplus::Graphics g(&target);
            g.Clear(Gdiplus::Color(255, BYTE(fill.r), BYTE(fill.g), BYTE(fill.b)));
            g.SetInterpolationMode(Gdiplus::InterpolationModeLowQuality);
            g.SetCompositingQuality(Gdiplus::CompositingQualityHighSpeed);
            Gdiplus::ImageAttributes attributes;
            attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
            g.DrawImage(source, Gdiplus::Rect(0, 0, width, height), 0, 0, int(source->GetWidth()),
                        int(source->GetHeight()), Gdiplus::UnitPixel, &attributes);
            result.width = width;
            result.height = height;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    Gdiplus::Color c;
                    target.GetPixel(x, y, &c);
                    result.pixels.push_back({c.GetR(), c.GetG(), c.GetB()});
                }
            }
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return result;
}

// The mean difference per channel between `b` and the part of `a` it covers from (dx, dy).
double meanDifference(const Capture& a, const Capture& b, int dx = 0, int dy = 0)
{
    if (b.width == 0 || dx + b.width > a.width || dy + b.height > a.height)
        return 1e9;
    double sum = 0;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const Rgb p = a.at(x + dx, y + dy);
            const Rgb q = b.at(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    }
    return sum / (3.0 * b.width * b.height);
}

// The smallest mean difference of `b` against `a` over offsets of up to two pixels each way:
// where the accessible location and the drawing round a half pixel differently, the place is
// not what is compared.
double bestDifference(const Capture& a, const Capture& b)
{
    double best = 1e9;
    for (int dy = 0; dy <= 2; ++dy)
        for (int dx = 0; dx <= 2; ++dx)
            best = std::min(best, meanDifference(a, b, dx, dy));
    return best;
}

// The rows of `region` that hold light text pixels (the labels' (189, 189, 189) on the dark
// window): from the first to the last, or 0 when there are none.
int inkHeight(const Capture& region)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < region.height; ++y) {
        for (int x = 0; x < region.width; ++x) {
            const Rgb p = region.at(x, y);
            if (p.r > 140 && p.g > 140 && p.b > 140) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

struct ScaleCase {
    const char* name;
    DWORD dpi;
};

void PrintTo(const ScaleCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.dpi << " dpi)";
}

int scaled(int logical, DWORD dpi)
{
    return int(std::floor(logical * double(dpi) / 96.0 + 0.5));
}

QX_SUITE(DisplayScaleTest, DISPLAY);

class DisplayScaleTest : public InteractiveFixture, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void SetUp() override
    {
        InteractiveFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_dpi.reset(new ScopedLogPixels(GetParam().dpi));
        ASSERT_TRUE(m_dpi->isSet()) << "cannot set LogPixels";
    }
    void TearDown() override
    {
        InteractiveFixture::TearDown();
        m_dpi.reset();
    }

    double scale() const { return GetParam().dpi / 96.0; }

    std::unique_ptr<ScopedLogPixels> m_dpi;
};

// The whole uninstall at the scale: the prompt's size, OK pressed by a real click at its
// scaled accessible centre, the progress window's size, and its OK in the done state.
TEST_P(DisplayScaleTest, WholeUninstallRunsAtTheScale)
{
    const DWORD dpi = GetParam().dpi;
    Launched prompt = launchPrompt();
    ASSERT_TRUE(prompt.isValid());
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 0, 0);
    ASSERT_NE(nullptr, window.hwnd) << "no prompt";
    EXPECT_EQ(scaled(297, dpi), window.width());
    EXPECT_EQ(scaled(187, dpi), window.height());
    EXPECT_TRUE(uninstallerwindows::isCentred(window));

    accessprobe::Item ok, cancel;
    ASSERT_TRUE(waitForItem(prompt.pid, L"okButton", &ok));
    ASSERT_TRUE(waitForItem(prompt.pid, L"cancelButton", &cancel));
    // The buttons' places and sizes are the logical ones times the scale (within the pixel
    // that rounding gives).
    EXPECT_NEAR(scaled(67, dpi), ok.width, 1);
    EXPECT_NEAR(scaled(30, dpi), ok.height, 1);
    EXPECT_NEAR(scaled(67, dpi), cancel.width, 1);
    EXPECT_NEAR(window.rect.right - scaled(8 + 54, dpi), cancel.x + cancel.width, 2);
    EXPECT_NEAR(window.rect.bottom - scaled(8 + 33, dpi), cancel.y + cancel.height, 2);

    ASSERT_TRUE(realinput::click(ok.centreX(), ok.centreY()));
    EXPECT_EQ(0, exitCodeOf(prompt)) << "OK did not start the removal";

    Launched copy = waitForCopy();
    ASSERT_TRUE(copy.isValid()) << "no relocated copy started";
    const uninstallerwindows::Window progress = uninstallerwindows::waitVisible(copy.pid, 0, 0);
    ASSERT_NE(nullptr, progress.hwnd) << "no progress window";
    // A window cannot be made larger than the work area and the 2-pixel overhang of a
    // maximised one (WM_GETMINMAXINFO): 1432 pixels at 192 DPI do not fit on a screen 1280
    // pixels wide, such as this test display's (a screen at 200 % is usually twice as wide).
    const RECT work = uninstallerwindows::workAreaOf(progress.hwnd);
    EXPECT_EQ(std::min<int>(scaled(716, dpi), work.right - work.left + 4), progress.width());
    EXPECT_EQ(std::min<int>(scaled(427, dpi), work.bottom - work.top + 4), progress.height());
    accessprobe::Item sure;
    ASSERT_TRUE(waitForItem(copy.pid, L"sureButton", &sure, 60000)) << "the done state never came";
    EXPECT_NEAR(scaled(128, dpi), sure.width, 1);
    EXPECT_NEAR(scaled(41, dpi), sure.height, 1);
    // Centred, 94 logical pixels above the window item's bottom (8 more for the shadow).
    EXPECT_NEAR((progress.rect.left + progress.rect.right) / 2, sure.centreX(), 2);
    EXPECT_NEAR(progress.rect.bottom - scaled(8 + 94, dpi), sure.y + sure.height, 2);
    EXPECT_TRUE(realinput::click(sure.centreX(), sure.centreY()));
    EXPECT_EQ(0, exitCodeOf(copy));
    expectEverythingRemoved();
}

// Text is laid out at its logical size times the scale: the question's glyphs (14 logical
// pixels) are as tall as a 14 x scale font's, not a 14-pixel one's stretched or left as it is.
TEST_P(DisplayScaleTest, TextGlyphsTakeTheScaledHeight)
{
    Launched prompt = launchPrompt();
    ASSERT_TRUE(prompt.isValid());
    ASSERT_NE(nullptr, uninstallerwindows::waitVisible(prompt.pid, 0, 0).hwnd);
    accessprobe::Item label, cancel;
    ASSERT_TRUE(waitForItem(prompt.pid, L"uninstallLabel", &label));
    ASSERT_TRUE(waitForItem(prompt.pid, L"cancelButton", &cancel));
    realinput::settle(300);
    const Capture region = capture(label.x - 2, label.y - 2, label.width + 4, label.height + 4);
    ASSERT_GT(region.width, 0) << "no screenshot";
    const int ink = inkHeight(region);
    const double font = 14 * scale();
    EXPECT_GE(ink, 0.7 * font) << "glyphs " << ink << " pixels tall for a " << font << "-pixel font";
    EXPECT_LE(ink, 1.05 * font + 1) << "glyphs " << ink << " pixels tall for a " << font << "-pixel font";
    EXPECT_TRUE(realinput::click(cancel.centreX(), cancel.centreY()));
    EXPECT_EQ(1602, exitCodeOf(prompt)) << "Cancel is the user's cancel";
    expectNothingRemoved();
}

// The OK button's skin at the scale is the 2x render filtered to the scale, on whole device
// pixels: its left end (no text there) matches that render much more closely than the 1x
// image stretched by the scale, and its outline is at most one device pixel wider than at 96.
TEST_P(DisplayScaleTest, ButtonSkinIsTheDoubleSizeRenderFilteredToTheScale)
{
    int status = 0;
    const int reference = referenceEdgeWidth(&status);
    ASSERT_EQ(0, status) << "cannot read the button skin";
    ASSERT_GE(reference, 1);

    Launched prompt = launchPrompt();
    ASSERT_TRUE(prompt.isValid());
    ASSERT_NE(nullptr, uninstallerwindows::waitVisible(prompt.pid, 0, 0).hwnd);
    accessprobe::Item ok, cancel;
    ASSERT_TRUE(waitForItem(prompt.pid, L"okButton", &ok));
    ASSERT_TRUE(waitForItem(prompt.pid, L"cancelButton", &cancel));
    // The pointer away from the buttons, so that neither shows its hover image.
    realinput::moveTo(0, 0);
    realinput::settle(500);
    const int outside = int(std::ceil(3 * scale()));
    const int inside = int(std::ceil(8 * scale()));
    const Capture row = capture(ok.x - outside, ok.y + ok.height / 2, outside + inside + 1, 1);
    ASSERT_GT(row.width, 0) << "no screenshot";
    const int width = edgeWidth(row.pixels, int(row.pixels.size()) - 1);
    EXPECT_GE(width, 1) << "no outline where the button starts";
    EXPECT_LE(width, reference + 1) << "the outline is " << width << " pixels wide, " << reference << " at 96 dpi";

    if (GetParam().dpi != 96) {
        // The close button's glyph (its normal image, drawn whole at its size times the
        // scale over the caption band) against the two ways it could have been drawn.
        accessprobe::Item close;
        ASSERT_TRUE(waitForItem(prompt.pid, L"closeButton", &close));
        const Capture shown = capture(close.x - 1, close.y - 1, close.width + 2, close.height + 2);
        ASSERT_GT(shown.width, 0) << "no screenshot";
        const Rgb band = shown.at(1, 1);
        const Capture fromDouble = renderSkin(L"normal_close@2x.png", close.width, close.height, band);
        const Capture fromSingle = renderSkin(L"normal_close.png", close.width, close.height, band);
        ASSERT_GT(fromDouble.width, 0);
        ASSERT_GT(fromSingle.width, 0);
        const double toDouble = bestDifference(shown, fromDouble);
        const double toSingle = bestDifference(shown, fromSingle);
        EXPECT_LE(toDouble, 3.0) << "the 2x render filtered to the scale differs by " << toDouble << " per channel";
        EXPECT_LT(toDouble * 2, toSingle) << "as close to the stretched 1x image (" << toSingle
                                          << ") as to the 2x render (" << toDouble << ")";
    }
    EXPECT_TRUE(realinput::click(cancel.centreX(), cancel.centreY()));
    EXPECT_EQ(1602, exitCodeOf(prompt)) << "Cancel is the user's cancel";
}

// WM_DPICHANGED from another process, sent or posted, claiming another DPI with a rectangle
// pointer that is no pointer of the window's process, changes neither the window's size nor
// its layout, and the window still works.
TEST_P(DisplayScaleTest, ForgedDpiChangeChangesNothing)
{
    const DWORD dpi = GetParam().dpi;
    Launched prompt = launchPrompt();
    ASSERT_TRUE(prompt.isValid());
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 0, 0);
    ASSERT_NE(nullptr, window.hwnd);
    accessprobe::Item before;
    ASSERT_TRUE(waitForItem(prompt.pid, L"okButton", &before));

    constexpr UINT kDpiChanged = 0x02E0;
    RECT huge = {0, 0, 30000, 30000};
    const LPARAM pointers[] = {0, 1, LPARAM(0x7FFF0000), reinterpret_cast<LPARAM>(&huge)};
    // Another DPI last: a window that believed the claims would end at a size of its own.
    const WPARAM claims[] = {MAKEWPARAM(dpi, dpi), MAKEWPARAM(96, 96), MAKEWPARAM(1, 1), MAKEWPARAM(0xFFFF, 0xFFFF),
                             MAKEWPARAM(dpi * 2, dpi * 2)};
    for (WPARAM claim : claims) {
        for (LPARAM pointer : pointers) {
            DWORD_PTR unused = 0;
            SendMessageTimeoutW(window.hwnd, kDpiChanged, claim, pointer, SMTO_ABORTIFHUNG, 2000, &unused);
            PostMessageW(window.hwnd, kDpiChanged, claim, pointer);
        }
    }
    // A round trip through the window's queue: everything posted has been dispatched.
    DWORD_PTR unused = 0;
    ASSERT_NE(0, SendMessageTimeoutW(window.hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &unused));
    realinput::settle(300);

    RECT after = {};
    ASSERT_TRUE(GetWindowRect(window.hwnd, &after)) << "the window went";
    EXPECT_EQ(window.rect.left, after.left);
    EXPECT_EQ(window.rect.top, after.top);
    EXPECT_EQ(window.width(), after.right - after.left);
    EXPECT_EQ(window.height(), after.bottom - after.top);
    accessprobe::Item ok, cancel;
    ASSERT_TRUE(waitForItem(prompt.pid, L"okButton", &ok));
    ASSERT_TRUE(waitForItem(prompt.pid, L"cancelButton", &cancel));
    EXPECT_EQ(before.x, ok.x);
    EXPECT_EQ(before.width, ok.width);
    EXPECT_TRUE(realinput::click(cancel.centreX(), cancel.centreY()));
    EXPECT_EQ(1602, exitCodeOf(prompt)) << "the prompt no longer closes on Cancel";
    expectNothingRemoved();
}

INSTANTIATE_TEST_SUITE_P(Dpi, DisplayScaleTest,
                         ::testing::Values(ScaleCase{"Dpi96", 96}, ScaleCase{"Dpi144", 144}, ScaleCase{"Dpi192", 192}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

} // namespace

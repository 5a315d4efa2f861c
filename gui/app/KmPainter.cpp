#include "gui/app/KmPainter.h"

#include "gui/app/KmFont.h"
#include "gui/app/KmFontCache.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPaintDevice.h"
#include "gui/app/KmRegion.h"
#include "gui/app/KmRenderSettings.h"
#include "gui/app/KmTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

Gdiplus::CombineMode combineMode(int mode)
{
    switch (mode) {
    case KmPainter::IntersectClip: return Gdiplus::CombineModeIntersect;
    case KmPainter::UniteClip: return Gdiplus::CombineModeUnion;
    default: return Gdiplus::CombineModeReplace;
    }
}

Gdiplus::RectF toGdi(const KmRectF& rect)
{
    return Gdiplus::RectF(Gdiplus::REAL(rect.x()), Gdiplus::REAL(rect.y()), Gdiplus::REAL(rect.width()),
                          Gdiplus::REAL(rect.height()));
}

Gdiplus::Color toGdi(const KmColor& color)
{
    return Gdiplus::Color(Gdiplus::ARGB(color.argb()));
}

// The world transform's six elements (m11, m12, m21, m22, dx, dy), read once per drawing
// operation: GDI+ makes a matrix object for every read. The identity when it cannot be read.
using WorldTransform = std::array<Gdiplus::REAL, 6>;

WorldTransform worldTransform(Gdiplus::Graphics* g)
{
    WorldTransform m = {1, 0, 0, 1, 0, 0};
    Gdiplus::Matrix world;
    if (g->GetTransform(&world) == Gdiplus::Ok)
        world.GetElements(m.data());
    return m;
}

// Whether the transform only moves, with neither scale, turn, shear nor mirror.
bool onlyMoves(const WorldTransform& m)
{
    constexpr double kEpsilon = 1e-6;
    return std::fabs(m[0] - 1) <= kEpsilon && std::fabs(m[3] - 1) <= kEpsilon && std::fabs(m[1]) <= kEpsilon
        && std::fabs(m[2]) <= kEpsilon;
}

// GDI+ filters a scaled image against transparent pixels beyond its edges, which fades the
// outer rows and columns of every stretched skin (half a source pixel wide: a whole band once
// the image is enlarged). Mirroring the image beyond its edges makes the filter see the edge
// pixels themselves, so an opaque image fills its rectangle opaquely. Unscaled copies need no
// filtering and skip the attributes.
//
// Whether the image is scaled is a question about device pixels: the world transform (an item
// drawn under a zoom, a rotation or a shear) scales as much as the target rectangle does. A
// copy is unscaled only when the transform keeps the axes and maps the target onto exactly the
// source's size.
bool isScaled(const WorldTransform& m, const Gdiplus::RectF& target, double sourceWidth, double sourceHeight)
{
    constexpr double kEpsilon = 1e-6;
    if (std::fabs(m[1]) > kEpsilon || std::fabs(m[2]) > kEpsilon)
        return true;
    return std::fabs(std::fabs(m[0] * target.Width) - sourceWidth) > kEpsilon
        || std::fabs(std::fabs(m[3] * target.Height) - sourceHeight) > kEpsilon;
}

bool isWholePixel(double value)
{
    return std::fabs(value - std::round(value)) <= 1e-4;
}

// The current clip's bounds in whole pixels, for a world transform that only moves by whole
// pixels: there a copy of image pixels (no filtering) can be cut down to the clip without
// changing a single pixel, so that a small repaint copies only what it shows. GDI+ has a
// fixed cost per DrawImage even when the clip leaves nothing (tens of microseconds under
// Wine, which made the drop shadow's sixty tiles cost milliseconds in every repaint of a
// button), and Wine copies the whole source rectangle before it clips. False under any other
// transform; the caller then draws everything and leaves the clipping to GDI+.
bool wholePixelClip(Gdiplus::Graphics* g, const WorldTransform& m, Gdiplus::Rect* clip)
{
    if (!onlyMoves(m) || !isWholePixel(m[4]) || !isWholePixel(m[5]))
        return false;
    Gdiplus::RectF bounds;
    if (g->GetClipBounds(&bounds) != Gdiplus::Ok)
        return false;
    // Outwards: a pixel the clip touches at all stays in.
    const double left = std::floor(bounds.X);
    const double top = std::floor(bounds.Y);
    const double right = std::ceil(double(bounds.X) + bounds.Width);
    const double bottom = std::ceil(double(bounds.Y) + bounds.Height);
    constexpr double kLimit = 1 << 28;
    clip->X = int(std::max(-kLimit, left));
    clip->Y = int(std::max(-kLimit, top));
    clip->Width = int(std::min(kLimit, right) - clip->X);
    clip->Height = int(std::min(kLimit, bottom) - clip->Y);
    return true;
}

// Cuts the copy of a width x height block of source pixels at (sourceX, sourceY) to target
// (x, y) down to the part inside `clip`; false when none of it is left.
bool cutToClip(const Gdiplus::Rect& clip, int* x, int* y, int* sourceX, int* sourceY, int* width, int* height)
{
    const int left = std::max(*x, clip.X);
    const int top = std::max(*y, clip.Y);
    const int right = std::min(*x + *width, clip.X + clip.Width);
    const int bottom = std::min(*y + *height, clip.Y + clip.Height);
    if (right <= left || bottom <= top)
        return false;
    *sourceX += left - *x;
    *sourceY += top - *y;
    *x = left;
    *y = top;
    *width = right - left;
    *height = bottom - top;
    return true;
}

// Copies the source rectangle onto a target of the same size in device pixels (the world
// transform may scale the target to it); cut to the clip when the transform only moves by
// whole pixels and everything lies on whole pixels, which changes nothing.
void copyImagePixels(Gdiplus::Graphics* g, const WorldTransform& m, Gdiplus::Bitmap* bitmap,
                     const Gdiplus::RectF& target, double sourceX, double sourceY, double sourceWidth,
                     double sourceHeight)
{
    Gdiplus::Rect clip;
    if (isWholePixel(target.X) && isWholePixel(target.Y) && isWholePixel(target.Width)
        && isWholePixel(target.Height) && isWholePixel(sourceX) && isWholePixel(sourceY)
        && wholePixelClip(g, m, &clip)) {
        int x = int(std::lround(target.X));
        int y = int(std::lround(target.Y));
        int fromX = int(std::lround(sourceX));
        int fromY = int(std::lround(sourceY));
        int width = int(std::lround(target.Width));
        int height = int(std::lround(target.Height));
        if (!cutToClip(clip, &x, &y, &fromX, &fromY, &width, &height))
            return;
        g->DrawImage(bitmap, Gdiplus::Rect(x, y, width, height), fromX, fromY, width, height, Gdiplus::UnitPixel);
        return;
    }
    g->DrawImage(bitmap, target, Gdiplus::REAL(sourceX), Gdiplus::REAL(sourceY), Gdiplus::REAL(sourceWidth),
                 Gdiplus::REAL(sourceHeight), Gdiplus::UnitPixel);
}

// The key under which `data` keeps a copy of a part of its active frame made at
// `width` x `height` pixels.
KmImageData::ScaledCopyKey scaledCopyKey(KmImageData* data, double sourceX, double sourceY, double sourceWidth,
                                         double sourceHeight, int width, int height)
{
    KmImageData::ScaledCopyKey key;
    key.frame = data->activeFrame();
    key.sourceX = Gdiplus::REAL(sourceX);
    key.sourceY = Gdiplus::REAL(sourceY);
    key.sourceWidth = Gdiplus::REAL(sourceWidth);
    key.sourceHeight = Gdiplus::REAL(sourceHeight);
    key.width = width;
    key.height = height;
    return key;
}

// The filtered copy of a part of `data`'s active frame at the target's size, for a target
// that lies on whole device pixels under a transform that only moves: drawn unscaled there it
// gives the pixels a scaled draw gives, and only the part the clip lets through is copied.
// Filtering again on every repaint costs as much as the whole target whatever the clip (Wine's
// GDI+ resamples every target pixel before it clips: the stretched window background made a
// 6 x 12 repaint of the progress bar cost as much as the whole window). Null when the target
// does not qualify or the copy cannot be made; the caller then draws scaled.
Gdiplus::Bitmap* scaledCopyFor(const WorldTransform& m, KmImageData* data, const Gdiplus::RectF& target,
                               double sourceX, double sourceY, double sourceWidth, double sourceHeight)
{
    if (!data || !data->bitmap() || !onlyMoves(m))
        return nullptr;
    if (!isWholePixel(double(target.X) + m[4]) || !isWholePixel(double(target.Y) + m[5])
        || !isWholePixel(target.Width) || !isWholePixel(target.Height))
        return nullptr;
    const int width = int(std::lround(target.Width));
    const int height = int(std::lround(target.Height));
    // A copy costs four bytes a pixel for as long as the image lives.
    constexpr long long kMaxPixels = 4096LL * 4096LL;
    if (width <= 0 || height <= 0 || (long long)width * height > kMaxPixels)
        return nullptr;

    const KmImageData::ScaledCopyKey key = scaledCopyKey(data, sourceX, sourceY, sourceWidth, sourceHeight, width, height);
    if (Gdiplus::Bitmap* kept = data->scaledCopy(key))
        return kept;

    // Straight (not premultiplied) colours, written as the filter gives them: the copy is
    // later blended exactly as the filtered pixels would have been.
    std::unique_ptr<Gdiplus::Bitmap> copy(new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB));
    if (!copy || copy->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    {
        Gdiplus::Graphics graphics(copy.get());
        if (graphics.GetLastStatus() != Gdiplus::Ok)
            return nullptr;
        KmRenderSettings::instance().apply(&graphics);
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        if (graphics.DrawImage(data->bitmap(), Gdiplus::RectF(0, 0, Gdiplus::REAL(width), Gdiplus::REAL(height)),
                               key.sourceX, key.sourceY, key.sourceWidth, key.sourceHeight, Gdiplus::UnitPixel,
                               &attributes)
            != Gdiplus::Ok)
            return nullptr;
    }
    return data->keepScaledCopy(key, std::move(copy));
}

// A source of whole pixels enlarged by at most one device pixel in each direction, onto whole
// device pixels under a transform that only moves: filtering would only smear every pixel
// with its neighbour by a fraction and could not show (a window background one pixel wider
// than its image, from inclusive right and bottom edges), yet it costs a filtered copy of the
// whole image. Such a stretch is drawn as the image at its natural size with its last column
// and row repeated once, all plain pixel copies cut to the clip. False when the target does
// not qualify.
bool drawNearlyUnscaled(Gdiplus::Graphics* g, const WorldTransform& m, Gdiplus::Bitmap* bitmap,
                        const Gdiplus::RectF& target, double sourceX, double sourceY, double sourceWidth,
                        double sourceHeight)
{
    if (!onlyMoves(m) || !isWholePixel(double(target.X) + m[4]) || !isWholePixel(double(target.Y) + m[5])
        || !isWholePixel(target.Width) || !isWholePixel(target.Height) || !isWholePixel(sourceX)
        || !isWholePixel(sourceY) || !isWholePixel(sourceWidth) || !isWholePixel(sourceHeight))
        return false;
    const long width = std::lround(target.Width);
    const long height = std::lround(target.Height);
    const long fromWidth = std::lround(sourceWidth);
    const long fromHeight = std::lround(sourceHeight);
    const long extraX = width - fromWidth;
    const long extraY = height - fromHeight;
    if (fromWidth < 1 || fromHeight < 1 || extraX < 0 || extraX > 1 || extraY < 0 || extraY > 1)
        return false;
    const double x = target.X;
    const double y = target.Y;
    const double lastX = sourceX + double(fromWidth - 1);
    const double lastY = sourceY + double(fromHeight - 1);
    const auto copy = [&](double toX, double toY, double fromX, double fromY, double w, double h) {
        copyImagePixels(g, m, bitmap, Gdiplus::RectF(Gdiplus::REAL(toX), Gdiplus::REAL(toY), Gdiplus::REAL(w),
                                                     Gdiplus::REAL(h)),
                        fromX, fromY, w, h);
    };
    copy(x, y, sourceX, sourceY, double(fromWidth), double(fromHeight));
    if (extraX)
        copy(x + double(fromWidth), y, lastX, sourceY, 1, double(fromHeight));
    if (extraY)
        copy(x, y + double(fromHeight), sourceX, lastY, double(fromWidth), 1);
    if (extraX && extraY)
        copy(x + double(fromWidth), y + double(fromHeight), lastX, lastY, 1, 1);
    return true;
}

// How long a strip of a part alike along its stretch is made once: long enough that a
// stretch over a whole window takes a few dozen copies of it, short enough to cost little to
// make and keep.
constexpr int kUniformStripLength = 256;

// The strip for drawUniformStretch when the part keeps its size across the stretch: the part
// copied end to end (plain pixel copies, so exactly its own pixels), kept with the image under
// the key a filtered copy to the strip's size would have. Null when it cannot be made.
Gdiplus::Bitmap* copiedStrip(KmImageData* data, bool alongX, int fromX, int fromY, int fromWidth, int fromHeight)
{
    const int width = alongX ? kUniformStripLength : fromWidth;
    const int height = alongX ? fromHeight : kUniformStripLength;
    const KmImageData::ScaledCopyKey key = scaledCopyKey(data, fromX, fromY, fromWidth, fromHeight, width, height);
    if (Gdiplus::Bitmap* kept = data->scaledCopy(key))
        return kept;
    std::unique_ptr<Gdiplus::Bitmap> strip(new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB));
    if (!strip || strip->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    {
        Gdiplus::Graphics graphics(strip.get());
        if (graphics.GetLastStatus() != Gdiplus::Ok)
            return nullptr;
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        const int step = alongX ? fromWidth : fromHeight;
        for (int at = 0; at < kUniformStripLength; at += step) {
            const int length = std::min(step, kUniformStripLength - at);
            const Gdiplus::Rect to(alongX ? at : 0, alongX ? 0 : at, alongX ? length : fromWidth,
                                   alongX ? fromHeight : length);
            if (graphics.DrawImage(data->bitmap(), to, fromX, fromY, to.Width, to.Height, Gdiplus::UnitPixel)
                != Gdiplus::Ok)
                return nullptr;
        }
    }
    return data->keepScaledCopy(key, std::move(strip));
}

// A part of whole source pixels that is alike along one axis (every column the same, or every
// row the same), scaled, onto whole device pixels under a transform that only moves. Filtered
// to any length along that axis it gives the same line of pixels at every place, so the
// filter runs once, for a strip of fixed length (stretched across the other axis as the
// target needs, or, where the part keeps its size that way, its own pixels copied), kept with
// the image like any filtered copy, and the strip is copied along the target, cut to the
// clip. A target whose length changes at every frame (a progress bar's fill) then neither
// filters again nor keeps a copy per length, and every length draws the same pixels at the
// same places. False when the part does not qualify.
bool drawUniformStretch(Gdiplus::Graphics* g, const WorldTransform& m, KmImageData* data,
                        const Gdiplus::RectF& target, double sourceX, double sourceY, double sourceWidth,
                        double sourceHeight)
{
    if (!onlyMoves(m) || !isWholePixel(double(target.X) + m[4]) || !isWholePixel(double(target.Y) + m[5])
        || !isWholePixel(target.Width) || !isWholePixel(target.Height) || !isWholePixel(sourceX)
        || !isWholePixel(sourceY) || !isWholePixel(sourceWidth) || !isWholePixel(sourceHeight))
        return false;
    const int width = int(std::lround(target.Width));
    const int height = int(std::lround(target.Height));
    const int fromX = int(std::lround(sourceX));
    const int fromY = int(std::lround(sourceY));
    const int fromWidth = int(std::lround(sourceWidth));
    const int fromHeight = int(std::lround(sourceHeight));
    if (width <= 0 || height <= 0 || fromWidth <= 0 || fromHeight <= 0)
        return false;
    // The part must lie inside the image: the filter mirrors at the image's edges, not at the
    // part's, and beyond them there is nothing alike to repeat.
    Gdiplus::Bitmap* bitmap = data->bitmap();
    if (!bitmap || fromX < 0 || fromY < 0 || fromX + fromWidth > int(bitmap->GetWidth())
        || fromY + fromHeight > int(bitmap->GetHeight()))
        return false;
    // An axis along which the part is alike takes the strip whether or not it is stretched
    // there, so that a target passing through the part's own length draws as at any other.
    bool alongX = true;
    if (!data->isUniform(fromX, fromY, fromWidth, fromHeight, KmImageData::UniformColumns)) {
        if (!data->isUniform(fromX, fromY, fromWidth, fromHeight, KmImageData::UniformRows))
            return false;
        alongX = false;
    }
    const int length = alongX ? width : height;
    const bool acrossScaled = alongX ? height != fromHeight : width != fromWidth;
    Gdiplus::Bitmap* strip = nullptr;
    if (acrossScaled) {
        const Gdiplus::RectF stripTarget(target.X, target.Y, Gdiplus::REAL(alongX ? kUniformStripLength : width),
                                         Gdiplus::REAL(alongX ? height : kUniformStripLength));
        strip = scaledCopyFor(m, data, stripTarget, sourceX, sourceY, sourceWidth, sourceHeight);
    } else {
        strip = copiedStrip(data, alongX, fromX, fromY, fromWidth, fromHeight);
    }
    if (!strip)
        return false;

    // The clip is read once: a long target takes many copies of the strip.
    Gdiplus::Rect clip;
    const bool clipped = wholePixelClip(g, m, &clip);
    const int x0 = int(std::lround(double(target.X)));
    const int y0 = int(std::lround(double(target.Y)));
    for (int at = 0; at < length; at += kUniformStripLength) {
        int x = alongX ? x0 + at : x0;
        int y = alongX ? y0 : y0 + at;
        int partWidth = alongX ? std::min(kUniformStripLength, length - at) : width;
        int partHeight = alongX ? height : std::min(kUniformStripLength, length - at);
        int stripX = 0;
        int stripY = 0;
        if (clipped && !cutToClip(clip, &x, &y, &stripX, &stripY, &partWidth, &partHeight))
            continue;
        g->DrawImage(strip, Gdiplus::Rect(x, y, partWidth, partHeight), stripX, stripY, partWidth, partHeight,
                     Gdiplus::UnitPixel);
    }
    return true;
}

void drawImageRect(Gdiplus::Graphics* g, KmImageData* data, const Gdiplus::RectF& target, double sourceX,
                   double sourceY, double sourceWidth, double sourceHeight)
{
    Gdiplus::Bitmap* bitmap = data->bitmap();
    const WorldTransform m = worldTransform(g);
    if (!isScaled(m, target, sourceWidth, sourceHeight)) {
        copyImagePixels(g, m, bitmap, target, sourceX, sourceY, sourceWidth, sourceHeight);
        return;
    }
    if (drawUniformStretch(g, m, data, target, sourceX, sourceY, sourceWidth, sourceHeight))
        return;
    if (drawNearlyUnscaled(g, m, bitmap, target, sourceX, sourceY, sourceWidth, sourceHeight))
        return;
    if (Gdiplus::Bitmap* copy = scaledCopyFor(m, data, target, sourceX, sourceY, sourceWidth, sourceHeight)) {
        copyImagePixels(g, m, copy, target, 0, 0, target.Width, target.Height);
        return;
    }
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    g->DrawImage(bitmap, target, Gdiplus::REAL(sourceX), Gdiplus::REAL(sourceY), Gdiplus::REAL(sourceWidth),
                 Gdiplus::REAL(sourceHeight), Gdiplus::UnitPixel, &attributes);
}

// A value no alignment takes: drawText without alignment leaves the generic format's own.
constexpr int kNoAlignment = -1;

// ---- Display scale ----------------------------------------------------------------------------
// A window at 144 DPI paints its logical scene through a world transform that scales by 1.5.
// GDI+ would stretch every skin image by 1.5 from its 1x pixels (blurred) and put edges on
// half pixels (blurred again, and the parts of a nine-patch would leave seams between them).
// Under such a transform the painter draws in device pixels instead: every target is mapped to
// the device and rounded to whole device pixels, images come from their variant for the
// scale (KmImage::forScale), filtered to the device size once and kept (scaledCopyFor), and
// text is laid out at its size times the scale.

// The factor of a world transform that scales both axes alike by a positive factor other than
// 1 (and may move), or 0 for any other transform.
double displayScaleOf(const WorldTransform& m)
{
    constexpr double kEpsilon = 1e-6;
    if (std::fabs(m[1]) > kEpsilon || std::fabs(m[2]) > kEpsilon)
        return 0;
    if (!(m[0] > kEpsilon) || std::fabs(m[0] - m[3]) > kEpsilon || std::fabs(m[0] - 1) <= kEpsilon)
        return 0;
    return m[0];
}

// The device pixel edge nearest to logical coordinate `value` along an axis (halves up, so
// that edges shared by neighbours land on the same pixel from either side).
int deviceEdge(double value, double scale, double offset)
{
    return int(std::floor(value * scale + offset + 0.5 + 1e-9));
}

// Device rectangle (whole pixels, exclusive right and bottom) of a logical rectangle.
struct DeviceRect {
    int left;
    int top;
    int right;
    int bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

DeviceRect toDevice(const WorldTransform& m, double scale, double x, double y, double width, double height)
{
    return {deviceEdge(x, scale, m[4]), deviceEdge(y, scale, m[5]), deviceEdge(x + width, scale, m[4]),
            deviceEdge(y + height, scale, m[5])};
}

// Puts the world transform back as it was on destruction.
class TransformKeeper {
public:
    TransformKeeper(Gdiplus::Graphics* g, const WorldTransform& m)
        : m_graphics(g)
        , m_matrix(m[0], m[1], m[2], m[3], m[4], m[5])
    {
        g->ResetTransform();
    }
    ~TransformKeeper() { m_graphics->SetTransform(&m_matrix); }
    TransformKeeper(const TransformKeeper&) = delete;
    TransformKeeper& operator=(const TransformKeeper&) = delete;

private:
    Gdiplus::Graphics* m_graphics;
    Gdiplus::Matrix m_matrix;
};

} // namespace

KmPainter::KmPainter(KmPaintDevice* device)
    : KmObject(nullptr)
    , m_device(device)
{
}

KmPainter::~KmPainter() = default;

Gdiplus::Graphics* KmPainter::graphics() const
{
    return m_device ? m_device->graphics() : nullptr;
}

void KmPainter::setTransform(const KmTransform& transform)
{
    Gdiplus::Graphics* g = graphics();
    if (!g)
        return;
    const Gdiplus::Matrix matrix(Gdiplus::REAL(transform.m11()), Gdiplus::REAL(transform.m12()),
                                 Gdiplus::REAL(transform.m21()), Gdiplus::REAL(transform.m22()),
                                 Gdiplus::REAL(transform.dx()), Gdiplus::REAL(transform.dy()));
    g->SetTransform(&matrix);
}

void KmPainter::resetTransform()
{
    if (Gdiplus::Graphics* g = graphics())
        g->ResetTransform();
}

void KmPainter::resetClip()
{
    if (Gdiplus::Graphics* g = graphics())
        g->ResetClip();
}

void KmPainter::setClipRect(const KmRectF& rect, int mode)
{
    if (Gdiplus::Graphics* g = graphics())
        g->SetClip(toGdi(rect), combineMode(mode));
}

void KmPainter::setClipRegion(const KmRegion& region, int mode)
{
    Gdiplus::Graphics* g = graphics();
    if (!g || !region.region())
        return;
    g->SetClip(region.region(), combineMode(mode));
}

KmRectF KmPainter::clipBoundingRect() const
{
    // Large enough to hold any scene, small enough that float coordinates stay exact.
    constexpr double kUnbounded = 1 << 24;
    const KmRectF everything(-kUnbounded, -kUnbounded, 2 * kUnbounded, 2 * kUnbounded);
    Gdiplus::Graphics* g = graphics();
    if (!g || g->IsClipEmpty() == TRUE)
        return g ? KmRectF() : everything;
    Gdiplus::RectF bounds;
    if (g->GetClipBounds(&bounds) != Gdiplus::Ok)
        return everything;
    return KmRectF(bounds.X, bounds.Y, bounds.Width, bounds.Height);
}

void KmPainter::save()
{
    if (Gdiplus::Graphics* g = graphics())
        m_device->savedStates().push_back(g->Save());
}

void KmPainter::restore()
{
    Gdiplus::Graphics* g = graphics();
    if (!g || m_device->savedStates().empty())
        return;
    const Gdiplus::GraphicsState state = m_device->savedStates().back();
    m_device->savedStates().pop_back();
    g->Restore(state);
}

void KmPainter::fillRect(const KmRectF& rect, const KmColor& color)
{
    Gdiplus::Graphics* g = graphics();
    if (!g)
        return;
    Gdiplus::SolidBrush brush(toGdi(color));
    // A fill on whole pixels is cut to the clip, which changes no pixel: Wine's GDI+ fills the
    // whole rectangle in software before it clips, so a window's face cost a small repaint as
    // much as a full one.
    Gdiplus::Rect clip;
    if (isWholePixel(rect.x()) && isWholePixel(rect.y()) && isWholePixel(rect.width())
        && isWholePixel(rect.height()) && wholePixelClip(g, worldTransform(g), &clip)) {
        int x = int(std::lround(rect.x()));
        int y = int(std::lround(rect.y()));
        int width = int(std::lround(rect.width()));
        int height = int(std::lround(rect.height()));
        int unusedX = 0;
        int unusedY = 0;
        if (cutToClip(clip, &x, &y, &unusedX, &unusedY, &width, &height))
            g->FillRectangle(&brush, x, y, width, height);
        return;
    }
    g->FillRectangle(&brush, toGdi(rect));
}

void KmPainter::drawRect(const KmRectF& rect, const KmColor& color)
{
    Gdiplus::Graphics* g = graphics();
    if (!g)
        return;
    Gdiplus::Pen pen(toGdi(color), 1.0f);
    g->DrawRectangle(&pen, toGdi(rect));
}

void KmPainter::drawLine(const KmPointF& from, const KmPointF& to, const KmColor& color)
{
    Gdiplus::Graphics* g = graphics();
    if (!g)
        return;
    Gdiplus::Pen pen(toGdi(color), 1.0f);
    g->DrawLine(&pen, Gdiplus::REAL(from.x()), Gdiplus::REAL(from.y()), Gdiplus::REAL(to.x()),
                Gdiplus::REAL(to.y()));
}

void KmPainter::clearRect(const KmRect& rect, bool enabled)
{
    Gdiplus::Graphics* g = graphics();
    if (!enabled || !g)
        return;
    if (rect.right() < rect.left() || rect.bottom() < rect.top()) {
        g->Clear(Gdiplus::Color(0, 0, 0, 0));
        return;
    }
    // Source copy writes the transparent colour instead of blending it, which would change
    // nothing.
    const Gdiplus::CompositingMode previous = g->GetCompositingMode();
    g->SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    Gdiplus::SolidBrush transparent(Gdiplus::Color(0, 0, 0, 0));
    g->FillRectangle(&transparent, rect.left(), rect.top(), rect.right() - rect.left() + 1,
                     rect.bottom() - rect.top() + 1);
    g->SetCompositingMode(previous);
}

void KmPainter::clearDeviceRect(const KmRect& rect)
{
    Gdiplus::Graphics* g = graphics();
    if (!g || rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    // A state of our own, popped at once, so the caller's transform, clip and modes come back
    // and the device's saved-state stack is left alone.
    const Gdiplus::GraphicsState state = g->Save();
    g->ResetTransform();
    g->ResetClip();
    g->SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    Gdiplus::SolidBrush transparent(Gdiplus::Color(0, 0, 0, 0));
    g->FillRectangle(&transparent, rect.left(), rect.top(), rect.right() - rect.left() + 1,
                     rect.bottom() - rect.top() + 1);
    g->Restore(state);
}

void KmPainter::drawImage(double x, double y, double width, double height, const KmImage& image)
{
    Gdiplus::Graphics* g = graphics();
    Gdiplus::Bitmap* bitmap = image.bitmap();
    if (!g || !bitmap)
        return;
    if (drawImageScaled(KmRectF(x, y, width, height), image,
                        KmRectF(0, 0, bitmap->GetWidth(), bitmap->GetHeight())))
        return;
    // The source rectangle is given explicitly: without one GDI+ sizes the image by its
    // resolution (a 72-dpi PNG would come out a third larger).
    drawImageRect(
        g, image.data(),
        Gdiplus::RectF(Gdiplus::REAL(x), Gdiplus::REAL(y), Gdiplus::REAL(width), Gdiplus::REAL(height)), 0.0,
        0.0, bitmap->GetWidth(), bitmap->GetHeight());
}

void KmPainter::drawImage(const KmRectF& target, const KmImage& image, const KmRectF& source)
{
    Gdiplus::Graphics* g = graphics();
    Gdiplus::Bitmap* bitmap = image.bitmap();
    if (!g || !bitmap)
        return;
    if (drawImageScaled(target, image, source))
        return;
    drawImageRect(g, image.data(), toGdi(target), source.x(), source.y(), source.width(), source.height());
}

void KmPainter::drawImagePart(Gdiplus::Bitmap* bitmap, int x, int y, int sourceX, int sourceY, int width,
                              int height, const Gdiplus::Rect* clip)
{
    if (width <= 0 || height <= 0)
        return;
    Gdiplus::Graphics* g = graphics();
    if (clip && !cutToClip(*clip, &x, &y, &sourceX, &sourceY, &width, &height))
        return;
    g->DrawImage(bitmap, Gdiplus::Rect(x, y, width, height), sourceX, sourceY, width, height, Gdiplus::UnitPixel);
}

void KmPainter::drawBorderImage(const KmRect& target, const KmImage& image, int left, int top, int right,
                                int bottom)
{
    Gdiplus::Graphics* g = graphics();
    Gdiplus::Bitmap* bitmap = image.bitmap();
    if (!g || !bitmap)
        return;
    if (drawBorderImageScaled(target, image, left, top, right, bottom))
        return;
    drawBorderParts(bitmap, target, left, top, right, bottom);
}

void KmPainter::drawBorderParts(Gdiplus::Bitmap* bitmap, const KmRect& target, int left, int top, int right,
                                int bottom)
{
    Gdiplus::Graphics* g = graphics();
    // The clip is read once for all the parts: a nine-patch round a window has dozens.
    Gdiplus::Rect clipBounds;
    const Gdiplus::Rect* clip = wholePixelClip(g, worldTransform(g), &clipBounds) ? &clipBounds : nullptr;

    const int imageWidth = int(bitmap->GetWidth());
    const int imageHeight = int(bitmap->GetHeight());
    const int centreWidth = imageWidth - left - right;
    const int centreHeight = imageHeight - top - bottom;
    const int targetWidth = target.right() - target.left() - left - right + 1;
    const int targetHeight = target.bottom() - target.top() - top - bottom + 1;
    const int rightX = target.right() - right + 1;
    const int bottomY = target.bottom() - bottom + 1;

    if (left >= 1 && top >= 1)
        drawImagePart(bitmap, target.left(), target.top(), 0, 0, left, top, clip);
    if (right >= 1 && top >= 1)
        drawImagePart(bitmap, rightX, target.top(), left + centreWidth, 0, right, top, clip);
    if (left >= 1 && bottom >= 1)
        drawImagePart(bitmap, target.left(), bottomY, 0, top + centreHeight, left, bottom, clip);
    if (right >= 1 && bottom >= 1)
        drawImagePart(bitmap, rightX, bottomY, left + centreWidth, top + centreHeight, right, bottom, clip);

    // Edges are repeated at their natural size rather than stretched, so that a soft shadow or
    // a pattern keeps its look at any window size.
    if (centreWidth >= 1 && (top >= 1 || bottom >= 1) && targetWidth > 0) {
        const int tiles = targetWidth / centreWidth;
        const int rest = targetWidth % centreWidth;
        for (int i = 0; i <= tiles; ++i) {
            const int x = target.left() + left + i * centreWidth;
            const int width = i < tiles ? centreWidth : rest;
            if (top >= 1)
                drawImagePart(bitmap, x, target.top(), left, 0, width, top, clip);
            if (bottom >= 1)
                drawImagePart(bitmap, x, bottomY, left, top + centreHeight, width, bottom, clip);
        }
    }
    if (centreHeight >= 1 && (left >= 1 || right >= 1) && targetHeight > 0) {
        const int tiles = targetHeight / centreHeight;
        const int rest = targetHeight % centreHeight;
        for (int i = 0; i <= tiles; ++i) {
            const int y = target.top() + top + i * centreHeight;
            const int height = i < tiles ? centreHeight : rest;
            if (left >= 1)
                drawImagePart(bitmap, target.left(), y, 0, top, left, height, clip);
            if (right >= 1)
                drawImagePart(bitmap, rightX, y, left + centreWidth, top, right, height, clip);
        }
    }
}

void KmPainter::drawText(const KmRectF& rect, const KmString& text, const KmFont& font)
{
    drawTextWithFormat(rect, text, font, kNoAlignment);
}

void KmPainter::drawText(const KmRectF& rect, const KmString& text, const KmFont& font, int alignment)
{
    drawTextWithFormat(rect, text, font, alignment);
}

void KmPainter::drawTextWithFormat(const KmRectF& rect, const KmString& text, const KmFont& font,
                                   int alignment)
{
    Gdiplus::Graphics* g = graphics();
    if (!g)
        return;
    if (drawTextScaled(rect, text, font, alignment))
        return;

    // Opaque text is drawn at alpha 254: GDI+ renders fully opaque anti-aliased text with a
    // path that leaves the destination's alpha wrong on a transparent 32-bit buffer, which a
    // layered window then shows as holes. At 254 it blends like any other translucent paint.
    KmColor color = font.color();
    if (color.alpha() == 255)
        color.setAlpha(254);
    Gdiplus::SolidBrush brush(toGdi(color));

    // Font and format come from the cache: making them costs more than drawing a short label.
    KmFontCache* cache = KmFontCache::instance();
    if (!cache)
        return;
    Gdiplus::Font* gdiFont = cache->drawingFont(font);
    const Gdiplus::StringFormat* format = cache->stringFormat(alignment);
    if (!gdiFont || !format)
        return;
    g->DrawString(text.constData(), text.length(), gdiFont, toGdi(rect), format, &brush);
}

void KmPainter::drawSurface(const KmImageSurface& surface)
{
    Gdiplus::Graphics* g = graphics();
    Gdiplus::Bitmap* bitmap = surface.bitmap();
    if (!g || !bitmap)
        return;
    Gdiplus::ColorMatrix matrix = {};
    for (int i = 0; i < 5; ++i)
        matrix.m[i][i] = 1.0f;
    matrix.m[3][3] = Gdiplus::REAL(surface.opacity());
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix);
    const int width = surface.width();
    const int height = surface.height();
    g->DrawImage(bitmap, Gdiplus::Rect(0, 0, width, height), 0, 0, width, height, Gdiplus::UnitPixel,
                 &attributes);
}

// ---- Display scale ----------------------------------------------------------------------------

bool KmPainter::drawImageScaled(const KmRectF& target, const KmImage& image, const KmRectF& source)
{
    Gdiplus::Graphics* g = graphics();
    const WorldTransform m = worldTransform(g);
    const double scale = displayScaleOf(m);
    if (scale == 0)
        return false;
    const DeviceRect device = toDevice(m, scale, target.x(), target.y(), target.width(), target.height());
    if (device.width() <= 0 || device.height() <= 0)
        return true;
    const KmImage drawn = image.forScale(scale);
    // The variant's pixels per pixel of the 1x image, which the source is given in.
    const double rx = double(drawn.width()) / image.width();
    const double ry = double(drawn.height()) / image.height();
    TransformKeeper keeper(g, m);
    drawImageRect(g, drawn.data(),
                  Gdiplus::RectF(Gdiplus::REAL(device.left), Gdiplus::REAL(device.top), Gdiplus::REAL(device.width()),
                                 Gdiplus::REAL(device.height())),
                  source.x() * rx, source.y() * ry, source.width() * rx, source.height() * ry);
    return true;
}

bool KmPainter::drawBorderImageScaled(const KmRect& target, const KmImage& image, int left, int top, int right,
                                      int bottom)
{
    Gdiplus::Graphics* g = graphics();
    const WorldTransform m = worldTransform(g);
    const double scale = displayScaleOf(m);
    if (scale == 0)
        return false;
    // The margins scale with the target: each inner edge is the device pixel its logical
    // position falls on, so that the centre drawn next to the frame meets it exactly.
    const DeviceRect outer = toDevice(m, scale, target.left(), target.top(), target.width(), target.height());
    const DeviceRect inner = toDevice(m, scale, target.left() + left, target.top() + top,
                                      target.width() - left - right, target.height() - top - bottom);
    const int deviceLeft = left > 0 ? std::max(1, inner.left - outer.left) : 0;
    const int deviceTop = top > 0 ? std::max(1, inner.top - outer.top) : 0;
    const int deviceRight = right > 0 ? std::max(1, outer.right - inner.right) : 0;
    const int deviceBottom = bottom > 0 ? std::max(1, outer.bottom - inner.bottom) : 0;
    if (outer.width() <= 0 || outer.height() <= 0)
        return true;

    // The whole image at the scale, from its variant: the parts are then copied one to one.
    const KmImage drawn = image.forScale(scale);
    KmImageData* data = drawn.data();
    if (!data || !data->bitmap())
        return true;
    // Along an axis where the target is as long as the image (a button as tall as its skin),
    // the scaled image is exactly as long as the target on the device: rounded on its own it
    // could be a pixel longer, and the frame's last row or column would be cut off.
    const int width = target.width() == image.width() ? outer.width()
                                                      : std::max(1, int(std::lround(image.width() * scale)));
    const int height = target.height() == image.height() ? outer.height()
                                                         : std::max(1, int(std::lround(image.height() * scale)));
    Gdiplus::Bitmap* bitmap = data->bitmap();
    if (drawn.width() != width || drawn.height() != height) {
        const WorldTransform identity = {1, 0, 0, 1, 0, 0};
        bitmap = scaledCopyFor(identity, data, Gdiplus::RectF(0, 0, Gdiplus::REAL(width), Gdiplus::REAL(height)), 0,
                               0, drawn.width(), drawn.height());
        if (!bitmap)
            return false;
    }
    // A margin cannot take more of the scaled image than there is.
    if (deviceLeft + deviceRight > width || deviceTop + deviceBottom > height)
        return false;
    TransformKeeper keeper(g, m);
    drawBorderParts(bitmap, KmRect::fromEdges(outer.left, outer.top, outer.right - 1, outer.bottom - 1), deviceLeft,
                    deviceTop, deviceRight, deviceBottom);
    return true;
}

namespace {

// The width `text` takes on one line in `font` as `g` lays it out (trailing spaces counted);
// 0 when it cannot be measured.
double measuredLineWidth(Gdiplus::Graphics* g, const KmString& text, const KmFont& font)
{
    KmFontCache* cache = KmFontCache::instance();
    if (!cache)
        return 0;
    Gdiplus::Font* gdiFont = cache->drawingFont(font);
    const Gdiplus::StringFormat* format = cache->stringFormat(-1);
    if (!gdiFont || !format)
        return 0;
    Gdiplus::RectF box;
    const Gdiplus::RectF layout(0.0f, 0.0f, 0.0f, 0.0f);
    if (g->MeasureString(text.constData(), text.length(), gdiFont, layout, format, &box) != Gdiplus::Ok)
        return 0;
    return box.Width;
}

} // namespace

bool KmPainter::drawTextScaled(const KmRectF& rect, const KmString& text, const KmFont& font, int alignment)
{
    Gdiplus::Graphics* g = graphics();
    const WorldTransform m = worldTransform(g);
    const double scale = displayScaleOf(m);
    if (scale == 0)
        return false;
    KmFont scaled(font);
    scaled.setSize(font.size() * scale);
    double x = rect.x() * scale + m[4];
    const double y = rect.y() * scale + m[5];
    double width = rect.width() * scale;
    const double height = rect.height() * scale;
    TransformKeeper keeper(g, m);
    // Glyph advances are fitted to whole device pixels at the larger size, so a line can need
    // more than the scale times its width measured at the logical size ("Disabled" at 1.5 is
    // several device pixels wider), and GDI+ breaks or drops what does not fit. A box that
    // was sized to its line (it needs at most a tenth more at the scale) grows to what the
    // line needs, as measured here at the size and with the font it is drawn in, on the side
    // its alignment leaves free; a box made narrower on purpose still wraps.
    const double needed = measuredLineWidth(g, text, scaled);
    if (needed > width && needed <= width * 1.1 + 2.0) {
        const double extra = needed - width + 0.5;
        if (alignment == AlignCenter)
            x -= extra / 2;
        else if (alignment == AlignFar)
            x -= extra;
        width += extra;
    }
    // Whole device pixels for the box, as for images; the glyphs are fitted to the grid.
    const double left = std::floor(x + 0.5);
    const double top = std::floor(y + 0.5);
    drawTextWithFormat(KmRectF(left, top, width, height), text, scaled, alignment);
    return true;
}

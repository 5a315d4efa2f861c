#pragma once

#include "gui/app/KmColor.h"
#include "gui/app/KmForward.h"
#include "gui/app/KmGdiplus.h"
#include "gui/core/KmObject.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmString.h"

// Draws on one paint device for one drawing pass: made on the stack by whoever paints, and
// never the owner of its device (it has no parent either). Every operation goes to the
// device's current drawing context and does nothing when there is none. Coordinates are in the
// device's pixels, mapped through the world transform set with `setTransform`, except for the
// device-space operations (`clearDeviceRect`, `resetTransform`, `resetClip`).
class KmPainter : public KmObject {
public:
    // How a new clip combines with the current one.
    enum ClipMode {
        ReplaceClip = 0,
        IntersectClip = 2,
        UniteClip = 3,
    };
    // Text alignment, used both horizontally and vertically.
    enum Alignment {
        AlignNear = 0,
        AlignCenter = 1,
        AlignFar = 2,
    };

    explicit KmPainter(KmPaintDevice* device);
    ~KmPainter() override;

    KmPainter(const KmPainter&) = delete;
    KmPainter& operator=(const KmPainter&) = delete;

    KmPaintDevice* device() const { return m_device; }

    // The affine part becomes the world transform; projective terms cannot be passed to GDI+
    // and are dropped.
    void setTransform(const KmTransform& transform);
    // `mode` is a ClipMode; any value other than IntersectClip and UniteClip replaces.
    void setClipRect(const KmRectF& rect, int mode = ReplaceClip);
    void setClipRegion(const KmRegion& region, int mode = ReplaceClip);

    // Back to the identity transform: coordinates are device pixels again.
    void resetTransform();
    // Back to no clip: the whole device can be drawn on.
    void resetClip();

    // The bounds of the current clip in the world transform's coordinates (what an item
    // paints in), so that a painter of many parts can leave out those wholly outside; an
    // unbounded rectangle when there is no clip or it cannot be read.
    KmRectF clipBoundingRect() const;

    // Pushes the drawing state (transform, clip, modes) on the device's stack; `restore` pops
    // the last one and returns to it. A `restore` without a matching `save` does nothing.
    void save();
    void restore();

    void fillRect(const KmRectF& rect, const KmColor& color);
    // Outlines and lines are drawn with a pen one pixel wide.
    void drawRect(const KmRectF& rect, const KmColor& color);
    void drawLine(const KmPointF& from, const KmPointF& to, const KmColor& color);

    // Makes `rect` (inclusive right and bottom) fully transparent, replacing what was there
    // rather than blending; an empty rectangle clears the whole device. Nothing happens when
    // `enabled` is false.
    void clearRect(const KmRect& rect, bool enabled = true);

    // Makes the device pixels of `rect` (device coordinates, inclusive right and bottom)
    // transparent (0, 0, 0, 0), whatever the current transform and clip, which stay as they
    // were. An empty rectangle (right below left or bottom below top) clears nothing. The host
    // window clears its dirty rectangle with this before the scene repaints it.
    void clearDeviceRect(const KmRect& rect);

    // The whole image scaled into the rectangle.
    void drawImage(double x, double y, double width, double height, const KmImage& image);
    // The `source` part of the image (in image pixels) into `target`.
    void drawImage(const KmRectF& target, const KmImage& image, const KmRectF& source);
    // A nine-patch without its centre: the corners at their natural size, the edges repeated
    // at their natural size along the target (the last repetition cut), the margins given in
    // image pixels. `target` has inclusive right and bottom.
    void drawBorderImage(const KmRect& target, const KmImage& image, int left, int top, int right,
                         int bottom);

    // Text laid out in `rect` in the font's colour, with trailing spaces counted.
    void drawText(const KmRectF& rect, const KmString& text, const KmFont& font);
    // The same, aligned both horizontally and vertically by `alignment` (an Alignment).
    void drawText(const KmRectF& rect, const KmString& text, const KmFont& font, int alignment);

    // The surface's whole bitmap at (0, 0), at its own size, with every pixel's alpha
    // multiplied by the surface's opacity.
    void drawSurface(const KmImageSurface& surface);

private:
    Gdiplus::Graphics* graphics() const;
    // Drawing under a display scale (a world transform that scales both axes by the same
    // factor other than 1, and moves): each draws in device pixels, on whole device pixels,
    // from the image variant for the scale, with text at its size times the scale. False
    // when the transform is not such a scale; the caller then draws as usual.
    bool drawImageScaled(const KmRectF& target, const KmImage& image, const KmRectF& source);
    bool drawBorderImageScaled(const KmRect& target, const KmImage& image, int left, int top, int right,
                               int bottom);
    bool drawTextScaled(const KmRectF& rect, const KmString& text, const KmFont& font, int alignment);
    // The nine-patch parts of `bitmap` (margins in its pixels) round `target` (device pixels
    // under the current transform, inclusive right and bottom).
    void drawBorderParts(Gdiplus::Bitmap* bitmap, const KmRect& target, int left, int top, int right, int bottom);
    void drawTextWithFormat(const KmRectF& rect, const KmString& text, const KmFont& font, int alignment);
    // One part of a nine-patch, copied one to one; cut to `clip` (whole pixels) when given.
    void drawImagePart(Gdiplus::Bitmap* bitmap, int x, int y, int sourceX, int sourceY, int width,
                       int height, const Gdiplus::Rect* clip);

    KmPaintDevice* m_device;
};

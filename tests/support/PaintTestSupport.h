#pragma once

#include "gui/app/KmColor.h"
#include "gui/app/KmGdiplus.h"
#include "gui/core/KmByteArray.h"

#include <functional>
#include <ostream>

class KmDibSurface;
class KmImageSurface;

// Helpers for the painting tests: pixels are read back from real GDI+ bitmaps, and test
// images are real PNG files made by GDI+'s own encoder.

// GDI+ runs for the whole test program (the application object starts it in the product).
void ensureGdiplusForTests();

KmColor pixelAt(const KmImageSurface &surface, int x, int y);
// Pixel (x, y) counted from the top of the bottom-up section, after flushing what GDI+ and GDI
// still hold back.
KmColor pixelAt(const KmDibSurface &surface, int x, int y);
KmColor pixelAt(Gdiplus::Bitmap *bitmap, int x, int y);

// A PNG file of the given size whose pixels come from `colorAt`; null bytes on failure.
KmByteArray makePng(int width, int height, const std::function<KmColor(int x, int y)> &colorAt);

// Whether the tests run under Wine rather than Windows, for the few places where Wine's GDI+
// draws differently and a test must say so instead of passing on the wrong result.
bool isWine();

// Whether two colours differ by at most `tolerance` in every channel.
bool isNear(const KmColor &a, const KmColor &b, int tolerance);

// Lets GoogleTest print colours as (r, g, b, a).
void PrintTo(const KmColor &color, std::ostream *out);

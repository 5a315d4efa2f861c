// Shows the order of the application's teardown in a process of its own, where nothing but
// the application starts and stops GDI+ (the test programs keep GDI+ running for all their
// cases). It fills the image and font caches, and a hook added before anything else, which
// runs after every other hook, reports what it finds. One "name=value" line each.
#include "gui/app/KmApplication.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmFontCache.h"
#include "gui/app/KmGdiplus.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageCache.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"

#include <cstdio>

namespace {

void report(const char* name, int value)
{
    std::printf("%s=%d\n", name, value);
    std::fflush(stdout);
}

void lastHook()
{
    KmApplication* app = KmApplication::instance();
    report("hook.application", app != nullptr);
    report("hook.gdiplus", app && app->hasGdiplus());
    report("hook.images", KmImageCache::existing() ? KmImageCache::existing()->count() : -1);
    report("hook.fonts", KmFontCache::existing() ? KmFontCache::existing()->count() : -1);
    // GDI+ still works: the other hooks released their objects into a running GDI+.
    Gdiplus::Bitmap bitmap(2, 2, PixelFormat32bppARGB);
    report("hook.bitmapStatus", static_cast<int>(bitmap.GetLastStatus()));
}

} // namespace

int main()
{
    KmApplication::addTeardownHook(&lastHook);
    {
        KmApplication app;
        report("gdiplus", app.hasGdiplus());
        const KmImage shadow("kmgui:shadow.png");
        const KmImage head("kmgui:head.png");
        KmImageSurface surface(120, 30);
        KmPainter painter(&surface);
        painter.drawImage(0, 0, 10, 10, shadow);
        painter.drawText(KmRectF(0, 0, 120, 30), KmString("QX"), KmFont());
        KmFont::measure(KmFont(), KmString("QX"));
        report("images", KmImageCache::existing() ? KmImageCache::existing()->count() : -1);
        report("fonts", KmFontCache::existing() ? KmFontCache::existing()->count() : -1);
        surface.end();
    }
    report("done", 1);
    return 0;
}

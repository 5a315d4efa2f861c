// The window-wide states: as it opens, and maximised.

#include <windows.h>

#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

namespace {

// Two state appliers, run after the window is first shown: this one leaves it unchanged, the other
// maximises it and checks the result.
bool normal(GalleryWindow*)
{
    return true;
}

bool maximised(GalleryWindow* gallery)
{
    gallery->show(SW_MAXIMIZE);
    const HWND hwnd = gallery->nativeHandle();
    // Without a native window, or if it is not maximised, the state is refused.
    return hwnd && IsZoomed(hwnd);
}

const GalleryRegistry::Registration g_normal(GalleryRegistry::State{"normal", "the window as it opens, centred", &normal});
const GalleryRegistry::Registration g_maximised(
    GalleryRegistry::State{"maximised", "the window maximised to the work area", &maximised});

} // namespace

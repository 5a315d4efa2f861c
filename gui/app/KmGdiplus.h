#pragma once

// GDI+ needs the COM stream declarations from objidl.h, which WIN32_LEAN_AND_MEAN leaves out of
// windows.h, so every user of GDI+ includes it through this header.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

// The class identifier of GDI+'s PNG encoder, for Gdiplus::Image::Save; false when GDI+ (which
// must be started) lists none.
bool kmPngEncoder(CLSID* clsid);

#pragma once

// Forward declarations of the application layer's classes, for headers that only point to
// them.

class KmApplication;
class KmAssignLib;
class KmColor;
class KmDeferredDelete;
class KmDibSurface;
class KmFont;
class KmFontCache;
class KmImage;
class KmImageCache;
class KmImageData;
class KmImageSurface;
class KmPaintDevice;
class KmPainter;
class KmRegion;
class KmRenderSettings;
class KmResourceLib;
class KmResourceMapping;
class KmResourceMappingDLL;
class KmResourceMappingFile;
class KmTimer;
class KmTimerService;
class KmTransform;
class KmUrl;

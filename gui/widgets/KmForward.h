#pragma once

// Forward declarations of the widget layer's classes, for headers that only point to them.

class KmFrameTicker;
class KmGraphicsFrameItem;
class KmGraphicsMarginsPixmapItem;
class KmGraphicsPixmapItem;
class KmGraphicsRectItem;
class KmGraphicsSimpleTextItem;
class KmImageWidget;
class KmLabel;
class KmMargins;
class KmProgressBar;
class KmPushButton;
class KmPushButtonEventHandler;
class KmCheckBox;
class KmCheckBoxEventHandler;
class KmMessageBox;
class KmTitleBar;
class KmWidgetItem;

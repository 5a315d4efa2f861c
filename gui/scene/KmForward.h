#pragma once

// Forward declarations of the scene layer's classes, for headers that only point to them.

class KmAnchorLine;
class KmAnchors;
class KmBasePositioner;
class KmColumnPositioner;
class KmEventHandler;
class KmEventRouter;
class KmFocusEvent;
class KmFocusInEvent;
class KmFocusOutEvent;
class KmGraphicsItem;
class KmGraphicsScene;
class KmGraphicsSceneIndex;
class KmGraphicsSceneLinearIndex;
class KmGraphicsView;
class KmItemAnimation;
class KmItemChangeListener;
class KmItemEventHandler;
class KmPaintWalk;
class KmRowPositioner;
class KmSceneEvent;
class KmSceneEventHandler;
class KmSceneObserver;
class KmViewEventHandler;
class KmViewWindow;
struct KmItemPaintOption;

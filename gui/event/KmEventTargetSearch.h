#pragma once

#include "gui/core/KmPoint.h"

class KmGraphicsItem;
class KmGraphicsScene;
class KmSceneEvent;

// The target search that mouse, drop and hit-test events share: the items at `scenePos`,
// topmost first; the first that `event` accepts (acceptsItem) is the target. The search
// ends without a target after the first item flagged StopsMouseSearch that does not accept,
// so that items under an opaque widget never receive its events.
KmGraphicsItem* kmSearchTargetAt(KmGraphicsScene* scene, const KmPoint& scenePos, KmSceneEvent* event);

// Whether `item` is of the named class (or derives from it). The widget classes live in a
// layer above this one, so the rules that single them out look them up by name.
bool kmItemIsA(const KmGraphicsItem* item, const wchar_t* className);

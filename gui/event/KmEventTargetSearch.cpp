#include "gui/event/KmEventTargetSearch.h"

#include "gui/core/KmString.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmSceneEvent.h"

KmGraphicsItem* kmSearchTargetAt(KmGraphicsScene* scene, const KmPoint& scenePos, KmSceneEvent* event)
{
    if (!scene || !event)
        return nullptr;
    // A copy: acceptsItem is the event's own rule and calls nothing out, but the answer list
    // of the scene may be replaced by any later query.
    const KmGraphicsScene::ItemList items = scene->itemsAt(scenePos);
    for (KmGraphicsItem* item : items) {
        if (event->acceptsItem(item))
            return item;
        if (item->testFlag(KmGraphicsItem::StopsMouseSearch))
            return nullptr;
    }
    return nullptr;
}

bool kmItemIsA(const KmGraphicsItem* item, const wchar_t* className)
{
    return item && item->isA(KmString(className));
}

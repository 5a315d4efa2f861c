#include "gui/window/KmItemClick.h"

#include <cmath>

#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"

bool KmItemClick::send(KmGraphicsItem* item)
{
    KmGraphicsScene* scene = item ? item->scene() : nullptr;
    if (!scene || !item->isVisibleTo(nullptr) || !item->isEnabled())
        return false;
    KmMouseClickedEvent click;
    click.setClickedItem(item);
    click.setButton(KmMouseEvent::LeftButton);
    const KmRectF own = item->rect();
    const KmPointF centre = item->mapToScene(KmPointF(own.x() + own.width() / 2, own.y() + own.height() / 2));
    const KmPoint scenePos(static_cast<int>(std::floor(centre.x() + 0.5)), static_cast<int>(std::floor(centre.y() + 0.5)));
    click.setScenePos(scenePos);
    if (!scene->views().empty()) {
        KmGraphicsView* view = scene->views().front();
        const KmPoint viewport = view->mapSceneToViewport(scenePos);
        click.setViewportPos(viewport);
        click.setClientPos(view->mapViewportToWindow(viewport));
        KmPoint screen = viewport;
        if (view->mapViewportToScreen(&screen))
            click.setScreenPos(screen);
        click.setView(view);
    }
    scene->sendEvent(&click);
    return true;
}

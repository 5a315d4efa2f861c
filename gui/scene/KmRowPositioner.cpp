#include "gui/scene/KmRowPositioner.h"

#include <algorithm>

#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmWeakPtr.h"

KM_DEFINE_CLASS(KmRowPositioner, KmBasePositioner, kmTag("GRPR"))
KM_REGISTER_CLASS(KmRowPositioner)

KmRowPositioner::KmRowPositioner(KmGraphicsItem* parent, KmGraphicsScene* scene)
    : KmBasePositioner(Horizontal, parent, scene)
{
}

KmRowPositioner::~KmRowPositioner()
{
    markDying();
}

KmSizeF KmRowPositioner::doPositioning()
{
    // Moving a child calls out to its listeners: the walk keeps to a snapshot and stops when
    // a child left meanwhile (then the whole layout runs again) or this was deleted.
    const PositionedList entries = positionedItems();
    const int removals = m_removals;
    const KmLifeGuard self(this);
    const bool places = orientation() == Horizontal || orientation() == Both;
    double x = 0;
    double height = 0;
    // Each laid-out child adds its extent and one spacing; with none there is no spacing to
    // take back and the positioner is empty.
    bool laidOut = false;
    for (const PositionedItem& entry : entries) {
        if (!entry.isVisible)
            continue;
        KmGraphicsItem* item = entry.item;
        if (places && item->x() != x) {
            item->setX(x);
            if (!self || m_removals != removals)
                return KmSizeF(laidOut ? x - spacing() : 0, height);
        }
        laidOut = true;
        const KmRectF r = item->rect();
        height = std::max(height, r.height());
        x += r.width() + spacing();
    }
    return KmSizeF(laidOut ? x - spacing() : 0, height);
}

#include "gui/scene/KmColumnPositioner.h"

#include <algorithm>

#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmWeakPtr.h"

KM_DEFINE_CLASS(KmColumnPositioner, KmBasePositioner, kmTag("GCPR"))
KM_REGISTER_CLASS(KmColumnPositioner)

KmColumnPositioner::KmColumnPositioner(KmGraphicsItem* parent, KmGraphicsScene* scene)
    : KmBasePositioner(Vertical, parent, scene)
{
}

KmColumnPositioner::~KmColumnPositioner()
{
    markDying();
}

KmSizeF KmColumnPositioner::doPositioning()
{
    // Moving a child calls out to its listeners: the walk keeps to a snapshot and stops when
    // a child left meanwhile (then the whole layout runs again) or this was deleted.
    const PositionedList entries = positionedItems();
    const int removals = m_removals;
    const KmLifeGuard self(this);
    const bool places = orientation() == Vertical || orientation() == Both;
    double y = 0;
    double width = 0;
    // Each laid-out child adds its extent and one spacing; with none there is no spacing to
    // take back and the positioner is empty.
    bool laidOut = false;
    for (const PositionedItem& entry : entries) {
        if (!entry.isVisible)
            continue;
        KmGraphicsItem* item = entry.item;
        if (places && item->y() != y) {
            item->setY(y);
            if (!self || m_removals != removals)
                return KmSizeF(width, laidOut ? y - spacing() : 0);
        }
        laidOut = true;
        const KmRectF r = item->rect();
        width = std::max(width, r.width());
        y += r.height() + spacing();
    }
    return KmSizeF(width, laidOut ? y - spacing() : 0);
}

/*
 * Keeps a list of the item's children in insertion order, has a subclass place them and then takes
 * the size the subclass returns. A new spacing, a child joining or leaving and a notification from
 * a watched child all lead to positionItems, which refreshes the list in rebuildEntries and then
 * calls doPositioning. While PositioningInProgress is set, notifications caused by the placing
 * itself are dropped, but a child that joins or leaves then sets m_positionAgain and so asks for
 * another pass.
 */
#include "gui/scene/KmBasePositioner.h"

#include <algorithm>

#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmWeakPtr.h"

KM_DEFINE_CLASS(KmBasePositioner, KmGraphicsItem, kmTag("GBPR"))
KM_REGISTER_CLASS(KmBasePositioner)

namespace {
// Children changing in every pass could make placing them go on for ever.
constexpr int kMaxPasses = 3;
} // namespace

KmBasePositioner::KmBasePositioner(KmGraphicsItem* parent, KmGraphicsScene* scene)
    : KmBasePositioner(NoOrientation, parent, scene)
{
}

KmBasePositioner::KmBasePositioner(int orientation, KmGraphicsItem* parent, KmGraphicsScene* scene)
    : KmGraphicsItem(parent, scene)
    , KmItemChangeListener(Geometry | 0x02 | Visibility | 0x08 | Destroyed)
    , m_orientation(orientation)
{
    setFlag(HasNoContents);
}

KmBasePositioner::~KmBasePositioner()
{
    markDying();
    // The item base deletes the children after this destructor; they must not report to a
    // listener that is gone by then.
    m_positionerFlags |= PositioningInProgress;
    unwatchAll();
    m_positionedItems.clear();
}

void KmBasePositioner::setSpacing(double spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    positionItems();
}

void KmBasePositioner::rebuildEntries()
{
    // Children in insertion order; they usually are already, being sorted by z only when
    // some z differs.
    KmGraphicsItem::ItemList children = childItems();
    const auto byIndex = [](const KmGraphicsItem* a, const KmGraphicsItem* b) {
        return a->siblingIndex() < b->siblingIndex();
    };
    if (!std::is_sorted(children.begin(), children.end(), byIndex))
        std::stable_sort(children.begin(), children.end(), byIndex);

    // The previous entries are in the same order, minus the children that joined since
    // (which come last), so one merge walk pairs them up.
    PositionedList previous;
    // The swap leaves the member list empty for refilling and keeps the old entries at hand, since
    // isNew and isVisible are worked out from them.
    previous.swap(m_positionedItems);
    m_positionedItems.reserve(children.size());
    std::size_t next = 0;
    for (KmGraphicsItem* child : children) {
        const KmRectF r = child->rect();
        // A child with no width or no height counts as hidden: one of 0 by 20 gets neither room
        // nor spacing in a column.
        const bool shown = child->isVisible() && r.width() != 0 && r.height() != 0;
        std::size_t found = previous.size();
        if (next < previous.size() && previous[next].item == child) {
            found = next;
        } else {
            // With previous entries A, B, C and children A, C, D, A matches at 0, C is found at 2
            // and moves next to 3, and D is found nowhere, so it becomes a new entry.
            for (std::size_t i = next; i < previous.size(); ++i) {
                if (previous[i].item == child) {
                    found = i;
                    break;
                }
            }
        }
        // Watching starts with a child's first entry and ends in itemChange when the child leaves.
        if (found == previous.size()) {
            watch(child);
            PositionedItem entry;
            entry.item = child;
            entry.isNew = true;
            entry.isVisible = shown;
            m_positionedItems.push_back(entry);
            continue;
        }
        next = found + 1;
        PositionedItem entry = previous[found];
        // isNew stays true for the first rebuild that finds a child shown and drops at the next
        // one; a child that was hidden and comes back counts as new again.
        if (!shown) {
            entry.isVisible = false;
        } else if (entry.isVisible) {
            entry.isNew = false;
        } else {
            entry.isVisible = true;
            entry.isNew = true;
        }
        m_positionedItems.push_back(entry);
    }
}

void KmBasePositioner::positionItems()
{
    if (m_positionerFlags & PositioningInProgress)
        return;
    // Placing children and taking the new size notify listeners, which may delete this.
    const KmLifeGuard self(this);
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        m_positionAgain = false;
        m_positionerFlags |= PositioningInProgress;
        rebuildEntries();
        const KmSizeF content = doPositioning();
        // Once this is deleted no member may be touched, not even to clear the flag, so the guard
        // is asked after each step that calls out.
        if (!self)
            return;
        // Cleared before the size is taken, so that a child resizing in answer to the new height
        // or width starts a layout of its own instead of being ignored.
        m_positionerFlags &= ~std::uint8_t(PositioningInProgress);
        m_contentHeight = content.height();
        if (m_positionerFlags & TakesContentHeight)
            setHeight(m_contentHeight);
        if (!self)
            return;
        m_contentWidth = content.width();
        if (m_positionerFlags & TakesContentWidth)
            setWidth(m_contentWidth);
        // A child that joins while pass 1 is placing gets its place in pass 2; after pass 3 the
        // loop ends even if another pass was asked for.
        if (!self || !m_positionAgain)
            return;
    }
}

KmSizeF KmBasePositioner::doPositioning()
{
    // With both TakesContent flags set by default, a positioner that doesn't override this shrinks
    // to 0 by 0.
    return KmSizeF();
}

void KmBasePositioner::reportConflictingAnchors() {}

void KmBasePositioner::childChanged(KmGraphicsItem*)
{
    positionItems();
}

void KmBasePositioner::childGeometryChanged(KmGraphicsItem*, const KmRectF&, const KmRectF&)
{
    // A plain move also starts a layout, which lets a column put back a child whose y was changed
    // from outside.
    positionItems();
}

KmVariant KmBasePositioner::itemChange(int change, const KmVariant& value)
{
    if (change == ChildAddedChange) {
        if (m_positionerFlags & PositioningInProgress)
            m_positionAgain = true;
        else
            positionItems();
    } else if (change == ChildRemovedChange) {
        // Counted even during a pass: doPositioning compares the count after moving a child and
        // leaves its snapshot as soon as it differs.
        ++m_removals;
        KmGraphicsItem* child = static_cast<KmGraphicsItem*>(value.toObject());
        for (auto it = m_positionedItems.begin(); it != m_positionedItems.end(); ++it) {
            if (it->item == child) {
                m_positionedItems.erase(it);
                break;
            }
        }
        unwatch(child);
        if (m_positionerFlags & PositioningInProgress)
            m_positionAgain = true;
        else
            positionItems();
    }
    return KmGraphicsItem::itemChange(change, value);
}

void KmBasePositioner::itemChanged(std::uint32_t mask, KmGraphicsItem* item, const KmVariant& newValue,
                                   const KmVariant& oldValue)
{
    // The values are read as rectangles only when the mask has a Geometry bit; other notifications
    // pass on just the item.
    if (mask & Geometry)
        childGeometryChanged(item, newValue.toRectF(), oldValue.toRectF());
    else
        childChanged(item);
}

void KmBasePositioner::attached(KmGraphicsItem*) {}

void KmBasePositioner::detached(KmGraphicsItem*) {}

#include "gui/widgets/KmScrollArea.h"

#include <algorithm>
#include <cmath>

#include "gui/app/KmTransform.h"
#include "gui/scene/KmAnchors.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmScrollBar.h"

KM_DEFINE_CLASS(KmScrollArea, KmWidgetItem, kmTag("SLAA"))
KM_REGISTER_CLASS(KmScrollArea)

namespace {

constexpr double kTiny = 0.00001;
// The bars lie above the content, whenever either was added.
constexpr double kBarZ = 1;

bool isVertical(int orientation)
{
    return orientation == KmScrollBar::Vertical;
}

// Sets the area's `flag` for the scope and puts back what it was before, unless the area was
// deleted meanwhile (by whatever watches what the area moves).
class UpdatingScope {
public:
    UpdatingScope(KmScrollArea* area, bool* flag)
        : m_area(area)
        , m_flag(flag)
        , m_old(*flag)
    {
        *flag = true;
    }
    ~UpdatingScope()
    {
        if (!m_area.isNull())
            *m_flag = m_old;
    }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    KmWeakPtr<KmScrollArea> m_area;
    bool* m_flag;
    bool m_old;
};

} // namespace

KmScrollArea::GeometryWatcher::GeometryWatcher(KmScrollArea* area)
    : KmItemChangeListener(Geometry)
    , m_area(area)
{
}

KmScrollArea::GeometryWatcher::~GeometryWatcher()
{
    unwatchAll();
}

void KmScrollArea::GeometryWatcher::itemChanged(std::uint32_t mask, KmGraphicsItem*, const KmVariant&,
                                                const KmVariant&)
{
    if (mask & Geometry)
        m_area->manageBars();
}

KmScrollArea::KmScrollArea(KmGraphicsItem* parent)
    : KmWidgetItem(parent)
    , m_geometryWatcher(this)
{
    setName(KmString("scrollarea"));
    setFlag(ClipsChildren, true);
    if (KmGraphicsFrameItem* frame = background()) {
        frame->setZValue(-2);
        frame->setStateImage(KmGraphicsFrameItem::NormalState, "kmgui:edit_normal.png");
        frame->setMargins(6, 6, 6, 6);
    }
}

KmScrollArea::~KmScrollArea()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
    m_geometryWatcher.unwatchAll();
}

void KmScrollArea::setContent(KmGraphicsItem* content)
{
    if (content == m_content.data() || content == this)
        return;
    if (KmGraphicsItem* old = m_content.data())
        m_geometryWatcher.unwatch(old);
    m_content = content;
    if (!content)
        return;
    if (content->parentItem() != this)
        content->setParentItem(this);
    // Refused for an ancestor of the area: then there is nothing to scroll.
    if (content->parentItem() != this) {
        m_content.reset(nullptr);
        return;
    }
    m_geometryWatcher.watch(content);
    manageBars();
}

void KmScrollArea::setLineStep(double pixels)
{
    if (pixels > 0 && std::isfinite(pixels))
        m_lineStep = pixels;
}

double KmScrollArea::extent(int orientation) const
{
    KmGraphicsItem* content = m_content.data();
    if (!content)
        return 0;
    const KmAnchors* anchors = content->anchorsIfAny();
    if (isVertical(orientation))
        return content->height() + (anchors ? anchors->topMargin() + anchors->bottomMargin() : 0);
    return content->width() + (anchors ? anchors->leftMargin() + anchors->rightMargin() : 0);
}

double KmScrollArea::barStrip(const KmScrollBar* bar) const
{
    if (!bar || !bar->isVisible())
        return 0;
    return (bar->orientation() == KmScrollBar::Vertical ? bar->width() : bar->height()) + kBarEdgeMargin;
}

double KmScrollArea::pageLength(int orientation) const
{
    const double page = isVertical(orientation) ? height() - barStrip(m_horizontalBar.data())
                                                : width() - barStrip(m_verticalBar.data());
    return std::max(0.0, page);
}

double KmScrollArea::overflow(int orientation) const
{
    return std::max(0.0, extent(orientation) - pageLength(orientation));
}

KmScrollBar* KmScrollArea::ensureVerticalBar()
{
    if (KmScrollBar* bar = m_verticalBar.data())
        return bar;
    KmScrollBar* bar = new KmScrollBar(this);
    if (!bar)
        return nullptr;
    bar->setName(KmString("verticalscroll"));
    bar->setObjectName(KmString("verticalscroll"));
    bar->setVisible(false);
    bar->setZValue(kBarZ);
    bar->setOrientation(KmScrollBar::Vertical);
    if (KmAnchors* anchors = bar->anchors()) {
        anchors->setTopMargin(kBarEndMargin);
        anchors->setBottomMargin(kBarEndMargin);
        anchors->setRightMargin(kBarEdgeMargin);
        anchors->setTop(KmAnchorLine(this, KmAnchorLine::Top));
        anchors->setBottom(KmAnchorLine(this, KmAnchorLine::Bottom));
        anchors->setRight(KmAnchorLine(this, KmAnchorLine::Right));
    }
    m_verticalBar = bar;
    return bar;
}

KmScrollBar* KmScrollArea::ensureHorizontalBar()
{
    if (KmScrollBar* bar = m_horizontalBar.data())
        return bar;
    KmScrollBar* bar = new KmScrollBar(this);
    if (!bar)
        return nullptr;
    bar->setName(KmString("horizontalscroll"));
    bar->setObjectName(KmString("horizontalscroll"));
    bar->setVisible(false);
    bar->setZValue(kBarZ);
    bar->setOrientation(KmScrollBar::Horizontal);
    if (KmAnchors* anchors = bar->anchors()) {
        anchors->setLeftMargin(kBarEdgeMargin);
        anchors->setBottomMargin(kBarEdgeMargin);
        anchors->setRightMargin(kBarEndMargin);
        anchors->setLeft(KmAnchorLine(this, KmAnchorLine::Left));
        anchors->setRight(KmAnchorLine(this, KmAnchorLine::Right));
        anchors->setBottom(KmAnchorLine(this, KmAnchorLine::Bottom));
    }
    m_horizontalBar = bar;
    return bar;
}

void KmScrollArea::anchorBars()
{
    // Whatever order the bars came and went in, each ends where the other begins.
    KmScrollBar* vertical = m_verticalBar.data();
    KmScrollBar* horizontal = m_horizontalBar.data();
    const bool verticalShown = vertical && vertical->isVisible();
    const bool horizontalShown = horizontal && horizontal->isVisible();
    if (vertical) {
        if (KmAnchors* anchors = vertical->anchors())
            anchors->setBottom(horizontalShown ? KmAnchorLine(horizontal, KmAnchorLine::Top)
                                               : KmAnchorLine(this, KmAnchorLine::Bottom));
    }
    if (horizontal) {
        if (KmAnchors* anchors = horizontal->anchors())
            anchors->setRight(verticalShown ? KmAnchorLine(vertical, KmAnchorLine::Left)
                                            : KmAnchorLine(this, KmAnchorLine::Right));
    }
}

void KmScrollArea::manageBars()
{
    if (m_updating || m_content.isNull())
        return;
    // Showing, hiding and resetting bars moves the content: not a change to manage again.
    const UpdatingScope scope(this, &m_updating);
    const KmWeakPtr<KmScrollArea> self(this);

    const double extentWidth = extent(KmScrollBar::Horizontal);
    const double extentHeight = extent(KmScrollBar::Vertical);
    // A bar takes room from the other direction, which may then overflow in turn; two rounds
    // settle it. Only bars that are needed are made.
    bool needVertical = extentHeight > height();
    bool needHorizontal = extentWidth > width();
    auto stripOf = [](KmScrollBar* bar) {
        return bar
            ? (bar->orientation() == KmScrollBar::Vertical ? bar->width() : bar->height()) + kBarEdgeMargin
            : 0.0;
    };
    for (int round = 0; round < 2; ++round) {
        if (needVertical && !needHorizontal)
            needHorizontal = extentWidth > width() - stripOf(ensureVerticalBar());
        if (needHorizontal && !needVertical)
            needVertical = extentHeight > height() - stripOf(ensureHorizontalBar());
    }

    // Showing, hiding and moving bars calls out to whatever watches them: the area and its
    // bars are read again after each step.
    if (needVertical) {
        if (KmScrollBar* bar = ensureVerticalBar())
            bar->setVisible(true);
    } else if (KmScrollBar* bar = m_verticalBar.data()) {
        bar->setVisible(false);
    }
    if (self.isNull())
        return;
    if (needHorizontal) {
        if (KmScrollBar* bar = ensureHorizontalBar())
            bar->setVisible(true);
    } else if (KmScrollBar* bar = m_horizontalBar.data()) {
        bar->setVisible(false);
    }
    if (self.isNull())
        return;
    anchorBars();
    if (self.isNull())
        return;

    auto shown = [](const KmWeakPtr<KmScrollBar>& bar) { return bar.data() && bar.data()->isVisible(); };
    // Wheel events go to the focus item: the area hands its focus to a bar.
    if (shown(m_horizontalBar))
        setFocusProxy(m_horizontalBar.data());
    else if (shown(m_verticalBar))
        setFocusProxy(m_verticalBar.data());
    else
        setFocusProxy(nullptr);

    // A hidden bar starts again at 0; a shown one keeps its value for the new overflow.
    for (const KmWeakPtr<KmScrollBar>* which : {&m_verticalBar, &m_horizontalBar}) {
        KmScrollBar* bar = which->data();
        if (!bar)
            continue;
        bar->setValue(bar->isVisible() ? bar->value() : 0);
        if (self.isNull())
            return;
    }
    // Without a bar in a direction the content sits at its margin there.
    if (!shown(m_verticalBar))
        setFraction(KmScrollBar::Vertical, 0);
    if (self.isNull())
        return;
    if (!shown(m_horizontalBar))
        setFraction(KmScrollBar::Horizontal, 0);
    if (self.isNull())
        return;
    updateVisiblePart();
}

void KmScrollArea::setHorizontalFraction(double fraction)
{
    setFraction(KmScrollBar::Horizontal, fraction);
}

void KmScrollArea::setVerticalFraction(double fraction)
{
    setFraction(KmScrollBar::Vertical, fraction);
}

void KmScrollArea::setFraction(int orientation, double fraction)
{
    KmGraphicsItem* content = m_content.data();
    if (!content)
        return;
    const KmAnchors* anchors = content->anchorsIfAny();
    const bool vertical = isVertical(orientation);
    const double leading = anchors ? (vertical ? anchors->topMargin() : anchors->leftMargin()) : 0;
    const double page = pageLength(orientation);
    const double full = extent(orientation);
    double position = leading;
    if (page < full) {
        if (!((vertical ? height() : width()) > kTiny) || !std::isfinite(fraction))
            return;
        // Whole pixels, so that rows and their edges stay crisp at every offset; both ends
        // are exact (0 and the whole overflow).
        position = leading + std::round((page - full) * fraction);
    }
    const KmWeakPtr<KmScrollArea> self(this);
    {
        const UpdatingScope scope(this, &m_updating);
        // A content that declares itself opaque is scrolled by moving its pixels where they
        // show the same after the move: inside the viewport, and for a content that clips
        // to its visible part, inside that part, which comes back to the same place in the
        // scene while the content moves under it.
        KmRectF keep(0, 0, pageLength(KmScrollBar::Horizontal), pageLength(KmScrollBar::Vertical));
        if (content->flags() & (ClipsChildren | ClipsSelf))
            keep = keep.intersected(visiblePartInArea());
        const KmRectF visibleBefore = content->mapRectToScene(content->boundingRect());
        const KmPointF to = vertical ? KmPointF(content->x(), position) : KmPointF(position, content->y());
        // Moving the content calls out to whatever watches it.
        content->setPosScrolling(to, mapRectToScene(keep));
        if (self.isNull())
            return;
        updateVisiblePart(&visibleBefore);
    }
}

KmRectF KmScrollArea::visiblePartInArea() const
{
    const KmGraphicsItem* content = m_content.data();
    if (!content)
        return KmRectF();
    const KmAnchors* anchors = content->anchorsIfAny();
    const double l = anchors ? anchors->leftMargin() : 0;
    const double t = anchors ? anchors->topMargin() : 0;
    const double r = anchors ? anchors->rightMargin() : 0;
    const double b = anchors ? anchors->bottomMargin() : 0;
    const double right = std::min(content->width() + l, pageLength(KmScrollBar::Horizontal) - r);
    const double bottom = std::min(content->height() + t, pageLength(KmScrollBar::Vertical) - b);
    return KmRectF(KmPointF(l, t), KmPointF(right, bottom));
}

void KmScrollArea::updateVisiblePart(const KmRectF* unchangedIfAt)
{
    KmGraphicsItem* content = m_content.data();
    if (!content || !(content->flags() & (ClipsChildren | ClipsSelf)))
        return;
    if (overflow(KmScrollBar::Vertical) <= 0 && overflow(KmScrollBar::Horizontal) <= 0) {
        content->setBoundingRect(KmRectF());
        return;
    }
    const KmRectF inArea = visiblePartInArea();
    bool invertible = false;
    const KmTransform toContent = content->transform().inverted(&invertible);
    if (!invertible)
        return;
    const KmRectF visible = toContent.map(inArea);
    // The same part of the scene as before a scroll shows the same pixels: nothing to repaint.
    if (unchangedIfAt && content->mapRectToScene(visible) == *unchangedIfAt)
        content->setBoundingRectKeepingPicture(visible);
    else
        content->setBoundingRect(visible);
}

void KmScrollArea::itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue)
{
    KmWidgetItem::itemChanged(change, newValue, oldValue);
    if (change == GeometryChange)
        manageBars();
}

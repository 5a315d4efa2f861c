#pragma once

#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmItemChangeListener.h"
// KmWidgetItem reads its background inline.
#include "gui/widgets/KmGraphicsFrameItem.h"
// The bars are handed out by pointer and read inline, so their class is complete here.
#include "gui/widgets/KmScrollBar.h"
#include "gui/widgets/KmWidgetItem.h"


// A widget that clips its children and scrolls one of them, its content: a vertical bar
// ("verticalscroll") shows while the content is taller than what the area can show, a
// horizontal bar ("horizontalscroll") while it is wider, and the content's position follows
// the bars' values.
//
// The bars lie over the area's right and bottom edges, so the part of the area that shows
// content (the viewport) is the area less the strips the visible bars take. Overflow is the
// content's extent (its size plus its anchor margins) less the viewport: at a bar's value 1
// the content's last row and column are fully visible beside the bars. The bars are managed
// again whenever the area or the content changes its geometry.
//
// Coordinates are the area's, in logical pixels. Ownership: the content and the bars are
// children; all three are held weakly, since code outside may delete them.
class KmScrollArea : public KmWidgetItem {
    KM_OBJECT(KmScrollArea)

public:
    // Where each bar lies from the area's edges.
    static constexpr double kBarEdgeMargin = 2;
    static constexpr double kBarEndMargin = 1;

    // How far the content moves for one line of a wheel notch, unless told otherwise.
    static constexpr double kDefaultLineStep = 16;

    explicit KmScrollArea(KmGraphicsItem* parent = nullptr);
    ~KmScrollArea() override;

    KmGraphicsItem* content() const { return m_content.data(); }
    // Makes `content` (a new child of the area, or null) the scrolled item; the previous
    // content stays a child of the area, unscrolled. The content should have no anchors of
    // its own other than margins: its margins are its distance from the viewport's edges.
    void setContent(KmGraphicsItem* content);

    // The content's pixels one line of a wheel notch moves it by (a list sets its row height).
    double lineStep() const { return m_lineStep; }
    // Positive lengths only; anything else is ignored.
    void setLineStep(double pixels);

    KmScrollBar* horizontalBar() const { return m_horizontalBar.data(); }
    KmScrollBar* verticalBar() const { return m_verticalBar.data(); }

    // Called by the bars: the content moves by that fraction of its overflow.
    void setHorizontalFraction(double fraction);
    void setVerticalFraction(double fraction);

    // The viewport's length along `orientation` (KmScrollBar::Orientation).
    double pageLength(int orientation) const;
    // How much longer the content's extent is than the viewport along `orientation` (0 when
    // it fits).
    double overflow(int orientation) const;

    // Shows, hides and places the bars for the present sizes. Runs by itself on every
    // geometry change of the area and of the content.
    void manageBars();

    void itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue) override;

private:
    // Follows the content's geometry (the area's own comes through itemChanged).
    class GeometryWatcher : public KmItemChangeListener {
    public:
        explicit GeometryWatcher(KmScrollArea* area);
        ~GeometryWatcher() override;
        void itemChanged(std::uint32_t mask, KmGraphicsItem* item, const KmVariant& newValue,
                         const KmVariant& oldValue) override;
        void attached(KmGraphicsItem*) override {}
        void detached(KmGraphicsItem*) override {}

    private:
        KmScrollArea* m_area;
    };

    // The content's size plus its leading and trailing anchor margins along `orientation`.
    double extent(int orientation) const;
    // The strip a visible bar takes from the viewport across its own orientation.
    double barStrip(const KmScrollBar* bar) const;
    KmScrollBar* ensureVerticalBar();
    KmScrollBar* ensureHorizontalBar();
    void anchorBars();
    void setFraction(int orientation, double fraction);
    // The viewport less the content's margins, cut to the content (area coordinates): where
    // a content that clips shows its children.
    KmRectF visiblePartInArea() const;
    // The part of the content the viewport shows, as the content's bounding rectangle, for
    // content that clips (ClipsChildren or ClipsSelf). With `unchangedIfAt`, a visible part
    // that lies there in the scene (where it was before a scroll) is set without a repaint.
    void updateVisiblePart(const KmRectF* unchangedIfAt = nullptr);

    KmWeakPtr<KmGraphicsItem> m_content;
    KmWeakPtr<KmScrollBar> m_horizontalBar;
    KmWeakPtr<KmScrollBar> m_verticalBar;
    GeometryWatcher m_geometryWatcher;
    double m_lineStep = kDefaultLineStep;
    // Set while the area moves its content or its bars itself: those geometry changes are
    // its own doing and must not manage the bars again.
    bool m_updating = false;
};

#pragma once

#include "gui/core/KmWeakPtr.h"
// KmWidgetItem reads its background inline.
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmWidgetItem.h"

class KmPushButton;
class KmSceneEvent;
class KmScrollArea;

// A skinned track with a draggable thumb (a Movable push button named "thumb"). The value runs
// from 0 to 1; dragging the thumb, the mouse wheel and presses on the track beside the thumb
// change it. A bar whose parent is a KmScrollArea moves that area's content with its value.
//
// Lengths are logical pixels in the bar's own coordinates. The thumb is 50 pixels long; the
// track length is what is left of the bar's length beside it (and beside the thumb's anchor
// margins along the bar), and the thumb's leading edge sits at value x track length.
//
// Steps: the wheel and the track move by `step` (0.1 of the range). Inside an area one wheel
// notch (delta 120) moves the content by the number of lines the user's wheel setting asks for
// (the area's line step each, a page at most), and a press on the track by `step` but never
// more than one page, so that however long the content is, every part of it can be brought
// into view.
//
// Ownership: the thumb is a child, held weakly; the area is the parent, held weakly.
class KmScrollBar : public KmWidgetItem {
    KM_OBJECT(KmScrollBar)

public:
    enum Orientation {
        Horizontal = 1,
        Vertical = 2,
    };
    // The thumb's length along the track.
    static constexpr double kThumbLength = 50;
    // A wheel delta of this size is one step (one notch of a common wheel).
    static constexpr double kWheelDeltaPerStep = 120;

    // Vertical, as thick as its skin. `parent` may be a KmScrollArea, which the bar then moves.
    explicit KmScrollBar(KmGraphicsItem* parent = nullptr);
    ~KmScrollBar() override;

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double value() const { return m_value; }
    double step() const { return m_step; }
    int orientation() const { return m_orientation; }
    KmPushButton* thumb() const;
    KmScrollArea* area() const;

    // 1 horizontal, 2 vertical (other values are ignored). The bar takes its skin's thickness
    // across the new orientation, the thumb is 50 long along it and centred across it.
    void setOrientation(int orientation);
    // Stores `value` as it is, without clamping (2 puts the thumb beyond the track), places the
    // thumb and tells the area.
    void setValue(double value);
    // value - d (value + d), clamped to the range, when the value is above the minimum (below
    // the maximum); then the thumb and the area follow.
    void stepBack(double d);
    void stepForward(double d);
    // stepForward(d) for d > 0, otherwise stepBack(-d).
    void scrollBy(double d);

    // The wheel turned by `delta` (positive away from the user, 120 a notch): the value moves
    // back (forward for a negative delta) by delta / 120 wheel steps. A delta of 0, or one that
    // is not a number, does nothing.
    void wheel(double delta);
    // A press at `pos` (bar coordinates) on the track: one track step towards it, nothing on
    // the thumb itself.
    void pressTrack(const KmPointF& pos);

    // How far one wheel step (delta 120) and one press on the track move the value. Inside an
    // area with content to scroll, a wheel step is the system's wheel scroll lines
    // (SPI_GETWHEELSCROLLLINES) times the area's line step, at most a page, of the overflow.
    double wheelStep() const;
    // The content's pixels one notch scrolls for the system's wheel setting `lines`: that many
    // lines of `lineStep` pixels, at most `page`; a page for WHEEL_PAGESCROLL ("one screen at
    // a time"), nothing for 0.
    static double wheelPixels(unsigned lines, double lineStep, double page);
    double trackStep() const;
    // The bar's length along its orientation less the thumb's length and its anchor margins
    // along it.
    double trackLength() const;
    // The thumb's leading edge for the present value.
    void placeThumb();

    // A change of the bar's size places the thumb again.
    void itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue) override;

private:
    // The thumb's drag: the move along the bar becomes a value change.
    static void onThumbDragMove(KmGraphicsItem* thumb, KmSceneEvent* event);
    // The thumb's margins along the orientation: leading (top or left) and trailing.
    double leadingMargin() const;
    double trailingMargin() const;
    void tellArea();
    // The step `fraction` of the range, made no larger than `pixels` of the area's content.
    double limitedStep(double fraction, double pixels) const;
    bool isVertical() const { return m_orientation == Vertical; }

    double m_minimum = 0;
    double m_maximum = 1;
    double m_value = 0;
    double m_step = 0.1;
    int m_orientation = 0;
    KmWeakPtr<KmPushButton> m_thumb;
    KmWeakPtr<KmScrollArea> m_area;
    // The skin's thickness across the bar (the track image's width).
    double m_thickness = 0;
};

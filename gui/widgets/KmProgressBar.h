#pragma once

#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmMargins.h"
#include "gui/widgets/KmWidgetItem.h"

class KmGraphicsMarginsPixmapItem;

// A skinned bar: the background draws the track, and a nine-patch child named "rect" is the
// fill, at the bar's origin, as high as its image, as wide as the value says. The range is
// always 0 to 1, so values are fractions.
//
// The fill's full length is the bar's width (in whole pixels) less the left and right
// insets; the insets shorten the fill but do not move it.
class KmProgressBar : public KmWidgetItem {
    KM_OBJECT(KmProgressBar)

public:
    // 120 x 22 with the library's edit-box skin as the track; the fill has no image yet.
    explicit KmProgressBar(KmGraphicsItem* parent = nullptr);
    ~KmProgressBar() override;

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double value() const { return m_value; }
    // Clamped to the range; not a number counts as the minimum. The fill follows.
    void setValue(double value);

    const KmMargins& insets() const { return m_insets; }
    void setInsets(int left, int top, int right, int bottom);
    void setInsets(const KmMargins& insets);

    // The fill's image (the fill takes its height), with fill margins left 1, top 0,
    // right 10, bottom 0; the fill's width is recomputed for the present value.
    void setFillImage(const KmString& key);
    void setFillImage(const char* key);
    // The fill's nine-patch margins.
    void setFillMargins(int left, int top, int right, int bottom);

    KmGraphicsMarginsPixmapItem* fill() const { return m_fill.data(); }

    // A change of the bar's rectangle recomputes the fill.
    void itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue) override;

private:
    void updateFill();
    // What a change of the fill from `old` (its rectangle) to `width` repaints: the band
    // round its end where that is all that changes, else empty (the whole fill).
    KmRectF stepArea(const KmRectF& old, double width) const;

    double m_minimum = 0;
    double m_maximum = 1;
    double m_value = 0;
    KmWeakPtr<KmGraphicsMarginsPixmapItem> m_fill;
    KmMargins m_insets{2, 2, 2, 2};
};

#pragma once

#include <vector>

#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmVariant.h"
#include "gui/event/KmAbstractAnimation.h"
#include "gui/event/KmEasingCurve.h"

// An animation whose time becomes a KmVariant value: key values at steps between 0 and 1
// (the start value at 0, the end value at 1, any others between), an easing curve applied
// to the linear progress, and an interpolation per value type. Subclasses receive each new
// value in updateCurrentValue.
//
// Values that cannot be interpolated are never turned into a null value: two numbers of
// different types (an int start and a double end) are interpolated in a common type, and
// any other pair of different or non-interpolable types steps from the start value to the
// end value when the interval ends.
class KmVariantAnimation : public KmAbstractAnimation {
    KM_OBJECT(KmVariantAnimation)

public:
    struct KeyValue {
        double step = 0;
        KmVariant value;
    };
    using KeyValues = std::vector<KeyValue, KmPoolAllocator<KeyValue>>;
    // Interpolates between two values of one type at local progress t (0 to 1).
    using Interpolator = KmVariant (*)(const KmVariant& from, const KmVariant& to, double t);

    // The duration starts at 250 ms.
    explicit KmVariantAnimation(KmObject* parent = nullptr);
    ~KmVariantAnimation() override;

    // The same as setKeyValueAt(0, value) and setKeyValueAt(1, value).
    void setStartValue(const KmVariant& value) { setKeyValueAt(0, value); }
    void setEndValue(const KmVariant& value) { setKeyValueAt(1, value); }
    KmVariant startValue() const { return keyValueAt(0); }
    KmVariant endValue() const { return keyValueAt(1); }
    // Sets the value at `step` (0 to 1; others are ignored); a null value removes the key.
    // The current value is then recomputed and applied, whatever the state.
    void setKeyValueAt(double step, const KmVariant& value);
    // The value stored at exactly `step`, or a null value.
    KmVariant keyValueAt(double step) const;
    const KeyValues& keyValues() const { return m_keyValues; }

    const KmEasingCurve& easingCurve() const { return m_easingCurve; }
    void setEasingCurve(const KmEasingCurve& curve) { m_easingCurve = curve; }

    // The last value computed (null before the first).
    const KmVariant& currentValue() const { return m_currentValue; }

    // The interpolator for values of `type`, or null for types that cannot be interpolated.
    static Interpolator interpolatorFor(KmVariant::Type type);
    // The type in which two numeric values of types a and b (1 to 9) are interpolated:
    // a double when either is a floating number, else a 64-bit integer when either is one,
    // else a 32-bit integer; unsigned when both are. Invalid when either is not a number.
    static KmVariant::Type commonNumericType(KmVariant::Type a, KmVariant::Type b);

protected:
    // The time becomes a value: updateCurrentValue is called with it.
    void updateCurrentTime(int currentTime) override;
    // Applies a new value (never a null one). May delete the animation.
    virtual void updateCurrentValue(const KmVariant& value) = 0;
    // The value between `from` and `to` at local progress t, through the interval's
    // interpolator.
    virtual KmVariant interpolated(const KmVariant& from, const KmVariant& to, double progress) const;

private:
    // Picks the interval of key values around the eased progress (again only when it left
    // the current one, unless forced), then computes and applies the value.
    void recalculateCurrentInterval(bool force);
    void chooseInterpolator();

    KmVariant m_currentValue;
    KmVariant m_defaultStartValue;
    KeyValue m_intervalStart;
    KeyValue m_intervalEnd;
    KmEasingCurve m_easingCurve;
    KeyValues m_keyValues;
    Interpolator m_interpolator = nullptr;
    // The type both interval values are brought to before interpolating (Invalid: none).
    KmVariant::Type m_intervalType = KmVariant::Invalid;
    // For an interval mixed as doubles, its two ends as numbers: the clock asks every running
    // animation for a value every tick, and most animate a double.
    bool m_doubleInterval = false;
    double m_intervalFrom = 0;
    double m_intervalTo = 0;
};

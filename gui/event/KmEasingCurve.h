#pragma once

#include "gui/core/KmPoolAllocated.h"

// Maps an animation's linear progress (0 to 1) to the eased progress that picks its value.
//
// Types 0 to 4 have a formula (linear, and the four quadratic curves); every other type
// progresses linearly. Types 29 to 40 (the elastic, back and bounce families) carry a
// parameter block (period, amplitude, overshoot) that travels with copies of the curve and
// survives changes of type; nothing in the library reads it yet.
class KmEasingCurve {
public:
    enum Type {
        Linear = 0,
        InQuad = 1,
        OutQuad = 2,
        InOutQuad = 3,
        OutInQuad = 4,
        InElastic = 29,
        OutInElastic = 32,
        InBack = 33,
        OutInBack = 36,
        InBounce = 37,
        OutInBounce = 40,
        Custom = 45,
    };
    using Function = double (*)(double progress);

    explicit KmEasingCurve(int type = Linear);
    // Copies the type and the formula, and clones the parameter block.
    KmEasingCurve(const KmEasingCurve& other);
    KmEasingCurve& operator=(const KmEasingCurve& other);
    ~KmEasingCurve();

    int type() const { return m_type; }
    // Nothing happens when the type does not change. Types 29 to 40, and any type while the
    // curve has a parameter block, get a new block of the new family that keeps the previous
    // block's parameters. Type 45 changes only the type; any other type takes its formula
    // (none outside 0 to 4).
    void setType(int type);
    // The formula of the type, or null when the curve progresses linearly.
    Function function() const { return m_function; }

    // The eased progress for `progress`, which is clamped to [0, 1] first.
    double valueForProgress(double progress) const;

    bool hasParameters() const { return m_config != nullptr; }
    // The parameters of the block; the defaults (0.3, 1.0, 1.70158) without one.
    double period() const;
    double amplitude() const;
    double overshoot() const;

    friend bool operator==(const KmEasingCurve& a, const KmEasingCurve& b);
    friend bool operator!=(const KmEasingCurve& a, const KmEasingCurve& b) { return !(a == b); }

private:
    enum class Family { Generic, Elastic, Back, Bounce };
    struct Config : KmPoolAllocated {
        Family family = Family::Generic;
        double period = 0.3;
        double amplitude = 1.0;
        double overshoot = 1.70158;
    };

    static Function functionFor(int type);
    static Family familyFor(int type);

    int m_type = Linear;
    Function m_function = nullptr;
    Config* m_config = nullptr;
};

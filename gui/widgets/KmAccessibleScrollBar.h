#pragma once

#include "gui/window/KmAccessibleItem.h"

class KmScrollBar;

// The accessible interface of a scroll bar: role scroll bar, and as value its position as a
// whole percentage of its range ("0" at the start, "100" at the end, "50" half way), which is
// what a screen reader announces for a scroll bar. Installed as the factory of KmScrollBar
// before main runs, so the window layer needs to know nothing of the class.
class KmAccessibleScrollBar : public KmAccessibleItem {
public:
    explicit KmAccessibleScrollBar(KmScrollBar* bar);
    ~KmAccessibleScrollBar() override;

    int role(int child) const override;

protected:
    KmString valueText() const override;
};

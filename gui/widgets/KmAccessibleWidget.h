#pragma once

#include "gui/window/KmAccessibleItem.h"

// The accessible interface of the widget layer's items that show a value: a push button (role
// push button, named and valued by its label text), a check box (role push button, named by
// its text, valued "$Checked" or "Unchecked" followed by its text, with MSAA's checked state
// bit while checked), a progress bar (its value as a whole
// percentage, "50" at one half) and a simple text item (its text). Installed as the
// factory of those classes before main runs.
class KmAccessibleWidget : public KmAccessibleItem {
public:
    KmAccessibleWidget(KmGraphicsItem* item, int role, const KmString& name);
    ~KmAccessibleWidget() override;

protected:
    KmString valueText() const override;
    std::uint32_t extraState() const override;
};

#pragma once

#include "gui/window/KmAccessibleItem.h"

class KmSimpleEdit;

// The accessible interface of an edit box (role editable text): its value is the text, and
// setting the value replaces the text as one change, as KmSimpleEdit::setText does. A
// read-only or disabled box refuses a new value (put_accValue answers E_ACCESSDENIED), and
// the value never becomes an override: it always reads what the box holds. Installed as the
// factory of KmSimpleEdit before main runs.
class KmAccessibleEdit : public KmAccessibleItem {
public:
    explicit KmAccessibleEdit(KmSimpleEdit* edit);
    ~KmAccessibleEdit() override;

    bool setText(int kind, int child, const KmString& text) override;

protected:
    KmString valueText() const override;
};

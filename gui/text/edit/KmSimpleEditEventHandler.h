#pragma once

#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmWidgetEventHandler.h"

class KmSimpleEdit;

// The keyboard and mouse of an edit box: caret and selection keys, typing, Backspace and
// Delete, Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V, press, drag and Shift+click selection, and
// double-click select-all. The widget handling (pressed and focus looks, signals) runs first.
//
// Modifiers: a Ctrl shortcut acts only while Alt is up, because AltGr is Ctrl+Alt on Windows
// and AltGr+X types a letter on a Polish keyboard. For the same reason a typed character is
// dropped only when Ctrl is down without Alt.
//
// Every step that changes the text may call out (the edit events); when the edit goes away
// meanwhile the handler stops at once.
class KmSimpleEditEventHandler : public KmWidgetEventHandler {
    KM_OBJECT(KmSimpleEditEventHandler)

public:
    explicit KmSimpleEditEventHandler(KmSimpleEdit* edit = nullptr);
    ~KmSimpleEditEventHandler() override;

    KmSimpleEdit* edit() const;
    bool isDragging() const { return m_dragging; }

protected:
    void mouseDown(KmMouseDownEvent* event) override;
    void mouseUp(KmMouseUpEvent* event) override;
    void mouseMove(KmMouseMoveEvent* event) override;
    void mouseDbClick(KmMouseDbClickEvent* event) override;
    void keyDown(KmKeyDownEvent* event) override;
    void charEvent(KmCharEvent* event) override;
    void focusIn(KmFocusInEvent* event) override;
    void focusOut(KmFocusOutEvent* event) override;

private:
    // The caret to the position under the item-local x of the edit; the anchor follows
    // unless `extend`.
    void moveCaretToPoint(KmSimpleEdit* edit, double x, bool extend);
    // Ctrl+C; whether the clipboard took the text.
    bool copy(KmSimpleEdit* edit);
    // Ctrl+X and Ctrl+V; false when the edit went away.
    bool cut(KmSimpleEdit* edit);
    bool paste(KmSimpleEdit* edit);
    // Backspace and Delete; false when the edit went away.
    bool removeBefore(KmSimpleEdit* edit);
    bool removeAfter(KmSimpleEdit* edit);
    // A typed character (a pair arrives as two messages); false when the edit went away.
    bool type(KmSimpleEdit* edit, const wchar_t* units, int count);

    KmWeakPtr<KmSimpleEdit> m_edit;
    bool m_dragging = false;
    // Set by a double-click, whose own press follows it: that press keeps the selection.
    bool m_selectAllPress = false;
    // The first half of a pair typed as two character messages, until its second half.
    wchar_t m_pendingHigh = 0;
};

#pragma once

#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/text/edit/KmGraphicsEditText.h"
// KmWidgetItem reads its background inline.
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmWidgetItem.h"

class KmTextDocument;

// A single-line edit box: a skinned frame (the library's edit images, nine-patch margins 6)
// with the edit text item inside it, 2 pixels in on every side. Typing, caret and selection
// keys, the mouse and the clipboard go through its KmSimpleEditEventHandler; every character
// that goes in or out is reported as a KmTextEditEvent on the widget's signals.
//
// The text holds no control characters: typing refuses them and paste and setText drop
// them (CR, LF and Tab included), so the box always shows one line.
//
// A read-only box refuses every change of its text by the user (typing, Backspace, Delete,
// cut, paste, a screen reader's new value) and still moves its caret, selects and copies.
class KmSimpleEdit : public KmWidgetItem {
    KM_OBJECT(KmSimpleEdit)

public:
    explicit KmSimpleEdit(KmGraphicsItem* parent = nullptr);
    ~KmSimpleEdit() override;

    // The text item; null only when memory ran out or application code deleted it.
    KmGraphicsEditText* editText() const { return m_editText.data(); }
    KmTextDocument* document() const;

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // The whole text.
    KmString text() const;
    // Replaces the whole text as one change: control characters are dropped, the length limit
    // holds (a pair is never cut), the caret goes to the end, and one KmTextEditEvent of
    // change kind 0 follows instead of one per character. Returns whether the edit still
    // exists afterwards (a handler of the event may delete it).
    bool setText(const KmString& text);

    // Editing steps shared by the handler, the accessibility and application code. Each may
    // call out (the edit events) and returns false when the edit went away meanwhile; the
    // caller then touches nothing of it.
    //
    // Deletes the selection, leaving caret and anchor at its start.
    bool deleteSelection();
    // Inserts `text` at the caret, dropping control characters, as far as the document takes
    // it; the caret ends after what went in and the selection collapses. `inserted` gets the
    // count of units that went in.
    bool insertAtCaret(const KmString& text, int* inserted = nullptr);
    // The selected text, or the whole text without a selection.
    KmString copyText() const;

    // After a change of caret or text: repaint, restart the blink, scroll the caret into
    // view and move the input method's composition window to it.
    void caretChanged();
    // Places the input method's composition window at the caret (device pixels of the
    // window), when the edit is shown in a native window.
    void placeCompositionWindow();

    // What setText and paste keep of `text`: everything but control characters and halves of
    // surrogate pairs whose partner is missing.
    static KmString filtered(const KmString& text);

private:
    KmWeakPtr<KmGraphicsEditText> m_editText;
    bool m_readOnly = false;
};

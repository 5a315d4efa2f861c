/*
 * Turns mouse, keyboard and focus events into caret moves, selections and changes of the edit's
 * document. Moving keys, Delete and the Ctrl shortcuts arrive in keyDown, while Backspace and
 * typed characters arrive in charEvent. The selection is the span between the document's cursor
 * and anchor: moving the cursor alone extends it, and collapse ends it. Helpers that change text
 * return false when the edit was deleted meanwhile, and the event methods then leave at once.
 * Flags carry the drag and the double-click from one mouse event to the next, and a stored high
 * surrogate links two character events.
 */
#include "gui/text/edit/KmSimpleEditEventHandler.h"

#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/KmTextLayoutEngine.h"
#include "gui/text/edit/KmClipboard.h"
#include "gui/text/edit/KmGraphicsEditText.h"
#include "gui/text/edit/KmInputFocusPainter.h"
#include "gui/text/edit/KmSimpleEdit.h"

KM_DEFINE_CLASS(KmSimpleEditEventHandler, KmWidgetEventHandler, kmTag("SEER"))
KM_REGISTER_CLASS(KmSimpleEditEventHandler)

namespace {

// Windows virtual-key codes, compared with the key event's virtualKey().
const std::uint32_t kLeft = 0x25;
const std::uint32_t kUp = 0x26;
const std::uint32_t kRight = 0x27;
const std::uint32_t kDown = 0x28;
const std::uint32_t kHome = 0x24;
const std::uint32_t kEnd = 0x23;
const std::uint32_t kDelete = 0x2E;

const wchar_t kBackspace = 8;

// Pastes read at most this much beyond the room left, for the control characters that
// filtering drops; never the whole of a huge clipboard.
const int kPasteSlack = 1024;

bool isHigh(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

struct Modifiers {
    bool shift;
    bool control; // Ctrl without Alt: the shortcut modifier
};

Modifiers modifiersOf(std::uint8_t flags)
{
    const bool ctrl = (flags & KmKeyEvent::ControlModifier) != 0;
    const bool alt = (flags & KmKeyEvent::AltModifier) != 0;
    // Ctrl together with Alt is how AltGr arrives, so it does not count as the shortcut modifier;
    // otherwise characters typed with AltGr would be dropped in charEvent.
    return Modifiers{(flags & KmKeyEvent::ShiftModifier) != 0, ctrl && !alt};
}

void collapse(KmTextDocument* doc)
{
    // The anchor moves to the cursor and not the other way round, so the caret stays where the
    // last step put it.
    doc->anchor().setPosition(doc->cursor().position());
}

} // namespace

KmSimpleEditEventHandler::KmSimpleEditEventHandler(KmSimpleEdit* edit)
    : KmWidgetEventHandler(edit)
    , m_edit(edit)
{
}

KmSimpleEditEventHandler::~KmSimpleEditEventHandler()
{
    markDying();
}

KmSimpleEdit* KmSimpleEditEventHandler::edit() const
{
    return m_edit.data();
}

void KmSimpleEditEventHandler::moveCaretToPoint(KmSimpleEdit* edit, double x, bool extend)
{
    KmGraphicsEditText* text = edit->editText();
    KmTextDocument* doc = edit->document();
    if (!text || !doc)
        return;
    // Takes x from the edit's coordinates to those of the text item. With the item 2 pixels in, x
    // 10 becomes 8; positionAt then takes off the scroll offset.
    const int position = text->positionAt(x - text->pos().x());
    const int caret = doc->cursor().position();
    // Nothing would change: the caret is already there, and there is no selection to end or the
    // caller wants it kept. This spares a repaint and a restarted blink for mouse moves within one
    // character.
    if (position == caret && (extend || !doc->hasSelection()))
        return;
    doc->cursor().setPosition(position);
    if (!extend)
        collapse(doc);
    text->layout()->markDirty(KmTextLayoutEngine::DirtyCaret | KmTextLayoutEngine::DirtySelection);
    edit->caretChanged();
}

void KmSimpleEditEventHandler::mouseDown(KmMouseDownEvent* event)
{
    KmWeakPtr<KmSimpleEditEventHandler> self(this);
    KmWidgetEventHandler::mouseDown(event);
    // The base handler may have led to the deletion of this handler, so m_edit is read only after
    // self has been checked.
    KmSimpleEdit* edit = self ? m_edit.data() : nullptr;
    if (!edit || !event || event->button() != KmMouseEvent::LeftButton)
        return;
    if (m_selectAllPress) {
        // The press of the double-click itself: the selection it made stays.
        m_selectAllPress = false;
        m_dragging = false;
        return;
    }
    // Set before the test for a click at the caret, so that a drag can start from there as well.
    m_dragging = true;
    const bool extend = (KmKeyEvent::currentModifierFlags() & KmKeyEvent::ShiftModifier) != 0;
    KmTextDocument* doc = edit->document();
    KmGraphicsEditText* text = edit->editText();
    if (!doc || !text)
        return;
    // A click at the caret keeps whatever is selected.
    const int position = text->positionAt(event->itemPos().x() - text->pos().x());
    // Leaves before moveCaretToPoint, which would collapse the selection when Shift is up.
    if (position == doc->cursor().position())
        return;
    moveCaretToPoint(edit, event->itemPos().x(), extend);
}

void KmSimpleEditEventHandler::mouseMove(KmMouseMoveEvent* event)
{
    KmSimpleEdit* edit = m_edit.data();
    if (!m_dragging || !edit || !event)
        return;
    // A drag always extends: the anchor stays where the press left it and only the cursor follows
    // the mouse.
    moveCaretToPoint(edit, event->itemPos().x(), true);
    event->setAccepted(true);
}

void KmSimpleEditEventHandler::mouseUp(KmMouseUpEvent* event)
{
    // Any release ends a drag, also the one the window sends when it loses the capture.
    m_dragging = false;
    // Comes last because nothing here checks whether the handler outlives the base call.
    KmWidgetEventHandler::mouseUp(event);
}

void KmSimpleEditEventHandler::mouseDbClick(KmMouseDbClickEvent* event)
{
    KmSimpleEdit* edit = m_edit.data();
    KmTextDocument* doc = edit ? edit->document() : nullptr;
    if (!doc || !event || event->button() != KmMouseEvent::LeftButton)
        return;
    // Selects everything with the caret at the end and the anchor at the start, the same way round
    // as Ctrl+A.
    doc->cursor().moveToEnd();
    doc->anchor().moveToStart();
    // Tells the mouseDown that belongs to this double-click to leave the selection alone; that
    // call clears the flag again.
    m_selectAllPress = true;
    m_dragging = false;
    if (KmGraphicsEditText* text = edit->editText())
        text->layout()->markDirty(KmTextLayoutEngine::DirtyCaret | KmTextLayoutEngine::DirtySelection);
    edit->caretChanged();
    event->setAccepted(true);
}

void KmSimpleEditEventHandler::focusIn(KmFocusInEvent* event)
{
    KmWeakPtr<KmSimpleEditEventHandler> self(this);
    KmWidgetEventHandler::focusIn(event);
    KmSimpleEdit* edit = self ? m_edit.data() : nullptr;
    if (!edit)
        return;
    // Attaching makes the caret visible at once and moves the blink over from any edit attached
    // before.
    if (KmInputFocusPainter* painter = KmInputFocusPainter::instance())
        painter->attach(edit);
    edit->placeCompositionWindow();
}

void KmSimpleEditEventHandler::focusOut(KmFocusOutEvent* event)
{
    KmWeakPtr<KmSimpleEditEventHandler> self(this);
    KmWidgetEventHandler::focusOut(event);
    KmSimpleEdit* edit = self ? m_edit.data() : nullptr;
    m_pendingHigh = 0;
    m_dragging = false;
    if (KmInputFocusPainter* painter = KmInputFocusPainter::instance())
        painter->detach(edit);
}

bool KmSimpleEditEventHandler::copy(KmSimpleEdit* edit)
{
    const KmString text = edit->copyText();
    // Nothing to copy counts as failure, as does a missing clipboard or one that refuses the text;
    // cut deletes nothing in these cases.
    if (text.isEmpty())
        return false;
    KmClipboard* clipboard = KmClipboard::instance();
    return clipboard && clipboard->setClipboardText(text);
}

bool KmSimpleEditEventHandler::cut(KmSimpleEdit* edit)
{
    KmTextDocument* doc = edit->document();
    // True here means that the edit still exists, not that text was cut; keyDown leaves early only
    // on false.
    if (!doc || edit->readOnly())
        return true;
    // The text goes only once the clipboard holds it: a clipboard another program keeps open
    // must not cost the user their text.
    if (!copy(edit))
        return true;
    KmWeakPtr<KmSimpleEdit> alive(edit);
    if (doc->hasSelection())
        return edit->deleteSelection();
    // Without a selection copy has taken the whole text, so the whole text is selected and deleted
    // to match.
    doc->cursor().moveToEnd();
    doc->anchor().moveToStart();
    if (!edit->deleteSelection() || !alive)
        return false;
    return true;
}

bool KmSimpleEditEventHandler::paste(KmSimpleEdit* edit)
{
    KmTextDocument* doc = edit->document();
    KmClipboard* clipboard = KmClipboard::instance();
    if (!doc || !clipboard || edit->readOnly())
        return true;
    const int selected = doc->cursor().position() - doc->anchor().position();
    // The selected units are about to go and do not count as used. With 10 units, caret 7 and
    // anchor 3, the difference is 4 and 6 units are kept.
    const int kept = doc->length() - (selected < 0 ? -selected : selected);
    // The limit for a document without a maximum length stays one slack below the largest int, so
    // that adding the slack back below cannot overflow.
    int room = 0x7FFFFFFF - kPasteSlack;
    if (doc->maxLength() > 0)
        room = doc->maxLength() + 1 - kept;
    if (room <= 0)
        return true;
    const KmString text = clipboard->clipboardText(room + kPasteSlack);
    // Tested before the selection is deleted, so a clipboard holding nothing but control
    // characters does not cost the user the selected text.
    if (KmSimpleEdit::filtered(text).isEmpty())
        return true;
    if (!edit->deleteSelection())
        return false;
    // Takes the unfiltered text, because insertAtCaret filters it itself.
    return edit->insertAtCaret(text);
}

bool KmSimpleEditEventHandler::removeBefore(KmSimpleEdit* edit)
{
    KmTextDocument* doc = edit->document();
    if (!doc)
        return true;
    // An existing selection is deleted on its own, without the character before it.
    if (doc->hasSelection())
        return edit->deleteSelection();
    const int caret = doc->cursor().position();
    if (caret < 1)
        return true;
    // A character outside the Basic Multilingual Plane goes whole.
    doc->anchor().setPosition(doc->previousPosition(caret));
    // The character to remove has been made a selection first, so that one routine does all
    // deleting. With a surrogate pair at 1 and 2 and the caret at 3, the anchor goes to 1 and both
    // units are removed.
    return edit->deleteSelection();
}

bool KmSimpleEditEventHandler::removeAfter(KmSimpleEdit* edit)
{
    KmTextDocument* doc = edit->document();
    if (!doc)
        return true;
    if (doc->hasSelection())
        return edit->deleteSelection();
    const int caret = doc->cursor().position();
    if (caret >= doc->length())
        return true;
    // The mirror image of removeBefore: the anchor goes past the next character while the caret
    // stays at the start of the range.
    doc->anchor().setPosition(doc->nextPosition(caret));
    return edit->deleteSelection();
}

bool KmSimpleEditEventHandler::type(KmSimpleEdit* edit, const wchar_t* units, int count)
{
    KmTextDocument* doc = edit->document();
    if (!doc)
        return true;
    KmWeakPtr<KmSimpleEdit> alive(edit);
    KmWeakPtr<KmRttiObject> docAlive(doc);
    const int caret = doc->cursor().position();
    const int anchor = doc->anchor().position();
    // The new character goes in first: when the document refuses it (the length limit, a
    // listener) the selection stays as it was.
    const int inserted = doc->insertString(KmString(units, count), caret);
    if (!alive || !docAlive)
        return false;
    if (inserted == 0)
        return true;
    // The new text went in at the caret, in front of the selection, so both ends move up by its
    // length. In "abcdef" with caret 1 and anchor 4, typing X gives "aXbcdef"; the range 2 to 5 is
    // deleted and "aXef" stays with the caret at 2.
    if (caret < anchor) {
        doc->cursor().setPosition(caret + inserted);
        doc->anchor().setPosition(anchor + inserted);
        if (!edit->deleteSelection())
            return false;
    } else if (caret > anchor) {
        // Here the new text lies behind the selection, so the cursor goes back to the old end to
        // leave it out of the deletion. With caret 4 and anchor 1, "abcdXef" loses 1 to 4, and the
        // caret then goes to 2, just after X.
        doc->cursor().setPosition(caret);
        if (!edit->deleteSelection())
            return false;
        doc->cursor().setPosition(anchor + inserted);
    } else {
        doc->cursor().setPosition(caret + inserted);
    }
    collapse(doc);
    if (KmGraphicsEditText* text = edit->editText())
        text->layout()->markDirty(KmTextLayoutEngine::DirtyAll);
    return true;
}

void KmSimpleEditEventHandler::keyDown(KmKeyDownEvent* event)
{
    KmSimpleEdit* edit = m_edit.data();
    KmTextDocument* doc = edit ? edit->document() : nullptr;
    KmGraphicsEditText* text = edit ? edit->editText() : nullptr;
    if (!event || !doc || !text)
        return;
    const Modifiers mods = modifiersOf(event->modifierFlags());
    const std::uint32_t key = event->virtualKey();
    // The positions before the key are kept for the test further down that finds out whether
    // anything moved.
    const int caretBefore = doc->cursor().position();
    const int anchorBefore = doc->anchor().position();
    bool movement = false;
    bool handled = true;
    bool changed = false;
    KmWeakPtr<KmSimpleEdit> alive(edit);

    switch (key) {
    case kLeft:
    case kRight: {
        movement = true;
        const bool left = key == kLeft;
        if (mods.control) {
            if (left)
                doc->cursor().wordLeft(1);
            else
                doc->cursor().wordRight(1);
        } else if (!doc->hasSelection() || mods.shift) {
            if (left)
                doc->cursor().moveLeft(1);
            else
                doc->cursor().moveRight(1);
        } else {
            // A plain arrow key on a selection goes to its edge instead of one character on: with
            // 2 to 5 selected, Left goes to 2 and Right to 5. The collapse below then ends the
            // selection.
            const int from = caretBefore < anchorBefore ? caretBefore : anchorBefore;
            const int to = caretBefore < anchorBefore ? anchorBefore : caretBefore;
            doc->cursor().setPosition(left ? from : to);
        }
        break;
    }
    case kUp:
    case kDown:
    case kHome:
    case kEnd:
        movement = true;
        // With Ctrl these keys leave the caret in place, yet they still count as movement, so
        // without Shift the selection collapses.
        if (mods.control)
            break;
        if (key == kUp)
            doc->cursor().lineUp(1);
        else if (key == kDown)
            doc->cursor().lineDown(1);
        else if (key == kHome)
            doc->cursor().moveToStart();
        else
            doc->cursor().moveToEnd();
        break;
    case kDelete:
        if (mods.control || edit->readOnly())
            break;
        if (!removeAfter(edit))
            return;
        changed = true;
        break;
    // Letter keys carry the code of their capital letter, whatever the state of Shift. Without
    // Ctrl they stay unhandled here, and their text comes through charEvent.
    case 'A':
        if (!mods.control) {
            handled = false;
            break;
        }
        doc->cursor().moveToEnd();
        doc->anchor().moveToStart();
        break;
    case 'C':
        if (!mods.control) {
            handled = false;
            break;
        }
        copy(edit);
        break;
    case 'X':
        if (!mods.control) {
            handled = false;
            break;
        }
        if (!cut(edit))
            return;
        changed = true;
        break;
    case 'V':
        if (!mods.control) {
            handled = false;
            break;
        }
        if (!paste(edit))
            return;
        changed = true;
        break;
    default:
        handled = false;
        break;
    }
    if (!alive)
        return;
    // An unhandled key is not marked as accepted, unlike a handled one that had no effect, such as
    // Delete in a read-only box.
    if (!handled)
        return;
    event->setAccepted(true);
    // With Shift down the anchor stays, and this alone makes a caret move extend the selection.
    if (movement && !mods.shift)
        collapse(doc);
    // Compared after the collapse, so ending a selection counts as a change even if the caret
    // stood still.
    if (doc->cursor().position() == caretBefore && doc->anchor().position() == anchorBefore && !changed) {
        if (movement)
            text->layout()->markDirty(KmTextLayoutEngine::DirtyCaret | KmTextLayoutEngine::DirtySelection);
        return;
    }
    text->layout()->markDirty(changed ? unsigned(KmTextLayoutEngine::DirtyAll)
                                      : unsigned(KmTextLayoutEngine::DirtyCaret | KmTextLayoutEngine::DirtySelection));
    edit->caretChanged();
}

void KmSimpleEditEventHandler::charEvent(KmCharEvent* event)
{
    KmSimpleEdit* edit = m_edit.data();
    if (!event || !edit)
        return;
    const wchar_t unit = static_cast<wchar_t>(event->charCode() & 0xFFFF);
    const Modifiers mods = modifiersOf(KmKeyEvent::currentModifierFlags());
    // A Ctrl shortcut's character (Ctrl+C types 3) and other controls are no text; AltGr
    // (Ctrl with Alt) types real characters.
    if (unit == 0 || mods.control || (unit < 0x20 && unit != kBackspace) || event->charCode() > 0xFFFF)
        return;
    // Accepted before the read-only test, so a read-only box still consumes the characters typed
    // into it.
    event->setAccepted(true);
    if (edit->readOnly())
        return;
    KmWeakPtr<KmSimpleEdit> alive(edit);
    bool ok = true;
    if (unit == kBackspace) {
        // A high surrogate still waiting for its partner is dropped, so that it cannot pair with a
        // low half that comes later.
        m_pendingHigh = 0;
        ok = removeBefore(edit);
    } else if (isHigh(unit)) {
        // The second half follows in the next message.
        m_pendingHigh = unit;
        return;
    } else if (isLow(unit)) {
        const wchar_t high = m_pendingHigh;
        m_pendingHigh = 0;
        // A low half without a stored high half is dropped. Otherwise both go in with one call:
        // D83D followed by DE00 is typed as a single character of two units.
        if (!high)
            return;
        const wchar_t pair[2] = {high, unit};
        ok = type(edit, pair, 2);
    } else {
        m_pendingHigh = 0;
        ok = type(edit, &unit, 1);
    }
    if (!ok || !alive)
        return;
    // Also reached when the document refused the character; the caret is then shown again and
    // scrolled into view.
    edit->caretChanged();
}

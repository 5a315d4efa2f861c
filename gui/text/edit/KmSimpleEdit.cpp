/*
 * Builds the edit box from a skinned frame, a text item and an event handler, and supplies the
 * editing steps that the handler and application code share. Text given to setText and
 * insertAtCaret is filtered, goes into the document, and the cursor and anchor are then placed and
 * the layout marked dirty. Deleting and inserting leave the call of caretChanged to the caller,
 * while setText makes it itself. Steps that can run listeners watch the edit through weak pointers
 * and return false once it is gone.
 */
#include "gui/text/edit/KmSimpleEdit.h"

#include "gui/app/KmTransform.h"
#include "gui/event/KmEventDispatcher.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/KmTextLayoutEngine.h"
#include "gui/text/edit/KmEditEventListener.h"
#include "gui/text/edit/KmGraphicsEditText.h"
#include "gui/text/edit/KmInputFocusPainter.h"
#include "gui/text/edit/KmSimpleEditEventHandler.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/window/KmWindow.h"

#include <imm.h>

#include <cmath>

KM_DEFINE_CLASS(KmSimpleEdit, KmWidgetItem, kmTag("SEIT"))
KM_REGISTER_CLASS(KmSimpleEdit)

namespace {

bool isHigh(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// C0 controls, DEL and the C1 controls: nothing a single line shows.
bool isControl(wchar_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit < 0xA0);
}

} // namespace

KmSimpleEdit::KmSimpleEdit(KmGraphicsItem* parent)
    : KmWidgetItem(parent)
{
    setName(KmString("SimpleEdit"));
    // After the 2 pixel margins set below, this size leaves 98 by 19 pixels for the text item.
    resize(102, 23);
    // Tab and click give the focus; bit 3 is part of the policy edits have always had.
    setFocusPolicy(TabFocus | ClickFocus | 0x8);
    // Tab types nothing here, so a keyboard user leaves the box with it.
    setFlag(TabMovesFocus);
    if (KmGraphicsFrameItem* frame = background()) {
        frame->setMargins(6, 6, 6, 6);
        frame->setStateImage(KmGraphicsFrameItem::NormalState, "kmgui:edit_normal.png");
        frame->setStateImage(KmGraphicsFrameItem::HoverState, "kmgui:edit_hover.png");
        frame->setStateImage(KmGraphicsFrameItem::PressedState, "kmgui:edit_pressdown.png");
        frame->setStateImage(KmGraphicsFrameItem::FocusState, "kmgui:edit_focus.png");
        frame->setStateImage(KmGraphicsFrameItem::DisabledState, "kmgui:edit_disable.png");
    }
    if (KmGraphicsEditText* text = new KmGraphicsEditText(this)) {
        text->setName(KmString("text"));
        if (KmAnchors* anchors = text->anchors()) {
            anchors->setFill(this);
            anchors->setLeftMargin(2);
            anchors->setRightMargin(2);
            anchors->setTopMargin(2);
            anchors->setBottomMargin(2);
        }
        // Held weakly, so the accessors give null rather than a stale pointer if the item is
        // deleted on its own.
        m_editText = text;
        if (KmTextDocument* doc = text->document())
            doc->addListener(new KmEditEventListener(this));
    }
    // The edit's own handler takes over the widget handler's background looks and signals.
    setWidgetEventHandler(new KmSimpleEditEventHandler(this));
}

KmSimpleEdit::~KmSimpleEdit()
{
    markDying();
    if (KmInputFocusPainter* painter = KmInputFocusPainter::instance())
        painter->detach(this);
}

KmTextDocument* KmSimpleEdit::document() const
{
    KmGraphicsEditText* text = m_editText.data();
    return text ? text->document() : nullptr;
}

void KmSimpleEdit::setReadOnly(bool readOnly)
{
    // Only stores the flag. The event handler checks it before the user's changes; setText,
    // insertAtCaret and deleteSelection do not, so code can still change a read-only box.
    m_readOnly = readOnly;
}

KmString KmSimpleEdit::text() const
{
    KmTextDocument* doc = document();
    return doc ? doc->toString() : KmString();
}

KmString KmSimpleEdit::filtered(const KmString& text)
{
    KmString kept;
    const int length = text.length();
    for (int i = 0; i < length; ++i) {
        const wchar_t unit = text.at(i);
        if (isControl(unit))
            continue;
        // A high surrogate survives only with its low half right behind it, and both are then
        // taken in one step. D83D DE00 is kept whole, while 'a', D83D, 'b' becomes "ab".
        if (isHigh(unit)) {
            if (i + 1 < length && isLow(text.at(i + 1))) {
                kept.append(unit);
                kept.append(text.at(i + 1));
                ++i;
            }
            continue;
        }
        if (isLow(unit))
            continue;
        kept.append(unit);
    }
    return kept;
}

bool KmSimpleEdit::deleteSelection()
{
    KmWeakPtr<KmSimpleEdit> self(this);
    KmTextDocument* doc = document();
    // True means that the edit still exists, not that something was deleted, so a missing document
    // is no failure.
    if (!doc)
        return true;
    const int caret = doc->cursor().position();
    const int anchor = doc->anchor().position();
    const int from = caret < anchor ? caret : anchor;
    const int to = caret < anchor ? anchor : caret;
    KmWeakPtr<KmRttiObject> docAlive(doc);
    // Runs from the last unit to the first, so a removal does not shift the positions still to
    // come. With caret 5 and anchor 2 it removes 4, 3 and 2; with caret and anchor equal the loop
    // does not run.
    for (int position = to - 1; position >= from; --position) {
        doc->remove(position);
        // A handler of the edit event may have deleted the edit, and the document with it.
        if (!self || !docAlive)
            return false;
    }
    doc->cursor().setPosition(from);
    doc->anchor().setPosition(from);
    if (KmGraphicsEditText* text = editText())
        text->layout()->markDirty(KmTextLayoutEngine::DirtyAll);
    return true;
}

bool KmSimpleEdit::insertAtCaret(const KmString& text, int* inserted)
{
    if (inserted)
        *inserted = 0;
    KmWeakPtr<KmSimpleEdit> self(this);
    KmTextDocument* doc = document();
    if (!doc)
        return true;
    KmWeakPtr<KmRttiObject> docAlive(doc);
    const KmString kept = filtered(text);
    const int start = doc->cursor().position();
    // The document may take fewer units than offered, so the caret is placed by the returned
    // count. If 3 of 5 units go in at position 4, the caret ends at 7.
    const int count = doc->insertString(kept, start);
    if (!self || !docAlive)
        return false;
    doc->cursor().setPosition(start + count);
    doc->anchor().setPosition(doc->cursor().position());
    if (inserted)
        *inserted = count;
    if (KmGraphicsEditText* item = editText())
        item->layout()->markDirty(KmTextLayoutEngine::DirtyAll);
    return true;
}

KmString KmSimpleEdit::copyText() const
{
    KmTextDocument* doc = document();
    if (!doc)
        return KmString();
    const int caret = doc->cursor().position();
    const int anchor = doc->anchor().position();
    // No selection means the whole text, which is also what lets cut take everything.
    if (caret == anchor)
        return doc->toString();
    const int from = caret < anchor ? caret : anchor;
    // The selection may run in either direction; caret 6 with anchor 2 gives four units from
    // position 2.
    return doc->mid(from, (caret < anchor ? anchor : caret) - from);
}

bool KmSimpleEdit::setText(const KmString& text)
{
    KmTextDocument* doc = document();
    if (!doc)
        return true;
    // One change: the listeners stay quiet while the text is replaced, and one event with
    // change kind 0 says the whole text changed.
    const bool wasSuppressed = doc->suppressListeners();
    doc->setSuppressListeners(true);
    doc->clear();
    doc->insertString(filtered(text), 0);
    // Puts back the earlier state instead of false, so a caller that had already silenced the
    // listeners keeps them silent.
    doc->setSuppressListeners(wasSuppressed);
    doc->cursor().moveToEnd();
    doc->anchor().setPosition(doc->cursor().position());
    if (KmGraphicsEditText* item = editText())
        item->layout()->markDirty(KmTextLayoutEngine::DirtyAll);
    // The caret and the view are brought up to date before the event goes out, because a handler
    // of the event may delete the edit.
    caretChanged();
    KmWeakPtr<KmSimpleEdit> self(this);
    KmTextEditEvent event(KmTextEditEvent::NoChange, 0);
    if (KmEventDispatcher* dispatcher = KmEventDispatcher::instance())
        dispatcher->sendToItem(this, &event);
    // After the dispatch only the local weak pointer is read, no member of the edit.
    return bool(self);
}

void KmSimpleEdit::caretChanged()
{
    KmGraphicsEditText* text = editText();
    if (!text)
        return;
    text->update();
    // The focus painter serves one attached edit per process, so an edit without the focus must
    // not restart a blink that belongs to another.
    if (hasFocus()) {
        if (KmInputFocusPainter* painter = KmInputFocusPainter::instance())
            painter->restartBlink();
    }
    // Scrolls before the composition window is placed, since caretLine includes the scroll offset
    // and would otherwise give the old spot.
    text->ensureCaretVisible();
    if (hasFocus())
        placeCompositionWindow();
}

void KmSimpleEdit::placeCompositionWindow()
{
    KmGraphicsEditText* text = editText();
    KmGraphicsScene* scene = this->scene();
    if (!text || !scene || scene->views().empty())
        return;
    // Only the first view counts: a scene shown in several views gets its composition window
    // placed in that one.
    KmGraphicsView* view = scene->views().front();
    KmWindow* window = view ? KmWindow::fromViewWindow(view->window()) : nullptr;
    const HWND hwnd = window ? window->nativeHandle() : nullptr;
    if (!hwnd)
        return;
    KmPointF top;
    KmPointF bottom;
    text->caretLine(&top, &bottom);
    // The caret's top goes from item to scene to window coordinates, and is rounded to whole
    // pixels below.
    const KmPointF device = view->sceneToWindow().map(text->mapToScene(top));
    const HIMC context = ImmGetContext(hwnd);
    if (!context)
        return;
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos.x = static_cast<LONG>(std::lround(device.x()));
    form.ptCurrentPos.y = static_cast<LONG>(std::lround(device.y()));
    ImmSetCompositionWindow(context, &form);
    // Each context obtained has to be released with the same window handle; the early return above
    // has none to release.
    ImmReleaseContext(hwnd, context);
}

/*
 * Lets one attached edit at a time show a blinking caret. Gaining the focus attaches an edit and
 * starts the timer; a tick flips the phase and repaints just the caret, and the text item's
 * painting comes back through paintCaret, which draws in the visible phase only. The edit is held
 * by a weak pointer, so the methods that use it read it afresh and cope with null.
 */
#include "gui/text/edit/KmInputFocusPainter.h"

#include "gui/app/KmPainter.h"
#include "gui/core/KmSingleton.h"
#include "gui/text/edit/KmGraphicsEditText.h"
#include "gui/text/edit/KmSimpleEdit.h"

KM_DEFINE_CLASS(KmInputFocusPainter, KmRttiObject, kmTag("IFPR"))
KM_REGISTER_CLASS(KmInputFocusPainter)

KmInputFocusPainter* KmInputFocusPainter::instance()
{
    return KmSingleton<KmInputFocusPainter>::instance();
}

KmInputFocusPainter::KmInputFocusPainter()
{
    m_timer.timeout().connect(this, &KmInputFocusPainter::tick);
}

KmInputFocusPainter::~KmInputFocusPainter()
{
    markDying();
    m_timer.stop();
}

KmSimpleEdit* KmInputFocusPainter::focusedEdit() const
{
    return m_focusedEdit.data();
}

void KmInputFocusPainter::repaintFocused()
{
    KmSimpleEdit* edit = m_focusedEdit.data();
    KmGraphicsEditText* text = edit ? edit->editText() : nullptr;
    if (text)
        text->update();
}

void KmInputFocusPainter::attach(KmSimpleEdit* edit)
{
    if (!edit)
        return;
    KmSimpleEdit* previous = m_focusedEdit.data();
    if (previous && previous != edit) {
        // The other edit keeps no caret once this one blinks.
        m_focusedEdit = edit;
        if (KmGraphicsEditText* text = previous->editText())
            text->update();
    }
    m_focusedEdit = edit;
    m_hiddenPhase = false;
    if (!m_timer.isActive())
        m_timer.start(kBlinkInterval);
    repaintFocused();
}

void KmInputFocusPainter::detach(KmSimpleEdit* edit)
{
    KmSimpleEdit* focused = m_focusedEdit.data();
    if (edit && focused && edit != focused)
        return;
    m_timer.stop();
    // Comes before the pointer is cleared, because repaintFocused finds the text item through it.
    repaintFocused();
    m_focusedEdit = nullptr;
}

void KmInputFocusPainter::restartBlink()
{
    m_hiddenPhase = false;
    if (m_focusedEdit.data()) {
        // start() leaves a timer of the same interval running on its old schedule.
        m_timer.stop();
        m_timer.start(kBlinkInterval);
    }
    repaintFocused();
}

void KmInputFocusPainter::tick()
{
    KmSimpleEdit* edit = m_focusedEdit.data();
    // No edit is left to blink for, so the timer ends itself; the next attach starts it again.
    if (!edit) {
        m_timer.stop();
        return;
    }
    // While the edit is hidden the timer keeps running with the phase frozen, so blinking goes on
    // once it is shown.
    if (!edit->isVisibleTo(nullptr))
        return;
    m_hiddenPhase = !m_hiddenPhase;
    ++m_toggleCount;
    // Only the caret changes between two ticks.
    if (KmGraphicsEditText* text = edit->editText())
        text->updateCaret();
}

void KmInputFocusPainter::paintCaret(KmPainter* painter, KmGraphicsItem* item, const KmPointF& top,
                                     const KmPointF& bottom, const KmColor& color)
{
    KmSimpleEdit* edit = m_focusedEdit.data();
    // The item being painted may belong to another edit than the attached one, and that one gets
    // no caret.
    if (!painter || !edit || !item || edit->editText() != item)
        return;
    if (m_hiddenPhase || !edit->hasFocus())
        return;
    painter->drawLine(top, bottom, color);
}

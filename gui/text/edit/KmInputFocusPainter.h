#pragma once

#include "gui/app/KmColor.h"
#include "gui/app/KmTimer.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/core/KmWeakPtr.h"

class KmGraphicsItem;
class KmPainter;
class KmSimpleEdit;

// Blinks the caret of the edit box that has the focus: one per process, one 600 ms timer.
//
// The blink phase changes only on the timer's tick (and is reset to visible by attach and
// restartBlink): painting never changes it, so any number of repaints between two ticks, for
// whatever reason (a hover fade elsewhere in the window), show the same caret. Each tick
// shows or hides the caret once, a 1.2 second cycle.
//
// Only one edit blinks at a time: the one attached last. Detaching names the edit that lost
// the focus and ends the blinking only when it is the attached one, so focus leaving an edit
// in one window leaves the caret of another window's edit alone.
class KmInputFocusPainter : public KmSlotReceiver, public KmRttiObject {
    KM_OBJECT(KmInputFocusPainter)

public:
    static constexpr int kBlinkInterval = 600;

    // The instance, created on first use (GUI thread only); null once the process ends.
    static KmInputFocusPainter* instance();

    KmInputFocusPainter();
    ~KmInputFocusPainter() override;

    // `edit` has gained the focus: its caret shows now and blinks from here.
    void attach(KmSimpleEdit* edit);
    // `edit` has lost the focus: when it is the attached edit, the blinking stops and the edit
    // repaints without its caret.
    void detach(KmSimpleEdit* edit);
    // After typing or a caret move: the caret shows at the next paint and the next toggle
    // comes a whole interval later.
    void restartBlink();
    // Draws the caret line of `item` (an edit's text item) from `top` to `bottom` when the
    // item belongs to the attached edit, that edit has the focus and the phase is visible.
    void paintCaret(KmPainter* painter, KmGraphicsItem* item, const KmPointF& top, const KmPointF& bottom,
                    const KmColor& color);

    KmSimpleEdit* focusedEdit() const;
    bool isHiddenPhase() const { return m_hiddenPhase; }
    const KmTimer& timer() const { return m_timer; }
    // How many ticks have toggled the phase since the process began.
    int toggleCount() const { return m_toggleCount; }

    // One step of the blink, as the timer takes it: the phase toggles and the attached edit
    // repaints. Public so that benchmarks can drive the blink by hand.
    void tick();

private:
    void repaintFocused();

    KmWeakPtr<KmSimpleEdit> m_focusedEdit;
    KmTimer m_timer;
    bool m_hiddenPhase = false;
    int m_toggleCount = 0;
};

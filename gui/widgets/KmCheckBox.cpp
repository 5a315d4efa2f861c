#include "gui/widgets/KmCheckBox.h"

#include "gui/event/KmEventDispatcher.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/widgets/KmCheckBoxEventHandler.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"

KM_DEFINE_CLASS(KmCheckBox, KmPushButton, kmTag("CBOX"))
KM_REGISTER_CLASS(KmCheckBox)

namespace {

// Gaps before the mark, between mark and text, and after the text.
constexpr double kMarkGap = 2;
constexpr double kTextGap = 2;
constexpr double kTrailingGap = 2;

} // namespace

KmCheckBox::KmCheckBox(KmGraphicsItem* parent)
    : KmPushButton(parent)
{
    // The look is the mark alone; the background stays to carry the visual state.
    if (KmGraphicsFrameItem* frame = background())
        frame->setVisible(false);
    setWidgetEventHandler(new KmCheckBoxEventHandler(this));
    updateIcon();
    KmPushButton::setText(KmString());
    // The spacing is set before the first size adjustment, so that the box has its final
    // size from the start and no later state change moves what is anchored to it.
    setSpacing(kMarkGap, kTextGap, kTrailingGap);
    adjustSize();
}

KmCheckBox::~KmCheckBox()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

const char* KmCheckBox::markKey(bool checked, int state)
{
    static const char* const kUnchecked[] = {
        "kmgui:checkbox_default_normal.png",    "kmgui:checkbox_default_hover.png",
        "kmgui:checkbox_default_pressdown.png", "kmgui:checkbox_default_pressdown.png",
        "kmgui:checkbox_default_disable.png",
    };
    static const char* const kChecked[] = {
        "kmgui:checkbox_selected_normal.png",    "kmgui:checkbox_selected_hover.png",
        "kmgui:checkbox_selected_pressdown.png", "kmgui:checkbox_selected_pressdown.png",
        "kmgui:checkbox_selected_disable.png",
    };
    if (state < KmWidgetStates::NormalState || state > KmWidgetStates::DisabledState)
        state = KmWidgetStates::NormalState;
    return checked ? kChecked[state] : kUnchecked[state];
}

void KmCheckBox::updateIcon()
{
    KmGraphicsFrameItem* frame = background();
    const int state = frame ? frame->visualState() : KmWidgetStates::NormalState;
    const char* key = markKey(isChecked(), state);
    // The same mark again would only decode and lay out the same image.
    if (key == m_markKey && icon())
        return;
    m_markKey = key;
    KmPushButton::setIcon(KmString(key));
    setSpacing(kMarkGap, kTextGap, kTrailingGap);
    adjustSize();
}

void KmCheckBox::setChecked(bool checked)
{
    const int state = checked ? 1 : 0;
    if (state == m_checkedState)
        return;
    m_checkedState = state;
    updateIcon();
    KmCheckBoxEvent event(state == 1);
    event.setTarget(this);
    // May delete the box; nothing of it is used after.
    KmEventDispatcher::instance()->sendToItem(this, &event);
}

void KmCheckBox::setText(const KmString& text)
{
    KmPushButton::setText(text);
    setSpacing(kMarkGap, kTextGap, kTrailingGap);
    adjustSize();
}

void KmCheckBox::setIcon(const KmString& key)
{
    KmPushButton::setIcon(key);
    m_markKey = nullptr;
    setSpacing(kMarkGap, kTextGap, kTrailingGap);
    adjustSize();
}

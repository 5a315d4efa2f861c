// The push buttons, one in each look the skin has: normal, hover, pressed, focused and
// disabled, and one with an icon beside its text. The hover, pressed and focused looks are
// shown at rest, so that a screenshot shows every state at once; the mouse and the keyboard
// change them as on any button.

#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

namespace {

constexpr double kWidth = 96;
// The skin's own height: its nine-patch stretches only across.
constexpr double kHeight = 22;
constexpr double kGap = 14;

enum class Look { Normal, Hover, Pressed, Focused, Disabled };

const KmColor kTextColor(39, 39, 43, 255);

// A button with the library's five-state skin, its text centred.
KmPushButton* makeButton(GalleryWindow* gallery, KmGraphicsItem* area, const wchar_t* name, const wchar_t* text)
{
    KmPushButton* button = new KmPushButton(area);
    button->setObjectName(KmString(name));
    button->setImage("kmgui:button_normal.png");
    button->setStateImage(KmGraphicsFrameItem::HoverState, "kmgui:button_hover.png");
    button->setStateImage(KmGraphicsFrameItem::PressedState, "kmgui:button_pressdown.png");
    button->setStateImage(KmGraphicsFrameItem::FocusState, "kmgui:button_focus.png");
    button->setStateImage(KmGraphicsFrameItem::DisabledState, "kmgui:button_disable.png");
    if (KmGraphicsFrameItem* frame = button->background())
        frame->setMargins(7, 0, 7, 0);
    button->centerText();
    button->setText(KmString(text));
    if (KmGraphicsSimpleTextItem* label = button->label()) {
        label->setColor(kTextColor);
        label->setPixelSize(12);
    }
    button->resize(kWidth, kHeight);
    gallery->watch(button);
    return button;
}

void showLook(KmPushButton* button, Look look)
{
    KmGraphicsFrameItem* frame = button->background();
    if (!frame)
        return;
    switch (look) {
    case Look::Normal:
        break;
    case Look::Hover:
        frame->setHovered(true);
        break;
    case Look::Pressed:
        frame->setPressed(true);
        break;
    case Look::Focused:
        frame->setFocused(true);
        break;
    case Look::Disabled:
        button->setEnabled(false);
        frame->setDisabled(true);
        break;
    }
}

KmSizeF build(GalleryWindow* gallery, KmGraphicsItem* area)
{
    const struct {
        const wchar_t* name;
        const wchar_t* text;
        Look look;
    } buttons[] = {
        {L"normalButton", L"Normal", Look::Normal},    {L"hoverButton", L"Hover", Look::Hover},
        {L"pressedButton", L"Pressed", Look::Pressed}, {L"focusedButton", L"Focused", Look::Focused},
        {L"disabledButton", L"Disabled", Look::Disabled},
    };
    double x = 0;
    for (const auto& entry : buttons) {
        KmPushButton* button = makeButton(gallery, area, entry.name, entry.text);
        button->setPos(x, 0);
        showLook(button, entry.look);
        x += kWidth + kGap;
    }
    // The icon sits at the left, the text right of it.
    KmPushButton* withIcon = makeButton(gallery, area, L"iconButton", L"With icon");
    withIcon->setIcon("kmgui:icon.png");
    withIcon->setSpacing(8, 6, 8);
    withIcon->adjustSize();
    withIcon->resize(withIcon->rect().width(), kHeight);
    withIcon->setPos(x, 0);
    if (KmGraphicsPixmapItem* icon = withIcon->icon())
        icon->setObjectName(KmString(L"iconButtonIcon"));
    x += withIcon->rect().width();
    return KmSizeF(x, kHeight);
}

const GalleryRegistry::Registration g_section(GalleryRegistry::Section{"buttons", L"Push buttons", 10, &build});

} // namespace

// A button that opens the message box over the window, and a label with the box's last
// answer. The state "messagebox" opens it.

#include "gui/app/KmColor.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmLabel.h"
#include "gui/widgets/KmMessageBox.h"
#include "gui/widgets/KmPushButton.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

#include <algorithm>

namespace {

// Offers two ways to the same message box: a click on the section's button, and the "messagebox"
// state applied once the window is shown. Both go through openBox, which creates a fresh box and
// connects to its answer. The answer travels back by object name, to the label that build placed
// beside the button.
const KmColor kTextColor(230, 230, 230, 255);
const KmColor kButtonTextColor(39, 39, 43, 255);

// Opens a new box in the window's popup layer. The box deletes itself once answered; the
// answer shows in the label.
void openBox(GalleryWindow* gallery)
{
    KmMessageBox* box = new KmMessageBox(gallery->popupLayer());
    box->setTitle(KmString(L"Gallery"));
    box->setMessage(KmString(L"删除这个文件吗？Delete this file?"));
    box->setFrameImage(KmString("kmgui:edit_normal.png"), 3);
    // Connected before the box is made visible, so no answer can come before there is a listener.
    gallery->listen(box, KmMessageBoxEvent::staticMetaObject(), [gallery](KmGraphicsItem*, KmEvent* event) {
        KmMessageBoxEvent* answer = kmCast<KmMessageBoxEvent>(event);
        KmGraphicsItem* button = answer ? answer->button() : nullptr;
        // Looked up when the answer arrives, because openBox is given only the window and not the
        // label. If the name is not found, the answer is not shown.
        KmLabel* label = kmCast<KmLabel>(gallery->findItem(KmString(L"answerLabel")));
        if (label)
            label->setText(KmString(L"answer: ") + (button ? button->objectName() : KmString(L"none")));
    });
    box->setVisible(true);
}

KmSizeF build(GalleryWindow* gallery, KmGraphicsItem* area)
{
    KmPushButton* open = new KmPushButton(area);
    open->setObjectName(KmString(L"messageBoxButton"));
    open->setImage("kmgui:button_normal.png");
    open->setStateImage(KmGraphicsFrameItem::HoverState, "kmgui:button_hover.png");
    open->setStateImage(KmGraphicsFrameItem::PressedState, "kmgui:button_pressdown.png");
    open->setStateImage(KmGraphicsFrameItem::FocusState, "kmgui:button_focus.png");
    if (KmGraphicsFrameItem* frame = open->background())
        frame->setMargins(7, 0, 7, 0);
    open->centerText();
    open->setText(KmString(L"Open the message box"));
    if (KmGraphicsSimpleTextItem* label = open->label()) {
        label->setColor(kButtonTextColor);
        label->setPixelSize(12);
    }
    open->resize(170, 22);
    gallery->watch(open);
    // A second connection to the same click: watch notes "clicked messageBoxButton" in the
    // last-action text, this one opens the box.
    gallery->listen(open, KmMouseClickedEvent::staticMetaObject(), [gallery](KmGraphicsItem*, KmEvent*) { openBox(gallery); });

    KmLabel* answer = new KmLabel(area);
    answer->setObjectName(KmString(L"answerLabel"));
    if (KmGraphicsSimpleTextItem* text = answer->textItem())
        text->setColor(kTextColor);
    answer->setText(KmString(L"no answer yet"));
    // The 190 is the button's width of 170 plus a gap of 20. The label is centred on the button's
    // height of 22: one 16 high would sit at y = 3.
    answer->setPos(190, (22 - answer->rect().height()) / 2);
    return KmSizeF(190 + answer->rect().width(), std::max(22.0, answer->rect().height()));
}

// Succeeds whenever openBox returns, as openBox reports no result of its own.
bool messageBox(GalleryWindow* gallery)
{
    openBox(gallery);
    return true;
}

const GalleryRegistry::Registration g_section(GalleryRegistry::Section{"messageBox", L"Message box", 70, &build});
const GalleryRegistry::Registration g_state(
    GalleryRegistry::State{"messagebox", "the message box open over the window", &messageBox});

} // namespace

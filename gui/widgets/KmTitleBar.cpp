/*
 * Builds a caption strip and binds it to one frame window at a time. The constructor makes the
 * icon and the caption, which stay when the window changes, while attach() builds a new button row
 * for each window, connects to its caption signal and anchors the strip to its edges. Clicks come
 * back through onButtonClicked(), which turns them into window commands, and caption changes
 * through onCaptionChanged(). Parts and window are held weakly, so a pointer read from them may be
 * null at any time.
 */
#include "gui/widgets/KmTitleBar.h"

#include <windows.h>

#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmVariant.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/widgets/KmFrameWindow.h"

KM_DEFINE_CLASS(KmTitleBar, KmWidgetItem, kmTag("TEAR"))
KM_REGISTER_CLASS(KmTitleBar)

KmTitleBar::KmTitleBar(KmGraphicsItem* parent, KmFrameWindow* window)
    : KmWidgetItem(parent)
{
    setName(KmString("titlebar"));
    setObjectName(KmString("titlebar"));
    // Takes back Focusable, AcceptsHover and StopsMouseSearch, which the KmWidgetItem constructor
    // set, as the next line does with the left button.
    setFlags(flags() & ~(Movable | Focusable | AcceptsHover | StopsMouseSearch));
    setAcceptedMouseButtons(0);
    setWindowDrag(DragsWindow);
    setHeight(kHeight);

    if (KmImageWidget* icon = new KmImageWidget(this)) {
        icon->setName(KmString("icon"));
        icon->setObjectName(KmString("icon"));
        // Widgets start with NoWindowDrag and the nearest deciding widget wins in dragsWindow(),
        // so the bar's own setting would not reach a press on the icon.
        icon->setWindowDrag(DragsWindow);
        if (KmAnchors* anchors = icon->anchors()) {
            anchors->setLeft(KmAnchorLine(this, KmAnchorLine::Left));
            anchors->setLeftMargin(3);
            anchors->setVerticalCenter(KmAnchorLine(this, KmAnchorLine::VCenter));
        }
        icon->setImage("kmgui:head.png");
        m_icon = icon;
    }
    if (KmLabel* caption = new KmLabel(this)) {
        caption->setName(KmString("caption"));
        caption->setObjectName(KmString("caption"));
        caption->setWindowDrag(DragsWindow);
        if (KmGraphicsSimpleTextItem* text = caption->textItem())
            text->setPixelSize(kCaptionPixelSize);
        if (KmAnchors* anchors = caption->anchors()) {
            // The caption starts 2 pixels after the icon: with an icon 30 wide, at 3 + 30 + 2 =
            // 35. Without an icon it starts 2 pixels from the bar's left edge.
            if (KmImageWidget* icon = m_icon.data())
                anchors->setLeft(KmAnchorLine(icon, KmAnchorLine::Right));
            else
                anchors->setLeft(KmAnchorLine(this, KmAnchorLine::Left));
            anchors->setLeftMargin(2);
            anchors->setVerticalCenter(KmAnchorLine(this, KmAnchorLine::VCenter));
        }
        m_caption = caption;
    }
    // Attaching during construction depends on this argument: virtual calls made by the base
    // constructor cannot reach this class's itemChanged().
    if (window)
        attach(window);
}

KmTitleBar::~KmTitleBar()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start, and no signal reaches it any more.
    markDying();
    markReceiverDying();
    if (KmFrameWindow* window = frameWindow())
        window->captionChanged().disconnect(this);
}

KmFrameWindow* KmTitleBar::frameWindow() const
{
    // Null stands both for a bar with no window and for a window that has been deleted.
    return kmCast<KmFrameWindow>(m_frameWindow.data());
}

void KmTitleBar::attach(KmFrameWindow* window)
{
    KmFrameWindow* old = frameWindow();
    // Two nulls are equal as well, so forgetting the window of an unattached bar does nothing.
    if (window == old)
        return;
    if (old)
        old->captionChanged().disconnect(this);
    // The button row stays in place; its clicks do nothing while no window is set, because
    // onButtonClicked() returns early.
    if (!window) {
        m_frameWindow.reset();
        return;
    }

    // The old buttons are children of the row and go with it. The new row must exist before the
    // first addButton() call, which puts its button there.
    delete m_buttonList.data();
    if (KmRowPositioner* row = new KmRowPositioner(this)) {
        row->setName(KmString("buttonList"));
        if (KmAnchors* anchors = row->anchors()) {
            anchors->setRight(KmAnchorLine(this, KmAnchorLine::Right));
            anchors->setTop(KmAnchorLine(this, KmAnchorLine::Top));
            anchors->setTopMargin(1);
        }
        m_buttonList = row;
    }
    if (window->testAttribute(KmFrameWindow::AttrResizable)) {
        m_minimizeButton = addButton("minimum", "kmgui:min_normal.png", "kmgui:min_hover.png",
                                     "kmgui:min_down.png");
        m_restoreButton = addButton("restore", "kmgui:restore_normal.png", "kmgui:restore_hover.png",
                                    "kmgui:restore_down.png");
        if (KmPushButton* restore = m_restoreButton.data())
            restore->setVisible(false);
        m_maximizeButton = addButton("maximum", "kmgui:max_normal.png", "kmgui:max_hover.png",
                                     "kmgui:max_down.png");
    } else {
        // A null pointer here never matches in onButtonClicked(), which turns away a null item
        // first.
        m_minimizeButton.reset();
        m_restoreButton.reset();
        m_maximizeButton.reset();
    }
    m_closeButton = addButton("closed", "kmgui:close_normal.png", "kmgui:close_hover.png",
                              "kmgui:close_down.png");

    // The signal reports only later changes, so the present caption is copied once by hand.
    if (KmLabel* caption = m_caption.data())
        caption->setText(window->caption());
    window->captionChanged().connect(this, &KmTitleBar::onCaptionChanged);

    if (KmAnchors* anchors = this->anchors()) {
        anchors->setLeft(KmAnchorLine(window, KmAnchorLine::Left));
        anchors->setRight(KmAnchorLine(window, KmAnchorLine::Right));
        anchors->setTop(KmAnchorLine(window, KmAnchorLine::Top));
    }
    // Until this is stored, onCaptionChanged() drops signals from the new window, as frameWindow()
    // does not yet return it.
    m_frameWindow = static_cast<KmWidgetItem*>(window);
}

KmPushButton* KmTitleBar::addButton(const char* name, const char* normal, const char* hover,
                                    const char* pressed)
{
    KmRowPositioner* row = m_buttonList.data();
    if (!row)
        return nullptr;
    // The row is the parent and so the owner; callers keep the result in weak pointers, and a null
    // result simply leaves that button missing.
    KmPushButton* button = new KmPushButton(row);
    if (!button)
        return nullptr;
    button->setName(KmString(name));
    button->setObjectName(KmString(name));
    button->setStateImage(KmGraphicsFrameItem::HoverState, hover);
    button->setStateImage(KmGraphicsFrameItem::PressedState, pressed);
    button->setImage(normal);
    if (KmEventSignalDispatch* signals = button->eventSignals())
        signals->connect(this, &KmTitleBar::onButtonClicked);
    return button;
}

void KmTitleBar::onButtonClicked(KmGraphicsItem* item, KmMouseClickedEvent*)
{
    KmFrameWindow* window = frameWindow();
    if (!window || !item)
        return;
    // The buttons are told apart by identity: their names are anyone's to change. Each
    // command may delete this bar and the window; nothing of either is used after it.
    if (item == m_closeButton.data())
        window->closeRequest();
    else if (item == m_maximizeButton.data())
        window->show(SW_MAXIMIZE);
    else if (item == m_minimizeButton.data())
        window->show(SW_SHOWMINIMIZED);
    else if (item == m_restoreButton.data())
        window->show(SW_RESTORE);
}

void KmTitleBar::onCaptionChanged(KmFrameWindow* window)
{
    // Ignores a window that is not, or is no longer, the attached one.
    if (window != frameWindow())
        return;
    if (KmLabel* caption = m_caption.data())
        caption->setText(window->caption());
}

void KmTitleBar::itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue)
{
    KmWidgetItem::itemChanged(change, newValue, oldValue);
    // Attaching builds children and connects signals, which an item already being destroyed must
    // not start.
    if (change != ParentChange || isBeingDestroyed())
        return;
    // A new parent that is no frame window, or none at all, leaves the present attachment as it
    // is.
    if (KmFrameWindow* window = kmCast<KmFrameWindow>(newValue.toObject()))
        attach(window);
}

#include "uninstall/QXPromptWindow.h"

#include "gui/app/KmColor.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmLifeGuard.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "gui/widgets/KmPushButton.h"
#include "uninstall/QXUninstallControl.h"
#include "uninstall/QXUninstallUI.h"

KM_DEFINE_CLASS(QXPromptWindow, KmFrameWindow, kmTag("QCWW"))

namespace {

const KmColor kTextColor(189, 189, 189, 255);
const KmColor kButtonTextColor(39, 39, 43, 255);

// A text button of the prompt: a centred text over three state images whose nine-patch
// margins keep the rounded ends, at a fixed size.
KmPushButton* makeTextButton(KmGraphicsItem* parent, const char* name, const wchar_t* text, const char* normal,
                             const char* hover, const char* pressed, double width, double height)
{
    KmPushButton* button = new KmPushButton(parent);
    button->setObjectName(KmString(name));
    button->centerText();
    button->setText(KmString(text));
    if (KmGraphicsSimpleTextItem* label = button->label()) {
        label->setColor(kButtonTextColor);
        label->setPixelSize(12);
    }
    button->setImage(normal);
    button->setStateImage(KmGraphicsFrameItem::HoverState, hover);
    button->setStateImage(KmGraphicsFrameItem::PressedState, pressed);
    if (KmGraphicsFrameItem* frame = button->background())
        frame->setMargins(15, 0, 15, 0);
    button->resize(width, height);
    return button;
}

} // namespace

QXPromptWindow::QXPromptWindow()
    // The prompt's text size is 12 (the progress window's 14).
    : QXUninstallWindow(Setup{QXWindowRole::Prompt, "UninstPromptWindow", kWidth, kHeight, 12})
{
    setIconId(101);
    setBackgroundColor(KmColor(85, 85, 85, 255));

    buildItems();
    setState(ConfirmState);

    connectWindowHandlers();
}

QXPromptWindow::~QXPromptWindow()
{
    // Destroying the frame window takes the native window down, whose last messages reach
    // handlers; none of this window's may run by then. (Nothing here calls out, so the
    // object's own dying is left to the frame window, whose destructor marks it first.)
    markReceiverDying();
}

void QXPromptWindow::buildItems()
{
    // Each item's anchor margins are set before its lines: a margin changed under two lines
    // of one axis lays the item out again from inside its own layout, which the anchors
    // report as a possible loop.
    KmGraphicsPixmapItem* background = new KmGraphicsPixmapItem(this);
    background->setObjectName(KmString("background"));
    background->setPixmap("uninstall:prompt_bk.png");
    background->anchors()->setFill(this);
    // The background image is opaque in every pixel (the artwork tests hold it to that) and
    // fills the window, so the shadow's centre under it is left out.
    setContentOpaque(true);
    // The background and the title band change with nothing: drawn once per size into the
    // window's static layer, under the buttons and texts.
    background->setFlag(KmGraphicsItem::CacheAsBitmap, true);

    KmGraphicsPixmapItem* title = new KmGraphicsPixmapItem(this);
    title->setPixmap("uninstall:title.png");
    title->setFlag(KmGraphicsItem::CacheAsBitmap, true);
    title->anchors()->setLeftMargin(10);
    title->anchors()->setTopMargin(10);
    title->anchors()->setLeft(line(this, KmAnchorLine::Left));
    title->anchors()->setTop(line(this, KmAnchorLine::Top));

    KmPushButton* closeButton = new KmPushButton(this);
    closeButton->setObjectName(KmString("closeButton"));
    closeButton->setImage("uninstall:normal_close.png");
    closeButton->setStateImage(KmGraphicsFrameItem::HoverState, "uninstall:hover_close.png");
    closeButton->setStateImage(KmGraphicsFrameItem::PressedState, "uninstall:press_close.png");
    closeButton->anchors()->setTop(line(this, KmAnchorLine::Top));
    closeButton->anchors()->setRight(line(this, KmAnchorLine::Right));

    KmPushButton* minimumButton = new KmPushButton(this);
    minimumButton->setObjectName(KmString("minimumButton"));
    minimumButton->setImage("uninstall:min_normal.png");
    minimumButton->setStateImage(KmGraphicsFrameItem::PressedState, "uninstall:min_press.png");
    minimumButton->setStateImage(KmGraphicsFrameItem::HoverState, "uninstall:min_hover.png");
    minimumButton->anchors()->setRight(line(closeButton, KmAnchorLine::Left));
    minimumButton->anchors()->setTop(line(this, KmAnchorLine::Top));

    KmGraphicsItem* labels = new KmGraphicsItem(this);
    m_labels = labels;
    KmAnchors* labelsAnchors = labels->anchors();
    labelsAnchors->setTopMargin(24);
    labelsAnchors->setLeft(line(this, KmAnchorLine::Left));
    labelsAnchors->setTop(line(this, KmAnchorLine::Top));
    labelsAnchors->setRight(line(this, KmAnchorLine::Right));
    labelsAnchors->setBottom(line(this, KmAnchorLine::Bottom));

    // The two panels are the first and second child of labels; the state shows one.
    KmGraphicsPixmapItem* confirmPanel = new KmGraphicsPixmapItem(labels);
    confirmPanel->anchors()->setFill(labels);
    m_confirmPanel = confirmPanel;
    KmGraphicsSimpleTextItem* confirmText = new KmGraphicsSimpleTextItem(confirmPanel);
    confirmText->setObjectName(KmString("uninstallLabel"));
    confirmText->setText(KmString(L"确定卸载QX吗？"));
    confirmText->setColor(kTextColor);
    confirmText->setPixelSize(14);
    confirmText->anchors()->setLeftMargin(94);
    confirmText->anchors()->setTopMargin(40);
    confirmText->anchors()->setLeft(line(confirmPanel, KmAnchorLine::Left));
    confirmText->anchors()->setTop(line(confirmPanel, KmAnchorLine::Top));

    KmGraphicsPixmapItem* retryPanel = new KmGraphicsPixmapItem(labels);
    retryPanel->anchors()->setFill(labels);
    m_retryPanel = retryPanel;
    KmGraphicsSimpleTextItem* retryText = new KmGraphicsSimpleTextItem(retryPanel);
    retryText->setObjectName(KmString("retryLabel"));
    retryText->setText(KmString(L"检测到QX正在运行，卸载无法继续!（请关闭QX，并单击【重试】或者单击【取消】退出卸载）"));
    retryText->setColor(kTextColor);
    retryText->setPixelSize(14);
    KmAnchors* retryAnchors = retryText->anchors();
    retryAnchors->setLeftMargin(33);
    retryAnchors->setRightMargin(34);
    retryAnchors->setTopMargin(16);
    retryAnchors->setBottomMargin(77);
    retryAnchors->setLeft(line(retryPanel, KmAnchorLine::Left));
    retryAnchors->setRight(line(retryPanel, KmAnchorLine::Right));
    retryAnchors->setTop(line(retryPanel, KmAnchorLine::Top));
    retryAnchors->setBottom(line(retryPanel, KmAnchorLine::Bottom));

    KmPushButton* cancelButton = makeTextButton(this, "cancelButton", L"取消", "uninstall:cancel_normal.png",
                                                "uninstall:cancel_hover.png", "uninstall:cancel_down.png", 67, 29);
    cancelButton->anchors()->setRightMargin(54);
    cancelButton->anchors()->setBottomMargin(33);
    cancelButton->anchors()->setRight(line(this, KmAnchorLine::Right));
    cancelButton->anchors()->setBottom(line(this, KmAnchorLine::Bottom));

    KmPushButton* okButton = makeTextButton(this, "okButton", L"确定", "uninstall:button_normal.png",
                                            "uninstall:button_hover.png", "uninstall:button_click.png", 67, 30);
    okButton->anchors()->setRightMargin(39);
    okButton->anchors()->setRight(line(cancelButton, KmAnchorLine::Left));
    okButton->anchors()->setVerticalCenter(line(cancelButton, KmAnchorLine::VCenter));
    m_okButton = okButton;

    const KmMetaClass* clicked = KmMouseClickedEvent::staticMetaObject();
    okButton->eventSignals()->connect(clicked, this, &QXPromptWindow::onOkClicked);
    cancelButton->eventSignals()->connect(clicked, this, &QXPromptWindow::onCancelClicked);
    closeButton->eventSignals()->connect(clicked, this, &QXPromptWindow::onCancelClicked);
    minimumButton->eventSignals()->connect(clicked, this, &QXPromptWindow::onMinimumClicked);

    setDefaultButton(okButton);
    setCancelButton(cancelButton);
}

void QXPromptWindow::setState(int state)
{
    m_state = state;
    if (state == RetryState) {
        // The taller geometry is undone at once by the resize handler, so the window keeps
        // its size; showing it again centres it.
        setGeometry(0, 0, kWidth, kHeight + 10);
        if (KmPushButton* ok = m_okButton.data())
            ok->setText(KmString(L"重试"));
    }
    if (KmGraphicsItem* panel = m_confirmPanel.data())
        panel->setVisible(state == ConfirmState);
    if (KmGraphicsItem* panel = m_retryPanel.data())
        panel->setVisible(state == RetryState);
}

void QXPromptWindow::closeRequest()
{
    m_closing = true;
    close();
}

bool QXPromptWindow::isShownNow() const
{
    const HWND hwnd = nativeHandle();
    return hwnd && IsWindowVisible(hwnd);
}

void QXPromptWindow::onOkClicked(KmGraphicsItem*, KmEvent*)
{
    // Once per showing: a hidden window's button can still be pressed through accessibility,
    // and once the engine has asked the window to close the relocation is under way.
    if (m_closing || !isShownNow() || (uninstallUI() && uninstallUI()->isPromptClosing()))
        return;
    const KmLifeGuard self(this);
    hide();
    if (!self)
        return;
    if (m_control)
        m_control->checkProduct();
}

void QXPromptWindow::onCancelClicked(KmGraphicsItem*, KmEvent*)
{
    m_closing = true;
    close();
}

void QXPromptWindow::onMinimumClicked(KmGraphicsItem*, KmEvent*)
{
    show(SW_SHOWMINIMIZED);
}

void QXPromptWindow::engineMessage(UINT message, double)
{
    switch (message) {
    case WM_UNINST_RETRY:
        if (m_closing)
            return;
        setState(RetryState);
        show(SW_SHOWNORMAL);
        break;
    case WM_UNINST_CLOSE:
        m_closing = true;
        close();
        break;
    default:
        break;
    }
}

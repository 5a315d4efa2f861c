#include "uninstall/QXMainWindow.h"

#include "gui/app/KmColor.h"
#include "gui/app/KmTimer.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "gui/widgets/KmPushButton.h"
#include "uninstall/QXUninstallUI.h"
#include "uninstall/SetupLog.h"

#include <algorithm>

KM_DEFINE_CLASS(QXMainWindow, KmFrameWindow, kmTag("QCWW"))

QXMainWindow::QXMainWindow()
    : QXUninstallWindow(Setup{QXWindowRole::Progress, "UninstMainWindow", kWidth, kHeight, 14})
    , m_timer(new KmTimer(nullptr))
{
    buildItems();

    connectWindowHandlers();
    m_timer->timeout().connect(this, &QXMainWindow::onTick);
    m_timer->start(kTickInterval);
}

QXMainWindow::~QXMainWindow()
{
    // No slot of this window runs from here on. (Resetting the timer calls nothing out, so
    // the object's own dying is left to the frame window, whose destructor marks it first.)
    markReceiverDying();
    // The timer goes before the items its ticks would touch.
    m_timer.reset();
}

void QXMainWindow::buildItems()
{
    // Each item's anchor margins are set before its lines: a margin changed under two lines
    // of one axis lays the item out again from inside its own layout, which the anchors
    // report as a possible loop.
    // Everything below is a child of the background, which fills the window: anchors may
    // only name a parent or a sibling, so lines of "the window" are taken from the
    // background, which has the same edges.
    KmGraphicsPixmapItem* background = new KmGraphicsPixmapItem(this);
    background->setPixmap("uninstall:background.png");
    background->anchors()->setFill(this);
    // The background image is opaque in every pixel (the artwork tests hold it to that) and
    // fills the window, so the shadow's centre under it is left out.
    setContentOpaque(true);
    // Drawn once per size into the window's static layer, under everything that moves.
    background->setFlag(KmGraphicsItem::CacheAsBitmap, true);
    m_background = background;

    KmPushButton* closeButton = new KmPushButton(background);
    closeButton->setObjectName(KmString("closeButton"));
    closeButton->setImage("uninstall:normal_big_close.png");
    closeButton->setStateImage(KmGraphicsFrameItem::HoverState, "uninstall:hover_big_close.png");
    closeButton->setStateImage(KmGraphicsFrameItem::PressedState, "uninstall:press_big_close.png");
    closeButton->setEnabled(false);
    closeButton->anchors()->setTop(line(background, KmAnchorLine::Top));
    closeButton->anchors()->setRight(line(background, KmAnchorLine::Right));
    m_closeButton = closeButton;

    KmGraphicsPixmapItem* picture = new KmGraphicsPixmapItem(background);
    picture->setPixmap("uninstall:uninstalling.png");
    picture->anchors()->setTopMargin(88);
    picture->anchors()->setHorizontalCenter(line(background, KmAnchorLine::HCenter));
    picture->anchors()->setTop(line(background, KmAnchorLine::Top));
    m_picture = picture;

    KmGraphicsSimpleTextItem* message = new KmGraphicsSimpleTextItem(background);
    message->setText(KmString(L"QX正在离你远去..."));
    message->setColor(KmColor(189, 189, 189, 255));
    message->setPixelSize(18);
    message->anchors()->setTopMargin(17);
    message->anchors()->setHorizontalCenter(line(background, KmAnchorLine::HCenter));
    message->anchors()->setTop(line(picture, KmAnchorLine::Bottom));
    m_message = message;

    // The picture, the text and the bar's track change only with the state: they go into the
    // window's static layer with the background. For that they are stacked below the close
    // button (which none of them overlaps, so nothing looks different), before everything
    // that changes from frame to frame.
    for (KmGraphicsItem* still : {static_cast<KmGraphicsItem*>(picture), static_cast<KmGraphicsItem*>(message)}) {
        still->setFlag(KmGraphicsItem::CacheAsBitmap, true);
        still->setZValue(-1);
    }

    KmProgressBar* bar = new KmProgressBar(background);
    bar->setObjectName(KmString("progressBar"));
    bar->resize(601, 13);
    bar->setInsets(0, 0, 0, 0);
    if (KmGraphicsFrameItem* track = bar->background()) {
        track->setStateImage(KmGraphicsFrameItem::NormalState, "uninstall:progressbar_bk.png");
        track->setFlag(KmGraphicsItem::CacheAsBitmap, true);
        if (KmGraphicsMarginsPixmapItem* image = track->stateItem(KmGraphicsFrameItem::NormalState))
            image->setFlag(KmGraphicsItem::CacheAsBitmap, true);
    }
    bar->setFillImage("uninstall:progressbar.png");
    bar->setFillMargins(1, 0, 3, 0);
    // Inert for the mouse: a press on the bar drags the window.
    bar->setFlag(KmGraphicsItem::AcceptsHover, false);
    bar->setFlag(KmGraphicsItem::Focusable, false);
    bar->setAcceptedMouseButtons(bar->acceptedMouseButtons() & ~1u);
    bar->setWindowDrag(DragsWindow);
    bar->setZValue(-1);
    KmAnchors* barAnchors = bar->anchors();
    barAnchors->setLeftMargin(49);
    barAnchors->setRightMargin(50);
    barAnchors->setBottomMargin(62);
    barAnchors->setLeft(line(background, KmAnchorLine::Left));
    barAnchors->setRight(line(background, KmAnchorLine::Right));
    barAnchors->setBottom(line(background, KmAnchorLine::Bottom));
    m_progressBar = bar;

    KmPushButton* sureButton = new KmPushButton(background);
    sureButton->setObjectName(KmString("sureButton"));
    sureButton->centerText();
    sureButton->setText(KmString(L"确定"));
    if (KmGraphicsSimpleTextItem* label = sureButton->label()) {
        label->setColor(KmColor(39, 39, 43, 255));
        label->setPixelSize(16);
    }
    sureButton->setImage("uninstall:button_mid_normal.png");
    sureButton->setStateImage(KmGraphicsFrameItem::HoverState, "uninstall:button_mid_hover.png");
    sureButton->setStateImage(KmGraphicsFrameItem::FocusState, "uninstall:button_mid_hover.png");
    sureButton->setStateImage(KmGraphicsFrameItem::PressedState, "uninstall:button_mid_down.png");
    sureButton->setStateImage(KmGraphicsFrameItem::DisabledState, "uninstall:button_mid_disable.png");
    if (KmGraphicsFrameItem* frame = sureButton->background())
        frame->setMargins(15, 0, 15, 0);
    sureButton->resize(128, 41);
    sureButton->setEnabled(false);
    sureButton->setVisible(false);
    sureButton->anchors()->setBottomMargin(94);
    sureButton->anchors()->setHorizontalCenter(line(background, KmAnchorLine::HCenter));
    sureButton->anchors()->setBottom(line(background, KmAnchorLine::Bottom));
    m_sureButton = sureButton;

    const KmMetaClass* clicked = KmMouseClickedEvent::staticMetaObject();
    closeButton->eventSignals()->connect(clicked, this, &QXMainWindow::onCloseClicked);
    sureButton->eventSignals()->connect(clicked, this, &QXMainWindow::onCloseClicked);

    // Both are disabled until the removal is done, so neither key does anything before.
    setDefaultButton(sureButton);
    setCancelButton(closeButton);
}

void QXMainWindow::fillMarginsFor(double value, int* left, int* right)
{
    const int percent = value > 0 ? static_cast<int>(std::min(value, 2.0) * 100) : 0;
    if (percent <= 0) {
        *left = 1;
        *right = 3;
    } else if (percent <= 3) {
        *left = percent;
        *right = 3;
    } else if (percent <= 10) {
        *left = percent;
        *right = percent;
    } else {
        *left = 5;
        *right = 10;
    }
}

void QXMainWindow::setProgressValue(double value)
{
    KmProgressBar* bar = m_progressBar.data();
    if (!bar)
        return;
    int left = 0;
    int right = 0;
    fillMarginsFor(value, &left, &right);
    bar->setFillMargins(left, 0, right, 0);
    bar->setValue(value);
}

void QXMainWindow::onTick()
{
    if (KmProgressBar* bar = m_progressBar.data())
        setProgressValue(bar->value() + 0.01);
}

void QXMainWindow::finish()
{
    logPrint(L"Clean finish, stop timer.");
    m_timer->stop();
    m_done = true;
    if (KmProgressBar* bar = m_progressBar.data()) {
        setProgressValue(bar->maximum());
        bar->setVisible(false);
    }
    if (KmPushButton* button = m_closeButton.data())
        button->setEnabled(true);
    if (KmPushButton* button = m_sureButton.data()) {
        button->setEnabled(true);
        button->setVisible(true);
    }
    if (KmGraphicsPixmapItem* picture = m_picture.data())
        picture->setPixmap("uninstall:uninstall_done.png");
    if (KmGraphicsSimpleTextItem* message = m_message.data())
        message->setText(KmString(L"常回家看看!"));
}

void QXMainWindow::closeRequest()
{
    // The removal cannot be cancelled, and the process would only wait for it anyway.
    if (m_done)
        close();
}

void QXMainWindow::onCloseClicked(KmGraphicsItem*, KmEvent*)
{
    if (m_done)
        close();
}

void QXMainWindow::engineMessage(UINT message, double fraction)
{
    switch (message) {
    case WM_UNINST_PROGRESS:
        // The filter has received (and so freed) the fraction even when it comes too late
        // to show.
        if (m_done)
            return;
        if (KmProgressBar* bar = m_progressBar.data())
            setProgressValue(std::max(fraction, bar->value()));
        break;
    case WM_UNINST_FINISHED:
        if (!m_done)
            finish();
        break;
    default:
        break;
    }
}

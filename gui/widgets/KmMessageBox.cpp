/*
 * Shows a modal box over its parent: a panel with title, message and buttons, and a shadow around
 * it. While visible it holds the scene's key grabber role and the focus, and gives both back when
 * it closes. A watcher on the box drives this, calling fitPanel on a change of size and
 * updateModality on a change of visibility. Clicks and keys both end in finish, which hides the
 * box, sends one answer event and schedules deletion. Handlers called on the way may delete the
 * box, so weak pointers are checked after such calls.
 */
#include "gui/widgets/KmMessageBox.h"

#include <algorithm>
#include <cmath>

#include <windows.h>

#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmDisplayScale.h"
#include "gui/app/KmRegion.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmEventDispatcher.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmPropertyAnimation.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/scene/KmItemChangeListener.h"
#include "gui/window/KmItemClick.h"

KM_DEFINE_CLASS(KmMessageBox, KmWidgetItem, kmTag("MBOX"))
KM_REGISTER_CLASS(KmMessageBox)
KM_DEFINE_PROPERTIES(KmMessageBox, KmWidgetItem)

namespace {

// The content area gets what the two rows and the bottom gap leave: in a panel 200 high, 200 - 38
// - 40 - 23 = 99.
constexpr double kTitleRowHeight = 38;
constexpr double kButtonRowHeight = 40;
constexpr double kButtonRowBottom = 23;
constexpr double kTitleIconLeft = 8;
constexpr double kTitleTextOffset = -5;
// Distances are chained from the right: in a button row 300 wide, a Cancel button 80 wide spans
// 214 to 294, and OK ends 10 before it, at 204.
constexpr double kCancelRight = 6;
constexpr double kOkRight = 10;
constexpr double kContentSpacing = 10;
// The shadow starts 8 outside the panel but its nine-patch margins are 12, so 4 pixels of border
// reach inside the panel's edge. The layer's shape, set in fitPanel, cuts those away wherever the
// panel's rounded shape covers them.
constexpr int kShadowReach = 8;
constexpr int kShadowMargins = 12;
constexpr double kBoxZ = 10;

// A right, left, top or bottom line of `item`.
KmAnchorLine line(KmGraphicsItem* item, KmAnchorLine::Line which)
{
    return KmAnchorLine(item, which);
}

} // namespace

// Watches the box itself: its size (the panel follows) and its visibility (the keys follow).
class KmMessageBox::Watcher : public KmItemChangeListener {
public:
    explicit Watcher(KmMessageBox* box)
        : KmItemChangeListener(Geometry | Visibility)
        , m_box(box)
    {
    }
    ~Watcher() override { unwatchAll(); }

    void itemChanged(std::uint32_t mask, KmGraphicsItem*, const KmVariant&, const KmVariant&) override
    {
        // One change per call; updateModality may end with the box deleted.
        if (mask & Geometry)
            m_box->fitPanel();
        else if (mask & Visibility)
            m_box->updateModality();
    }
    void attached(KmGraphicsItem*) override {}
    void detached(KmGraphicsItem*) override {}

private:
    // A plain pointer is enough: the box owns the watcher and resets it in its destructor, so the
    // watcher does not outlive the box.
    KmMessageBox* m_box;
};

void KmMessageBox::registerOwnProperties(KmPropertyTable& table)
{
    // Makes the value reachable by name, which is how the animation started in onBoxClicked drives
    // setFlash.
    table.registerProperty("flash", kmPropertyAccessor(&KmMessageBox::flash, &KmMessageBox::setFlash));
}

KmMessageBox::KmMessageBox(KmGraphicsItem* parent)
    : KmWidgetItem(parent)
{
    setObjectName(KmString("msgBox"));
    // Hidden before the watcher exists, so construction does not run updateModality and take the
    // keys. They are taken when the box is shown.
    setVisible(false);
    setZValue(kBoxZ);
    // A press outside the panel is the box's own (it flashes): left to a parent that drags
    // the window, it would start the system's move loop and never arrive as a click. The
    // window is dragged by the panel instead.
    setWindowDrag(NoWindowDrag);
    // Filling the parent makes the box cover all of it, so clicks beside the panel land on the box
    // and not on what lies below.
    if (parent) {
        if (KmAnchors* anchors = this->anchors())
            anchors->setFill(parent);
    }
    // The children come first because fitPanel needs the panel. The watcher reports only changes
    // made after it starts watching, so the size the anchors may already have given the box is
    // applied by the direct call at the end.
    build();
    m_watcher.reset(new Watcher(this));
    if (m_watcher)
        m_watcher->watch(this);
    fitPanel();
}

KmMessageBox::~KmMessageBox()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
    // Stops the callbacks first: hiding or resizing during the rest of the destruction must not
    // call into a box that is partly gone.
    m_watcher.reset();
    KmGraphicsScene* own = scene();
    // Covers a box deleted while it still holds the keys, for instance before the release of the
    // key that answered it. The role must not keep pointing at a destroyed item, so it goes to the
    // previous holder if that still exists and shows, otherwise to nobody.
    if (own && own->role(KmGraphicsScene::KeyGrabberRole) == this) {
        KmGraphicsItem* below = m_grabberBefore.data();
        own->setRole(KmGraphicsScene::KeyGrabberRole, below && below->isVisibleTo(nullptr) ? below : nullptr);
    }
}

// Creates the item tree once and wires its events. Members are weak pointers and the parents own
// the items, so every later use looks the item up again and skips it when it is gone.
void KmMessageBox::build()
{
    KmWidgetItem* panel = new KmWidgetItem(this);
    if (!panel)
        return;
    m_panel = panel;
    panel->setObjectName(KmString("msgBoxPanel"));
    panel->setZValue(1);
    panel->resize(kPanelWidth, kPanelHeight);
    panel->setWindowDrag(DragsWindow);
    if (KmAnchors* anchors = panel->anchors())
        anchors->setCenterIn(this);

    if (KmGraphicsMarginsPixmapItem* frame = new KmGraphicsMarginsPixmapItem(panel)) {
        m_frame = frame;
        if (KmAnchors* anchors = frame->anchors())
            anchors->setFill(panel);
    }

    // Under the panel, reaching kShadowReach outside it. It is clipped to the outside of the
    // panel's rounded shape: the panel may be translucent (or have no image at all), and no
    // part of the shadow may show through it.
    if (KmGraphicsItem* layer = new KmGraphicsItem(this)) {
        // Z value 0 puts the layer below the panel, which has 1. The negative margins push its
        // edges 8 outside the panel on every side, and as it is anchored to the panel it follows
        // each resize in fitPanel.
        m_shadowLayer = layer;
        layer->setName(KmString("shadowLayer"));
        layer->setZValue(0);
        layer->setFlag(ClipsChildren, true);
        if (KmAnchors* anchors = layer->anchors()) {
            anchors->setFill(panel);
            anchors->setLeftMargin(-kShadowReach);
            anchors->setTopMargin(-kShadowReach);
            anchors->setRightMargin(-kShadowReach);
            anchors->setBottomMargin(-kShadowReach);
        }
        if (KmGraphicsMarginsPixmapItem* shadow = new KmGraphicsMarginsPixmapItem(layer)) {
            m_shadow = shadow;
            shadow->setName(KmString("border"));
            shadow->setMargins(kShadowMargins, kShadowMargins, kShadowMargins, kShadowMargins);
            shadow->setDrawCenter(false);
            shadow->setPixmap(KmString("kmgui:shadow.png"));
            if (KmAnchors* anchors = shadow->anchors())
                anchors->setFill(layer);
        }
    }

    KmGraphicsItem* titleRow = new KmGraphicsItem(panel);
    if (titleRow) {
        titleRow->setName(KmString("titleRow"));
        titleRow->setHeight(kTitleRowHeight);
        if (KmAnchors* anchors = titleRow->anchors()) {
            anchors->setLeft(line(panel, KmAnchorLine::Left));
            anchors->setTop(line(panel, KmAnchorLine::Top));
            anchors->setRight(line(panel, KmAnchorLine::Right));
        }
        // Above the frame image.
        titleRow->setZValue(1);
        if (KmGraphicsPixmapItem* icon = new KmGraphicsPixmapItem(titleRow)) {
            m_titleIcon = icon;
            icon->setObjectName(KmString("msgBoxTitleIcon"));
            if (KmAnchors* anchors = icon->anchors()) {
                anchors->setLeft(line(titleRow, KmAnchorLine::Left));
                anchors->setLeftMargin(kTitleIconLeft);
                anchors->setVerticalCenter(line(titleRow, KmAnchorLine::VCenter));
            }
        }
        if (KmGraphicsSimpleTextItem* title = new KmGraphicsSimpleTextItem(titleRow)) {
            m_titleText = title;
            title->setObjectName(KmString("msgBoxTitle"));
            if (KmAnchors* anchors = title->anchors()) {
                // Tied to the icon's right edge, so an icon of another width moves the title along
                // with it.
                if (KmGraphicsPixmapItem* icon = m_titleIcon.data())
                    anchors->setLeft(line(icon, KmAnchorLine::Right));
                anchors->setVerticalCenter(line(titleRow, KmAnchorLine::VCenter));
                anchors->setVerticalCenterOffset(kTitleTextOffset);
            }
        }
        if (KmPushButton* close = new KmPushButton(titleRow)) {
            m_closeButton = close;
            close->setName(KmString("closed"));
            close->setObjectName(KmString("msgBoxCloseBtn"));
            close->setImage("kmgui:close_normal.png");
            close->setStateImage(KmGraphicsFrameItem::HoverState, "kmgui:close_hover.png");
            close->setStateImage(KmGraphicsFrameItem::PressedState, "kmgui:close_down.png");
            if (KmAnchors* anchors = close->anchors()) {
                anchors->setTop(line(titleRow, KmAnchorLine::Top));
                anchors->setRight(line(titleRow, KmAnchorLine::Right));
            }
        }
    }

    KmGraphicsItem* buttonRow = new KmGraphicsItem(panel);
    if (buttonRow) {
        buttonRow->setName(KmString("buttonRow"));
        buttonRow->setHeight(kButtonRowHeight);
        buttonRow->setZValue(1);
        if (KmAnchors* anchors = buttonRow->anchors()) {
            anchors->setLeft(line(panel, KmAnchorLine::Left));
            anchors->setBottom(line(panel, KmAnchorLine::Bottom));
            anchors->setRight(line(panel, KmAnchorLine::Right));
            anchors->setBottomMargin(kButtonRowBottom);
        }
        if (KmPushButton* cancel = new KmPushButton(buttonRow)) {
            m_cancelButton = cancel;
            cancel->setName(KmString("cancle"));
            cancel->setObjectName(KmString("msgBoxCancelBtn"));
            cancel->setText(KmString("Cancle"));
            cancel->centerText();
            if (KmAnchors* anchors = cancel->anchors()) {
                anchors->setRight(line(buttonRow, KmAnchorLine::Right));
                anchors->setRightMargin(kCancelRight);
                anchors->setBottom(line(buttonRow, KmAnchorLine::Bottom));
            }
        }
        if (KmPushButton* ok = new KmPushButton(buttonRow)) {
            m_okButton = ok;
            ok->setName(KmString("ok"));
            ok->setObjectName(KmString("msgBoxOkBtn"));
            ok->setText(KmString("OK"));
            ok->centerText();
            if (KmAnchors* anchors = ok->anchors()) {
                // The cancel button must be created before this one, as its left edge is the
                // anchor. Without it, OK takes the row's right edge.
                if (KmPushButton* cancel = m_cancelButton.data())
                    anchors->setRight(line(cancel, KmAnchorLine::Left));
                else
                    anchors->setRight(line(buttonRow, KmAnchorLine::Right));
                anchors->setRightMargin(kOkRight);
                anchors->setBottom(line(buttonRow, KmAnchorLine::Bottom));
            }
        }
    }

    KmGraphicsItem* content = new KmGraphicsItem(panel);
    if (content) {
        m_contentArea = content;
        content->setName(KmString("contentArea"));
        content->setZValue(1);
        // A long message is cut at the buttons and the title, never drawn over them.
        content->setFlag(ClipsChildren, true);
        if (KmAnchors* anchors = content->anchors()) {
            anchors->setLeft(line(panel, KmAnchorLine::Left));
            anchors->setRight(line(panel, KmAnchorLine::Right));
            // The area is stretched between the two rows, so they have to exist by now; that is
            // why the content is built last although it sits in the middle.
            if (titleRow)
                anchors->setTop(line(titleRow, KmAnchorLine::Bottom));
            if (buttonRow)
                anchors->setBottom(line(buttonRow, KmAnchorLine::Top));
        }
        if (KmRowPositioner* row = new KmRowPositioner(content)) {
            m_contentRow = row;
            row->setName(KmString("contentRow"));
            row->setSpacing(kContentSpacing);
            if (KmAnchors* anchors = row->anchors())
                anchors->setCenterIn(content);
            if (KmGraphicsPixmapItem* icon = new KmGraphicsPixmapItem(row)) {
                m_messageIcon = icon;
                icon->setObjectName(KmString("msgBoxIcon"));
                if (KmAnchors* anchors = icon->anchors())
                    anchors->setVerticalCenter(line(row, KmAnchorLine::VCenter));
            }
            if (KmGraphicsSimpleTextItem* text = new KmGraphicsSimpleTextItem(row)) {
                m_messageText = text;
                text->setObjectName(KmString("msgBoxText"));
                if (KmAnchors* anchors = text->anchors())
                    anchors->setVerticalCenter(line(row, KmAnchorLine::VCenter));
            }
        }
    }

    // The three buttons share one handler, which tells them apart by the sender. A button that
    // could not be made is skipped.
    for (KmPushButton* button : {m_okButton.data(), m_cancelButton.data(), m_closeButton.data()}) {
        if (KmEventSignalDispatch* signals = button ? button->eventSignals() : nullptr)
            signals->connect(KmMouseClickedEvent::staticMetaObject(), this, &KmMessageBox::onButtonClicked);
    }
    // These are the box's own events. Characters and wheel turns are only accepted, so they go no
    // further while the box has them.
    if (KmEventSignalDispatch* signals = eventSignals()) {
        signals->connect(KmMouseClickedEvent::staticMetaObject(), this, &KmMessageBox::onBoxClicked);
        signals->connect(KmKeyDownEvent::staticMetaObject(), this, &KmMessageBox::onKeyDown);
        signals->connect(KmKeyUpEvent::staticMetaObject(), this, &KmMessageBox::onKeyUp);
        signals->connect(KmCharEvent::staticMetaObject(), this, &KmMessageBox::onSwallowed);
        signals->connect(KmMouseWheelEvent::staticMetaObject(), this, &KmMessageBox::onSwallowed);
    }
}

// Sizes the panel to the box, then rebuilds the two shapes that depend on that size: the rounded
// clip of the panel and the cut-out of the shadow. It runs on each size change and each time the
// box is shown.
void KmMessageBox::fitPanel()
{
    KmWidgetItem* panel = m_panel.data();
    if (!panel)
        return;
    const KmRectF own = rect();
    // The panel shrinks to keep kPanelMargin free on both sides. The outer max stops a box
    // narrower than two margins from giving a negative width.
    const double width = std::max(0.0, std::min<double>(kPanelWidth, own.width() - 2 * kPanelMargin));
    const double height = std::max(0.0, std::min<double>(kPanelHeight, own.height() - 2 * kPanelMargin));
    // A box that has not been laid out yet (no size) keeps the full panel.
    if (own.width() <= 0 || own.height() <= 0) {
        panel->resize(kPanelWidth, kPanelHeight);
    } else {
        // Centred, the panel starts on a whole pixel only when it leaves an even number of
        // pixels free on each axis; a half pixel would blur every edge of it.
        double fitWidth = std::floor(width);
        double fitHeight = std::floor(height);
        // Example: a box 501 wide with a panel fitted at 340 leaves 161 free, an odd number. The
        // panel drops to 339, which leaves 162, and so starts at 81 and not at 80.5.
        if (std::fmod(std::floor(own.width()) - fitWidth, 2.0) != 0 && fitWidth >= 1)
            fitWidth -= 1;
        if (std::fmod(std::floor(own.height()) - fitHeight, 2.0) != 0 && fitHeight >= 1)
            fitHeight -= 1;
        panel->resize(fitWidth, fitHeight);
    }

    // Rounded in device pixels, as the frame window rounds its own corners.
    double factor = 1.0;
    // The scale comes from the scene's first view; without a scene or a view it stays 1.
    if (KmGraphicsScene* own = scene()) {
        if (!own->views().empty())
            factor = own->views().front()->scale();
    }
    const KmRectF area = panel->rect();
    if (area.width() < 1 || area.height() < 1) {
        // Less than one pixel leaves nothing to round, so the clip is switched off. The next fit
        // with enough room switches it on again.
        panel->setFlag(ClipsChildren, false);
        return;
    }
    const int radius = std::max(1, KmDisplayScale::toDevice(kCornerRadius, factor));
    // The region is built in device pixels and then scaled back to item coordinates. At factor 1.5
    // a panel 301 wide gives 451.5, rounded to 452 device pixels, and the region is then divided
    // by 1.5.
    KmRegion corners = KmRegion::fromRoundedRect(KmRect(0, 0, static_cast<int>(area.width() * factor + 0.5),
                                                        static_cast<int>(area.height() * factor + 0.5)),
                                                 radius, radius);
    if (std::fabs(factor - 1.0) > 1e-9)
        corners = corners.scaled(1.0 / factor);
    panel->setFlag(ClipsChildren, true);
    panel->setShape(&corners);
    if (KmGraphicsItem* layer = m_shadowLayer.data()) {
        // In the layer's coordinates the panel starts at (8, 8). For a 300 x 160 panel the full
        // rectangle is 316 x 176, and the rounded shape moved by 8 is taken out of it.
        const KmRegion outside = KmRegion::fromRect(KmRectF(0, 0, area.width() + 2 * kShadowReach,
                                                            area.height() + 2 * kShadowReach))
                                     .excluded(corners.translated(kShadowReach, kShadowReach));
        layer->setShape(&outside);
    }
}

// Takes the keys and focus when the box shows, and returns them when it is hidden or answered.
// Calling it again in the same state is harmless to the saved values, because they are stored only
// when the role is not yet the box's.
void KmMessageBox::updateModality()
{
    KmGraphicsScene* own = scene();
    if (!own)
        return;
    if (isVisible() && !m_finished) {
        if (own->role(KmGraphicsScene::KeyGrabberRole) != this) {
            // Both are saved before the role and focus move to the box; read afterwards, they
            // would name the box itself.
            m_focusBefore = own->focusItem();
            m_grabberBefore = own->role(KmGraphicsScene::KeyGrabberRole);
            own->setRole(KmGraphicsScene::KeyGrabberRole, this);
            // The focus look of a widget under the box would say keys go there. Focus
            // handlers may delete the box.
            KmWeakPtr<KmMessageBox> self(this);
            own->setFocusItem(this, KmFocusEvent::OtherFocusReason);
            if (!self)
                return;
        }
        // The watcher reports the box's size but not the view's scale, so the shapes are worked
        // out afresh at each showing.
        fitPanel();
        return;
    }
    // Answered by a key: its character and its release still come, and are the box's.
    if (m_heldKey != 0 || own->role(KmGraphicsScene::KeyGrabberRole) != this)
        return;
    // A box shown over another box gives the keys back to the one below while it shows.
    KmGraphicsItem* below = m_grabberBefore.data();
    m_grabberBefore.reset();
    own->setRole(KmGraphicsScene::KeyGrabberRole, below && below->isVisibleTo(nullptr) ? below : nullptr);
    // Copied to a local and the member cleared before the focus moves, since the handlers that run
    // then may delete the box.
    KmWeakPtr<KmGraphicsItem> before = m_focusBefore;
    m_focusBefore.reset();
    KmGraphicsItem* focus = own->focusItem();
    // Focus is given back only if it is still on the box or inside it. If something else has taken
    // it meanwhile, it stays there.
    if (focus && (focus == this || isAncestorOf(focus))) {
        // Focus handlers may delete anything.
        if (KmGraphicsItem* previous = before.data())
            own->setFocusItem(previous, KmFocusEvent::OtherFocusReason);
        else
            own->clearFocus();
    }
}

void KmMessageBox::finish(KmPushButton* button)
{
    if (m_finished)
        return;
    // Set before hiding, so that a second click or a nested call during the handlers finds the box
    // already answered and only one answer is sent.
    m_finished = true;
    KmWeakPtr<KmMessageBox> self(this);
    // Hiding comes before the answer: updateModality then returns keys and focus first, and the
    // handlers can, say, open another box. After an answer by key that return waits for onKeyUp.
    setVisible(false);
    if (!self)
        return;
    KmMessageBoxEvent answer;
    answer.setButton(button);
    answer.setTarget(this);
    // The answer's handlers may delete the box, or move it anywhere.
    KmEventDispatcher::instance()->sendToItem(this, &answer);
    if (!self)
        return;
    // Deletion is deferred because this usually runs inside the click dispatch of one of the box's
    // own buttons, which must still exist when the call returns to it.
    if (KmDeferredDelete* deletions = KmDeferredDelete::instance())
        deletions->deleteLater(this);
}

void KmMessageBox::onButtonClicked(KmGraphicsItem* sender, KmEvent* event)
{
    KmPushButton* button = kmCast<KmPushButton>(sender);
    if (!button || !isVisible() || m_finished)
        return;
    event->accept();
    // May delete the box and the button; nothing of either is used after.
    finish(button);
}

void KmMessageBox::onBoxClicked(KmGraphicsItem*, KmEvent* event)
{
    KmMouseClickedEvent* click = kmCast<KmMouseClickedEvent>(event);
    // Only a click on the bare box counts; one that started on the panel or something in it has
    // another clicked item and is left alone.
    if (!click || click->clickedItem() != this)
        return;
    event->accept();
    // A running flash is not restarted, so quick clicks do not pile up animations.
    if (isFlashing() || m_finished)
        return;
    KmPropertyAnimation* animation = new KmPropertyAnimation(this, KmString("flash"));
    if (!animation)
        return;
    animation->setDuration(kFlashDuration);
    animation->setStartValue(KmVariant(kFlashFrom));
    animation->setEndValue(KmVariant(kFlashTo));
    animation->start(KmAbstractAnimation::DeleteWhenStopped);
}

void KmMessageBox::onKeyDown(KmGraphicsItem*, KmEvent* event)
{
    KmKeyDownEvent* key = kmCast<KmKeyDownEvent>(event);
    if (!key)
        return;
    // Every key ends here while the box shows: nothing under it acts on one.
    event->accept();
    // Combinations with Ctrl or Alt are accepted but do nothing. The test comes before Tab, so
    // Ctrl+Tab does not move the focus; Shift passes, as it reverses the direction.
    if (key->hasModifier(KmKeyEvent::ControlModifier) || key->hasModifier(KmKeyEvent::AltModifier))
        return;
    KmGraphicsScene* own = scene();
    KmGraphicsItem* focus = own ? own->focusItem() : nullptr;
    KmPushButton* focusedButton = nullptr;
    // The search covers only visible, enabled buttons. If the focus is on anything else, such as
    // the box itself, Enter falls to OK.
    for (KmPushButton* candidate : buttons()) {
        if (candidate == focus)
            focusedButton = candidate;
    }
    if (key->virtualKey() == VK_TAB) {
        // Tab goes round the box's own buttons only.
        focusNextButton(!key->hasModifier(KmKeyEvent::ShiftModifier), focusedButton);
        return;
    }
    KmPushButton* button = nullptr;
    if (key->virtualKey() == VK_RETURN)
        button = focusedButton ? focusedButton : m_okButton.data();
    else if (key->virtualKey() == VK_ESCAPE)
        button = m_cancelButton.data();
    if (!button)
        return;
    // Must be set before the click is sent. The click can hide the box at once, and updateModality
    // keeps the key grabber role while this is not 0, so the rest of the keystroke does not reach
    // what lies below.
    m_heldKey = key->virtualKey();
    // As a click on the button: its handlers may delete the box.
    KmItemClick::send(button);
}

std::vector<KmPushButton*> KmMessageBox::buttons() const
{
    std::vector<KmPushButton*> result;
    // This order is also the Tab order. Visibility is asked relative to the box, so a button in a
    // hidden row is left out too.
    for (KmPushButton* button : {m_okButton.data(), m_cancelButton.data(), m_closeButton.data()}) {
        if (button && button->isVisibleTo(this) && button->isEnabled())
            result.push_back(button);
    }
    return result;
}

void KmMessageBox::focusNextButton(bool forward, KmPushButton* current)
{
    const std::vector<KmPushButton*> list = buttons();
    KmGraphicsScene* own = scene();
    if (list.empty() || !own)
        return;
    const int count = int(list.size());
    // Used when no listed button has the focus: Tab starts at the first, Shift+Tab at the last.
    int index = forward ? 0 : count - 1;
    for (int i = 0; i < count; ++i) {
        if (list[std::size_t(i)] == current)
            index = (i + (forward ? 1 : count - 1)) % count;
    }
    // Focus handlers may delete the box.
    own->setFocusItem(list[std::size_t(index)], KmFocusEvent::TabFocusReason);
}

void KmMessageBox::onKeyUp(KmGraphicsItem*, KmEvent* event)
{
    KmKeyUpEvent* key = kmCast<KmKeyUpEvent>(event);
    if (!key)
        return;
    event->accept();
    // Only the release of the answering key ends the hold. Clearing it first lets updateModality
    // hand back the keys it kept; if the box is still showing, that call merely fits the panel
    // again.
    if (m_heldKey == 0 || key->virtualKey() != m_heldKey)
        return;
    m_heldKey = 0;
    // Focus handlers may delete the box.
    updateModality();
}

void KmMessageBox::onSwallowed(KmGraphicsItem*, KmEvent* event)
{
    event->accept();
}

bool KmMessageBox::isFlashing() const
{
    // Counts any animation on the box, not only the flash, so another one running on it would also
    // hold back a new flash.
    return !animations().empty();
}

// Even values show the shadow and odd ones hide it, so an animation running through 0, 1, 2 blinks
// it once.
void KmMessageBox::setFlash(int value)
{
    m_flash = value;
    if (KmGraphicsMarginsPixmapItem* shadow = m_shadow.data())
        shadow->setVisible(value % 2 == 0);
}

void KmMessageBox::setTitle(const KmString& title)
{
    if (KmGraphicsSimpleTextItem* text = m_titleText.data())
        text->setText(title);
}

void KmMessageBox::setTitleIcon(const KmString& key)
{
    if (KmGraphicsPixmapItem* icon = m_titleIcon.data())
        icon->setPixmap(key);
}

// The text item measures itself again and the centred row follows its new width. The panel keeps
// its size, so what does not fit the content area is clipped.
void KmMessageBox::setMessage(const KmString& message)
{
    if (KmGraphicsSimpleTextItem* text = m_messageText.data())
        text->setText(message);
}

void KmMessageBox::setMessageIcon(const KmString& key)
{
    if (KmGraphicsPixmapItem* icon = m_messageIcon.data())
        icon->setPixmap(key);
}

void KmMessageBox::setFrameImage(const KmString& key, int margin)
{
    KmGraphicsMarginsPixmapItem* frame = m_frame.data();
    if (!frame)
        return;
    // One margin serves all four sides of the nine-patch.
    frame->setMargins(margin, margin, margin, margin);
    frame->setPixmap(key);
    // setPixmap sizes the item to the image; the anchors give it the panel's size again.
    if (KmWidgetItem* panel = m_panel.data()) {
        if (KmAnchors* anchors = frame->anchors())
            anchors->setFill(panel);
    }
}

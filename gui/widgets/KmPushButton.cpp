/*
 * Builds a push button from a background frame with one image per state and a content child that
 * holds an icon and a label, both made on first use. Anchors place the two in a row, in a column,
 * or as a lone centred text, and a press shifts the whole content by changing the margins of its
 * own anchors. The parts are held weakly, so each method looks them up again and does nothing with
 * a part that is gone. Spacing and size fitting need the icon and the label to exist already, so
 * they come after those are set.
 */
#include "gui/widgets/KmPushButton.h"

#include "gui/app/KmImage.h"
#include "gui/scene/KmAnchors.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButtonEventHandler.h"

KM_DEFINE_CLASS(KmPushButton, KmWidgetItem, kmTag("PBTN"))
KM_REGISTER_CLASS(KmPushButton)

KmPushButton::KmPushButton(KmGraphicsItem* parent)
    : KmWidgetItem(parent)
{
    setName(KmString("pushButton"));
    // A keyboard user reaches every button with Tab and Shift+Tab, and moves on from it.
    setFocusPolicy(focusPolicy() | TabFocus);
    setFlag(TabMovesFocus);
    if (KmGraphicsFrameItem* frame = background()) {
        frame->setMargins(3, 3, 3, 3);
        frame->setStateImage(KmGraphicsFrameItem::HoverState, "kmgui:btn_4word_hover.png");
        frame->setStateImage(KmGraphicsFrameItem::PressedState, "kmgui:btn_4word_pushed.png");
    }
    // Also gives the new button its first size, that of the normal image.
    setImage("kmgui:btn_4word_normal.png");

    // Icon and label hang under this one item, so moving it moves both. It fills the button and
    // follows each later resize.
    if (KmGraphicsItem* content = new KmGraphicsItem(this)) {
        content->setName(KmString("content"));
        if (KmAnchors* anchors = content->anchors())
            anchors->setFill(this);
        m_content = content;
    }
    setWidgetEventHandler(new KmPushButtonEventHandler(this));
}

KmPushButton::~KmPushButton()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

// The image is read back from the frame because its size becomes the button's size. This replaces
// a size set earlier, so a caller wanting another size sets it afterwards.
void KmPushButton::setImage(const KmString& key)
{
    KmGraphicsFrameItem* frame = background();
    if (!frame)
        return;
    frame->setStateImage(KmGraphicsFrameItem::NormalState, key);
    const KmImage image = frame->stateImage(KmGraphicsFrameItem::NormalState);
    resize(image.width(), image.height());
}

void KmPushButton::setImage(const char* key)
{
    setImage(KmString(key));
}

// Unlike setImage, this leaves the button's size alone, even for the normal state.
void KmPushButton::setStateImage(int index, const KmString& key)
{
    if (KmGraphicsFrameItem* frame = background())
        frame->setStateImage(index, key);
}

void KmPushButton::setStateImage(int index, const char* key)
{
    setStateImage(index, KmString(key));
}

KmGraphicsPixmapItem* KmPushButton::ensureIcon()
{
    if (KmGraphicsPixmapItem* icon = m_icon.data())
        return icon;
    KmGraphicsItem* content = m_content.data();
    if (!content)
        return nullptr;
    KmGraphicsPixmapItem* icon = new KmGraphicsPixmapItem(content);
    if (!icon)
        return nullptr;
    icon->setName(KmString("icon"));
    // Hidden until setIcon has given it an image.
    icon->setVisible(false);
    m_icon = icon;
    return icon;
}

// `created` tells the caller that the label is new and has no anchors yet; it stays false for an
// existing label and on failure.
KmGraphicsSimpleTextItem* KmPushButton::ensureLabel(bool* created)
{
    *created = false;
    if (KmGraphicsSimpleTextItem* label = m_label.data())
        return label;
    KmGraphicsItem* content = m_content.data();
    if (!content)
        return nullptr;
    KmGraphicsSimpleTextItem* label = new KmGraphicsSimpleTextItem(content);
    if (!label)
        return nullptr;
    label->setName(KmString("text"));
    label->setVisible(false);
    m_label = label;
    *created = true;
    return label;
}

void KmPushButton::setIcon(const KmString& key)
{
    KmGraphicsPixmapItem* icon = ensureIcon();
    if (!icon)
        return;
    // Centring is for a text without an icon. It must be off before the layout runs, which then
    // hangs an existing label on the icon's edge.
    m_centered = false;
    layoutContent();
    icon->setPixmap(key);
    icon->setVisible(true);
}

void KmPushButton::setIcon(const char* key)
{
    setIcon(KmString(key));
}

void KmPushButton::setText(const KmString& text)
{
    bool created = false;
    KmGraphicsSimpleTextItem* label = ensureLabel(&created);
    if (!label)
        return;
    // An existing label keeps its place; that also keeps a centred text centred.
    if (created)
        layoutContent();
    label->setText(text);
    label->setVisible(true);
}

KmString KmPushButton::text() const
{
    KmGraphicsSimpleTextItem* label = m_label.data();
    return label ? label->text() : KmString();
}

// Removes the icon for good and leaves the label, made here if need be, as the only content. A
// label made here stays hidden until setText.
void KmPushButton::centerText()
{
    delete m_icon.data();
    m_icon.reset();
    bool created = false;
    KmGraphicsSimpleTextItem* label = ensureLabel(&created);
    KmGraphicsItem* content = m_content.data();
    if (!label || !content)
        return;
    // Remembered so that a later layoutContent centres the text again, for instance when setText
    // has to make a new label.
    m_centered = true;
    if (KmAnchors* anchors = label->anchors()) {
        anchors->clear();
        anchors->setCenterIn(content);
    }
}

void KmPushButton::setHorizontal(bool horizontal)
{
    m_horizontal = horizontal;
    m_centered = m_centered && !m_icon;
    layoutContent();
}

void KmPushButton::layoutContent()
{
    KmGraphicsItem* content = m_content.data();
    if (!content)
        return;
    KmGraphicsPixmapItem* icon = m_icon.data();
    KmGraphicsSimpleTextItem* label = m_label.data();
    KmAnchors* iconAnchors = icon ? icon->anchors() : nullptr;
    KmAnchors* labelAnchors = label ? label->anchors() : nullptr;
    // Old anchors go first: a row uses left and vertical centre, a column top and horizontal
    // centre, and a leftover from one would still bind the item in the other.
    if (iconAnchors)
        iconAnchors->clear();
    if (labelAnchors)
        labelAnchors->clear();
    if (m_centered && !icon && labelAnchors) {
        labelAnchors->setCenterIn(content);
        return;
    }
    if (m_horizontal) {
        if (iconAnchors) {
            iconAnchors->setLeft(KmAnchorLine(content, KmAnchorLine::Left));
            iconAnchors->setVerticalCenter(KmAnchorLine(content, KmAnchorLine::VCenter));
        }
        if (labelAnchors) {
            // The label starts where the icon ends, or at the content's own edge when there is no
            // icon.
            labelAnchors->setLeft(icon ? KmAnchorLine(icon, KmAnchorLine::Right) : KmAnchorLine(content, KmAnchorLine::Left));
            labelAnchors->setVerticalCenter(KmAnchorLine(content, KmAnchorLine::VCenter));
        }
    } else {
        if (iconAnchors) {
            iconAnchors->setTop(KmAnchorLine(content, KmAnchorLine::Top));
            iconAnchors->setHorizontalCenter(KmAnchorLine(content, KmAnchorLine::HCenter));
        }
        if (labelAnchors) {
            labelAnchors->setTop(icon ? KmAnchorLine(icon, KmAnchorLine::Bottom) : KmAnchorLine(content, KmAnchorLine::Top));
            labelAnchors->setHorizontalCenter(KmAnchorLine(content, KmAnchorLine::HCenter));
        }
    }
}

void KmPushButton::setSpacing(double iconGap, double textGap, double textTrailing)
{
    KmGraphicsPixmapItem* icon = m_icon.data();
    KmGraphicsSimpleTextItem* label = m_label.data();
    if (!icon || !label)
        return;
    KmAnchors* iconAnchors = icon->anchors();
    KmAnchors* labelAnchors = label->anchors();
    if (!iconAnchors || !labelAnchors)
        return;
    if (m_horizontal) {
        iconAnchors->setLeftMargin(iconGap);
        labelAnchors->setLeftMargin(textGap);
    } else {
        iconAnchors->setTopMargin(iconGap);
        labelAnchors->setTopMargin(textGap);
    }
    // The layout gives the label no right anchor, so in a row this margin moves nothing; it only
    // adds to the width adjustSize computes.
    labelAnchors->setRightMargin(textTrailing);
}

// Fits the button along the layout direction only; the other dimension stays. In a row with an
// icon 16 wide, a label 50 wide and setSpacing(8, 4, 10), the width is 16 + 50 + 8 + 4 + 10 = 88.
void KmPushButton::adjustSize()
{
    KmGraphicsPixmapItem* icon = m_icon.data();
    KmGraphicsSimpleTextItem* label = m_label.data();
    if (!icon || !label)
        return;
    KmAnchors* iconAnchors = icon->anchors();
    KmAnchors* labelAnchors = label->anchors();
    if (!iconAnchors || !labelAnchors)
        return;
    if (m_horizontal)
        setWidth(icon->width() + label->width() + iconAnchors->leftMargin() + labelAnchors->leftMargin()
                 + labelAnchors->rightMargin());
    else
        setHeight(icon->height() + label->height() + iconAnchors->topMargin() + labelAnchors->topMargin()
                  + labelAnchors->bottomMargin());
}

void KmPushButton::offsetContent(bool pressed)
{
    KmGraphicsItem* content = m_content.data();
    KmAnchors* anchors = content ? content->anchors() : nullptr;
    if (!anchors)
        return;
    m_contentOffset = pressed;
    const double dx = pressed ? m_pressOffset.x() : 0.0;
    const double dy = pressed ? m_pressOffset.y() : 0.0;
    // Opposite margins get opposite signs, so the filled content moves without changing size: with
    // an offset of (1, 1) the left edge goes in by 1 and the right edge out by 1. Released, all
    // four return to zero.
    anchors->setLeftMargin(dx);
    anchors->setRightMargin(-dx);
    anchors->setTopMargin(dy);
    anchors->setBottomMargin(-dy);
}

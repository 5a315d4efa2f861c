#include "gui/widgets/KmLabel.h"

#include "gui/core/KmVariant.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmItemChangeListener.h"

KM_DEFINE_CLASS(KmLabel, KmWidgetItem, kmTag("LAEL"))
KM_REGISTER_CLASS(KmLabel)

// Resizes the label whenever its text item's size changes, whoever changed it.
class KmLabel::TextWatch : public KmItemChangeListener {
public:
    explicit TextWatch(KmLabel* label)
        : KmItemChangeListener(Geometry)
        , m_label(label)
    {
    }
    ~TextWatch() override { unwatchAll(); }

    void itemChanged(std::uint32_t, KmGraphicsItem*, const KmVariant& newValue,
                     const KmVariant& oldValue) override
    {
        // Only a change of size: the label moving the text to its centre is none.
        const KmRectF now = newValue.toRectF();
        const KmRectF before = oldValue.toRectF();
        if (now.width() != before.width() || now.height() != before.height())
            m_label->adjustSize();
    }
    void attached(KmGraphicsItem*) override {}
    void detached(KmGraphicsItem*) override {}

private:
    KmLabel* m_label;
};

KmLabel::KmLabel(KmGraphicsItem* parent)
    : KmWidgetItem(parent)
{
    setName(KmString("label"));
    // Presses go through a label to what lies below it.
    setFlags(flags() & ~(Focusable | AcceptsHover | StopsFocusSearch | StopsMouseSearch));
    setFocusPolicy(0);
    setAcceptedMouseButtons(0);

    if (KmGraphicsSimpleTextItem* text = new KmGraphicsSimpleTextItem(this)) {
        text->setName(KmString("text"));
        if (KmAnchors* anchors = text->anchors())
            anchors->setCenterIn(this);
        m_textItem = text;
        m_textWatch.reset(new TextWatch(this));
        if (m_textWatch)
            m_textWatch->watch(text);
    }
    adjustSize();
}

KmLabel::~KmLabel()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
    // The text item goes with the children, later; it must not resize a label half gone.
    m_textWatch.reset();
}

void KmLabel::setText(const KmString& text)
{
    if (KmGraphicsSimpleTextItem* item = textItem())
        item->setText(text);
    adjustSize();
}

KmString KmLabel::text() const
{
    KmGraphicsSimpleTextItem* item = textItem();
    return item ? item->text() : KmString();
}

void KmLabel::adjustSize()
{
    KmGraphicsSimpleTextItem* item = textItem();
    if (!item || m_adjusting)
        return;
    m_adjusting = true;
    const KmRectF measured = item->rect();
    KmGraphicsItem::resize(measured.width() + m_textMargins.left() + m_textMargins.right(),
                           measured.height() + m_textMargins.top() + m_textMargins.bottom());
    m_adjusting = false;
}

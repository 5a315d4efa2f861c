#include "gui/event/KmPropertyAnimation.h"

#include "gui/scene/KmGraphicsItem.h"

KM_DEFINE_CLASS(KmPropertyAnimation, KmVariantAnimation, kmTag("PPAN"))
KM_REGISTER_CLASS(KmPropertyAnimation)

KmPropertyAnimation::KmPropertyAnimation(KmObject* parent)
    : KmVariantAnimation(parent)
{
}

KmPropertyAnimation::KmPropertyAnimation(KmGraphicsItem* target, const KmString& propertyName, KmObject* parent)
    : KmVariantAnimation(parent)
    , m_propertyName(propertyName)
{
    setTargetItem(target);
}

KmPropertyAnimation::~KmPropertyAnimation() = default;

KmGraphicsItem* KmPropertyAnimation::targetObject() const
{
    return m_targetObject.data();
}

void KmPropertyAnimation::attachedToItem(KmGraphicsItem* item)
{
    KmVariantAnimation::attachedToItem(item);
    m_targetObject = item;
}

void KmPropertyAnimation::detachedFromItem(KmGraphicsItem* item)
{
    KmVariantAnimation::detachedFromItem(item);
    if (m_targetObject.data() == item)
        m_targetObject.reset();
}

void KmPropertyAnimation::updateCurrentValue(const KmVariant& value)
{
    // The weak pointer reads null from the start of the item's destruction, before the item
    // gets round to stopping its animations.
    KmGraphicsItem* target = m_targetObject.data();
    if (!target || m_propertyName.isEmpty() || target->isBeingDestroyed())
        return;
    target->setProperty(m_propertyName, value);
}

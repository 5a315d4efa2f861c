#pragma once

#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmVariantAnimation.h"

class KmGraphicsItem;

// Animates a named property of an item ("opacity", or a subclass's such as "flash"): every
// value the animation computes is written with the item's setProperty.
//
// The target is held weakly and the animation is in the target's list of animations, so an
// item destroyed mid-run stops the animation and is never written to again.
class KmPropertyAnimation : public KmVariantAnimation {
    KM_OBJECT(KmPropertyAnimation)

public:
    explicit KmPropertyAnimation(KmObject* parent = nullptr);
    KmPropertyAnimation(KmGraphicsItem* target, const KmString& propertyName, KmObject* parent = nullptr);
    ~KmPropertyAnimation() override;

    // The same as setTargetItem: the animation joins `item`'s list (null leaves it).
    void setTargetObject(KmGraphicsItem* item) { setTargetItem(item); }
    KmGraphicsItem* targetObject() const;
    void setPropertyName(const KmString& name) { m_propertyName = name; }
    const KmString& propertyName() const { return m_propertyName; }

    void attachedToItem(KmGraphicsItem* item) override;
    void detachedFromItem(KmGraphicsItem* item) override;

protected:
    // Writes the value into the target's property; nothing without a live target. May
    // delete the animation.
    void updateCurrentValue(const KmVariant& value) override;

private:
    KmWeakPtr<KmGraphicsItem> m_targetObject;
    KmString m_propertyName;
};

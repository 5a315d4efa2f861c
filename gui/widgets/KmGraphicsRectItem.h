#pragma once

#include "gui/app/KmColor.h"
#include "gui/scene/KmGraphicsItem.h"

// The item's rectangle filled with one colour, opaque white unless told otherwise.
class KmGraphicsRectItem : public KmGraphicsItem {
    KM_OBJECT(KmGraphicsRectItem)

public:
    explicit KmGraphicsRectItem(KmGraphicsItem* parent = nullptr, KmGraphicsScene* scene = nullptr);
    ~KmGraphicsRectItem() override;

    const KmColor& color() const { return m_color; }
    void setColor(const KmColor& color);

    // Where it fills (its rectangle within its bounding rectangle) while the colour is opaque.
    KmRectF opaqueArea() const override;

    void paint(KmPainter* painter, const KmItemPaintOption* option) override;

private:
    KmColor m_color{255, 255, 255, 255};
};

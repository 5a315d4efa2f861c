#pragma once

#include "gui/app/KmImage.h"
#include "gui/core/KmPointF.h"
#include "gui/scene/KmGraphicsItem.h"

// One image drawn stretched over the item, whose rectangle follows the image: setPixmap makes
// the rectangle (0, 0, image width, image height). Anchors may give the item another size
// afterwards (a window background that fills its window); the image is then stretched to it.
class KmGraphicsPixmapItem : public KmGraphicsItem {
    KM_OBJECT(KmGraphicsPixmapItem)

public:
    // The item joins `parent`; only without a parent does `scene` take it as a top-level item.
    explicit KmGraphicsPixmapItem(KmGraphicsItem* parent = nullptr, KmGraphicsScene* scene = nullptr);
    ~KmGraphicsPixmapItem() override;

    const KmImage& pixmap() const { return m_pixmap; }
    // Stores the image, makes the rectangle the image's size and repaints. A null image gives
    // an empty rectangle and nothing is drawn.
    void setPixmap(const KmImage& image);
    // The same for the image of a resource key ("uninstall:title.png").
    void setPixmap(const KmString& key);
    void setPixmap(const char* key);

    // Where the image's top-left corner is drawn, in item coordinates (rounded to whole
    // pixels when painting).
    const KmPointF& offset() const { return m_offset; }
    void setOffset(const KmPointF& offset);

    void paint(KmPainter* painter, const KmItemPaintOption* option) override;

private:
    KmImage m_pixmap;
    KmPointF m_offset;
};

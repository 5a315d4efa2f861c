#pragma once

#include "gui/app/KmImage.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/widgets/KmMargins.h"

// One image drawn as a nine-patch over the item's rectangle: the corners at their natural
// size, the edges repeated at their natural size along their length, the centre stretched.
// The margins are in image pixels and cut the image into those nine parts.
//
// Without margins the whole image is stretched; an item exactly the image's size draws the
// image once as it is.
class KmGraphicsMarginsPixmapItem : public KmGraphicsItem {
    KM_OBJECT(KmGraphicsMarginsPixmapItem)

public:
    explicit KmGraphicsMarginsPixmapItem(KmGraphicsItem* parent = nullptr, KmGraphicsScene* scene = nullptr);
    ~KmGraphicsMarginsPixmapItem() override;

    const KmImage& pixmap() const { return m_pixmap; }
    // Stores the image and resizes the item to the image's width and height (0 x 0 for a null
    // image, which draws nothing).
    void setPixmap(const KmImage& image);
    void setPixmap(const KmString& key);
    void setPixmap(const char* key);

    const KmMargins& margins() const { return m_margins; }
    void setMargins(int left, int top, int right, int bottom);
    void setMargins(const KmMargins& margins);

    bool drawCenter() const { return m_drawCenter; }
    // Whether the stretched centre is drawn; the frame alone otherwise.
    void setDrawCenter(bool drawCenter);

    void paint(KmPainter* painter, const KmItemPaintOption* option) override;

private:
    KmMargins m_margins;
    KmImage m_pixmap;
    bool m_drawCenter = true;
};

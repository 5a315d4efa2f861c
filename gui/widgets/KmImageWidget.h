#pragma once

#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmWidgetItem.h"

// An image centred in a skinned frame (the library's edit-box skin, nine-patch margins 6)
// whose size follows the image: the image's size plus its anchor margins, 2 logical pixels on
// each side. Images are named by resource key, so a window at a display scale above 1 draws
// the key's 2x render at its scale.
//
// A key that does not resolve leaves a null image: the image item is empty and the widget is
// only its frame, 4 x 4. With fixedSize set the widget keeps whatever size it was given and
// the image stays centred in it at its own size.
//
// Ownership: the image item is a child made on the first setImage, held weakly.
class KmImageWidget : public KmWidgetItem {
    KM_OBJECT(KmImageWidget)

public:
    static constexpr int kImageMargin = 2;
    static constexpr int kFrameMargin = 6;

    explicit KmImageWidget(KmGraphicsItem* parent = nullptr);
    ~KmImageWidget() override;

    // Shows the image of `key`, making the image item on first use, and resizes the widget
    // to it unless fixedSize is set.
    void setImage(const KmString& key);
    void setImage(const char* key);
    // The key last given to setImage; empty before.
    const KmString& imageKey() const { return m_imageKey; }
    // Whether the image of imageKey resolved and decoded.
    bool hasImage() const;
    // Null before the first setImage.
    KmGraphicsPixmapItem* imageItem() const { return m_imageItem.data(); }

    bool isFixedSize() const { return m_fixedSize; }
    // When set, the widget's size no longer follows the image.
    void setFixedSize(bool fixed);
    // The widget's size becomes the image's plus the anchor margins (nothing without an
    // image item, or with fixedSize set).
    void adjustSize();

private:
    KmGraphicsPixmapItem* ensureImageItem();

    KmWeakPtr<KmGraphicsPixmapItem> m_imageItem;
    bool m_fixedSize = false;
    KmString m_imageKey;
};

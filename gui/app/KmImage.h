#pragma once

#include "gui/app/KmForward.h"
#include "gui/app/KmGdiplus.h"
#include "gui/core/KmByteArray.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmSize.h"
#include "gui/core/KmString.h"

struct KmEmbeddedTable;

#include <cstdint>
#include <memory>

// The decoded form of one image, shared by every KmImage made for the same resource key and
// by the image cache, allocated from the memory pool. Counted by hand rather than atomically: images belong to the GUI thread.
class KmImageData : public KmPoolAllocated {
public:
    // Decodes `bytes` (PNG, GIF or anything else GDI+ reads). Undecodable or empty bytes give
    // data without a bitmap. The new data holds one reference, owned by the caller. Null only
    // when memory runs out.
    static KmImageData* decode(const KmByteArray& bytes, const KmString& key);
    // The same, but a PNG whose header gives its size is decoded only when its bitmap is first
    // asked for (when it is first drawn): until then the data keeps the bytes and answers size,
    // frames and nullness from the header. A window decodes only what it shows, and the images
    // of states not yet reached (hover, pressed) and skins that are replaced before they are
    // ever drawn cost no decoding at start-up. Bytes that turn out not to decode then leave
    // the data without a bitmap, as `decode` would have. Anything else is decoded at once.
    static KmImageData* decodeWhenDrawn(const KmByteArray& bytes, const KmString& key);

    virtual ~KmImageData();

    void ref() { ++m_refCount; }
    // Drops one reference; the data deletes itself when none is left.
    void deref();

    int refCount() const { return m_refCount; }
    int id() const { return m_id; }
    const KmString& key() const { return m_key; }
    // Decodes first when that was put off.
    Gdiplus::Bitmap* bitmap()
    {
        if (!m_pending.isNull())
            decodePending();
        return m_bitmap.get();
    }
    // Whether the bytes have been decoded (or were undecodable); false while decoding is
    // still put off.
    bool isDecoded() const { return m_pending.isNull(); }
    // No bitmap, nor bytes waiting to become one.
    bool isNull() const { return m_pending.isNull() && !m_bitmap; }
    // The bitmap's size, or the header's while decoding is put off; 0 without either.
    int width() const;
    int height() const;
    int frameCount() const { return m_frameCount; }
    int activeFrame() const { return m_activeFrame; }

    void setActiveFrame(int index);
    int frameDelay() const;

    // Which scaled copy: a part of a frame (in image pixels) at a size in device pixels.
    struct ScaledCopyKey {
        int frame = 0;
        float sourceX = 0;
        float sourceY = 0;
        float sourceWidth = 0;
        float sourceHeight = 0;
        int width = 0;
        int height = 0;
        bool operator==(const ScaledCopyKey& other) const
        {
            return frame == other.frame && sourceX == other.sourceX && sourceY == other.sourceY
                && sourceWidth == other.sourceWidth && sourceHeight == other.sourceHeight && width == other.width
                && height == other.height;
        }
    };
    // Scaled copies of the image kept for the painter (KmPainter::drawImage), so that a skin
    // stretched over a window is filtered once rather than on every repaint. The data owns
    // them; a few are kept, and a new one pushes out the one used least recently. Null when
    // there is none for `key`.
    Gdiplus::Bitmap* scaledCopy(const ScaledCopyKey& key);
    // Keeps `copy` for `key` and returns it.
    Gdiplus::Bitmap* keepScaledCopy(const ScaledCopyKey& key, std::unique_ptr<Gdiplus::Bitmap> copy);
    static constexpr int kMaxScaledCopies = 2;

    // Which way a part of the image is alike: every column the same (each row one colour
    // along it), or every row the same.
    enum Uniformity {
        UniformColumns = 0,
        UniformRows = 1,
    };
    // Whether the part (image pixels of the active frame; cut to the image) is alike along
    // `axis`. A stretch along that axis cannot change such a part's pixels, only repeat them,
    // so the painter draws it without a filtered copy per size and a nine-patch whose centre
    // is alike can repaint only where its length changed. The answer is worked out once per
    // part and frame, by reading the pixels, and kept with the data; false for an empty part,
    // a null image or pixels that cannot be read.
    bool isUniform(int x, int y, int width, int height, Uniformity axis);
    static constexpr int kMaxUniformityAnswers = 4;

    // The image rendered at twice the size for high display scales, or null: looked up once
    // (a missing one is not looked for again), held with a reference.
    KmImageData* doubleSizeVariant();

private:
    KmImageData(const KmString& key, std::unique_ptr<Gdiplus::Bitmap> bitmap);
    void initFrames();
    void decodePending();

    int m_refCount = 1;
    int m_id = 0;
    KmString m_key;
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
    // The encoded bytes while their decoding is put off (null once decoded), and the size
    // their header gives.
    KmByteArray m_pending;
    int m_pendingWidth = 0;
    int m_pendingHeight = 0;
    // The GDI+ frame-delay property item: a header followed by one 32-bit delay per frame, in
    // hundredths of a second. Kept as the raw block GDI+ filled in.
    std::unique_ptr<uint8_t[]> m_frameDelays;
    int m_frameCount = 0;
    int m_activeFrame = 0;
    struct ScaledCopy {
        ScaledCopyKey key;
        std::unique_ptr<Gdiplus::Bitmap> bitmap; // null: an unused place
    };
    // Most recently used first; a fixed few, so that keeping one never allocates.
    ScaledCopy m_scaledCopies[kMaxScaledCopies];
    KmImageData* m_variant = nullptr;
    bool m_variantLooked = false;
    struct UniformityAnswer {
        int frame = 0;
        int x = 0;
        int y = 0;
        int width = 0; // 0: an unused place
        int height = 0;
        Uniformity axis = UniformColumns;
        bool uniform = false;
    };
    // Most recently asked first; a nine-patch asks about its one centre at every repaint.
    UniformityAnswer m_uniformity[kMaxUniformityAnswers];
};

// An image named by a resource key such as "kmgui:shadow.png". Each key is read and decoded
// once per process: the process-wide KmImageCache keeps the data, and every later image for
// the key shares it. Copies share too. A PNG is decoded when it is first drawn (its size comes
// from its header before that; see KmImageData::decodeWhenDrawn). An image is null when it
// has no data or its bytes could not be decoded; drawing a null image draws nothing.
class KmImage {
public:
    KmImage();
    explicit KmImage(const KmUrl& url);
    // The key as text; it is expanded and parsed like any resource key.
    explicit KmImage(const KmString& key);
    explicit KmImage(const char* key);
    ~KmImage();

    KmImage(const KmImage& other);
    KmImage& operator=(const KmImage& other);
    KmImage(KmImage&& other) noexcept;
    KmImage& operator=(KmImage&& other) noexcept;

    // An image decoded from bytes that come from elsewhere than the resource tables (tools,
    // tests). It is not cached; its key is empty.
    static KmImage fromData(const KmByteArray& bytes);

    // Does not decode: a PNG whose decoding is put off counts as an image until a draw finds
    // that its bytes do not decode.
    bool isNull() const { return !m_data || m_data->isNull(); }
    // The shared data's id (unique per decoded key, counting from 1); 0 without data.
    int id() const { return m_data ? m_data->id() : 0; }
    KmString key() const { return m_data ? m_data->key() : KmString(); }
    // Width and height of the bitmap; (0, 0) without one.
    KmSize size() const { return KmSize(width(), height()); }
    int width() const;
    int height() const;

    // Frames of an animated image. A still image has one frame; a null image none.
    int frameCount() const { return m_data ? m_data->frameCount() : 0; }
    int activeFrame() const { return m_data ? m_data->activeFrame() : 0; }
    // Selects frame `index` modulo the frame count; nothing for images of fewer than 2 frames.
    // The frame is a property of the shared data, so every image of the key sees it.
    void setActiveFrame(int index);
    // How long the active frame shows, in milliseconds; 0 for still images.
    int frameDelay() const { return m_data ? m_data->frameDelay() : 0; }

    Gdiplus::Bitmap* bitmap() const { return m_data ? m_data->bitmap() : nullptr; }
    KmImageData* data() const { return m_data; }

    // ---- Display scale ---------------------------------------------------------------------
    // Every skin image may have a variant rendered at twice its size, beside it under the
    // same key with "@2x" before the extension ("res/button_normal@2x.png"). The image to
    // draw at `scale` device pixels per image pixel: the variant nearest at or above that
    // scale, else the largest there is (filtered down or up by the painter), else this one.
    // Sizes, layouts and nine-patch margins always come from this (1x) image.
    KmImage forScale(double scale) const;
    // Whether the part `source` (pixels of this 1x image) is alike along `axis` both here and
    // in the variant drawn at `scale` (the same part there, at its size): what a stretch of
    // it shows then does not depend on the stretch's length (KmImageData::isUniform).
    bool isUniformAt(const KmRect& source, KmImageData::Uniformity axis, double scale) const;
    // The key of the variant at twice the size of the image of `key`: "@2x" before the last
    // file name's extension (or at its end without one); empty for an empty key.
    static KmString doubleSizeKey(const KmString& key);
    // A table of double-size variants, registered with the resources (registerTable) only
    // when the first variant is looked for: a window at 96 DPI never pays for them. The
    // library's own theme variants are added by the library. GUI thread only.
    static void addDoubleSizeTable(const KmEmbeddedTable* table);

private:
    explicit KmImage(KmImageData* adopted);
    void load(const KmUrl& url);

    KmImageData* m_data = nullptr;
};

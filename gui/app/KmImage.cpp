#include "gui/app/KmImage.h"

#include "gui/app/KmImageCache.h"
#include "gui/app/KmResourceLib.h"
#include "gui/app/KmUrl.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmScopedHandle.h"
#include "resources/KmEmbeddedTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The time dimension of animated images, {6AEDBD6D-3FB5-418A-83A6-7F45229DC872}. Spelled out
// here so that the library does not depend on which import library defines GDI+'s GUIDs.
const GUID kFrameDimensionTime = {
    0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

constexpr PROPID kPropertyFrameDelay = 0x5100;

// One reference on a COM stream.
class StreamRef {
public:
    StreamRef() = default;
    ~StreamRef()
    {
        if (m_stream)
            m_stream->Release();
    }
    StreamRef(const StreamRef&) = delete;
    StreamRef& operator=(const StreamRef&) = delete;

    IStream** out() { return &m_stream; }
    IStream* get() const { return m_stream; }

private:
    IStream* m_stream = nullptr;
};

std::unique_ptr<Gdiplus::Bitmap> decodeBitmap(const KmByteArray& bytes)
{
    if (bytes.isNull() || bytes.isEmpty())
        return nullptr;

    // With GMEM_FIXED the handle is the block's address.
    KmScopedGlobal block(GlobalAlloc(GMEM_FIXED, SIZE_T(bytes.size())));
    if (!block)
        return nullptr;
    std::memcpy(block.get(), bytes.constData(), size_t(bytes.size()));

    StreamRef stream;
    // The stream frees the block when its last reference goes; until it exists the block is
    // ours to free, so it is released from our holder only on success.
    if (FAILED(CreateStreamOnHGlobal(block.get(), TRUE, stream.out())) || !stream.get())
        return nullptr;
    block.release();

    // No colour management: skins must show the colours they were drawn with. The bitmap takes
    // its own reference on the stream and reads from it lazily; ours goes with `stream`.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(stream.get(), FALSE));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return bitmap;
}

// The library's theme must be in the resource tables before the first image is looked up,
// because widgets name their default skins by "kmgui:" keys without registering anything.
void registerThemeOnce()
{
    static volatile LONG s_registered = 0;
    if (InterlockedCompareExchange(&s_registered, 1, 0) == 0)
        registerTable(kmThemeTable);
}

volatile LONG g_lastImageId = 0;

// The tables of double-size variants, the library's theme first, and whether they have been
// registered with the resources (on the first look for a variant).
constexpr int kMaxDoubleSizeTables = 8;
const KmEmbeddedTable* g_doubleSizeTables[kMaxDoubleSizeTables] = {&kmThemeTable2x};
int g_doubleSizeTableCount = 1;
bool g_doubleSizeRegistered = false;

void registerDoubleSizeTables()
{
    if (g_doubleSizeRegistered)
        return;
    g_doubleSizeRegistered = true;
    for (int i = 0; i < g_doubleSizeTableCount; ++i)
        registerTable(*g_doubleSizeTables[i]);
}

} // namespace

// ---- KmImageData ---------------------------------------------------------------------------

KmImageData::KmImageData(const KmString& key, std::unique_ptr<Gdiplus::Bitmap> bitmap)
    : m_id(int(InterlockedIncrement(&g_lastImageId)))
    , m_key(key)
    , m_bitmap(std::move(bitmap))
{
}

KmImageData::~KmImageData()
{
    if (m_variant)
        m_variant->deref();
}

KmImageData* KmImageData::doubleSizeVariant()
{
    if (m_variantLooked)
        return m_variant;
    m_variantLooked = true;
    const KmString key = KmImage::doubleSizeKey(m_key);
    if (key.isEmpty() || !m_bitmap)
        return nullptr;
    registerDoubleSizeTables();
    KmImage variant(key);
    if (variant.isNull())
        return nullptr;
    m_variant = variant.data();
    m_variant->ref();
    return m_variant;
}

KmImageData* KmImageData::decode(const KmByteArray& bytes, const KmString& key)
{
    // The pool's operator new yields null instead of throwing when memory runs out.
    KmImageData* data = new KmImageData(key, decodeBitmap(bytes));
    if (data)
        data->initFrames();
    return data;
}

namespace {

uint32_t bigEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// The width and height in a PNG's header: the signature, then IHDR as the first chunk (13
// bytes of data). False for anything else, or sizes no decoder would make a bitmap of.
bool pngHeaderSize(const KmByteArray& bytes, int* width, int* height)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.isNull() || bytes.size() < 8 + 8 + 13)
        return false;
    const char* data = bytes.constData();
    if (std::memcmp(data, kSignature, 8) != 0 || bigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = bigEndian32(data + 16);
    const uint32_t h = bigEndian32(data + 20);
    constexpr uint32_t kLimit = 1u << 16;
    if (w == 0 || h == 0 || w > kLimit || h > kLimit)
        return false;
    *width = int(w);
    *height = int(h);
    return true;
}

} // namespace

KmImageData* KmImageData::decodeWhenDrawn(const KmByteArray& bytes, const KmString& key)
{
    int width = 0;
    int height = 0;
    if (!pngHeaderSize(bytes, &width, &height))
        return decode(bytes, key);
    KmImageData* data = new KmImageData(key, nullptr);
    if (!data)
        return nullptr;
    data->m_pending = bytes;
    data->m_pendingWidth = width;
    data->m_pendingHeight = height;
    // GDI+ reads one frame from a PNG.
    data->m_frameCount = 1;
    return data;
}

void KmImageData::decodePending()
{
    const KmByteArray bytes = m_pending;
    m_pending = KmByteArray();
    m_bitmap = decodeBitmap(bytes);
    initFrames();
}

int KmImageData::width() const
{
    if (!m_pending.isNull())
        return m_pendingWidth;
    return m_bitmap ? int(m_bitmap->GetWidth()) : 0;
}

int KmImageData::height() const
{
    if (!m_pending.isNull())
        return m_pendingHeight;
    return m_bitmap ? int(m_bitmap->GetHeight()) : 0;
}

void KmImageData::deref()
{
    if (--m_refCount == 0)
        delete this;
}

void KmImageData::initFrames()
{
    m_frameCount = 0;
    m_activeFrame = 0;
    m_frameDelays.reset();
    if (!m_bitmap)
        return;

    const UINT dimensionCount = m_bitmap->GetFrameDimensionsCount();
    if (dimensionCount == 0) {
        m_frameCount = 1;
        return;
    }
    std::vector<GUID> dimensions(dimensionCount);
    const Gdiplus::Status status = m_bitmap->GetFrameDimensionsList(dimensions.data(), dimensionCount);
    if (status != Gdiplus::Ok) {
        KmDebugMessage(0) << "KmImage::initFrames" << int(status);
        // The bitmap itself decoded, so it still shows as a still image.
        m_frameCount = 1;
        return;
    }
    m_frameCount = int(m_bitmap->GetFrameCount(&dimensions[0]));
    if (m_frameCount < 2)
        return;

    const UINT size = m_bitmap->GetPropertyItemSize(kPropertyFrameDelay);
    if (size < sizeof(Gdiplus::PropertyItem))
        return;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (!block)
        return;
    if (m_bitmap->GetPropertyItem(kPropertyFrameDelay, size,
                                  reinterpret_cast<Gdiplus::PropertyItem*>(block.get()))
        == Gdiplus::Ok)
        m_frameDelays = std::move(block);
}

void KmImageData::setActiveFrame(int index)
{
    if (!m_bitmap || m_frameCount < 2)
        return;
    // A negative index counts back from the end instead of selecting a frame that is not there.
    int frame = index % m_frameCount;
    if (frame < 0)
        frame += m_frameCount;
    m_activeFrame = frame;
    const Gdiplus::Status status = m_bitmap->SelectActiveFrame(&kFrameDimensionTime, UINT(frame));
    if (status != Gdiplus::Ok)
        KmDebugMessage(0) << "KmImage::setActiveFrame" << int(status);
}

int KmImageData::frameDelay() const
{
    if (m_frameCount <= 1 || !m_frameDelays)
        return 0;
    const auto* item = reinterpret_cast<const Gdiplus::PropertyItem*>(m_frameDelays.get());
    // The property may list fewer delays than the image has frames; a frame without one has
    // no delay rather than one read from beyond the block.
    if (!item->value || ULONG(m_activeFrame + 1) * sizeof(LONG) > item->length)
        return 0;
    return int(static_cast<const LONG*>(item->value)[m_activeFrame]) * 10;
}

Gdiplus::Bitmap* KmImageData::scaledCopy(const ScaledCopyKey& key)
{
    for (int i = 0; i < kMaxScaledCopies; ++i) {
        if (!m_scaledCopies[i].bitmap || !(m_scaledCopies[i].key == key))
            continue;
        std::rotate(m_scaledCopies, m_scaledCopies + i, m_scaledCopies + i + 1);
        return m_scaledCopies[0].bitmap.get();
    }
    return nullptr;
}

Gdiplus::Bitmap* KmImageData::keepScaledCopy(const ScaledCopyKey& key, std::unique_ptr<Gdiplus::Bitmap> copy)
{
    if (!copy)
        return nullptr;
    // The least recently used place goes to the front and takes the new copy.
    std::rotate(m_scaledCopies, m_scaledCopies + kMaxScaledCopies - 1, m_scaledCopies + kMaxScaledCopies);
    m_scaledCopies[0].key = key;
    m_scaledCopies[0].bitmap = std::move(copy);
    return m_scaledCopies[0].bitmap.get();
}

namespace {

// Whether the pixels of `part` (inside the bitmap) are alike along `axis`, compared as stored
// in straight colours: two pixels are alike only when all four channels are. `readable`
// turns false when the pixels cannot be read.
bool isUniformPart(Gdiplus::Bitmap* image, const Gdiplus::Rect& part, KmImageData::Uniformity axis, bool* readable)
{
    Gdiplus::Rect locked = part;
    Gdiplus::BitmapData pixels = {};
    if (image->LockBits(&locked, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &pixels) != Gdiplus::Ok) {
        *readable = false;
        return false;
    }
    const uint8_t* base = static_cast<const uint8_t*>(pixels.Scan0);
    const auto pixel = [&](int column, int row) {
        uint32_t value;
        std::memcpy(&value, base + ptrdiff_t(row) * pixels.Stride + ptrdiff_t(column) * 4, sizeof value);
        return value;
    };
    bool uniform = true;
    for (int row = 0; uniform && row < part.Height; ++row)
        for (int column = 0; uniform && column < part.Width; ++column)
            uniform = axis == KmImageData::UniformColumns ? pixel(column, row) == pixel(0, row)
                                                          : pixel(column, row) == pixel(column, 0);
    image->UnlockBits(&pixels);
    return uniform;
}

} // namespace

bool KmImageData::isUniform(int x, int y, int width, int height, Uniformity axis)
{
    Gdiplus::Bitmap* image = bitmap();
    if (!image)
        return false;
    // Cut to the image, so that a part reaching past its edges asks only about pixels there.
    const int imageWidth = int(image->GetWidth());
    const int imageHeight = int(image->GetHeight());
    const int left = std::max(0, x);
    const int top = std::max(0, y);
    const int right = std::min(imageWidth, x + std::max(0, width));
    const int bottom = std::min(imageHeight, y + std::max(0, height));
    if (right <= left || bottom <= top)
        return false;
    UniformityAnswer asked;
    asked.frame = m_activeFrame;
    asked.x = left;
    asked.y = top;
    asked.width = right - left;
    asked.height = bottom - top;
    asked.axis = axis;
    for (int i = 0; i < kMaxUniformityAnswers; ++i) {
        const UniformityAnswer& kept = m_uniformity[i];
        if (kept.width == 0 || kept.frame != asked.frame || kept.x != asked.x || kept.y != asked.y
            || kept.width != asked.width || kept.height != asked.height || kept.axis != asked.axis)
            continue;
        std::rotate(m_uniformity, m_uniformity + i, m_uniformity + i + 1);
        return m_uniformity[0].uniform;
    }

    // A first line across the axis settles most images at once (few pictures are alike along
    // their first row), at the cost of a line instead of the whole part.
    const Gdiplus::Rect part(left, top, asked.width, asked.height);
    const Gdiplus::Rect firstLine(left, top, axis == UniformColumns ? asked.width : 1,
                                  axis == UniformColumns ? 1 : asked.height);
    bool readable = true;
    const bool uniform = isUniformPart(image, firstLine, axis, &readable) && readable
        && isUniformPart(image, part, axis, &readable) && readable;
    if (!readable)
        return false;
    asked.uniform = uniform;
    std::rotate(m_uniformity, m_uniformity + kMaxUniformityAnswers - 1, m_uniformity + kMaxUniformityAnswers);
    m_uniformity[0] = asked;
    return uniform;
}

// ---- KmImage -------------------------------------------------------------------------------

KmImage::KmImage() = default;

KmImage::KmImage(KmImageData* adopted)
    : m_data(adopted)
{
}

KmImage::KmImage(const KmUrl& url)
{
    load(url);
}

KmImage::KmImage(const KmString& key)
{
    load(KmUrl(key));
}

KmImage::KmImage(const char* key)
{
    load(KmUrl(KmString(key)));
}

KmImage::~KmImage()
{
    if (m_data)
        m_data->deref();
}

KmImage::KmImage(const KmImage& other)
    : m_data(other.m_data)
{
    if (m_data)
        m_data->ref();
}

KmImage& KmImage::operator=(const KmImage& other)
{
    if (other.m_data)
        other.m_data->ref();
    if (m_data)
        m_data->deref();
    m_data = other.m_data;
    return *this;
}

KmImage::KmImage(KmImage&& other) noexcept
    : m_data(other.m_data)
{
    other.m_data = nullptr;
}

KmImage& KmImage::operator=(KmImage&& other) noexcept
{
    if (this != &other) {
        if (m_data)
            m_data->deref();
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

KmImage KmImage::fromData(const KmByteArray& bytes)
{
    return KmImage(KmImageData::decode(bytes, KmString()));
}

void KmImage::load(const KmUrl& url)
{
    registerThemeOnce();
    KmImageCache* cache = KmImageCache::instance();
    const KmString key = url.toString();
    if (cache) {
        if (KmImageData* cached = cache->find(key)) {
            cached->ref();
            m_data = cached;
            return;
        }
    }

    KmResourceLib* resources = KmResourceLib::instance();
    if (!resources)
        return;
    const KmByteArray bytes = resources->read(url);
    // A missing resource is not remembered, so that a later request can find it once it has
    // been registered.
    if (bytes.isNull() || bytes.isEmpty())
        return;
    KmImageData* data = KmImageData::decodeWhenDrawn(bytes, key);
    if (!data)
        return;
    if (cache) {
        data->ref(); // the image's reference; the cache keeps the one `decode` made
        cache->insert(data);
    }
    m_data = data;
}

int KmImage::width() const
{
    return m_data ? m_data->width() : 0;
}

int KmImage::height() const
{
    return m_data ? m_data->height() : 0;
}

void KmImage::setActiveFrame(int index)
{
    if (m_data)
        m_data->setActiveFrame(index);
}

// ---- Display scale ---------------------------------------------------------------------------

KmString KmImage::doubleSizeKey(const KmString& key)
{
    if (key.isEmpty())
        return KmString();
    const int slash = std::max(std::max(key.lastIndexOf(L'/'), key.lastIndexOf(L'\\')), key.lastIndexOf(L':'));
    const int dot = key.lastIndexOf(L'.');
    if (dot <= slash + 1)
        return key + KmString(L"@2x");
    return key.left(dot) + KmString(L"@2x") + key.mid(dot);
}

void KmImage::addDoubleSizeTable(const KmEmbeddedTable* table)
{
    if (!table)
        return;
    for (int i = 0; i < g_doubleSizeTableCount; ++i) {
        if (g_doubleSizeTables[i] == table)
            return;
    }
    if (g_doubleSizeTableCount == kMaxDoubleSizeTables) {
        KmDebugMessage() << "KmImage::addDoubleSizeTable: too many tables";
        return;
    }
    g_doubleSizeTables[g_doubleSizeTableCount++] = table;
    // Once variants have been looked for, a table added later is registered at once.
    if (g_doubleSizeRegistered)
        registerTable(*table);
}

KmImage KmImage::forScale(double scale) const
{
    // There are two sizes: above 1 the 2x image is the nearest at or above any scale (and the
    // largest there is beyond 2).
    if (!m_data || !m_data->bitmap() || !(scale > 1.0 + 1e-6))
        return *this;
    KmImageData* variant = m_data->doubleSizeVariant();
    if (!variant || !variant->bitmap())
        return *this;
    variant->ref();
    return KmImage(variant);
}

bool KmImage::isUniformAt(const KmRect& source, KmImageData::Uniformity axis, double scale) const
{
    if (!m_data || source.width() <= 0 || source.height() <= 0
        || !m_data->isUniform(source.x(), source.y(), source.width(), source.height(), axis))
        return false;
    const KmImage drawn = forScale(scale);
    if (drawn.data() == m_data)
        return true;
    // The variant's part covers every pixel the 1x part maps onto, rounded outwards.
    const double rx = double(drawn.width()) / width();
    const double ry = double(drawn.height()) / height();
    const int left = int(std::floor(source.x() * rx));
    const int top = int(std::floor(source.y() * ry));
    const int right = int(std::ceil((source.x() + source.width()) * rx));
    const int bottom = int(std::ceil((source.y() + source.height()) * ry));
    return drawn.data()->isUniform(left, top, right - left, bottom - top, axis);
}

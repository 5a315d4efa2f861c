#include "gui/core/KmVariant.h"

#include "gui/core/KmMemPool.h"

#include <new>

// ---- Heap copies ---------------------------------------------------------------------------

namespace {

// The copy was built by placement new in mp_alloc memory, so the destructor is run by hand and the
// block goes back through mp_free; delete would use the wrong allocator. T must be the type that
// was built there.
template <class T> void destroyHeap(void* heap)
{
    static_cast<T*>(heap)->~T();
    mp_free(heap);
}

} // namespace

template <class T> void KmVariant::setHeap(Type type, const T& value)
{
    releaseHeap();
    void* memory = mp_alloc(sizeof(T));
    if (!memory) {
        m_value.heap = nullptr;
        // Same type word as after clear: type 0 and null, so no getter takes the missing copy for
        // a value.
        m_type = (m_type & kOwnerFlag) | kNullFlag;
        return;
    }
    m_value.heap = new (memory) T(value);
    m_type = (m_type & kOwnerFlag) | type;
}

template <class T> T KmVariant::heapGet(Type wanted, const T& fallback, bool* ok) const
{
    // The type is compared before the cast, since the pointer is only meaningful for the type that
    // was stored. A null pointer also ends in the fallback with *ok false.
    const T* held = type() == wanted ? static_cast<const T*>(m_value.heap) : nullptr;
    if (ok)
        *ok = held != nullptr;
    return held ? *held : fallback;
}

// Leaves the type number as it was, so the caller must write a new type word or a new pointer
// next, as clear, setInline and setHeap do.
void KmVariant::releaseHeap()
{
    // The type test comes first because the pointer shares its bytes with the inline values: an
    // Int of 5 would otherwise look like an address to free.
    if (!isHeapType(type()) || !m_value.heap)
        return;
    // Needs a case for each type that isHeapType accepts (11 to 18). One that fell to the default
    // would lose its block when the pointer is nulled below.
    switch (type()) {
    case RectF: destroyHeap<KmRectF>(m_value.heap); break;
    case Rect: destroyHeap<KmRect>(m_value.heap); break;
    case PointF: destroyHeap<KmPointF>(m_value.heap); break;
    case Point: destroyHeap<KmPoint>(m_value.heap); break;
    case SizeF: destroyHeap<KmSizeF>(m_value.heap); break;
    case Size: destroyHeap<KmSize>(m_value.heap); break;
    case String: destroyHeap<KmString>(m_value.heap); break;
    case Quad: destroyHeap<Quadruple>(m_value.heap); break;
    default: break;
    }
    m_value.heap = nullptr;
}

void KmVariant::clear()
{
    releaseHeap();
    m_value.u64 = 0;
    // An Int with the owner flag, 0x40000004, becomes 0xC0000000: type 0, owner flag kept, null
    // flag set.
    m_type = (m_type & kOwnerFlag) | kNullFlag;
}

// ---- Copying -------------------------------------------------------------------------------

KmVariant::KmVariant(const KmVariant& other)
{
    *this = other;
}

KmVariant KmVariant::fromObject(KmRttiObject* object)
{
    KmVariant result;
    result.setObject(object);
    return result;
}

KmVariant& KmVariant::operator=(const KmVariant& other)
{
    if (this == &other)
        return *this;
    const bool sameType = type() == other.type();
    if (!sameType)
        clear();
    // Type number and null flag travel together, the owner flag does not. Assigning a null Int
    // (0x80000004) to a Double with the owner flag (0x40000006) gives 0xC0000004.
    const std::uint32_t taken = other.m_type & ~kOwnerFlag;
    if (!isHeapType(other.type())) {
        // Overwriting the union loses no heap copy here: either clear has just run, or both sides
        // hold the same inline type. For Object only the pointer is copied.
        m_value = other.m_value;
        m_type = (m_type & kOwnerFlag) | taken;
        return *this;
    }
    if (!other.m_value.heap) {
        clear();
        return *this;
    }
    // The same heap type already here: overwrite its copy instead of allocating a new one.
    if (sameType && m_value.heap) {
        switch (type()) {
        case RectF: *static_cast<KmRectF*>(m_value.heap) = *static_cast<const KmRectF*>(other.m_value.heap); break;
        case Rect: *static_cast<KmRect*>(m_value.heap) = *static_cast<const KmRect*>(other.m_value.heap); break;
        case PointF: *static_cast<KmPointF*>(m_value.heap) = *static_cast<const KmPointF*>(other.m_value.heap); break;
        case Point: *static_cast<KmPoint*>(m_value.heap) = *static_cast<const KmPoint*>(other.m_value.heap); break;
        case SizeF: *static_cast<KmSizeF*>(m_value.heap) = *static_cast<const KmSizeF*>(other.m_value.heap); break;
        case Size: *static_cast<KmSize*>(m_value.heap) = *static_cast<const KmSize*>(other.m_value.heap); break;
        case String: *static_cast<KmString*>(m_value.heap) = *static_cast<const KmString*>(other.m_value.heap); break;
        case Quad: *static_cast<Quadruple*>(m_value.heap) = *static_cast<const Quadruple*>(other.m_value.heap); break;
        default: break;
        }
        m_type = (m_type & kOwnerFlag) | taken;
        return *this;
    }
    // Reached when the target has no copy to overwrite. The case picks T for setHeap, which
    // allocates a fresh block.
    switch (other.type()) {
    case RectF: setHeap(RectF, *static_cast<const KmRectF*>(other.m_value.heap)); break;
    case Rect: setHeap(Rect, *static_cast<const KmRect*>(other.m_value.heap)); break;
    case PointF: setHeap(PointF, *static_cast<const KmPointF*>(other.m_value.heap)); break;
    case Point: setHeap(Point, *static_cast<const KmPoint*>(other.m_value.heap)); break;
    case SizeF: setHeap(SizeF, *static_cast<const KmSizeF*>(other.m_value.heap)); break;
    case Size: setHeap(Size, *static_cast<const KmSize*>(other.m_value.heap)); break;
    case String: setHeap(String, *static_cast<const KmString*>(other.m_value.heap)); break;
    case Quad: setHeap(Quad, *static_cast<const Quadruple*>(other.m_value.heap)); break;
    default: break;
    }
    // setHeap has cleared the null flag, so it is taken from the source again. After a failed
    // allocation the pointer is null and the cleared type word must stay, or it would name a value
    // that is not there.
    if (m_value.heap)
        m_type = (m_type & kOwnerFlag) | taken;
    return *this;
}

// No conversion takes place: Int 1 and Double 1.0 are unequal. Two variants without a value are
// equal, and a Double holding NaN is unequal even to itself.
bool KmVariant::operator==(const KmVariant& other) const
{
    if (type() != other.type())
        return false;
    switch (type()) {
    case Invalid: return true;
    case Int8: return m_value.i8 == other.m_value.i8;
    case UInt8: return m_value.u8 == other.m_value.u8;
    case Bool: return m_value.b == other.m_value.b;
    case Int: return m_value.i32 == other.m_value.i32;
    case UInt: return m_value.u32 == other.m_value.u32;
    case Double: return m_value.d == other.m_value.d;
    case Float: return m_value.f == other.m_value.f;
    case Int64: return m_value.i64 == other.m_value.i64;
    case UInt64: return m_value.u64 == other.m_value.u64;
    // Compares identity, not the contents of the objects.
    case Object: return m_value.object == other.m_value.object;
    // From here on the getters do the comparing, so temporary copies are made of both sides.
    case RectF: return toRectF() == other.toRectF();
    case Rect: return toRect() == other.toRect();
    case PointF: return toPointF() == other.toPointF();
    case Point: return toPoint() == other.toPoint();
    case SizeF: return toSizeF() == other.toSizeF();
    case Size: return toSize() == other.toSize();
    case String: return toString() == other.toString();
    case Quad: return toQuadruple() == other.toQuadruple();
    }
    return false;
}

// ---- Setters -------------------------------------------------------------------------------

void KmVariant::setInline(Type type, const Value& value)
{
    // Must come before the assignment, which overwrites the only pointer to the old copy.
    releaseHeap();
    m_value = value;
    m_type = (m_type & kOwnerFlag) | type;
}

// This setter and those down to setObject fill one union member and leave the release and the type
// word to setInline.
void KmVariant::setInt8(std::int8_t value)
{
    Value v{};
    v.i8 = value;
    setInline(Int8, v);
}

void KmVariant::setUInt8(std::uint8_t value)
{
    Value v{};
    v.u8 = value;
    setInline(UInt8, v);
}

void KmVariant::setBool(bool value)
{
    Value v{};
    v.b = value;
    setInline(Bool, v);
}

void KmVariant::setInt(std::int32_t value)
{
    Value v{};
    v.i32 = value;
    setInline(Int, v);
}

void KmVariant::setUInt(std::uint32_t value)
{
    Value v{};
    v.u32 = value;
    setInline(UInt, v);
}

void KmVariant::setDouble(double value)
{
    Value v{};
    v.d = value;
    setInline(Double, v);
}

void KmVariant::setFloat(float value)
{
    Value v{};
    v.f = value;
    setInline(Float, v);
}

void KmVariant::setInt64(std::int64_t value)
{
    Value v{};
    v.i64 = value;
    setInline(Int64, v);
}

void KmVariant::setUInt64(std::uint64_t value)
{
    Value v{};
    v.u64 = value;
    setInline(UInt64, v);
}

// Stores the bare pointer. Object (10) lies below the heap range, so releaseHeap never frees it,
// and the caller must see that the object outlives its use here.
void KmVariant::setObject(KmRttiObject* object)
{
    Value v{};
    v.object = object;
    setInline(Object, v);
}

// These setters allocate a new block even when the variant already holds the same type; only
// operator= reuses one.
void KmVariant::setRectF(const KmRectF& value) { setHeap(RectF, value); }
void KmVariant::setRect(const KmRect& value) { setHeap(Rect, value); }
void KmVariant::setPointF(const KmPointF& value) { setHeap(PointF, value); }
void KmVariant::setPoint(const KmPoint& value) { setHeap(Point, value); }
void KmVariant::setSizeF(const KmSizeF& value) { setHeap(SizeF, value); }
void KmVariant::setSize(const KmSize& value) { setHeap(Size, value); }
void KmVariant::setString(const KmString& value) { setHeap(String, value); }
void KmVariant::setQuadruple(const Quadruple& value) { setHeap(Quad, value); }

// ---- Getters -------------------------------------------------------------------------------

namespace {

// The value comes in by reference, so the getters can name their union member without reading it;
// it is read only when the type matched.
template <class T> T report(bool* ok, bool success, const T& value, const T& fallback)
{
    if (ok)
        *ok = success;
    return success ? value : fallback;
}

} // namespace

std::int8_t KmVariant::toInt8(bool* ok) const { return report<std::int8_t>(ok, type() == Int8, m_value.i8, 0); }
std::uint8_t KmVariant::toUInt8(bool* ok) const { return report<std::uint8_t>(ok, type() == UInt8, m_value.u8, 0); }
bool KmVariant::toBool(bool* ok) const { return report<bool>(ok, type() == Bool, m_value.b, false); }
std::int32_t KmVariant::toInt(bool* ok) const { return report<std::int32_t>(ok, type() == Int, m_value.i32, 0); }
std::uint32_t KmVariant::toUInt(bool* ok) const { return report<std::uint32_t>(ok, type() == UInt, m_value.u32, 0); }
double KmVariant::toDouble(bool* ok) const { return report<double>(ok, type() == Double, m_value.d, 0.0); }
float KmVariant::toFloat(bool* ok) const { return report<float>(ok, type() == Float, m_value.f, 0.0f); }
std::int64_t KmVariant::toInt64(bool* ok) const { return report<std::int64_t>(ok, type() == Int64, m_value.i64, 0); }
std::uint64_t KmVariant::toUInt64(bool* ok) const { return report<std::uint64_t>(ok, type() == UInt64, m_value.u64, 0); }

KmRttiObject* KmVariant::toObject(bool* ok) const
{
    return report<KmRttiObject*>(ok, type() == Object, m_value.object, nullptr);
}

KmRectF KmVariant::toRectF(bool* ok) const { return heapGet<KmRectF>(RectF, KmRectF(), ok); }
KmRect KmVariant::toRect(bool* ok) const { return heapGet<KmRect>(Rect, KmRect(), ok); }
KmPointF KmVariant::toPointF(bool* ok) const { return heapGet<KmPointF>(PointF, KmPointF(), ok); }
KmPoint KmVariant::toPoint(bool* ok) const { return heapGet<KmPoint>(Point, KmPoint(), ok); }
KmSizeF KmVariant::toSizeF(bool* ok) const { return heapGet<KmSizeF>(SizeF, KmSizeF(), ok); }
KmSize KmVariant::toSize(bool* ok) const { return heapGet<KmSize>(Size, KmSize(), ok); }
KmString KmVariant::toString(bool* ok) const { return heapGet<KmString>(String, KmString(), ok); }
KmVariant::Quadruple KmVariant::toQuadruple(bool* ok) const { return heapGet<Quadruple>(Quad, Quadruple(), ok); }

// ---- Numeric readings ----------------------------------------------------------------------

double KmVariant::asDouble(bool* ok) const
{
    bool numeric = true;
    double value = 0;
    switch (type()) {
    case Int8: value = m_value.i8; break;
    case UInt8: value = m_value.u8; break;
    case Bool: value = m_value.b ? 1 : 0; break;
    case Int: value = m_value.i32; break;
    case UInt: value = m_value.u32; break;
    case Double: value = m_value.d; break;
    case Float: value = m_value.f; break;
    // Doubles hold whole numbers exactly only up to 2^53, so larger 64-bit values may be rounded:
    // 9007199254740993 reads as 9007199254740992.
    case Int64: value = static_cast<double>(m_value.i64); break;
    case UInt64: value = static_cast<double>(m_value.u64); break;
    // No value, objects and all heap types end here, with the result left at 0.
    default: numeric = false; break;
    }
    if (ok)
        *ok = numeric;
    return value;
}

// Floating-point values are clamped, but wider integers are cast and keep their low 32 bits: a
// UInt of 4294967295 reads as -1 and an Int64 of 4294967297 as 1.
std::int32_t KmVariant::asInt(bool* ok) const
{
    bool numeric = true;
    std::int32_t value = 0;
    // Converting an out-of-range double to an integer is undefined in C++, so the limits are
    // tested before the cast: 3e9 gives 2147483647, and -2.9 gives -2.
    auto fromDouble = [](double d) -> std::int32_t {
        // Only NaN differs from itself. It would pass both range tests below and reach the cast.
        if (!(d == d))
            return 0;
        if (d >= 2147483647.0)
            return 2147483647;
        // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the negated
        // literal would have another type.
        if (d <= -2147483648.0)
            return -2147483647 - 1;
        return static_cast<std::int32_t>(d);
    };
    switch (type()) {
    case Int8: value = m_value.i8; break;
    case UInt8: value = m_value.u8; break;
    case Bool: value = m_value.b ? 1 : 0; break;
    case Int: value = m_value.i32; break;
    case UInt: value = static_cast<std::int32_t>(m_value.u32); break;
    case Double: value = fromDouble(m_value.d); break;
    // Widening a float to double is exact, so the same limits serve both types.
    case Float: value = fromDouble(m_value.f); break;
    case Int64: value = static_cast<std::int32_t>(m_value.i64); break;
    case UInt64: value = static_cast<std::int32_t>(m_value.u64); break;
    default: numeric = false; break;
    }
    if (ok)
        *ok = numeric;
    return value;
}

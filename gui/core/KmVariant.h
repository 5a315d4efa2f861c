#pragma once

#include "gui/core/KmPoint.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmSize.h"
#include "gui/core/KmSizeF.h"
#include "gui/core/KmString.h"

#include <cstdint>

class KmRttiObject;

// A tagged value: what property-change notifications and animations carry.
//
// It holds an 8-byte value field (the value itself for types up to 64 bits, else a pointer to
// a heap copy from the memory pool) and a type word: bits 0 to 29 the type number (0 = no
// value), bit 30 a flag that belongs to the variant's owner and that assignments leave as
// they find it, bit 31 the null flag (set by clear and setNull, cleared by every setter).
//
// Getters take an optional success flag: when the variant holds exactly that type the value
// comes back and the flag is set; otherwise the flag is cleared and a default comes back
// (0, a zero rectangle, point or size, or for KmRect the null rectangle).
//
// Like the other value types it is not thread-safe.
class KmVariant {
public:
    enum Type : std::uint32_t {
        Invalid = 0,
        Int8 = 1,
        UInt8 = 2,
        Bool = 3,
        Int = 4,
        UInt = 5, // flag words
        Double = 6,
        Float = 7,
        Int64 = 8,
        UInt64 = 9,
        Object = 10, // a library object (an item), not owned
        RectF = 11,
        Rect = 12,
        PointF = 13,
        Point = 14,
        SizeF = 15,
        Size = 16,
        String = 17,
        Quad = 18, // four 32-bit values
    };
    static constexpr std::uint32_t kTypeMask = 0x3FFFFFFF;
    static constexpr std::uint32_t kOwnerFlag = 0x40000000;
    static constexpr std::uint32_t kNullFlag = 0x80000000;

    // Four 32-bit values (margins, paddings, colour quadruples), stored as a heap copy.
    struct Quadruple {
        std::int32_t values[4] = {0, 0, 0, 0};
        friend bool operator==(const Quadruple& a, const Quadruple& b)
        {
            return a.values[0] == b.values[0] && a.values[1] == b.values[1] && a.values[2] == b.values[2]
                && a.values[3] == b.values[3];
        }
    };

    // No value: type 0 with the null flag set.
    KmVariant() = default;
    KmVariant(bool value) { setBool(value); }
    KmVariant(int value) { setInt(value); }
    KmVariant(unsigned value) { setUInt(value); }
    KmVariant(double value) { setDouble(value); }
    KmVariant(float value) { setFloat(value); }
    KmVariant(long long value) { setInt64(value); }
    KmVariant(unsigned long long value) { setUInt64(value); }
    // An object reference, not owned. Only a pointer of exactly this type converts; any other
    // pointer (a const one, a KmObject, an item known only by a forward declaration) would
    // otherwise silently become a bool, so the two templates below refuse it at compile
    // time. Objects of derived classes come in through fromObject.
    KmVariant(KmRttiObject* object) { setObject(object); }
    template <class T>
    KmVariant(T*) = delete;
    template <class T>
    KmVariant(const T*) = delete;
    KmVariant(const KmRectF& value) { setRectF(value); }
    KmVariant(const KmRect& value) { setRect(value); }
    KmVariant(const KmPointF& value) { setPointF(value); }
    KmVariant(const KmPoint& value) { setPoint(value); }
    KmVariant(const KmSizeF& value) { setSizeF(value); }
    KmVariant(const KmSize& value) { setSize(value); }
    KmVariant(const KmString& value) { setString(value); }
    // Text literals become strings (without these they would silently convert to bool).
    KmVariant(const char* text) { setString(KmString(text)); }
    KmVariant(const wchar_t* text) { setString(KmString(text)); }
    KmVariant(const Quadruple& value) { setQuadruple(value); }
    // A copy of the value; the owner flag of the new variant starts clear.
    KmVariant(const KmVariant& other);

    // The explicit way in for library objects (items, animations): the reference, not owned.
    static KmVariant fromObject(KmRttiObject* object);
    ~KmVariant() { clear(); }

    // Self-assignment does nothing. Otherwise a target of another type is cleared first, the
    // value is copied (into the target's existing heap copy when the types were equal; strings
    // are shared), and the type number and null flag are taken from the source; the owner flag
    // stays.
    KmVariant& operator=(const KmVariant& other);

    Type type() const { return static_cast<Type>(m_type & kTypeMask); }
    bool isValid() const { return type() != Invalid; }
    bool isNull() const { return (m_type & kNullFlag) != 0; }
    bool ownerFlag() const { return (m_type & kOwnerFlag) != 0; }
    void setOwnerFlag(bool on) { m_type = on ? (m_type | kOwnerFlag) : (m_type & ~kOwnerFlag); }
    // The raw type word (type number and both flags).
    std::uint32_t typeWord() const { return m_type; }

    // Frees the heap copy, sets the type to 0 and sets the null flag.
    void clear();
    // Sets the null flag and keeps the value.
    void setNull() { m_type |= kNullFlag; }

    // Each setter releases a previous heap copy, stores the value, clears the null flag and
    // leaves the owner flag untouched. On failure to get memory for a heap copy the variant
    // is left cleared.
    void setInt8(std::int8_t value);
    void setUInt8(std::uint8_t value);
    void setBool(bool value);
    void setInt(std::int32_t value);
    void setUInt(std::uint32_t value);
    void setDouble(double value);
    void setFloat(float value);
    void setInt64(std::int64_t value);
    void setUInt64(std::uint64_t value);
    void setObject(KmRttiObject* object);
    void setRectF(const KmRectF& value);
    void setRect(const KmRect& value);
    void setPointF(const KmPointF& value);
    void setPoint(const KmPoint& value);
    void setSizeF(const KmSizeF& value);
    void setSize(const KmSize& value);
    void setString(const KmString& value);
    void setQuadruple(const Quadruple& value);

    std::int8_t toInt8(bool* ok = nullptr) const;
    std::uint8_t toUInt8(bool* ok = nullptr) const;
    bool toBool(bool* ok = nullptr) const;
    std::int32_t toInt(bool* ok = nullptr) const;
    std::uint32_t toUInt(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    float toFloat(bool* ok = nullptr) const;
    std::int64_t toInt64(bool* ok = nullptr) const;
    std::uint64_t toUInt64(bool* ok = nullptr) const;
    KmRttiObject* toObject(bool* ok = nullptr) const;
    KmRectF toRectF(bool* ok = nullptr) const;
    KmRect toRect(bool* ok = nullptr) const;
    KmPointF toPointF(bool* ok = nullptr) const;
    KmPoint toPoint(bool* ok = nullptr) const;
    KmSizeF toSizeF(bool* ok = nullptr) const;
    KmSize toSize(bool* ok = nullptr) const;
    KmString toString(bool* ok = nullptr) const;
    Quadruple toQuadruple(bool* ok = nullptr) const;

    // Numeric readings of any of the types 1 to 9; any other type gives 0 with *ok false.
    // asInt truncates doubles toward zero and clamps them to the 32-bit range.
    double asDouble(bool* ok = nullptr) const;
    std::int32_t asInt(bool* ok = nullptr) const;

    // Same type and equal values (geometry compares fuzzily); flags are not compared.
    bool operator==(const KmVariant& other) const;
    bool operator!=(const KmVariant& other) const { return !(*this == other); }

private:
    union Value {
        std::int8_t i8;
        std::uint8_t u8;
        bool b;
        std::int32_t i32;
        std::uint32_t u32;
        double d;
        float f;
        std::int64_t i64;
        std::uint64_t u64;
        KmRttiObject* object;
        void* heap;
    };

    static bool isHeapType(std::uint32_t type) { return type >= RectF && type <= Quad; }
    void releaseHeap();
    void setInline(Type type, const Value& value);
    template <class T> void setHeap(Type type, const T& value);
    template <class T> T heapGet(Type type, const T& fallback, bool* ok) const;

    Value m_value{};
    std::uint32_t m_type = kNullFlag;
};

#pragma once

#include <cstdint>

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmVariant.h"

// Reads and writes one named property of a library object through its getter and setter,
// with values carried as KmVariant. Property tables own their accessors.
class KmPropertyAccessor : public KmPoolAllocated {
public:
    virtual ~KmPropertyAccessor() = default;
    // Converts `value` to the property's type and calls the setter.
    virtual void set(KmRttiObject* object, const KmVariant& value) const = 0;
    // The getter's result as a variant of the property's type.
    virtual KmVariant get(const KmRttiObject* object) const = 0;

protected:
    KmPropertyAccessor() = default;

private:
    KmPropertyAccessor(const KmPropertyAccessor&) = delete;
    KmPropertyAccessor& operator=(const KmPropertyAccessor&) = delete;
};

// How a property type travels in a variant: the conversion a setter's argument gets and the
// variant type a getter's result is wrapped in. Doubles and floats read any numeric variant
// as a double, the integer types read it as a 32-bit integer.
template <class T>
struct KmPropertyValue;

template <>
struct KmPropertyValue<double> {
    static double from(const KmVariant& v) { return v.asDouble(); }
    static KmVariant to(double x) { return KmVariant(x); }
};

template <>
struct KmPropertyValue<float> {
    static float from(const KmVariant& v) { return float(v.asDouble()); }
    static KmVariant to(float x) { return KmVariant(x); }
};

template <>
struct KmPropertyValue<int> {
    static int from(const KmVariant& v) { return v.asInt(); }
    static KmVariant to(int x) { return KmVariant(x); }
};

template <>
struct KmPropertyValue<unsigned> {
    static unsigned from(const KmVariant& v) { return unsigned(v.asInt()); }
    static KmVariant to(unsigned x) { return KmVariant(x); }
};

template <>
struct KmPropertyValue<bool> {
    static bool from(const KmVariant& v) { return v.asInt() != 0; }
    static KmVariant to(bool x) { return KmVariant(x); }
};

// The accessor for a property of class C with getter `T getter() const` and setter
// `void setter(T)`.
template <class C, class T, class Result>
class KmMemberPropertyAccessor final : public KmPropertyAccessor {
public:
    using Getter = T (C::*)() const;
    using Setter = Result (C::*)(T);

    KmMemberPropertyAccessor(Getter getter, Setter setter)
        : m_getter(getter)
        , m_setter(setter)
    {
    }

    void set(KmRttiObject* object, const KmVariant& value) const override
    {
        if (object && m_setter)
            (static_cast<C*>(object)->*m_setter)(KmPropertyValue<T>::from(value));
    }

    KmVariant get(const KmRttiObject* object) const override
    {
        if (!object || !m_getter)
            return KmVariant();
        return KmPropertyValue<T>::to((static_cast<const C*>(object)->*m_getter)());
    }

private:
    Getter m_getter;
    Setter m_setter;
};

// A new accessor over a getter and a setter (null on exhaustion), for registerProperty:
//     table.registerProperty("opacity", kmPropertyAccessor(&KmGraphicsItem::opacity,
//                                                          &KmGraphicsItem::setOpacity));
template <class C, class T, class Result>
KmPropertyAccessor* kmPropertyAccessor(T (C::*getter)() const, Result (C::*setter)(T))
{
    return new KmMemberPropertyAccessor<C, T, Result>(getter, setter);
}

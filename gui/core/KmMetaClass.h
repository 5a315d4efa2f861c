#pragma once

#include <cstdint>

#include "gui/core/KmString.h"

class KmRttiObject;

// Class tags are four-character constants whose first character is the most significant
// byte: kmTag("ITEM") is 0x4954454D. Tag 0 asks for a number from the process-wide counter.
constexpr std::uint32_t kmTag(const char (&text)[5])
{
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16)
        | (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// The run-time description of one library class: its name, its base, its tag, how to make
// an instance and how many bytes one takes. Records are built on the first call of the
// class's accessor (Class::staticMetaObject()), live until the process ends and are
// compared by address.
class KmMetaClass {
public:
    using Factory = KmRttiObject* (*)();

    // Builds the record of a class whose base record is `base` (null only for the root) and
    // enters it in the class registry. A tag of 0 takes the next value of the tag counter.
    // The record comes from the general heap; null only when memory is exhausted.
    static const KmMetaClass* build(const char* name, std::uint32_t tag, Factory factory,
                                    const KmMetaClass* base, int instanceSize);

    const KmString& name() const { return m_name; }
    const KmMetaClass* base() const { return m_base; }
    std::uint32_t tag() const { return m_tag; }
    Factory factory() const { return m_factory; }
    int instanceSize() const { return m_instanceSize; }

    // A new instance made by the factory, or null for a class without one (abstract
    // classes) or when memory is exhausted. The caller owns it and deletes it.
    KmRttiObject* create() const;
    // Memory for one instance (instanceSize bytes) from the memory pool; null on failure.
    void* allocate() const;
    // Returns memory from allocate() to the pool.
    void deallocate(void* memory) const;
    // True when `other` is this record or one of its bases (pointer identity).
    bool inheritsFrom(const KmMetaClass* other) const;

    // The last value the tag counter handed out (0 before the first).
    static std::uint32_t lastCounterTag();

private:
    KmMetaClass(const KmString& name, std::uint32_t tag, Factory factory, const KmMetaClass* base,
                int instanceSize);
    KmMetaClass(const KmMetaClass&) = delete;
    KmMetaClass& operator=(const KmMetaClass&) = delete;

    KmString m_name;
    const KmMetaClass* m_base;
    std::uint32_t m_tag;
    Factory m_factory;
    int m_instanceSize;
};

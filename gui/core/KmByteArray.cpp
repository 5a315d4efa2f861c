#include "gui/core/KmByteArray.h"

#include <cstring>

KmByteArray::KmByteArray(const char* bytes, int length)
{
    if (!bytes)
        return;
    if (length < 0)
        length = static_cast<int>(std::strlen(bytes));
    m_d.assign(bytes, length);
}

KmByteArray::KmByteArray(const KmByteArray& other) noexcept = default;
KmByteArray::KmByteArray(KmByteArray&& other) noexcept = default;
KmByteArray::~KmByteArray() = default;
KmByteArray& KmByteArray::operator=(const KmByteArray& other) noexcept = default;
KmByteArray& KmByteArray::operator=(KmByteArray&& other) noexcept = default;

bool KmByteArray::operator==(const KmByteArray& other) const
{
    return m_d.length() == other.m_d.length() && std::memcmp(m_d.data(), other.m_d.data(), m_d.length()) == 0;
}

bool KmByteArray::operator<(const KmByteArray& other) const
{
    const int common = m_d.length() < other.m_d.length() ? m_d.length() : other.m_d.length();
    const int order = std::memcmp(m_d.data(), other.m_d.data(), common);
    if (order != 0)
        return order < 0;
    return m_d.length() < other.m_d.length();
}

bool KmByteArray::resize(int n)
{
    return m_d.resize(n);
}

bool KmByteArray::reserve(int n)
{
    return m_d.reserve(n);
}

bool KmByteArray::detach()
{
    return m_d.detach();
}

void KmByteArray::clear()
{
    m_d.setNull();
}

KmByteArray& KmByteArray::append(const char* bytes, int length)
{
    m_d.append(bytes, length);
    return *this;
}

KmByteArray& KmByteArray::append(const KmByteArray& bytes)
{
    m_d.append(bytes.m_d);
    return *this;
}

KmByteArray& KmByteArray::append(char byte)
{
    m_d.append(byte);
    return *this;
}

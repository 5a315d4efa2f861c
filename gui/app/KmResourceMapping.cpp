/*
 * Keeps resource bytes in a map keyed by the URL's text, with lookups going through storedData(),
 * which subclasses can call too. Two URLs share an entry exactly when toString() gives equal text
 * for both.
 */
#include "gui/app/KmResourceMapping.h"

#include "gui/app/KmUrl.h"

KM_DEFINE_CLASS(KmResourceMapping, KmRttiObject, kmTag("RMNG"))

KmResourceMapping::KmResourceMapping() = default;

KmResourceMapping::~KmResourceMapping() = default;

bool KmResourceMapping::exists(const KmUrl& url) const
{
    return m_store.count(url.toString()) != 0;
}

KmByteArray KmResourceMapping::read(const KmUrl& url) const
{
    const KmByteArray* stored = storedData(url);
    return stored ? *stored : KmByteArray();
}

bool KmResourceMapping::write(const KmUrl& url, const KmByteArray& bytes)
{
    m_store[url.toString()] = bytes;
    return true;
}

const KmByteArray* KmResourceMapping::storedData(const KmUrl& url) const
{
    // Map nodes do not move, so the returned pointer survives writes under other URLs.
    const auto it = m_store.find(url.toString());
    return it == m_store.end() ? nullptr : &it->second;
}

bool KmResourceMapping::isCaseInsensitive() const
{
    return false;
}

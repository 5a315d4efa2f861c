#include "gui/app/KmImageCache.h"

#include "gui/app/KmImage.h"

#include <new>
#include <windows.h>

KmImageCache *KmImageCache::instance()
{
    // Published with a compare-and-exchange like the library's other singletons.
    static KmImageCache *volatile s_instance = nullptr;
    if (KmImageCache *current = s_instance)
        return current;
    KmImageCache *candidate = new (std::nothrow) KmImageCache();
    if (!candidate)
        return nullptr;
    void *previous = InterlockedCompareExchangePointer(
        reinterpret_cast<void *volatile *>(&s_instance), candidate, nullptr);
    if (previous) {
        delete candidate;
        return static_cast<KmImageCache *>(previous);
    }
    return candidate;
}

KmImageData *KmImageCache::find(const KmString &key) const
{
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? nullptr : it->second;
}

KmImageData *KmImageCache::findById(int id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

void KmImageCache::insert(KmImageData *data)
{
    if (!data)
        return;
    if (data->key().isEmpty() || find(data->key())) {
        // Not cacheable, or the key is taken: the reference handed over is not needed.
        data->deref();
        return;
    }
    m_byKey[data->key()] = data;
    m_byId[data->id()] = data;
}

void KmImageCache::flush()
{
    // Empty the maps before releasing, so that nothing reached from a destructor can find a
    // half-released entry.
    KeyMap entries;
    entries.swap(m_byKey);
    m_byId.clear();
    for (auto &entry : entries)
        entry.second->deref();
}

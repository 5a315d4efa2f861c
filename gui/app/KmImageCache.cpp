#include "gui/app/KmImageCache.h"

#include "gui/app/KmApplication.h"
#include "gui/app/KmImage.h"

#include "gui/core/KmSingleton.h"

namespace {

// Published like the library's other singletons, but never destroyed (see the header).
void* volatile g_instance = nullptr;

} // namespace

KmImageCache* KmImageCache::instance()
{
    if (void* current = kmLoadSingleton(&g_instance))
        return static_cast<KmImageCache*>(current);
    KmImageCache* fresh = new KmImageCache();
    if (!fresh)
        return nullptr;
    void* winner = kmPublishSingleton(&g_instance, fresh);
    if (winner != fresh)
        delete fresh;
    else
        KmApplication::addTeardownHook(&KmImageCache::flushExisting);
    return static_cast<KmImageCache*>(winner);
}

KmImageCache* KmImageCache::existing()
{
    return static_cast<KmImageCache*>(kmLoadSingleton(&g_instance));
}

void KmImageCache::flushExisting()
{
    if (KmImageCache* cache = existing())
        cache->flush();
}

KmImageData* KmImageCache::find(const KmString& key) const
{
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? nullptr : it->second;
}

KmImageData* KmImageCache::findById(int id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

void KmImageCache::insert(KmImageData* data)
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
    for (auto& entry : entries)
        entry.second->deref();
}

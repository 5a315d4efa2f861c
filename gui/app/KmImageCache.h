#pragma once

#include "gui/app/KmForward.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmString.h"

#include <map>

// The process-wide cache of decoded images, by resource key and by id. It holds one reference
// on every entry, so an image stays decoded after the last KmImage for it goes, until `flush`.
//
// The cache is never destroyed: its bitmaps must be disposed while GDI+ still runs, so it
// joins the application's teardown (KmApplication::addTeardownHook) when it is made and is
// flushed before GDI+ shuts down. Whatever is left at process exit is reclaimed by the system.
class KmImageCache : public KmPoolAllocated {
public:
    // Null only when memory runs out on first use.
    static KmImageCache* instance();
    // The cache if it has been made; never makes it.
    static KmImageCache* existing();

    // The entry for a key or an id without adding a reference; null when absent.
    KmImageData* find(const KmString& key) const;
    KmImageData* findById(int id) const;
    // Adds `data` under its key and id, taking over the caller's reference. Data without a key
    // is not cached.
    void insert(KmImageData* data);
    int count() const { return int(m_byKey.size()); }

    // Releases the cache's reference on every entry and empties both maps. Data that no image
    // still holds is deleted, which disposes its bitmap.
    void flush();

private:
    KmImageCache() = default;
    // The teardown hook: flushes the cache if there is one.
    static void flushExisting();

    using KeyMap = std::map<KmString, KmImageData*, std::less<KmString>,
                            KmPoolAllocator<std::pair<const KmString, KmImageData*>>>;
    using IdMap =
        std::map<int, KmImageData*, std::less<int>, KmPoolAllocator<std::pair<const int, KmImageData*>>>;

    KeyMap m_byKey;
    IdMap m_byId;
};

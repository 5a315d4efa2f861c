#pragma once

#include "gui/core/KmByteArray.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmString.h"

#include <map>

class KmUrl;

// The resources of one URL scheme. The base keeps an in-memory store from URL text (the
// `toString` of the URL) to bytes; subclasses may look elsewhere as well.
class KmResourceMapping : public KmRttiObject {
    KM_OBJECT(KmResourceMapping)

public:
    KmResourceMapping();
    ~KmResourceMapping() override;

    virtual bool exists(const KmUrl& url) const;
    // The bytes stored for the URL, or a null KmByteArray.
    virtual KmByteArray read(const KmUrl& url) const;
    // Stores the bytes under the URL, replacing an earlier entry.
    virtual bool write(const KmUrl& url, const KmByteArray& bytes);
    // The stored entry for the URL, or none; valid until the entry is replaced.
    virtual const KmByteArray* storedData(const KmUrl& url) const;
    // Whether two URL texts that differ only in letter case name the same entry: they do not.
    virtual bool isCaseInsensitive() const;

    int storedCount() const { return static_cast<int>(m_store.size()); }

private:
    std::map<KmString, KmByteArray, std::less<KmString>,
             KmPoolAllocator<std::pair<const KmString, KmByteArray>>>
        m_store;
};

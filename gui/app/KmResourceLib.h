#pragma once

#include "gui/core/KmByteArray.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmString.h"

#include <map>

class KmMetaClass;
class KmResourceMapping;
class KmUrl;
struct KmEmbeddedTable;

// Turns a URL into bytes through the mapping registered for its scheme. "dll" (the embedded
// tables) and "file" (files on disk) are registered when the library is made.
//
// One process-wide instance, created on first use; used on the GUI thread only.
class KmResourceLib : public KmRttiObject {
    KM_OBJECT(KmResourceLib)

public:
    static KmResourceLib* instance();

    // Makes a mapping of the class (which must derive from KmResourceMapping) for the scheme.
    // Fails when the scheme already has one or the class is missing or unsuitable.
    bool registerMapping(const KmString& scheme, const KmMetaClass* mappingClass);
    // The mapping of the scheme, or none; owned by the library.
    KmResourceMapping* mapping(const KmString& scheme) const;
    // The bytes of the URL, or a null KmByteArray when its scheme has no mapping or the
    // mapping has no such entry.
    KmByteArray read(const KmUrl& url) const;

    KmResourceLib();
    ~KmResourceLib() override;

private:
    std::map<KmString, KmResourceMapping*, std::less<KmString>,
             KmPoolAllocator<std::pair<const KmString, KmResourceMapping*>>>
        m_mappings;
};

// Copies one embedded table into the "dll" mapping: entry i is stored under
// "dll:///" + names[i] and takes sizes[i] bytes of `data`, which holds the entries back to
// back in table order. Entries whose size is 0 or less take no bytes and are skipped. Storing
// a name again replaces its bytes. Returns false only when "dll" is taken by a mapping of
// another kind.
bool registerTable(int count, const char* const* names, const unsigned char* data, const int* sizes);
bool registerTable(const KmEmbeddedTable& table);

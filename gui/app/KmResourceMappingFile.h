#pragma once

#include "gui/app/KmResourceMapping.h"

// The "file" scheme: files on disk, read through the file engine each time they are asked for
// (bytes read from disk are not kept). Entries written into the store take precedence.
class KmResourceMappingFile : public KmResourceMapping {
    KM_OBJECT(KmResourceMappingFile)

public:
    KmResourceMappingFile();
    ~KmResourceMappingFile() override;

    // Whether the URL's path names something on disk.
    bool exists(const KmUrl& url) const override;
    // The stored bytes for the URL, else the whole file at its path, else a null KmByteArray.
    KmByteArray read(const KmUrl& url) const override;
};

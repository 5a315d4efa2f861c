/*
 * Reads resources from disk by the URL's path, after trying the bytes written into the base's
 * store.
 */
#include "gui/app/KmResourceMappingFile.h"

#include "gui/app/KmUrl.h"
#include "gui/core/KmFile.h"

KM_DEFINE_CLASS(KmResourceMappingFile, KmResourceMapping, kmTag("RMFE"))

KmResourceMappingFile::KmResourceMappingFile() = default;

KmResourceMappingFile::~KmResourceMappingFile() = default;

bool KmResourceMappingFile::exists(const KmUrl& url) const
{
    return KmFile::exists(url.path());
}

KmByteArray KmResourceMappingFile::read(const KmUrl& url) const
{
    // The store comes first, so written bytes hide a disk file of the same URL and save opening
    // it.
    if (const KmByteArray* stored = storedData(url))
        return *stored;
    KmFile file(url.path());
    if (!file.open(KmIODevice::ReadOnly))
        return KmByteArray();
    KmByteArray bytes = file.readAll();
    file.close();
    return bytes;
}

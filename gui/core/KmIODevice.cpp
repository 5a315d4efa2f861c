/*
 * Supplies neutral defaults for a device without position or size, and builds readAll() on the
 * virtual bytesAvailable() and read(), so a subclass gets it by overriding those two.
 */
#include "gui/core/KmIODevice.h"

#include <climits>

KmIODevice::KmIODevice(KmObject* parent)
    : KmObject(parent)
{
}

KmIODevice::~KmIODevice() = default;

bool KmIODevice::atEnd() const
{
    return false;
}

bool KmIODevice::open(int mode)
{
    m_openMode = mode;
    return true;
}

void KmIODevice::close()
{
    m_openMode = NotOpen;
}

std::int64_t KmIODevice::bytesAvailable() const
{
    return 0;
}

std::int64_t KmIODevice::pos() const
{
    return 0;
}

bool KmIODevice::seek(std::int64_t)
{
    return true;
}

std::int64_t KmIODevice::size() const
{
    return 0;
}

KmByteArray KmIODevice::readAll()
{
    KmByteArray bytes;
    const std::int64_t available = bytesAvailable();
    // A byte array holds at most INT_MAX bytes; a larger file cannot be read whole.
    if (available <= 0 || available > INT_MAX) {
        bytes.resize(0);
        return bytes;
    }
    bytes.resize(int(available));
    const std::int64_t got = read(bytes.data(), available);
    // If 100 bytes were expected and 60 arrive, the array shrinks to 60; a zero or negative result
    // leaves it empty.
    if (got < available)
        bytes.resize(got > 0 ? int(got) : 0);
    return bytes;
}

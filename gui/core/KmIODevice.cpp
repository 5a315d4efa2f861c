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
    const std::int64_t available = bytesAvailable();
    if (available <= 0)
        return KmByteArray("", 0);
    // A byte array holds at most INT_MAX bytes, so a larger file cannot be read whole. The
    // buffer gets exactly the bytes available (no growth slack, which for a large file would
    // ask for half as much again), and nothing is read unless all of them could be had.
    KmByteArray bytes;
    if (available > INT_MAX || !bytes.reserve(int(available)) || !bytes.resize(int(available)))
        return KmByteArray();
    char* buffer = bytes.data();
    if (!buffer || bytes.size() != available)
        return KmByteArray();
    const std::int64_t got = read(buffer, available);
    if (got < available && !bytes.resize(got > 0 ? int(got) : 0))
        return KmByteArray();
    return bytes;
}

#include "gui/core/KmNativeFileEngine.h"

#include "gui/core/KmIODevice.h"

namespace {

constexpr std::int64_t kFourGiB = std::int64_t(1) << 32;

DWORD clampedCount(std::int64_t count)
{
    if (count <= 0)
        return 0;
    // A plain cast would keep only the low 32 bits, turning a request for exactly 4 GiB into 0
    // bytes.
    return count >= kFourGiB ? MAXDWORD : DWORD(count);
}

} // namespace

KmNativeFileEngine::~KmNativeFileEngine() = default;

bool KmNativeFileEngine::atEnd() const
{
    // An unreadable size is -1, which no position equals, so the answer is then false.
    return size() == pos();
}

std::int64_t KmNativeFileEngine::pos() const
{
    // Moving by zero from the current place reports the position without changing it.
    LARGE_INTEGER zero = {};
    LARGE_INTEGER now = {};
    if (!m_handle.isValid() || !SetFilePointerEx(m_handle.get(), zero, &now, FILE_CURRENT))
        return 0;
    return now.QuadPart;
}

std::int64_t KmNativeFileEngine::size() const
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(fileName().constData(), GetFileExInfoStandard, &data))
        return -1;
    return (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool KmNativeFileEngine::open(int mode)
{
    close();
    if (!(mode & KmIODevice::ReadWrite))
        return false;
    DWORD access = 0;
    if (mode & KmIODevice::ReadOnly)
        access |= GENERIC_READ;
    if (mode & KmIODevice::WriteOnly)
        access |= GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    if (mode & KmIODevice::Truncate)
        disposition = CREATE_ALWAYS;
    else if (mode & KmIODevice::WriteOnly)
        disposition = OPEN_ALWAYS;
    // No security attributes: the handle is not inherited by child processes.
    m_handle.reset(CreateFileW(fileName().constData(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_handle.isValid())
        return false;
    if (mode & KmIODevice::Append) {
        LARGE_INTEGER zero = {};
        SetFilePointerEx(m_handle.get(), zero, nullptr, FILE_END);
    }
    return true;
}

bool KmNativeFileEngine::seek(std::int64_t position)
{
    if (!m_handle.isValid() || position < 0 || position >= kFourGiB)
        return false;
    LARGE_INTEGER target;
    target.QuadPart = position;
    LARGE_INTEGER landed = {};
    return SetFilePointerEx(m_handle.get(), target, &landed, FILE_BEGIN) && landed.QuadPart == position;
}

std::int64_t KmNativeFileEngine::read(void* buffer, std::int64_t count)
{
    DWORD done = 0;
    if (!m_handle.isValid() || !buffer || !ReadFile(m_handle.get(), buffer, clampedCount(count), &done, nullptr))
        return 0;
    // End of file also gives 0, the same as a failure.
    return done;
}

std::int64_t KmNativeFileEngine::write(const void* buffer, std::int64_t count)
{
    DWORD done = 0;
    if (!m_handle.isValid() || !buffer || !WriteFile(m_handle.get(), buffer, clampedCount(count), &done, nullptr))
        return 0;
    return done;
}

void KmNativeFileEngine::close()
{
    m_handle.reset();
}

KmFileEngine* KmNativeFileEngineHandler::create(const KmString&) const
{
    return new KmNativeFileEngine;
}

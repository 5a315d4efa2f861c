/*
 * Wraps one Win32 file handle, with INVALID_HANDLE_VALUE as the closed state that the operations
 * test through isOpen(). CreateFileW returns the same value on failure, so a failed open() leaves
 * the object closed.
 */
#include "uninstall/PlainFile.h"

PlainFile::~PlainFile()
{
    close();
}

bool PlainFile::open(const std::wstring& name, DWORD access)
{
    // Releases the handle of an earlier open(), which would otherwise leak.
    close();
    m_name = name;
    m_handle = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return isOpen();
}

DWORD PlainFile::write(const void* bytes, DWORD count)
{
    if (!isOpen())
        return 0;
    DWORD written = 0;
    if (!WriteFile(m_handle, bytes, count, &written, nullptr))
        return 0;
    return written;
}

int64_t PlainFile::seek(int64_t offset, DWORD origin)
{
    if (!isOpen())
        return -1;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(m_handle, distance, &position, origin))
        return -1;
    return position.QuadPart;
}

int64_t PlainFile::size() const
{
    if (!isOpen())
        return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_handle, &size))
        return 0;
    return size.QuadPart;
}

bool PlainFile::truncate()
{
    // A closed file is caught here too, since seek() then returns -1.
    if (seek(0, FILE_BEGIN) != 0)
        return false;
    return SetEndOfFile(m_handle) != FALSE;
}

void PlainFile::close()
{
    if (isOpen())
        CloseHandle(m_handle);
    // Resetting the handle makes a second close(), such as the destructor's, do nothing.
    m_handle = INVALID_HANDLE_VALUE;
}

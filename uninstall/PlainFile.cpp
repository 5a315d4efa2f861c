#include "uninstall/PlainFile.h"

bool PlainFile::open(const std::wstring& name, DWORD access, DWORD flags)
{
    close();
    m_name = name;
    m_handle.reset(CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, flags, nullptr));
    return isOpen();
}

bool PlainFile::reopen(const PlainFile& other, DWORD access)
{
    close();
    if (!other.isOpen())
        return false;
    m_name = other.m_name;
    m_handle.reset(ReOpenFile(other.m_handle.get(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
    return isOpen();
}

bool PlainFile::isOrdinaryFile() const
{
    if (!isOpen() || GetFileType(m_handle.get()) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(m_handle.get(), &information))
        return false;
    const DWORD unwanted = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    return (information.dwFileAttributes & unwanted) == 0 && information.nNumberOfLinks == 1;
}

DWORD PlainFile::write(const void* bytes, DWORD count)
{
    if (!isOpen())
        return 0;
    DWORD written = 0;
    if (!WriteFile(m_handle.get(), bytes, count, &written, nullptr))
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
    if (!SetFilePointerEx(m_handle.get(), distance, &position, origin))
        return -1;
    return position.QuadPart;
}

int64_t PlainFile::size() const
{
    if (!isOpen())
        return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_handle.get(), &size))
        return 0;
    return size.QuadPart;
}

bool PlainFile::truncate()
{
    if (seek(0, FILE_BEGIN) != 0)
        return false;
    return SetEndOfFile(m_handle.get()) != FALSE;
}

void PlainFile::close()
{
    m_handle.reset();
}

/*
 * Opens, creates, lists and renames folder entries by a folder handle plus a single name, and asks
 * an open handle where it is and what its volume supports, all through ntdll.dll exports. The
 * export pointers are looked up together on first use; a method whose pointer is null returns a
 * fallback value instead of calling it. openChild goes through createChild, which opens handles
 * for synchronous use, so a later call on such a handle returns its final status and there is
 * nothing to wait for.
 */
#include "uninstall/QXNtFile.h"

#include <winternl.h>

#include <cstring>

namespace {

constexpr ULONG kSynchronousIo = 0x00000020;   // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kOpenForBackup = 0x00004000;   // FILE_OPEN_FOR_BACKUP_INTENT
constexpr ULONG kCaseInsensitive = 0x00000040; // OBJ_CASE_INSENSITIVE
// These numbers go into the plain int parameter of the native calls, so the compiler cannot catch
// a mix-up. 12, 10 and 9 are file information classes; 5 is a volume class and means something
// else to the file calls.
constexpr int kFileNamesInformation = 12;
constexpr int kFileRenameInformation = 10;
constexpr int kFileFsAttributeInformation = 5;
constexpr int kFileNameInformation = 9;
// A warning, not an error, but negative as a LONG like kStatusNoMoreFiles below. Both have to be
// compared by value before a general `status < 0` test treats them as failures.
constexpr LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005);
constexpr ULONG kSupportsReparsePoints = 0x00000080;
constexpr LONG kStatusNoMoreFiles = static_cast<LONG>(0x80000006);

struct Functions {
    using CreateFile = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                    PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using QueryDirectory = LONG(NTAPI*)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG, int,
                                        BOOLEAN, PUNICODE_STRING, BOOLEAN);
    using SetInformation = LONG(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);
    using QueryInformation = LONG(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);
    using QueryVolume = LONG(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);
    using StatusToError = ULONG(NTAPI*)(LONG);
    using LastStatus = LONG(NTAPI*)();

    Functions()
    {
        // Takes no reference on the module and needs none: ntdll.dll stays loaded as long as the
        // process lives, so the pointers stay valid.
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        createFile = reinterpret_cast<CreateFile>(GetProcAddress(ntdll, "NtCreateFile"));
        queryDirectory = reinterpret_cast<QueryDirectory>(GetProcAddress(ntdll, "NtQueryDirectoryFile"));
        setInformation = reinterpret_cast<SetInformation>(GetProcAddress(ntdll, "NtSetInformationFile"));
        queryInformation = reinterpret_cast<QueryInformation>(
            GetProcAddress(ntdll, "NtQueryInformationFile"));
        queryVolume = reinterpret_cast<QueryVolume>(GetProcAddress(ntdll, "NtQueryVolumeInformationFile"));
        statusToError = reinterpret_cast<StatusToError>(GetProcAddress(ntdll, "RtlNtStatusToDosError"));
        lastStatus = reinterpret_cast<LastStatus>(GetProcAddress(ntdll, "RtlGetLastNtStatus"));
    }

    CreateFile createFile;
    QueryDirectory queryDirectory;
    SetInformation setInformation;
    QueryInformation queryInformation;
    QueryVolume queryVolume;
    StatusToError statusToError;
    LastStatus lastStatus;
};

const Functions& functions()
{
    // The static is constructed once, even when two threads arrive together, and only read
    // afterwards, so callers need no lock.
    static const Functions loaded;
    return loaded;
}

// ntdll.dll is in every process; a missing export means a system this program cannot run on.
constexpr LONG kStatusProcedureNotFound = static_cast<LONG>(0xC000007A);
constexpr LONG kStatusInvalidParameter = static_cast<LONG>(0xC000000D);

} // namespace

LONG QXNtFile::openChild(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG sharing,
                         ULONG options, KmScopedKernelHandle* opened)
{
    return createChild(folder, name, access, sharing, Disposition::Open, options, nullptr, opened);
}

LONG QXNtFile::createChild(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG sharing,
                           Disposition disposition, ULONG options, PSECURITY_DESCRIPTOR security,
                           KmScopedKernelHandle* opened)
{
    // Emptied first, so that after any failure below the caller holds no handle, not even the one
    // it passed in.
    opened->reset();
    if (!functions().createFile)
        return kStatusProcedureNotFound;
    // One name, nothing that climbs or descends: relative to a held folder it can mean only
    // an entry of that folder.
    if (name.empty() || name.size() > 32767 || name.find_first_of(L"\\/") != std::wstring::npos
        || name == L"." || name == L"..")
        return kStatusInvalidParameter;
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    // Length is in bytes, without the terminator, in a 16-bit field. That is the reason for the
    // limit above: 32767 characters make 65534 bytes, which fits, while 32768 would make 65536 and
    // wrap to 0.
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, kCaseInsensitive, folder, security);
    IO_STATUS_BLOCK io = {};
    HANDLE handle = nullptr;
    // SYNCHRONIZE is added to the caller's access because the native call rejects the synchronous
    // option without it. The three options joined to `options` apply to each open, so a caller
    // cannot forget the one that keeps links from being followed.
    const LONG status = functions().createFile(
        &handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, sharing,
        static_cast<ULONG>(disposition), options | kOpenReparsePoint | kSynchronousIo | kOpenForBackup,
        nullptr, 0);
    if (status >= 0)
        opened->reset(handle);
    return status;
}

// Appends to `names` without clearing it; when a later block fails, the names read before it stay
// in the list.
bool QXNtFile::listNames(HANDLE folder, std::vector<std::wstring>* names, DWORD* error)
{
    *error = ERROR_SUCCESS;
    if (!functions().queryDirectory) {
        *error = ERROR_PROC_NOT_FOUND;
        return false;
    }
    // FILE_NAMES_INFORMATION: next entry offset, file index, name length in bytes, name.
    std::vector<unsigned char> block(64 * 1024);
    unsigned char* const buffer = block.data();
    const ULONG size = static_cast<ULONG>(block.size());
    bool first = true;
    for (;;) {
        IO_STATUS_BLOCK io = {};
        // One call fills the block with as many entries as fit. The restart flag is TRUE only for
        // the first call, which rewinds a handle that was listed before; TRUE on later calls would
        // return the first block forever.
        const LONG status = functions().queryDirectory(folder, nullptr, nullptr, nullptr, &io, buffer, size,
                                                       kFileNamesInformation, FALSE, nullptr,
                                                       first ? TRUE : FALSE);
        first = false;
        // The normal end of the listing, tested before the failure check because this status is
        // negative too.
        if (status == kStatusNoMoreFiles)
            return true;
        if (status < 0) {
            *error = errorOf(status);
            return false;
        }
        size_t offset = 0;
        for (;;) {
            ULONG next = 0;
            ULONG length = 0;
            std::memcpy(&next, buffer + offset, sizeof next);
            std::memcpy(&length, buffer + offset + 8, sizeof length);
            // The fixed part of an entry is 12 bytes, so a name of 4 characters (length 8) ends at
            // offset + 20. An entry that would run past the block is not copied.
            if (offset + 12 + length > size)
                break;
            std::wstring name(length / sizeof(wchar_t), L'\0');
            std::memcpy(&name[0], buffer + offset + 12, length);
            if (name != L"." && name != L"..")
                names->push_back(std::move(name));
            if (next == 0)
                break;
            // `next` is relative to the current entry, not to the start of the block; 0 marks the
            // last entry.
            offset += next;
        }
    }
}

LONG QXNtFile::renameInto(HANDLE file, HANDLE folder, const std::wstring& name)
{
    if (!functions().setInformation)
        return kStatusProcedureNotFound;
    // FILE_RENAME_INFORMATION: replace flag, root directory, name length, name.
    std::vector<unsigned char> block(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    rename->ReplaceIfExists = FALSE;
    // With a root directory set, `name` is looked up from that handle and not from a path. The
    // folder must be on the file's own volume, since a rename moves no data.
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.c_str(), rename->FileNameLength);
    IO_STATUS_BLOCK io = {};
    return functions().setInformation(file, &io, block.data(), static_cast<ULONG>(block.size()),
                                      kFileRenameInformation);
}

bool QXNtFile::volumeShowsLinks(HANDLE handle)
{
    if (!functions().queryVolume)
        return false;
    // The attribute flags are the first field. The rest of the buffer is room for the file
    // system's name, which the same call returns.
    alignas(8) unsigned char buffer[512] = {};
    IO_STATUS_BLOCK io = {};
    // A failed query gives the same answer as a volume without reparse points, so false means only
    // that support was not confirmed.
    if (functions().queryVolume(handle, &io, buffer, sizeof buffer, kFileFsAttributeInformation) < 0)
        return false;
    ULONG flags = 0;
    std::memcpy(&flags, buffer, sizeof flags);
    return (flags & kSupportsReparsePoints) != 0;
}

std::wstring QXNtFile::pathOnVolume(HANDLE handle)
{
    if (!functions().queryInformation)
        return std::wstring();
    // FILE_NAME_INFORMATION: name length in bytes, then the name.
    std::vector<unsigned char> block(4 + 2 * MAX_PATH);
    for (;;) {
        IO_STATUS_BLOCK io = {};
        const LONG status = functions().queryInformation(
            handle, &io, block.data(), static_cast<ULONG>(block.size()), kFileNameInformation);
        ULONG length = 0;
        std::memcpy(&length, block.data(), sizeof length);
        // On overflow the length field already holds the full size. A name of 300 characters
        // reports 600 bytes; 604 exceeds the first block of 524, so the block grows to 604 and the
        // call is repeated. Growing only when the block is really too small, and only below 64 KB,
        // keeps the loop from running on.
        if (status == kStatusBufferOverflow && length + 4 > block.size() && length < 0x10000) {
            block.resize(length + 4);
            continue;
        }
        if (status < 0 || length + 4 > block.size())
            return std::wstring();
        std::wstring name(length / sizeof(wchar_t), L'\0');
        std::memcpy(&name[0], block.data() + 4, length);
        return name;
    }
}

std::wstring QXNtFile::finalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // The result has two meanings: on success the length without the terminator, which is
        // below the buffer size; when the buffer is too small, the size needed with the
        // terminator.
        const DWORD length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    // Seven characters is the length of a drive root such as "\\?\C:\", which keeps its backslash
    // because without it the path would no longer name the root folder.
    while (path.size() > 7 && path.back() == L'\\')
        path.pop_back();
    return path;
}

DWORD QXNtFile::errorOf(LONG status)
{
    if (!functions().statusToError)
        return ERROR_GEN_FAILURE;
    return functions().statusToError(status);
}

LONG QXNtFile::lastStatus()
{
    // The status is kept per thread and overwritten by later calls, so read it directly after the
    // failed call. 0 is also the answer when the export is missing.
    return functions().lastStatus ? functions().lastStatus() : 0;
}

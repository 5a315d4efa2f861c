#include "uninstall/QXFolderChain.h"

#include "uninstall/QXPaths.h"

#include <sddl.h>

#include <cwctype>

namespace {

// Full control for the system and the administrators, reading and running for everyone else
// (the owner included: an owner may otherwise always rewrite the permissions), inherited by
// whatever is made inside; protected, so nothing is inherited from the folders above, which
// the user may change.
constexpr wchar_t kRestrictedFolderPermissions[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;OW)(A;OICI;0x1200a9;;;WD)";

// Makes `path` as a new folder with those permissions; false (with the last error set) when it
// already exists or cannot be made.
bool createRestrictedFolder(const std::wstring& path)
{
    KmScopedLocal descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRestrictedFolderPermissions, SDDL_REVISION_1,
                                                              descriptor.receive(), nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

// Reading attributes is not subject to other openers' sharing, so holding a folder never
// fails because someone else has it open; leaving out FILE_SHARE_DELETE is what keeps the
// folder from being renamed or removed while it is held.
constexpr DWORD kHoldAccess = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

KmScopedKernelHandle openFolder(const std::wstring& path, bool followLink)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return KmScopedKernelHandle(
        CreateFileW(path.c_str(), kHoldAccess, kHoldSharing, nullptr, OPEN_EXISTING, flags, nullptr));
}

QXFileIdentity identityFrom(const BY_HANDLE_FILE_INFORMATION& information)
{
    QXFileIdentity identity;
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return identity;
}

// The final path of an open folder, in extended form and ending in a backslash; empty when
// it cannot be read (a volume without a drive letter or mount folder has no such path).
std::wstring finalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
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
    return withTrailingBackslash(path);
}

// Length of the root of an extended path ending in a backslash: "\\?\C:\" or
// "\\?\UNC\server\share\"; 0 when the path has neither form.
size_t rootLength(const std::wstring& path)
{
    if (path.size() >= 8 && CompareStringOrdinal(path.c_str(), 8, L"\\\\?\\UNC\\", 8, TRUE) == CSTR_EQUAL) {
        const size_t server = path.find(L'\\', 8);
        if (server == std::wstring::npos || server == 8)
            return 0;
        const size_t share = path.find(L'\\', server + 1);
        if (share == std::wstring::npos || share == server + 1)
            return 0;
        return share + 1;
    }
    if (path.size() >= 7 && path.compare(0, 4, L"\\\\?\\") == 0 && iswalpha(path[4]) && path[5] == L':' &&
        path[6] == L'\\')
        return 7;
    return 0;
}

// A root is opened by its path with the backslash ("\\?\C:" would be the volume itself);
// any other folder without it.
std::wstring openablePath(const std::wstring& path, size_t end, size_t root)
{
    return end == root ? path.substr(0, end) : path.substr(0, end - 1);
}

// The attributes of the entry `path` as its parent folder lists it, INVALID_FILE_ATTRIBUTES
// when it is not listed.
DWORD listedAttributesOf(const std::wstring& path)
{
    WIN32_FIND_DATAW entry = {};
    KmScopedFindHandle find(
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
    return find ? entry.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool isMissingError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

bool QXFolderChain::pinBase(const std::wstring& path, LinkAtBase links)
{
    release();
    const std::wstring full = fullPath(path);
    if (full.empty())
        return _fail(Status::Failed, ERROR_INVALID_NAME, path);
    const bool follow = links == LinkAtBase::Follow;
    KmScopedKernelHandle base = openFolder(full, follow);
    if (!base) {
        const DWORD error = GetLastError();
        return _fail(isMissingError(error) ? Status::Missing : Status::Failed, error, full);
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(base.get(), &information))
        return _fail(Status::Failed, GetLastError(), full);
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return _fail(Status::NotAFolder, ERROR_DIRECTORY, full);
    if (!follow) {
        // The handle says it on Windows; some file systems (Unix links under Wine) show a
        // link only in the listing of its parent.
        const DWORD listed = listedAttributesOf(toExtendedPath(withoutTrailingBackslash(full)));
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            (listed != INVALID_FILE_ATTRIBUTES && (listed & FILE_ATTRIBUTE_REPARSE_POINT)))
            return _fail(Status::Link, ERROR_REPARSE_TAG_INVALID, full);
    }

    const std::wstring final = finalPathOf(base.get());
    const size_t root = rootLength(final);
    if (root == 0)
        return _fail(Status::Failed, final.empty() ? GetLastError() : ERROR_BAD_PATHNAME, full);

    // Every folder above the base, from the root down, is held before the base's final path
    // is trusted: only then can that path no longer be turned into another folder.
    for (size_t end = root; end < final.size(); end = final.find(L'\\', end) + 1) {
        const std::wstring ancestor = openablePath(final, end, root);
        KmScopedKernelHandle handle = openFolder(ancestor, true);
        BY_HANDLE_FILE_INFORMATION ancestorInformation = {};
        if (!handle || !GetFileInformationByHandle(handle.get(), &ancestorInformation)) {
            const DWORD error = GetLastError();
            release();
            return _fail(Status::Failed, error, ancestor);
        }
        m_held.push_back(Held{std::move(handle), identityFrom(ancestorInformation), end});
    }
    // With its ancestors held, the final path must still name the folder first opened.
    KmScopedKernelHandle again = openFolder(openablePath(final, final.size(), root), follow);
    BY_HANDLE_FILE_INFORMATION againInformation = {};
    if (!again || !GetFileInformationByHandle(again.get(), &againInformation) ||
        identityFrom(againInformation) != identityFrom(information)) {
        release();
        return _fail(Status::Failed, ERROR_PATH_NOT_FOUND, final);
    }
    m_held.push_back(Held{std::move(base), identityFrom(information), final.size()});
    m_folder = final;
    m_baseDepth = m_held.size();
    m_status = Status::Pinned;
    m_error = 0;
    return true;
}

bool QXFolderChain::pinChild(const std::wstring& name, Creation creation, DWORD listedAttributes)
{
    if (m_held.empty())
        return _fail(Status::Failed, ERROR_INVALID_HANDLE, name);
    const std::wstring path = m_folder + name;
    if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos || name == L"." || name == L"..")
        return _fail(Status::Failed, ERROR_INVALID_NAME, path);
    // One level at a time, inside a held folder: a link planted at `name` makes this fail
    // (the name exists) and is then refused below, so nothing is ever created through it.
    if (creation == Creation::Yes)
        CreateDirectoryW(path.c_str(), nullptr);
    if (creation == Creation::Restricted && !createRestrictedFolder(path))
        return _fail(Status::Failed, GetLastError(), path);
    KmScopedKernelHandle handle = openFolder(path, false);
    if (!handle) {
        const DWORD error = GetLastError();
        return _fail(isMissingError(error) ? Status::Missing : Status::Failed, error, path);
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(handle.get(), &information))
        return _fail(Status::Failed, GetLastError(), path);
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return _fail(Status::NotAFolder, ERROR_DIRECTORY, path);
    const DWORD listed = listedAttributes != INVALID_FILE_ATTRIBUTES ? listedAttributes : listedAttributesOf(path);
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (listed != INVALID_FILE_ATTRIBUTES && (listed & FILE_ATTRIBUTE_REPARSE_POINT)))
        return _fail(Status::Link, ERROR_REPARSE_TAG_INVALID, path);
    m_folder = path + L'\\';
    m_held.push_back(Held{std::move(handle), identityFrom(information), m_folder.size()});
    m_status = Status::Pinned;
    m_error = 0;
    return true;
}

bool QXFolderChain::pinChildren(const std::wstring& relative, Creation creation)
{
    size_t begin = 0;
    while (begin < relative.size()) {
        size_t end = relative.find(L'\\', begin);
        if (end == std::wstring::npos)
            end = relative.size();
        if (end > begin && !pinChild(relative.substr(begin, end - begin), creation))
            return false;
        begin = end + 1;
    }
    return !m_held.empty();
}

void QXFolderChain::pop()
{
    if (m_held.empty())
        return;
    m_held.pop_back();
    m_folder.resize(m_held.empty() ? 0 : m_held.back().folderLength);
    if (m_baseDepth > m_held.size())
        m_baseDepth = m_held.size();
}

void QXFolderChain::release()
{
    // The deepest folder goes first, so that no folder is ever held without its parents.
    while (!m_held.empty())
        m_held.pop_back();
    m_baseDepth = 0;
    m_folder.clear();
    m_status = Status::Empty;
}

std::vector<QXFileIdentity> QXFolderChain::identities() const
{
    std::vector<QXFileIdentity> result;
    result.reserve(m_held.size());
    for (const Held& held : m_held)
        result.push_back(held.identity);
    return result;
}

const wchar_t* QXFolderChain::describe(Status status)
{
    switch (status) {
    case Status::Empty:
        return L"nothing is held";
    case Status::Pinned:
        return L"held";
    case Status::Missing:
        return L"it does not exist";
    case Status::Link:
        return L"it is a link or another reparse point";
    case Status::NotAFolder:
        return L"it is not a folder";
    case Status::Failed:
        return L"it cannot be opened";
    }
    return L"";
}

bool QXFolderChain::identityOf(const std::wstring& path, QXFileIdentity* identity)
{
    KmScopedKernelHandle handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!handle || !GetFileInformationByHandle(handle.get(), &information))
        return false;
    *identity = identityFrom(information);
    return true;
}

bool QXFolderChain::_fail(Status status, DWORD error, const std::wstring& path)
{
    m_status = status;
    m_error = error;
    m_failedPath = path;
    return false;
}

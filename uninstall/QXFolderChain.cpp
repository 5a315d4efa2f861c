#include "uninstall/QXFolderChain.h"

#include "uninstall/QXNtFile.h"
#include "uninstall/QXPaths.h"

#include <aclapi.h>
#include <sddl.h>

#include <cwctype>

namespace {

// Full control for the system and the administrators, reading and running for everyone else
// (the owner included: an owner may otherwise always rewrite the permissions), inherited by
// whatever is made inside; protected, so nothing is inherited from the folders above, which
// the user may change.
constexpr wchar_t kRestrictedFolderPermissions[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;OW)(A;OICI;0x1200a9;;;WD)";

// Listing takes part in sharing (reading attributes alone would not: another process could
// still rename the folder), and leaving out FILE_SHARE_DELETE is what keeps the folder from
// being renamed, replaced or removed while it is held. Another program that merely has the
// folder open (listing it, or as its current folder) does not stop the hold.
constexpr DWORD kHoldAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

KmScopedKernelHandle openFolder(const std::wstring& path, bool followLink)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return KmScopedKernelHandle(
        CreateFileW(path.c_str(), kHoldAccess, kHoldSharing, nullptr, OPEN_EXISTING, flags, nullptr));
}

bool nameEqualNoCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() &&
           (a.empty() || CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL);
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
    const std::wstring path = QXNtFile::finalPath(handle);
    return path.empty() ? path : withTrailingBackslash(path);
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

// The name of the folder that ends at `end` (just past its backslash, or at the end of the
// path) in the final path `path` whose root ends at `root`; empty for the root itself.
std::wstring nameBefore(const std::wstring& path, size_t end, size_t root)
{
    if (end <= root)
        return std::wstring();
    size_t stop = end;
    if (stop > 0 && path[stop - 1] == L'\\')
        --stop;
    const size_t slash = path.rfind(L'\\', stop - 1);
    return path.substr(slash + 1, stop - slash - 1);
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
        m_held.push_back(Held{std::move(handle), identityFrom(ancestorInformation), end, nameBefore(final, end, root)});
    }
    // With its ancestors held, the final path must still name the folder first opened.
    KmScopedKernelHandle again = openFolder(openablePath(final, final.size(), root), follow);
    BY_HANDLE_FILE_INFORMATION againInformation = {};
    if (!again || !GetFileInformationByHandle(again.get(), &againInformation) ||
        identityFrom(againInformation) != identityFrom(information)) {
        release();
        return _fail(Status::Failed, ERROR_PATH_NOT_FOUND, final);
    }
    m_linksHidden = !QXNtFile::volumeShowsLinks(base.get());
    m_held.push_back(Held{std::move(base), identityFrom(information), final.size(), nameBefore(final, final.size(), root)});
    m_folder = final;
    m_baseDepth = m_held.size();
    m_status = Status::Pinned;
    m_error = 0;
    return true;
}

bool QXFolderChain::pinChild(const std::wstring& name, Creation creation)
{
    if (m_held.empty())
        return _fail(Status::Failed, ERROR_INVALID_HANDLE, name);
    const std::wstring path = m_folder + name;
    if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos || name == L"." || name == L"..")
        return _fail(Status::Failed, ERROR_INVALID_NAME, path);
    // One level at a time, relative to the held folder, and never through a link: a link
    // planted at `name` is opened as itself and refused below, so nothing is ever created
    // through it. A restricted folder must be new, so that its permissions are the ones
    // given here.
    KmScopedLocal descriptor;
    if (creation == Creation::Restricted &&
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(kRestrictedFolderPermissions, SDDL_REVISION_1,
                                                              descriptor.receive(), nullptr))
        return _fail(Status::Failed, GetLastError(), path);
    const QXNtFile::Disposition disposition = creation == Creation::No    ? QXNtFile::Disposition::Open
                                              : creation == Creation::Yes ? QXNtFile::Disposition::OpenOrCreate
                                                                          : QXNtFile::Disposition::Create;
    KmScopedKernelHandle handle;
    const LONG status = QXNtFile::createChild(m_held.back().handle.get(), name, kHoldAccess, kHoldSharing, disposition,
                                              QXNtFile::kDirectoryFile, descriptor.get(), &handle);
    if (status < 0) {
        const DWORD error = QXNtFile::errorOf(status);
        if (error == ERROR_DIRECTORY)
            return _fail(Status::NotAFolder, error, path);
        return _fail(isMissingError(error) ? Status::Missing : Status::Failed, error, path);
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(handle.get(), &information))
        return _fail(Status::Failed, GetLastError(), path);
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return _fail(Status::NotAFolder, ERROR_DIRECTORY, path);
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !isWhereNamed(handle.get(), name))
        return _fail(Status::Link, ERROR_REPARSE_TAG_INVALID, path);
    adopt(std::move(handle), identityFrom(information), name, false);
    return true;
}

void QXFolderChain::adopt(KmScopedKernelHandle handle, const QXFileIdentity& identity, const std::wstring& name,
                          bool canDelete)
{
    m_folder += name;
    m_folder += L'\\';
    m_held.push_back(Held{std::move(handle), identity, m_folder.size(), name, canDelete});
    m_status = Status::Pinned;
    m_error = 0;
}

bool QXFolderChain::isWhereNamed(HANDLE entry, const std::wstring& name) const
{
    if (!m_linksHidden)
        return true;
    // The folder's extended path without "\\?\C:" (or "\\?\UNC") is what the file system
    // calls it from the volume root (or from the server).
    const std::wstring expected = m_folder + name;
    const bool share = expected.compare(0, 8, L"\\\\?\\UNC\\") == 0;
    const size_t skip = share ? 7 : 6;
    if (expected.size() <= skip)
        return false;
    return nameEqualNoCase(QXNtFile::pathOnVolume(entry), expected.substr(skip));
}

DWORD QXFolderChain::_reopen(size_t index, ACCESS_MASK access, ULONG sharing, KmScopedKernelHandle* opened) const
{
    opened->reset();
    if (index == 0 || index >= m_held.size())
        return ERROR_INVALID_HANDLE;
    const Held& parent = m_held[index - 1];
    const Held& held = m_held[index];
    const LONG status =
        QXNtFile::openChild(parent.handle.get(), held.name, access, sharing, QXNtFile::kDirectoryFile, opened);
    if (status < 0)
        return QXNtFile::errorOf(status);
    QXFileIdentity identity;
    DWORD attributes = 0;
    if (!identityOfHandle(opened->get(), &identity, &attributes))
        return GetLastError();
    // The name no longer leads to the folder that was held (it was replaced when it was let
    // go): whatever is there now is not touched.
    if (identity != held.identity || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        opened->reset();
        return ERROR_FILE_INVALID;
    }
    return ERROR_SUCCESS;
}

DWORD QXFolderChain::removeLast()
{
    if (m_held.size() < 2)
        return ERROR_INVALID_HANDLE;
    KmScopedKernelHandle folder;
    if (m_held.back().canDelete) {
        folder = std::move(m_held.back().handle);
    } else {
        // Opened for deletion only now that the hold is let go: the hold shares no deletion.
        // The folder above stays held, so the name still means an entry of it.
        m_held.back().handle.reset();
        const DWORD error = _reopen(m_held.size() - 1, DELETE | FILE_READ_ATTRIBUTES, kHoldSharing, &folder);
        if (error != ERROR_SUCCESS) {
            pop();
            return error;
        }
    }
    pop();
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (!SetFileInformationByHandle(folder.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return GetLastError();
    folder.reset();
    return ERROR_SUCCESS;
}

DWORD QXFolderChain::restrictFromBase()
{
    KmScopedLocal descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRestrictedFolderPermissions, SDDL_REVISION_1,
                                                              descriptor.receive(), nullptr))
        return GetLastError();
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) || !present)
        return ERROR_INVALID_SECURITY_DESCR;
    DWORD result = ERROR_SUCCESS;
    for (size_t index = m_baseDepth > 0 ? m_baseDepth - 1 : 0; index < m_held.size(); ++index) {
        if (m_held[index].restricted || index == 0)
            continue;
        KmScopedKernelHandle folder;
        // Changing permissions takes no part in sharing; the folder stays held meanwhile. The
        // current permissions are read too, to work out what the new ones inherit.
        DWORD error = _reopen(index, WRITE_DAC | READ_CONTROL | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &folder);
        if (error == ERROR_SUCCESS)
            error = SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    dacl, nullptr);
        if (error != ERROR_SUCCESS) {
            result = error;
            continue;
        }
        m_held[index].restricted = true;
    }
    return result;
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
    m_linksHidden = false;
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

bool QXFolderChain::identityOfHandle(HANDLE handle, QXFileIdentity* identity, DWORD* attributes)
{
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(handle, &information))
        return false;
    *identity = identityFrom(information);
    if (attributes)
        *attributes = information.dwFileAttributes;
    return true;
}

bool QXFolderChain::_fail(Status status, DWORD error, const std::wstring& path)
{
    m_status = status;
    m_error = error;
    m_failedPath = path;
    return false;
}

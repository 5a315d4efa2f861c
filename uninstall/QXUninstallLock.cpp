#include "uninstall/QXUninstallLock.h"

#include "uninstall/QXFolderChain.h"
#include "uninstall/QXPaths.h"

#include <aclapi.h>
#include <sddl.h>

#include <cwchar>
#include <vector>

struct QXUninstallLock::Shared {
    volatile LONG holder;
    volatile LONG heir;
};

namespace {

// The owner this process gives the objects it makes: the administrators for an elevated
// process (by default), the user otherwise.
std::vector<BYTE> ownOwner()
{
    KmScopedKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()))
        return {};
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenOwner, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenOwner, buffer.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    if (!IsValidSid(sid))
        return {};
    const BYTE* begin = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(begin, begin + GetLengthSid(sid));
}

// True when the section was made by a process with this process's owner.
bool ownedLikeOurs(HANDLE section)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(section, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    KmScopedLocal holder(descriptor);
    const std::vector<BYTE> ours = ownOwner();
    return owner && !ours.empty() && IsValidSid(owner) && EqualSid(owner, const_cast<BYTE*>(ours.data()));
}

// The lock's permissions: made with this process's owner named explicitly (some systems
// report no owner for an object made without permissions of its own), and open to nobody but
// the system, the administrators and that owner.
bool lockPermissions(KmScopedLocal* descriptor)
{
    std::vector<BYTE> owner = ownOwner();
    if (owner.empty())
        return false;
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(owner.data(), &text))
        return false;
    KmScopedLocal textHolder(text);
    const std::wstring sddl = std::wstring(L"O:") + text + L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;" + text
        + L")";
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                descriptor->receive(), nullptr)
        != FALSE;
}

} // namespace

QXUninstallLock::~QXUninstallLock()
{
    if (m_view)
        UnmapViewOfFile(m_view);
}

std::wstring QXUninstallLock::nameFor(const std::wstring& productFolder)
{
    wchar_t text[64] = {};
    QXFileIdentity identity;
    if (QXFolderChain::identityOf(withoutTrailingBackslash(fullPath(productFolder)), &identity)) {
        swprintf(text, 64, L"%08lx.%016llx", static_cast<unsigned long>(identity.volume),
                 static_cast<unsigned long long>(identity.index));
        return std::wstring(L"Local\\kelmora.qx.uninstall.") + text;
    }
    // A folder that cannot be opened is removed by nobody; its spelling still keeps two
    // uninstallers of it apart.
    return L"Local\\kelmora.qx.uninstall." + installationDigest(fullPath(productFolder));
}

QXUninstallLock::Result QXUninstallLock::acquire(const std::wstring& productFolder)
{
    m_name = nameFor(productFolder);
    KmScopedLocal descriptor;
    if (!lockPermissions(&descriptor)) {
        m_error = GetLastError();
        return Result::Failed;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, sizeof(Shared),
                                        m_name.c_str());
    const DWORD created = GetLastError();
    if (!section) {
        // Another kind of object by that name (ERROR_INVALID_HANDLE), or one we may not open.
        m_error = created;
        return Result::Failed;
    }
    m_section = KmScopedKernelHandle(section);
    m_view = static_cast<Shared*>(
        MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
    if (!m_view) {
        m_error = GetLastError();
        m_section.reset();
        return Result::Failed;
    }
    const LONG self = static_cast<LONG>(GetCurrentProcessId());
    if (created != ERROR_ALREADY_EXISTS) {
        InterlockedExchange(&m_view->holder, self);
        m_held = true;
        return Result::Taken;
    }
    if (!ownedLikeOurs(section)) {
        // Made by a program without our rights: nothing in it is believed.
        m_error = ERROR_ACCESS_DENIED;
        UnmapViewOfFile(m_view);
        m_view = nullptr;
        m_section.reset();
        return Result::Failed;
    }
    if (InterlockedCompareExchange(&m_view->heir, 0, self) == self) {
        InterlockedExchange(&m_view->holder, self);
        m_held = true;
        return Result::Inherited;
    }
    m_holder = static_cast<DWORD>(InterlockedCompareExchange(&m_view->holder, 0, 0));
    UnmapViewOfFile(m_view);
    m_view = nullptr;
    m_section.reset();
    return Result::Busy;
}

void QXUninstallLock::setHeir(DWORD processId)
{
    if (isHeld())
        InterlockedExchange(&m_view->heir, static_cast<LONG>(processId));
}

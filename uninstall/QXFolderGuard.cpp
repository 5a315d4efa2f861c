#include "uninstall/QXFolderGuard.h"

#include "gui/core/KmScopedHandle.h"
#include "uninstall/QXFolderChain.h"
#include "uninstall/QXPaths.h"
#include "uninstall/ThreadLock.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <process.h>

#include <cwctype>
#include <memory>
#include <set>
#include <vector>

namespace {

// Known folders asked for by name as well as through the known-folder manager's list, so
// that the set stays complete where the manager is missing or lists fewer.
const KNOWNFOLDERID* const kKnownFolders[] = {
    &FOLDERID_Windows,           &FOLDERID_System,
    &FOLDERID_SystemX86,         &FOLDERID_Fonts,
    &FOLDERID_ProgramFiles,      &FOLDERID_ProgramFilesX86,
    &FOLDERID_ProgramFilesX64,   &FOLDERID_ProgramFilesCommon,
    &FOLDERID_ProgramFilesCommonX86, &FOLDERID_ProgramFilesCommonX64,
    &FOLDERID_ProgramData,       &FOLDERID_UserProfiles,
    &FOLDERID_Profile,           &FOLDERID_Public,
    &FOLDERID_PublicDesktop,     &FOLDERID_PublicDocuments,
    &FOLDERID_PublicDownloads,   &FOLDERID_PublicMusic,
    &FOLDERID_PublicPictures,    &FOLDERID_PublicVideos,
    &FOLDERID_Desktop,           &FOLDERID_Documents,
    &FOLDERID_Downloads,         &FOLDERID_Music,
    &FOLDERID_Pictures,          &FOLDERID_Videos,
    &FOLDERID_SavedGames,        &FOLDERID_Links,
    &FOLDERID_Contacts,          &FOLDERID_SavedSearches,
    &FOLDERID_Favorites,         &FOLDERID_RoamingAppData,
    &FOLDERID_LocalAppData,      &FOLDERID_LocalAppDataLow,
    &FOLDERID_StartMenu,         &FOLDERID_Programs,
    &FOLDERID_Startup,           &FOLDERID_CommonStartMenu,
    &FOLDERID_CommonPrograms,    &FOLDERID_CommonStartup,
    &FOLDERID_Templates,         &FOLDERID_Recent,
    &FOLDERID_SendTo,            &FOLDERID_UserProgramFiles,
    &FOLDERID_UserProgramFilesCommon, &FOLDERID_CommonTemplates,
    &FOLDERID_ResourceDir,       &FOLDERID_OneDrive,
    &FOLDERID_Cookies,           &FOLDERID_History,
    &FOLDERID_InternetCache,     &FOLDERID_QuickLaunch,
};

// Environment variables naming system folders. On 64-bit Windows a 32-bit process sees the
// 32-bit Program Files under the shell's names; the native one is only here. A variable can
// only add to the protected set, never take a folder out of it.
const wchar_t* const kFolderVariables[] = {
    L"ProgramW6432", L"CommonProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)", L"CommonProgramFiles",
    L"CommonProgramFiles(x86)", L"SystemRoot", L"windir", L"USERPROFILE", L"PUBLIC", L"ALLUSERSPROFILE",
    L"ProgramData", L"APPDATA", L"LOCALAPPDATA", L"TEMP", L"TMP",
};

bool startsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    const int length = static_cast<int>(wcslen(prefix));
    return text.size() >= static_cast<size_t>(length) &&
           CompareStringOrdinal(text.c_str(), length, prefix, length, TRUE) == CSTR_EQUAL;
}

// Device and object-manager paths name things that are no product folder, and some of them
// reach a folder by a road that its file system path does not show.
bool isDevicePath(std::wstring path)
{
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    if (startsWithNoCase(path, L"\\\\.\\") || startsWithNoCase(path, L"\\??\\"))
        return true;
    if (!startsWithNoCase(path, L"\\\\?\\"))
        return false;
    const std::wstring rest = path.substr(4);
    if (startsWithNoCase(rest, L"UNC\\"))
        return startsWithNoCase(rest, L"UNC\\.\\") || startsWithNoCase(rest, L"UNC\\?\\");
    // Only "\\?\C:" and "\\?\C:\..." remain a plain file system path.
    return !(rest.size() >= 2 && iswalpha(rest[0]) && rest[1] == L':' && (rest.size() == 2 || rest[2] == L'\\'));
}

// An absolute file system path worth opening; the shell reports virtual folders as empty
// text or as "::{...}" names.
bool isUsablePath(const std::wstring& path)
{
    return !path.empty() && path.find(L"::") == std::wstring::npos && !PathIsRelativeW(path.c_str());
}

class ProtectedSet {
public:
    explicit ProtectedSet(QXFolderGuard::Sources sources = QXFolderGuard::Sources::All)
    {
        const bool all = sources == QXFolderGuard::Sources::All;
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        std::vector<std::wstring> paths;
        std::vector<std::wstring> windowsPaths;
        for (const KNOWNFOLDERID* id : kKnownFolders)
            paths.push_back(knownFolder(*id));
        if (all)
            listedKnownFolders(&paths);
        if (SUCCEEDED(com))
            CoUninitialize();

        wchar_t buffer[MAX_PATH + 1] = {};
        if (GetWindowsDirectoryW(buffer, MAX_PATH))
            windowsPaths.push_back(buffer);
        if (GetSystemWindowsDirectoryW(buffer, MAX_PATH))
            windowsPaths.push_back(buffer);
        if (all && GetSystemDirectoryW(buffer, MAX_PATH))
            paths.push_back(buffer);
        if (all && GetTempPathW(MAX_PATH + 1, buffer))
            paths.push_back(buffer);
        for (const wchar_t* name : kFolderVariables) {
            const DWORD length = all ? GetEnvironmentVariableW(name, buffer, MAX_PATH) : 0;
            if (length > 0 && length < MAX_PATH)
                paths.push_back(buffer);
        }
        windowsPaths.push_back(knownFolder(FOLDERID_Windows));
        for (const wchar_t* name : {L"SystemRoot", L"windir"}) {
            const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH);
            if (length > 0 && length < MAX_PATH)
                windowsPaths.push_back(buffer);
        }

        for (const std::wstring& path : windowsPaths) {
            QXFileIdentity identity;
            if (isUsablePath(path) && QXFolderChain::identityOf(path, &identity))
                m_windows.insert(identity);
        }
        for (const std::wstring& path : windowsPaths)
            addWithAncestors(path);
        for (const std::wstring& path : paths)
            addWithAncestors(path);
    }

    // The folder is protected, or holds a protected folder somewhere below it.
    bool isRefused(const QXFileIdentity& folder) const { return m_refused.count(folder) != 0; }
    bool isWindows(const QXFileIdentity& folder) const { return m_windows.count(folder) != 0; }

private:
    static std::wstring knownFolder(const KNOWNFOLDERID& id)
    {
        // Folders that do not exist yet are protected too: their parents are, and a folder
        // made there later must not be removable as a product either.
        KmScopedCoTaskMem<PWSTR> path;
        if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, path.receive())) || !path.get())
            return std::wstring();
        return path.get();
    }

    // Every known folder the system has registered, including those of other programs.
    static void listedKnownFolders(std::vector<std::wstring>* paths)
    {
        IKnownFolderManager* manager = nullptr;
        if (FAILED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                    reinterpret_cast<void**>(&manager))) ||
            !manager)
            return;
        KmScopedCoTaskMem<KNOWNFOLDERID*> ids;
        UINT count = 0;
        if (SUCCEEDED(manager->GetFolderIds(ids.receive(), &count)) && ids.get()) {
            for (UINT i = 0; i < count; ++i)
                paths->push_back(knownFolder(ids.get()[i]));
        }
        manager->Release();
    }

    static std::wstring upperCase(std::wstring text)
    {
        if (!text.empty())
            CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
        return text;
    }

    // The folder itself (links followed) and every folder above the folder it really is. A
    // folder that does not exist yet is represented by its nearest existing parent, which
    // would hold it.
    void addWithAncestors(const std::wstring& path)
    {
        if (!isUsablePath(path))
            return;
        std::wstring current = withoutTrailingBackslash(fullPath(path));
        if (!m_visited.insert(upperCase(current)).second)
            return;
        KmScopedKernelHandle folder;
        for (;;) {
            folder.reset(CreateFileW(current.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (folder || PathIsRootW(current.c_str()))
                break;
            const size_t slash = current.find_last_of(L'\\');
            if (slash == std::wstring::npos || slash == 0)
                return;
            current = withoutTrailingBackslash(current.substr(0, slash));
        }
        BY_HANDLE_FILE_INFORMATION information = {};
        if (!folder || !GetFileInformationByHandle(folder.get(), &information))
            return;
        QXFileIdentity identity;
        identity.volume = information.dwVolumeSerialNumber;
        identity.index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
        m_refused.insert(identity);

        // The folders above are opened by the final path, so that they are the ones that
        // really hold the folder; each is opened once for the whole set.
        wchar_t buffer[MAX_PATH * 2] = {};
        const DWORD length = GetFinalPathNameByHandleW(folder.get(), buffer, MAX_PATH * 2,
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length >= MAX_PATH * 2)
            return;
        const std::wstring final(buffer, length);
        for (size_t slash = final.find(L'\\', 4); slash != std::wstring::npos; slash = final.find(L'\\', slash + 1)) {
            // A root keeps its backslash ("\\?\C:\"); the folders below it do not need one.
            const std::wstring ancestor = final.substr(0, final[slash - 1] == L':' ? slash + 1 : slash);
            if (!m_ancestors.insert(upperCase(ancestor)).second)
                continue;
            QXFileIdentity above;
            if (QXFolderChain::identityOf(ancestor, &above))
                m_refused.insert(above);
        }
    }

    std::set<std::wstring> m_visited;
    std::set<std::wstring> m_ancestors;
    std::set<QXFileIdentity> m_refused;
    std::set<QXFileIdentity> m_windows;
};

// The protected set worked out ahead of the first check, on a thread of its own. It is
// handed to one check only, and only while it is fresh: known folders can be moved, and a
// check made minutes later (after the prompt) works them out again.
class PreparedSet {
public:
    static PreparedSet& instance()
    {
        static PreparedSet prepared;
        return prepared;
    }

    ~PreparedSet()
    {
        if (m_thread)
            WaitForSingleObject(m_thread.get(), INFINITE);
    }

    void start()
    {
        ThreadLock::Guard guard(m_lock);
        if (m_thread || m_taken)
            return;
        m_started = GetTickCount64();
        m_thread.reset(reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, &PreparedSet::_threadMain, this, 0, nullptr)));
    }

    // The prepared set, or null when there is none or it has grown stale.
    std::unique_ptr<const ProtectedSet> take()
    {
        ThreadLock::Guard guard(m_lock);
        if (!m_thread || m_taken)
            return nullptr;
        m_taken = true;
        WaitForSingleObject(m_thread.get(), INFINITE);
        if (GetTickCount64() - m_started > kFreshForMs)
            m_set.reset();
        return std::move(m_set);
    }

private:
    static constexpr ULONGLONG kFreshForMs = 10000;

    static unsigned __stdcall _threadMain(void* self)
    {
        static_cast<PreparedSet*>(self)->m_set.reset(new ProtectedSet());
        return 0;
    }

    ThreadLock m_lock;
    KmScopedKernelHandle m_thread;
    ULONGLONG m_started = 0;
    bool m_taken = false;
    std::unique_ptr<const ProtectedSet> m_set; // written by the thread, read after it ended
};

} // namespace

void QXFolderGuard::prepare()
{
    PreparedSet::instance().start();
}

QXFolderGuard::Verdict QXFolderGuard::check(const std::wstring& folder, QXFolderChain* chain, Sources sources)
{
    chain->release();
    const std::wstring full = fullPath(folder);
    if (isDevicePath(folder) || isDevicePath(full))
        return Verdict::DevicePath;
    if (!chain->pinBase(full, QXFolderChain::LinkAtBase::Refuse)) {
        switch (chain->status()) {
        case QXFolderChain::Status::Link:
            return Verdict::Link;
        case QXFolderChain::Status::NotAFolder:
            return Verdict::NotAFolder;
        default:
            return Verdict::CannotOpen;
        }
    }
    Verdict verdict = Verdict::Allowed;
    if (chain->isAtRoot()) {
        verdict = Verdict::Root;
    } else {
        std::unique_ptr<const ProtectedSet> prepared =
            sources == Sources::All ? PreparedSet::instance().take() : nullptr;
        const std::unique_ptr<const ProtectedSet> made =
            prepared ? nullptr : std::make_unique<const ProtectedSet>(sources);
        const ProtectedSet& protectedSet = prepared ? *prepared : *made;
        const std::vector<QXFileIdentity> path = chain->identities();
        for (const QXFileIdentity& identity : path)
            if (protectedSet.isWindows(identity))
                verdict = Verdict::InsideWindows;
        if (verdict == Verdict::Allowed && protectedSet.isRefused(path.back()))
            verdict = Verdict::ProtectedFolder;
    }
    if (verdict != Verdict::Allowed)
        chain->release();
    return verdict;
}

bool QXFolderGuard::isRefused(const std::wstring& folder)
{
    QXFolderChain chain;
    return check(folder, &chain) != Verdict::Allowed;
}

const wchar_t* QXFolderGuard::describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Allowed:
        return L"it may be removed";
    case Verdict::DevicePath:
        return L"it is a device path";
    case Verdict::CannotOpen:
        return L"it cannot be opened";
    case Verdict::NotAFolder:
        return L"it is not a folder";
    case Verdict::Link:
        return L"it is a link";
    case Verdict::Root:
        return L"it is a drive or share root";
    case Verdict::ProtectedFolder:
        return L"it is or holds a system or user folder";
    case Verdict::InsideWindows:
        return L"it is inside the Windows folder";
    }
    return L"";
}

#include "uninstall/QXUninstallCore.h"

#include "gui/core/KmScopedHandle.h"
#include "uninstall/QXFolderChain.h"
#include "uninstall/QXFolderGuard.h"
#include "uninstall/QXNtFile.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXProductConfig.h"
#include "uninstall/QXTreeRemover.h"
#include "uninstall/QXUserKey.h"
#include "uninstall/RunExeFile.h"
#include "uninstall/SetupLog.h"

#include <objbase.h>
#include <sddl.h>
#include <winternl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <vector>

namespace {

// The path of a shell folder of the current user, or empty when it cannot be located.
std::wstring shellFolder(int csidl)
{
    KmScopedCoTaskMem<PIDLIST_ABSOLUTE> pidl;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, pidl.receive())) || !pidl.get())
        return std::wstring();
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(pidl.get(), path))
        return std::wstring();
    return path;
}

bool sameText(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

QXFileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    QXFileIdentity identity;
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return identity;
}

// Opens `path` for `access` with `sharing`, the entry itself and never a link's target, and
// checks that it is what the caller made: a folder or a file as `isFolder` says, no link, its
// final path `path` itself. Invalid (and logged) otherwise.
KmScopedKernelHandle holdOwnEntry(const std::wstring& path, DWORD access, DWORD sharing, bool isFolder,
                                  BY_HANDLE_FILE_INFORMATION* information)
{
    KmScopedKernelHandle entry(CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry) {
        logPrint(L"QXUninstallCore::prepareUninstall, %s cannot be held, last error is %d",
                 withoutExtendedPrefix(path).c_str(), static_cast<int>(GetLastError()));
        return KmScopedKernelHandle();
    }
    if (!GetFileInformationByHandle(entry.get(), information) ||
        ((information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != isFolder ||
        (information->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !sameText(QXNtFile::finalPath(entry.get()), path)) {
        logPrint(L"QXUninstallCore::prepareUninstall, %s is not what was made there; nothing is started.",
                 withoutExtendedPrefix(path).c_str());
        return KmScopedKernelHandle();
    }
    return entry;
}

// True when the file open as `held` has exactly the bytes of the file at `path`.
bool sameContent(HANDLE held, const std::wstring& path)
{
    KmScopedKernelHandle original(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER heldSize = {}, originalSize = {};
    if (!original || !GetFileSizeEx(held, &heldSize) || !GetFileSizeEx(original.get(), &originalSize) ||
        heldSize.QuadPart != originalSize.QuadPart)
        return false;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(held, start, nullptr, FILE_BEGIN))
        return false;
    std::vector<char> a(1 << 16), b(1 << 16);
    for (;;) {
        DWORD readA = 0, readB = 0;
        if (!ReadFile(held, a.data(), static_cast<DWORD>(a.size()), &readA, nullptr) ||
            !ReadFile(original.get(), b.data(), static_cast<DWORD>(b.size()), &readB, nullptr) || readA != readB)
            return false;
        if (readA == 0)
            return true;
        if (memcmp(a.data(), b.data(), readA) != 0)
            return false;
    }
}

// The copy's folder: full control for the system and the administrators, reading and
// running for everyone else (the owner included), inherited by what is made inside, and
// nothing inherited from the user's folders above.
constexpr wchar_t kCopyFolderPermissions[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;OW)(A;OICI;0x1200a9;;;WD)";

// Makes the new folder `path` (an extended path) and opens it in one step, held from its very
// making for listing without delete or write sharing, so that no other program can rename or
// replace it in between. Looked up at run time, so that the executable imports nothing from
// ntdll.dll itself. Invalid (and logged) when the folder cannot be made (it may exist).
KmScopedKernelHandle createHeldFolder(const std::wstring& path)
{
    using NtCreateFileFunction = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                              PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    static const auto ntCreateFile = reinterpret_cast<NtCreateFileFunction>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile"));
    using RtlNtStatusToDosErrorFunction = ULONG(NTAPI*)(LONG);
    static const auto toDosError = reinterpret_cast<RtlNtStatusToDosErrorFunction>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError"));
    KmScopedLocal descriptor;
    if (!ntCreateFile || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                             kCopyFolderPermissions, SDDL_REVISION_1, descriptor.receive(), nullptr)) {
        logPrint(L"QXUninstallCore::prepareUninstall, %s cannot be made, last error is %d",
                 withoutExtendedPrefix(path).c_str(), static_cast<int>(GetLastError()));
        return KmScopedKernelHandle();
    }
    // "\\?\C:\..." is "\??\C:\..." to the kernel.
    std::wstring ntPath = L"\\??\\" + path.substr(4);
    UNICODE_STRING name;
    name.Buffer = &ntPath[0];
    name.Length = static_cast<USHORT>(ntPath.size() * sizeof(wchar_t));
    name.MaximumLength = name.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, descriptor.get());
    IO_STATUS_BLOCK status = {};
    HANDLE handle = nullptr;
    constexpr ULONG kSynchronousIo = 0x20;        // FILE_SYNCHRONOUS_IO_NONALERT
    constexpr ULONG kOpenReparsePoint = 0x200000; // FILE_OPEN_REPARSE_POINT
    const LONG result = ntCreateFile(&handle, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes,
                                     &status, nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, FILE_CREATE,
                                     FILE_DIRECTORY_FILE | kSynchronousIo | kOpenReparsePoint, nullptr, 0);
    if (result < 0) {
        logPrint(L"QXUninstallCore::prepareUninstall, %s cannot be made, last error is %d",
                 withoutExtendedPrefix(path).c_str(), static_cast<int>(toDosError ? toDosError(result) : 0));
        return KmScopedKernelHandle();
    }
    return KmScopedKernelHandle(handle);
}

enum class EntryRemoval { Deleted, Missing, LeftAlone, Kept };

// Removes the entry `name` of the folder `folder` (a final path in extended form, ending in a
// backslash, held by the caller) as itself: a file or folder as `isFolder` says, or a link
// as the link, never what a link leads to. A link that this system shows only by where its
// handle leads (a Unix link under Wine looks like a plain file or folder) cannot be removed
// as itself and is left alone.
EntryRemoval removeEntryAsItself(const std::wstring& folder, const std::wstring& name, bool isFolder)
{
    const std::wstring path = folder + name;
    KmScopedKernelHandle entry(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
    if (!entry) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryRemoval::Missing
                                                                              : EntryRemoval::Kept;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(entry.get(), &information))
        return EntryRemoval::Kept;
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != isFolder ||
            !sameText(QXNtFile::finalPath(entry.get()), path)) {
            logPrint(L"QXUninstallCore::removeShortcuts, %s is a link or not a %s; it is left alone.",
                     withoutExtendedPrefix(path).c_str(), isFolder ? L"folder" : L"file");
            return EntryRemoval::LeftAlone;
        }
    }
    // A folder goes only when it is empty; the system refuses it otherwise.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition, sizeof disposition)
               ? EntryRemoval::Deleted
               : EntryRemoval::Kept;
}

void deleteShortcut(const std::wstring& folder, const wchar_t* name)
{
    removeEntryAsItself(folder, std::wstring(name) + L".lnk", false);
}

// Deletes one of the product's keys as itself (a link as the link), with a log line when a
// link is met.
void deleteProductKey(const std::wstring& path)
{
    bool deleted = false;
    const QXUserKey::Status status = QXUserKey::deleteKey(path, &deleted);
    if (status == QXUserKey::Status::Link)
        logPrint(L"QXUninstallCore::removeRegistry, the key %s is a registry link: the link %s, what it leads to "
                 L"is left alone.",
                 path.c_str(), deleted ? L"is deleted" : L"cannot be deleted");
    else if (status == QXUserKey::Status::Blocked)
        logPrint(L"QXUninstallCore::removeRegistry, a key above %s is a registry link; it is not gone through.",
                 path.c_str());
}

} // namespace

QXUninstallCore::QXUninstallCore(QXUninstallObserver* observer)
{
    m_cleaner.setObserver(observer);
    m_checker.setObserver(observer);
}

QXUninstallCore::~QXUninstallCore()
{
    stopWorkers();
}

void QXUninstallCore::stopWorkers()
{
    m_checker.stop();
    m_cleaner.stop();
}

void QXUninstallCore::setPath(const std::wstring& folder)
{
    logPrint(L"QXUninstallCore::setPath, path is %s", folder.c_str());
    m_path = withTrailingBackslash(folder);
}

void QXUninstallCore::setSilent()
{
    m_silent = true;
    // Must happen before a worker starts, as its thread reads the plain observer pointer without a
    // lock. A checker without an observer treats the product as closed and does not look.
    m_cleaner.setObserver(nullptr);
    m_checker.setObserver(nullptr);
}

bool QXUninstallCore::checkProduct()
{
    if (m_checker.isRunning()) {
        // The check waits after reporting a running product and reads its path meanwhile;
        // the path was given to it before it started and is not touched again.
        m_checker.requestRetry();
        return true;
    }
    m_checker.setPath(m_path);
    if (m_checker.run(WorkerThread::Background::Yes))
        return true;
    logPrint(L"QXUninstallCore::checkProduct, the check cannot start, last error is %d",
             static_cast<int>(m_checker.startError()));
    return false;
}

void QXUninstallCore::runCleaner(WorkerThread::Background background)
{
    m_cleaner.setPath(m_path);
    if (!m_cleaner.run(background))
        // Nothing is removed and nothing reports the end: as after a refused folder.
        logPrint(L"QXUninstallCore::runCleaner, the removal cannot start, last error is %d",
                 static_cast<int>(m_cleaner.startError()));
}

std::wstring QXUninstallCore::relocationFolder()
{
    return getUserDataDir() + L"setup\\uninstall\\";
}

bool QXUninstallCore::prepareUninstall()
{
    // The copy is told the folder whole or not at all: a cut path would name an ancestor or
    // a sibling of the product folder.
    std::wstring product = m_path;
    if (!product.empty() && product.back() == L'\\')
        product.pop_back();
    const std::wstring parameters = std::wstring(m_silent ? L"-silencedelete" : L"-delete") +
                                    L" -path \"" + product + L"\"";
    if (parameters.size() > kLongestCommandLine) {
        logPrint(L"QXUninstallCore::prepareUninstall, the copy's command line would be %d characters long, more "
                 L"than the system passes; nothing is started.",
                 static_cast<int>(parameters.size()));
        return false;
    }

    // The copy would remove this folder; the same refusals hold as for a folder named by
    // `-path`, so that an uninstaller started from Downloads does not empty Downloads.
    {
        QXFolderChain checked;
        const QXFolderGuard::Verdict verdict = QXFolderGuard::check(m_path, &checked);
        if (verdict != QXFolderGuard::Verdict::Allowed) {
            logPrint(L"QXUninstallCore::prepareUninstall, refused to remove %s: %s.", m_path.c_str(),
                     QXFolderGuard::describe(verdict));
            return false;
        }
    }

    const std::wstring exe = moduleFileName();

    GUID guid = {};
    CoCreateGuid(&guid);
    wchar_t guidText[64] = {};
    StringFromGUID2(guid, guidText, 64);

    // Every folder from the user data folder down to the new copy's folder is held while it
    // is emptied and written: they are writable by the user, and a link planted at any of
    // them must not turn this elevated process's deletions or its copy elsewhere.
    QXFolderChain relocation;
    if (!relocation.pinBase(userFoldersBase(), QXFolderChain::LinkAtBase::Follow) ||
        !relocation.pinChildren(L"kelmora\\qx\\setup\\uninstall\\", QXFolderChain::Creation::Yes)) {
        logPrint(L"QXUninstallCore::prepareUninstall, relocation stopped at %s: %s, last error is %d",
                 withoutExtendedPrefix(relocation.failedPath()).c_str(), QXFolderChain::describe(relocation.status()),
                 static_cast<int>(relocation.error()));
        return false;
    }
    QXTreeRemover(relocation, withoutExtendedPrefix(relocation.folder()), QXTreeRemover::Reporting::Quiet).run();

    // This process is elevated and starts the copy elevated, while every folder above the
    // copy's is the user's to write: the copy's own folder is made new and writable only by
    // the administrators and the system. The user may still rename the new folder itself
    // (renaming a child needs rights on the parent only) and put another folder with another
    // program at its name; so the folder is held from its making until the started process
    // has its image, with access that takes part in sharing and without delete or write
    // sharing, which makes every rename fail. It must be the very folder its name says.
    const std::wstring guidFolder = relocation.folder() + guidText + L"\\";
    const KmScopedKernelHandle heldFolder = createHeldFolder(withoutTrailingBackslash(guidFolder));
    if (!heldFolder)
        return false;
    if (!sameText(QXNtFile::finalPath(heldFolder.get()), withoutTrailingBackslash(guidFolder))) {
        logPrint(L"QXUninstallCore::prepareUninstall, %s is not where it was made; nothing is started.",
                 withoutExtendedPrefix(guidFolder).c_str());
        return false;
    }

    // The folder is new, so nothing may be at the copy's name yet: whatever is there was
    // planted, and is neither written through nor started.
    const std::wstring target = guidFolder + L"uninstall.exe";
    if (!CopyFileW(exe.c_str(), target.c_str(), TRUE)) {
        logPrint(L"QXUninstallCore::prepareUninstall, copy file fail dest file is %s, last error is %d",
                 withoutExtendedPrefix(target).c_str(), static_cast<int>(GetLastError()));
        return false;
    }
    // Held for reading only, without write or delete sharing: the copy can be neither
    // changed, renamed nor replaced until its process has its image.
    BY_HANDLE_FILE_INFORMATION copyInformation = {};
    const KmScopedKernelHandle heldCopy = holdOwnEntry(target, GENERIC_READ, FILE_SHARE_READ, false, &copyInformation);
    if (!heldCopy)
        return false;

    // The folder's permissions keep everybody but the administrators from replacing the copy
    // between its making and its holding; where a file system does not keep permissions, the
    // bytes held are still compared with this executable's own.
    if (!sameContent(heldCopy.get(), exe)) {
        logPrint(L"QXUninstallCore::prepareUninstall, %s is not a copy of %s; nothing is started.",
                 withoutExtendedPrefix(target).c_str(), exe.c_str());
        return false;
    }

    // The copy is started from the held file's own path, as its handle reports it.
    const std::wstring started = withoutExtendedPrefix(QXNtFile::finalPath(heldCopy.get()));
    logPrint(L"para is %s", parameters.c_str());

    // The uninstall lock goes over to the copy: it inherits the lock's handle (a duplicate
    // made for it, so nothing else of this process is inheritable) and is named the heir
    // before it runs.
    KmScopedKernelHandle inheritable;
    if (m_lock.handle() &&
        !DuplicateHandle(GetCurrentProcess(), m_lock.handle(), GetCurrentProcess(), inheritable.receive(), 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        logPrint(L"QXUninstallCore::prepareUninstall, the lock cannot be handed over, last error is %d",
                 static_cast<int>(GetLastError()));
        return false;
    }
    const QXFileIdentity copyIdentity = identityOf(copyInformation);
    return runHeldExeFile(started, parameters, inheritable.get(), [&](HANDLE process, DWORD processId) {
        // The image the system mapped must be the held copy, whatever its path says.
        std::wstring image(32768, L'\0');
        DWORD size = static_cast<DWORD>(image.size());
        QXFileIdentity imageIdentity;
        if (!QueryFullProcessImageNameW(process, 0, &image[0], &size) ||
            !QXFolderChain::identityOf(image.substr(0, size), &imageIdentity) || imageIdentity != copyIdentity) {
            logPrint(L"QXUninstallCore::prepareUninstall, the started process is not the copy (%s); it is ended.",
                     image.substr(0, size).c_str());
            return false;
        }
        m_lock.setHeir(processId);
        return true;
    });
}

void QXUninstallCore::removeRegistry()
{
    {
        KmScopedRegKey run;
        const QXUserKey::Status status =
            QXUserKey::open(L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", KEY_SET_VALUE, &run);
        if (status == QXUserKey::Status::Opened)
            RegDeleteValueW(run.get(), L"QX");
        else if (status == QXUserKey::Status::Link || status == QXUserKey::Status::Blocked)
            logPrint(L"QXUninstallCore::removeRegistry, the start-up key is reached through a registry link; its "
                     L"value QX is left alone.");
    }
    // A key that still has subkeys is never deleted: whatever else lives below the product's
    // key stays.
    deleteProductKey(L"Software\\kelmora\\qx");
    deleteProductKey(std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kRegisterName);
}

void QXUninstallCore::removeShortcuts()
{
    // The shell folders themselves may be redirected (a link the system put there); what is
    // inside them is opened as itself, and every folder is held while it is worked in.
    const std::wstring desktopPath = shellFolder(CSIDL_DESKTOPDIRECTORY);
    if (desktopPath.empty())
        return;
    QXFolderChain desktop;
    if (desktop.pinBase(desktopPath, QXFolderChain::LinkAtBase::Follow)) {
        static const wchar_t* const kDesktopShortcuts[] = {L"QX语音", L"QX欢乐谷", L"QX星光广场",
                                                           L"看节目", L"星光广场", L"飞鱼游戏",
                                                           L"云居-夜话聊天室"};
        // "飞鱼游戏" is deleted only when it exists, which the opening itself tells.
        for (const wchar_t* name : kDesktopShortcuts)
            deleteShortcut(desktop.folder(), name);
    }
    desktop.release();

    const std::wstring programsPath = shellFolder(CSIDL_PROGRAMS);
    if (programsPath.empty())
        return;
    QXFolderChain programs;
    if (programs.pinBase(programsPath, QXFolderChain::LinkAtBase::Follow)) {
        static const wchar_t* const kMenuFolders[] = {L"QX语音", L"柯摩拉"};
        for (const wchar_t* menu : kMenuFolders) {
            if (programs.pinChild(menu, QXFolderChain::Creation::No)) {
                deleteShortcut(programs.folder(), L"QX语音");
                deleteShortcut(programs.folder(), L"卸载QX语音");
                programs.pop();
                // Goes only when nothing else is left in it.
                removeEntryAsItself(programs.folder(), menu, true);
            } else if (programs.status() == QXFolderChain::Status::Link) {
                // A link at the menu folder's name is removed as the link; the shortcut names
                // in what it leads to are never touched.
                removeEntryAsItself(programs.folder(), menu, true);
            }
        }
    }
    programs.release();

    const std::wstring startMenuPath = shellFolder(CSIDL_STARTMENU);
    QXFolderChain startMenu;
    if (!startMenuPath.empty() && startMenu.pinBase(startMenuPath, QXFolderChain::LinkAtBase::Follow))
        deleteShortcut(startMenu.folder(), L"QX语音");
}

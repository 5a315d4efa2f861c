#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Folder and path helpers shared by the engine's parts.

// The user's roaming application-data folder, without a final backslash; empty when the
// shell cannot say.
std::wstring roamingAppDataDir();
// The base below which the engine's own per-user folders lie: the roaming application-data
// folder, or "\" (the current drive's root) when there is none, as the installer family has
// always done.
std::wstring userFoldersBase();
// "<roaming AppData>\kelmora\qx\", created with its parents; ends in a backslash. The
// folders are created one level at a time and never through a link: the user can write
// there, and this process runs elevated.
std::wstring getUserDataDir();
// "<user data folder>setup\<installation digest>\", created with its parents the same way:
// the setup folder of the installation at `installDir`, found again from that path alone.
std::wstring getInstallSetupDir(const std::wstring& installDir);
// Creates the folders of `relative` (names separated by backslashes) below `base` one level at
// a time, stopping at the first that is a link or not a folder; false when it stopped.
bool createOwnFolders(const std::wstring& base, const std::wstring& relative);
// ASCII letters upper-cased, "/" turned into "\", runs of "\" made one, and every leading
// and trailing "\" removed, so that spellings of one folder compare equal.
std::wstring normalizePath(const std::wstring& path);
// The MD5 of the normalised path in the ANSI code page, as 32 lower-case hexadecimal digits;
// empty for an empty normalised path.
std::wstring installationDigest(const std::wstring& installDir);

// Equal length and equal characters once A to Z are folded to a to z. Other letters are
// compared as they are, as the product's own tools do.
bool asciiEqualNoCase(const std::wstring& a, const std::wstring& b);
// The absolute form of `path` (GetFullPathNameW); `path` itself when that fails.
std::wstring fullPath(const std::wstring& path);
// The extended-length form of an absolute path ("\\?\C:\..." or "\\?\UNC\server\..."), which
// the file API accepts beyond MAX_PATH characters. Paths already in that form, and device
// paths ("\\.\..."), are returned as they are.
std::wstring toExtendedPath(const std::wstring& path);
// The plain form of an extended-length path ("C:\..." or "\\server\..."); other paths are
// returned as they are.
std::wstring withoutExtendedPrefix(const std::wstring& path);
// `folder` with a single trailing backslash.
std::wstring withTrailingBackslash(const std::wstring& folder);
// `folder` without its trailing backslashes (a drive root keeps its own).
std::wstring withoutTrailingBackslash(const std::wstring& folder);
// The full path of the running executable (GetModuleFileNameW of the process's module), of
// any length; read once, since it cannot change while the process runs. Empty when it
// cannot be read.
std::wstring moduleFileName();
// The folder of the running executable, ending in a backslash.
std::wstring moduleFolder();

// Calls `visit` with each entry of `folder` (ending in a backslash) but "." and "..", in the
// order the file system gives them, and returns true; returns false, with the system error
// code in `error` (when given), when the folder cannot be listed. The folder is enumerated
// through its extended-length form, so that entries below paths longer than MAX_PATH are
// reached too. Entries carry no short names (`cAlternateFileName` is empty).
bool forEachFolderEntry(const std::wstring& folder,
                        const std::function<void(const WIN32_FIND_DATAW& entry)>& visit,
                        DWORD* error = nullptr);

// One process of a process snapshot.
class QXProcessEntry {
public:
    QXProcessEntry(DWORD id, const wchar_t* exeName) : m_id(id), m_exeName(exeName) {}

    DWORD id() const { return m_id; }
    // The executable's file name as the snapshot gives it.
    const std::wstring& exeName() const { return m_exeName; }
    // The executable's full path: the first module of the process's module snapshot, read
    // on first use (a module snapshot is costly). Empty when the modules cannot be read.
    const std::wstring& exePath() const;

private:
    DWORD m_id;
    std::wstring m_exeName;
    mutable std::wstring m_exePath;
    mutable bool m_exePathRead = false;
};

// Calls `visit` with each process of a snapshot of all processes until it returns false.
// When no snapshot can be taken, no process is visited.
void forEachProcess(const std::function<bool(const QXProcessEntry& process)>& visit);

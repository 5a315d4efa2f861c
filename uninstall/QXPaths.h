#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Folder and path helpers shared by the engine's parts.

// "<roaming AppData>\kelmora\qx\", created with its parents; ends in a backslash.
std::wstring getUserDataDir();
// "<user data folder>setup\<installation digest>\", created with its parents: the setup
// folder of the installation at `installDir`, found again from that path alone.
std::wstring getInstallSetupDir(const std::wstring& installDir);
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
// the file API accepts beyond MAX_PATH characters. Paths already in that form are returned
// as they are.
std::wstring toExtendedPath(const std::wstring& path);
// `folder` with a single trailing backslash.
std::wstring withTrailingBackslash(const std::wstring& folder);
// `folder` without its trailing backslashes (a drive root keeps its own).
std::wstring withoutTrailingBackslash(const std::wstring& folder);
// The full path of the running executable (GetModuleFileNameW of the process's module).
std::wstring moduleFileName();

// Calls `visit` with each entry of `folder` (ending in a backslash) but "." and "..", in the
// order the file system gives them. The folder is enumerated through its extended-length
// form, so that entries below paths longer than MAX_PATH are reached too.
void forEachFolderEntry(const std::wstring& folder,
                        const std::function<void(const WIN32_FIND_DATAW& entry)>& visit);

#pragma once

#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <string>
#include <vector>

// The native file calls that reach a file by a handle to its folder and a name in it, rather
// than by a path string. An elevated process that empties a folder the user can write must
// never let a name be resolved again from the volume root: between two lookups of a path any
// folder on it can be renamed and a link put in its place. Opened relative to a folder held
// open without delete sharing, a name can only mean an entry of that very folder.
//
// The functions are looked up in ntdll.dll at run time, so that the executable imports
// nothing from it. Every result is an NT status (negative on failure); `errorOf` turns it into
// the Win32 error code the log shows.
class QXNtFile {
public:
    // Open options, as the native API names them.
    static constexpr ULONG kDirectoryFile = 0x00000001;
    static constexpr ULONG kNonDirectoryFile = 0x00000040;
    static constexpr ULONG kDeleteOnClose = 0x00001000;
    // Never follow a link or other reparse point at the name: open the link itself.
    static constexpr ULONG kOpenReparsePoint = 0x00200000;

    static constexpr LONG kStatusSharingViolation = static_cast<LONG>(0xC0000043);
    static constexpr LONG kStatusObjectNameNotFound = static_cast<LONG>(0xC0000034);
    static constexpr LONG kStatusObjectPathNotFound = static_cast<LONG>(0xC000003A);
    static constexpr LONG kStatusCannotDelete = static_cast<LONG>(0xC0000121);

    // Native create dispositions.
    enum class Disposition : ULONG { Open = 1, Create = 2, OpenOrCreate = 3 };

    // Opens the entry `name` of the folder `folder` (a single name, never a path) without
    // following a link at it, for synchronous use, with backup semantics so that folders open
    // too. `options` adds kDirectoryFile or kNonDirectoryFile.
    static LONG openChild(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG sharing,
                          ULONG options, KmScopedKernelHandle* opened);
    // As openChild, and creates the entry when `disposition` says so, with `security` (or the
    // inherited permissions when null).
    static LONG createChild(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG sharing,
                            Disposition disposition, ULONG options, PSECURITY_DESCRIPTOR security,
                            KmScopedKernelHandle* opened);
    // Every name in the folder `folder` (opened with FILE_LIST_DIRECTORY) but "." and "..",
    // in the order the file system gives them. False, with the error code, when it cannot be
    // listed.
    static bool listNames(HANDLE folder, std::vector<std::wstring>* names, DWORD* error);
    // Gives the open file `file` (opened with DELETE) the new name `name` in the folder
    // `folder`, never replacing anything there.
    static LONG renameInto(HANDLE file, HANDLE folder, const std::wstring& name);
    // False when the volume of `handle` says it has no reparse points. Such a volume can still
    // hold links that its handles do not show (Unix symbolic links seen through Wine); there
    // only the final path of an opened entry tells where it really is.
    static bool volumeShowsLinks(HANDLE handle);
    // The path of an open file or folder on its volume, as the file system names it
    // ("\\folder\\file" from the volume root, "\\server\\share\\..." for a share); empty when it
    // cannot be read. Unlike the final path it has no length limit anywhere.
    static std::wstring pathOnVolume(HANDLE handle);
    // The final path of an open file or folder in extended form ("\\?\C:\..."), without a final
    // backslash; empty when it cannot be read.
    static std::wstring finalPath(HANDLE handle);
    static DWORD errorOf(LONG status);
    // The NT status of the calling thread's last failed Win32 call.
    static LONG lastStatus();
};

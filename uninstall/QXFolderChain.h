#pragma once

#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What a file system object is, whatever path names it: the serial number of its volume and
// its index on that volume. Two spellings name the same folder exactly when these are equal,
// whatever prefixes, slashes, short names, shares or links they go through.
struct QXFileIdentity {
    DWORD volume = 0;
    uint64_t index = 0;

    bool operator==(const QXFileIdentity& other) const
    {
        return volume == other.volume && index == other.index;
    }
    bool operator!=(const QXFileIdentity& other) const { return !(*this == other); }
    bool operator<(const QXFileIdentity& other) const
    {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};

// A path from a volume root down to one folder, every folder on it held open while the chain
// lives, so that none of them can be renamed, removed or replaced by a link in the meantime:
// each is opened for listing (an open that asks only for attributes takes no part in sharing
// and would stop nothing) and without delete sharing, and renaming or removing a folder needs
// delete access to it. Each child is opened relative to the handle of the folder above it, so
// a name can only mean an entry of that held folder.
//
// The chain starts at a base folder, whose own path may go through links (a redirected
// profile); the folders actually reached are held, found from the final path of the opened
// base. Below the base, the chain descends one named child at a time, and a child that is a
// link or any other reparse point is never entered: the chain refuses it. What a child is
// comes from its opened handle; on a volume whose handles do not show links (Unix links seen
// through Wine), from the handle's final path, which must be the held parent's and the name.
class QXFolderChain {
public:
    enum class Status {
        Empty,      // nothing pinned yet
        Pinned,     // the last operation succeeded
        Missing,    // the folder does not exist
        Link,       // the folder is a reparse point
        NotAFolder, // the name is a file or a device
        Failed,     // it could not be opened or its path could not be read (see `error`)
    };
    enum class LinkAtBase { Follow, Refuse };
    // Restricted: the child must be made new by this call, and only the system and the
    // administrators may change it or anything inside it (others read and run); its
    // permissions are its own, never inherited from the user-writable folders above.
    enum class Creation { No, Yes, Restricted };

    QXFolderChain() = default;
    QXFolderChain(const QXFolderChain&) = delete;
    QXFolderChain& operator=(const QXFolderChain&) = delete;

    // Releases everything held, then holds `path` (absolute or relative to the current
    // folder) and every folder above its final path. With LinkAtBase::Refuse a base that is
    // itself a link is refused.
    bool pinBase(const std::wstring& path, LinkAtBase links);
    // Holds the child `name` of the last folder held, creating it first when asked (one
    // level, opened and created relative to the held folder, never through a link).
    bool pinChild(const std::wstring& name, Creation creation);
    // Holds `handle`, an entry `name` of the last folder held that the caller opened relative
    // to it and found to be a folder and no link (`isWhereNamed`). With `canDelete` the handle
    // was opened with DELETE, so that `removeLast` removes the folder through it.
    void adopt(KmScopedKernelHandle handle, const QXFileIdentity& identity, const std::wstring& name,
               bool canDelete);
    // Releases the folder held last and removes it (it must be empty): through its own handle
    // when that was opened for deletion, else by opening it again relative to its parent and
    // checking that it is still the folder that was held. Returns 0 or the system error code;
    // ERROR_FILE_INVALID when the name no longer leads to the held folder.
    DWORD removeLast();
    // Gives every folder from the base down to the last one permissions of its own that only
    // the system and the administrators can change (others may read and list), so that no
    // ordinary program can rename, replace or add to them once this process has let them go.
    // Returns 0, or the system error code of a folder that could not be changed.
    DWORD restrictFromBase();
    // `relative` is names separated (and possibly ended) by backslashes.
    bool pinChildren(const std::wstring& relative, Creation creation);
    // Releases the folder held last; the folders above it stay held.
    void pop();
    void release();

    Status status() const { return m_status; }
    // The system error code of the last failure, 0 after a success.
    DWORD error() const { return m_error; }
    // The path that the last failed operation was about.
    const std::wstring& failedPath() const { return m_failedPath; }
    // The handle of the folder held last (opened for listing), or null.
    HANDLE handle() const { return m_held.empty() ? nullptr : m_held.back().handle.get(); }
    // The handle of the volume root or share the chain starts at, or null.
    HANDLE rootHandle() const { return m_held.empty() ? nullptr : m_held.front().handle.get(); }
    // True when the volume's handles do not show links, so that `isWhereNamed` must look.
    bool linksHidden() const { return m_linksHidden; }
    // True when `entry`, opened as `name` relative to the last folder held, really is that
    // folder's entry: always where handles show links, and where they do not, when the
    // entry's final path is the folder's and the name (a link's is its target's).
    bool isWhereNamed(HANDLE entry, const std::wstring& name) const;
    // The folder held last, as its final path in extended form ("\\?\C:\...\" or
    // "\\?\UNC\server\share\...\"), ending in a backslash; empty when nothing is held.
    const std::wstring& folder() const { return m_folder; }
    // The extended path of the volume root or share the chain starts at, ending in a
    // backslash; empty when nothing is held.
    std::wstring rootPath() const { return m_held.empty() ? std::wstring() : m_folder.substr(0, m_held.front().folderLength); }
    // True when the folder held last is the root of its volume or share.
    bool isAtRoot() const { return m_held.size() == 1; }
    // Identities of the folders held, from the volume root down to the last one.
    std::vector<QXFileIdentity> identities() const;
    // Number of folders held below the base.
    size_t childDepth() const { return m_held.size() - m_baseDepth; }
    bool isEmpty() const { return m_held.empty(); }

    // A short English text for a failed status, for log lines.
    static const wchar_t* describe(Status status);
    // The identity of whatever `path` names, links followed; false when it cannot be opened.
    static bool identityOf(const std::wstring& path, QXFileIdentity* identity);
    // The identity and attributes of an open file or folder; false when they cannot be read.
    static bool identityOfHandle(HANDLE handle, QXFileIdentity* identity, DWORD* attributes);

private:
    struct Held {
        KmScopedKernelHandle handle;
        QXFileIdentity identity;
        size_t folderLength;   // length of m_folder once this folder is appended
        std::wstring name;     // its name in the folder above (empty for a root)
        bool canDelete = false; // the handle was opened with DELETE
        bool restricted = false;
    };

    bool _fail(Status status, DWORD error, const std::wstring& path);
    // Opens the held folder at `index` again by its name relative to the folder above, and
    // checks that it is still that folder.
    DWORD _reopen(size_t index, ACCESS_MASK access, ULONG sharing, KmScopedKernelHandle* opened) const;

    std::vector<Held> m_held;
    size_t m_baseDepth = 0; // number of links up to and including the base
    std::wstring m_folder;
    bool m_linksHidden = false;
    Status m_status = Status::Empty;
    DWORD m_error = 0;
    std::wstring m_failedPath;
};

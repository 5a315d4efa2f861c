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
// each is opened without delete sharing, and renaming or removing a folder needs delete
// access to it. Paths formed from `folder()` therefore reach what was checked here, not
// whatever someone has put at those names since.
//
// The chain starts at a base folder, whose own path may go through links (a redirected
// profile); the folders actually reached are held, found from the final path of the opened
// base. Below the base, the chain descends one named child at a time, and a child that is a
// link or any other reparse point is never entered: the chain refuses it.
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
    // level, never through a link). `listedAttributes`, when the caller has just listed the
    // parent, spares a second look at the entry; otherwise the entry is looked up in its
    // parent's listing too, because some file systems report a link only there.
    bool pinChild(const std::wstring& name, Creation creation,
                  DWORD listedAttributes = INVALID_FILE_ATTRIBUTES);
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
    // The folder held last, as its final path in extended form ("\\?\C:\...\" or
    // "\\?\UNC\server\share\...\"), ending in a backslash; empty when nothing is held.
    const std::wstring& folder() const { return m_folder; }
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

private:
    struct Held {
        KmScopedKernelHandle handle;
        QXFileIdentity identity;
        size_t folderLength; // length of m_folder once this folder is appended
    };

    bool _fail(Status status, DWORD error, const std::wstring& path);
    bool _push(KmScopedKernelHandle handle, const BY_HANDLE_FILE_INFORMATION& information,
               const std::wstring& folder);

    std::vector<Held> m_held;
    size_t m_baseDepth = 0; // number of links up to and including the base
    std::wstring m_folder;
    Status m_status = Status::Empty;
    DWORD m_error = 0;
    std::wstring m_failedPath;
};

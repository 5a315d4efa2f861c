#pragma once

#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <string>

// The current user's registry keys, reached without ever going through a registry link. The
// user may replace any of their own keys by a link to another key, and this process runs
// elevated: a key opened through such a link would have the other key's values and the key
// itself deleted. So every key on the way is opened as itself (REG_OPTION_OPEN_LINK), and a
// link is at most deleted as the link.
namespace QXUserKey {

enum class Status {
    Opened,  // the key itself, which is no link
    Link,    // the last key is a link; the handle is the link itself
    Missing, // a key on the way does not exist
    Blocked, // a key on the way is a link, which is never gone through
    Failed,  // a key on the way cannot be opened
};

// Opens HKEY_CURRENT_USER\`path` one key at a time, the last one with `access` (and the
// right to read its values, which tells a link). `key` holds the last key for Opened and
// Link, and nothing otherwise.
Status open(const std::wstring& path, REGSAM access, KmScopedRegKey* key);
// True when `key` (opened with REG_OPTION_OPEN_LINK) is a registry link.
bool isLink(HKEY key);
// Deletes HKEY_CURRENT_USER\`path` as itself: a key only when it has no subkeys, a link as
// the link, leaving its target alone. Returns the status of the key's opening, and in
// `deleted` whether it went.
Status deleteKey(const std::wstring& path, bool* deleted);

} // namespace QXUserKey

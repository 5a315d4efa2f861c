#pragma once

#include <string>

// Decides whether a folder may be removed as a product installation at all. `-path` is
// outside input, and removing a drive, the Windows folder or the user's profile because a
// command line named it would be a disaster no later step can undo.
class QXFolderGuard {
public:
    // True when `folder` is a drive or share root, or is one of the system's and the user's
    // own folders (Windows, Program Files, the profile and its shell folders, Temp, the
    // Start menu), or contains one of them.
    static bool isRefused(const std::wstring& folder);
};

#pragma once

#include <string>
#include <utility>
#include <vector>

// The current user's real registry, for tests.
namespace testregistry {

bool keyExists(const wchar_t* path);
bool valueExists(const wchar_t* path, const wchar_t* name);
// Creates the key when missing and sets a string value in it.
bool setValue(const wchar_t* path, const wchar_t* name);

// Makes HKEY_CURRENT_USER\`link` (which must not exist) a registry link to
// HKEY_CURRENT_USER\`target`: a key made as a link, whose "SymbolicLinkValue" names the target.
bool makeLink(const wchar_t* link, const wchar_t* target);
// True when HKEY_CURRENT_USER\`path` itself is a registry link.
bool isLink(const wchar_t* path);
// Deletes the link HKEY_CURRENT_USER\`link` itself (never its target).
bool removeLink(const wchar_t* link);
// Deletes HKEY_CURRENT_USER\`path` with everything below it, links inside it as themselves.
void removeTree(const wchar_t* path);

// The renames and deletions scheduled for the next restart (the machine's
// "PendingFileRenameOperations"): each source as the list holds it ("\??\C:\..."), with its
// target (empty for a deletion), in order.
std::vector<std::pair<std::wstring, std::wstring>> pendingRenames();
// Only the scheduled operations whose source lies in `folder` or below it.
std::vector<std::pair<std::wstring, std::wstring>> pendingRenamesBelow(const std::wstring& folder);
// Takes the operations whose source lies in `folder` or below it out of the list again, so
// that a restart of the test prefix never runs them.
void removePendingRenamesBelow(const std::wstring& folder);
// False when this process may not change the list (it runs without administrator rights).
bool canSchedulePendingRenames();

} // namespace testregistry

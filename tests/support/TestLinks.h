#pragma once

#include <string>

namespace testlinks {

// True when the tests run under Wine rather than on Windows.
bool isWine();
// Makes `link` a directory link to `target` (both Windows paths on drive C:). Under Wine,
// which cannot make links itself, it runs the Linux `ln -s`; on Windows it makes a
// symbolic link. Returns false when no link could be made.
bool makeDirectoryLink(const std::wstring& target, const std::wstring& link);
// Makes `link` a file link to `target`: the Linux `ln -s` under Wine (which then shows it as
// a plain file), a symbolic link on Windows. Returns false when no link could be made.
bool makeFileLink(const std::wstring& target, const std::wstring& link);
// Removes a directory link itself, never what it points to.
bool removeLink(const std::wstring& link);

} // namespace testlinks

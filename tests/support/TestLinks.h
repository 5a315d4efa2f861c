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
// Removes every link below `folder` (the links themselves, never their targets), so that a
// case that stopped half way leaves none behind in a prefix that later cases share. Under
// Wine it runs the Linux `find -type l -delete`; on Windows a tree's removal already removes
// links as themselves, so there is nothing to do. Returns false when the links may remain.
bool removeLinksBelow(const std::wstring& folder);

} // namespace testlinks

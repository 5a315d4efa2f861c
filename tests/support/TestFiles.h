#pragma once

#include "tests/support/TestText.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Real files and folders for tests. Every test folder lives on drive C: of the test prefix,
// never on Z: (the Linux root).
namespace testfiles {

// "C:\qxtest\<name>\", emptied and created afresh.
std::wstring freshFolder(const std::wstring& name);
// Removes a folder and everything below it; links are removed without being entered.
void removeTree(const std::wstring& folder);
bool writeFile(const std::wstring& path, const std::string& bytes);
std::string readFile(const std::wstring& path);
bool exists(const std::wstring& path);
// Relative path -> contents of every file below `folder`; a folder with no files shows as
// its relative path ending in a backslash.
std::map<std::wstring, std::string> snapshotTree(const std::wstring& folder);
// A digest of the tree at `folder`: whether it exists, and every entry below it with its
// attributes, size, time of last write and, for files up to 64 KiB, contents. Links are
// listed, never entered; folders whose path begins with one of `skip` (the test area and
// the log folder, which other tests change meanwhile) are left out.
std::wstring treeChecksum(const std::wstring& folder, const std::vector<std::wstring>& skip);
// The folder of the running test program, ending in a backslash.
std::wstring programFolder();
// The process-wide uninstaller log of this user ("unistV2.log").
std::wstring uninstallLogPath();
// The text conversions live with the other text helpers; the file helpers' callers read
// and write text with them, so they answer to these names as well.
using testtext::fromUtf16;
using testtext::fromUtf8;
using testtext::toUtf8;

} // namespace testfiles

#pragma once

#include <ostream>
#include <string>
#include <vector>

// Spellings of folders that must never be removed as a product folder, in every form that
// names them: prefixes, slashes, "..", trailing dots and blanks, short names, another letter
// case, a share, a substituted drive, a link, and folders that are protected because of what
// they are (inside the Windows folder, a user's known folder, a drive root). Shared by the
// guard's own tests and the end-to-end tests of the real executable.
namespace protectedspellings {

// One spelling, worked out when a test runs.
struct Spelling {
    std::wstring path;   // what is passed as the folder to remove
    std::wstring folder; // the real folder it names, whose tree must stay unchanged
    std::string skip;    // when not empty: why this machine cannot show the case
    bool exists = true;  // false: nothing of that name exists here, yet its form is refused
};

struct Case {
    const char* name;
    // Works the spelling out, making what it needs (a link, a substituted drive, a folder
    // inside the Windows folder); `cleanUp` removes that again.
    Spelling (*make)();
};

// The table; building it has no side effects, so that listing the tests changes nothing.
const std::vector<Case>& cases();
void cleanUp();

// A sentinel file put in `folder` for the run, so that an empty protected folder cannot
// vanish unnoticed; removed by `removeSentinel`.
bool placeSentinel(const std::wstring& folder);
void removeSentinel(const std::wstring& folder);

// The folders a checksum of a protected tree leaves out, because other tests and the log
// change them meanwhile.
std::vector<std::wstring> checksumExclusions();

inline void PrintTo(const Case& value, std::ostream* out)
{
    *out << value.name;
}

} // namespace protectedspellings

#pragma once

#include <string>
#include <vector>

// The folders that a removal makes at the volume root for files in use, which wait there for
// the next restart ("C:\QX.DeleteAtRestart{GUID}").
namespace restartfolders {

// Every such folder on C:, as "C:\QX.DeleteAtRestart{...}".
std::vector<std::wstring> list();
// Ends the programs running from them, removes them and takes their deletions out of the
// restart list again, so that one test's leftovers never meet the next.
void clean();

} // namespace restartfolders

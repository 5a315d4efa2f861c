/*
 * Gathers the matching entries at the root of C: into a finished list, which the clean-up then
 * walks, so folders are removed only after the search over them has ended.
 */
#include "tests/support/RestartFolders.h"

#include "gui/core/KmScopedHandle.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/TestRegistry.h"

#include <windows.h>

namespace restartfolders {

std::vector<std::wstring> list()
{
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW entry;
    KmScopedFindHandle find(FindFirstFileW(L"C:\\QX.DeleteAtRestart*", &entry));
    if (!find)
        return folders;
    do {
        folders.push_back(std::wstring(L"C:\\") + entry.cFileName);
    } while (FindNextFileW(find.get(), &entry));
    return folders;
}

void clean()
{
    for (const std::wstring& folder : list()) {
        // Programs end first, because Windows refuses to delete an executable that is still
        // running.
        testprocs::terminateBelow(folder + L"\\");
        testfiles::removeTree(folder);
        testregistry::removePendingRenamesBelow(folder);
    }
}

} // namespace restartfolders

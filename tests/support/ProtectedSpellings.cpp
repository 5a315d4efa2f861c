#include "tests/support/ProtectedSpellings.h"

#include "gui/core/KmScopedHandle.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLinks.h"
#include "uninstall/QXPaths.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cwctype>

namespace protectedspellings {

namespace {

const wchar_t kSentinel[] = L"qx-guard-sentinel.txt";

// Per process, so that test programs running side by side do not remove each other's.
std::wstring linkFolder()
{
    return L"C:\\qxtest\\guard-links-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
}

std::wstring insideWindowsName()
{
    return L"qx-guard-inside-" + std::to_wstring(GetCurrentProcessId());
}

std::wstring known(const KNOWNFOLDERID& id)
{
    KmScopedCoTaskMem<PWSTR> path;
    if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, path.receive())) || !path.get())
        return std::wstring();
    return path.get();
}

std::wstring documents()
{
    return known(FOLDERID_Documents);
}

std::wstring windowsFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetWindowsDirectoryW(path, MAX_PATH);
    return path;
}

Spelling same(const std::wstring& folder)
{
    Spelling spelling;
    spelling.path = folder;
    spelling.folder = folder;
    if (folder.empty())
        spelling.skip = "the system names no such folder here";
    else if (!testfiles::exists(folder))
        spelling.skip = "the folder does not exist here";
    return spelling;
}

Spelling spelled(const std::wstring& path, const std::wstring& folder)
{
    Spelling spelling = same(folder);
    spelling.path = path;
    return spelling;
}

// A spelling that names the folder only through a file server on this machine.
Spelling throughShare(const std::wstring& path, const std::wstring& folder)
{
    Spelling spelling = spelled(path, folder);
    if (spelling.skip.empty() && !testfiles::exists(path))
        spelling.skip = testlinks::isWine() ? "Wine has no file server: \\\\localhost\\C$ does not exist"
                                            : "the administrative share C$ is not reachable here";
    return spelling;
}

std::wstring adminShare(const std::wstring& path)
{
    return L"\\\\localhost\\" + path.substr(0, 1) + L"$" + path.substr(2);
}

// A form whose object-manager or volume name Wine cannot resolve; its form alone refuses it.
Spelling byForm(const std::wstring& path, const std::wstring& folder)
{
    Spelling spelling = spelled(path, folder);
    spelling.exists = testfiles::exists(path);
    return spelling;
}

Spelling substitutedDrive()
{
    const std::wstring docs = documents();
    const std::wstring parent = docs.substr(0, docs.find_last_of(L'\\'));
    const std::wstring name = docs.substr(docs.find_last_of(L'\\') + 1);
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
        const std::wstring drive = std::wstring(1, letter) + L":";
        if (GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR)
            continue;
        if (!DefineDosDeviceW(0, drive.c_str(), parent.c_str()))
            break;
        Spelling spelling = spelled(drive + L"\\" + name, docs);
        if (!testfiles::exists(spelling.path)) {
            DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(), parent.c_str());
            spelling.skip = "a substituted drive does not resolve under Wine";
        }
        return spelling;
    }
    Spelling spelling = same(docs);
    spelling.skip = "no drive letter could be substituted here";
    return spelling;
}

Spelling throughLink(const std::wstring& linkName, const std::wstring& target, const std::wstring& below)
{
    CreateDirectoryW(L"C:\\qxtest", nullptr);
    CreateDirectoryW(linkFolder().c_str(), nullptr);
    const std::wstring link = linkFolder() + linkName;
    Spelling spelling = same(below.empty() ? target : target + L"\\" + below);
    spelling.path = below.empty() ? link : link + L"\\" + below;
    if (!testfiles::exists(link) && !testlinks::makeDirectoryLink(target, link))
        spelling.skip = "no directory link could be made here";
    return spelling;
}

Spelling insideWindowsFresh()
{
    // Not a known folder of any kind: only its place inside the Windows folder refuses it.
    const std::wstring folder = windowsFolder() + L"\\" + insideWindowsName();
    CreateDirectoryW(folder.c_str(), nullptr);
    testfiles::writeFile(folder + L"\\keep.txt", "inside the Windows folder");
    return same(folder);
}

std::wstring upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = towupper(c);
    return text;
}

std::wstring forwardSlashes(std::wstring text)
{
    for (wchar_t& c : text)
        if (c == L'\\')
            c = L'/';
    return text;
}

std::wstring shortName(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

std::wstring usersFolder()
{
    const std::wstring profile = known(FOLDERID_Profile);
    return profile.substr(0, profile.find_last_of(L'\\'));
}

std::wstring tempFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, path);
    return withoutTrailingBackslash(path);
}

} // namespace

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"ExtendedPrefix", [] { return spelled(L"\\\\?\\" + documents(), documents()); }},
        {"ExtendedUncAdminShare",
         [] { return throughShare(L"\\\\?\\UNC" + adminShare(documents()).substr(1), documents()); }},
        {"AdminShare", [] { return throughShare(adminShare(documents()), documents()); }},
        {"DevicePrefix", [] { return byForm(L"\\\\.\\" + documents(), documents()); }},
        {"GlobalRoot", [] { return byForm(L"\\\\?\\GLOBALROOT\\??\\" + documents(), documents()); }},
        {"VolumeGuid",
         [] {
             wchar_t volume[MAX_PATH] = {};
             const std::wstring docs = documents();
             if (!GetVolumeNameForVolumeMountPointW(docs.substr(0, 3).c_str(), volume, MAX_PATH)) {
                 Spelling spelling = same(docs);
                 spelling.skip = "the volume has no GUID name here";
                 return spelling;
             }
             return byForm(std::wstring(volume) + docs.substr(3), docs);
         }},
        {"ForwardSlashes", [] { return spelled(forwardSlashes(documents()), documents()); }},
        {"ForwardSlashDevicePrefix", [] { return byForm(L"//./" + forwardSlashes(documents()), documents()); }},
        {"DotDotSegments",
         [] {
             const std::wstring docs = documents();
             return spelled(docs + L"\\..\\" + docs.substr(docs.find_last_of(L'\\') + 1), docs);
         }},
        {"DotDotFromElsewhere", [] { return spelled(L"C:\\qxtest\\..\\" + documents().substr(3), documents()); }},
        {"TrailingDot", [] { return spelled(documents() + L".", documents()); }},
        {"TrailingBlank", [] { return spelled(documents() + L" ", documents()); }},
        {"TrailingBackslash", [] { return spelled(documents() + L"\\", documents()); }},
        {"OtherLetterCase", [] { return spelled(upper(documents()), documents()); }},
        {"ShortName",
         [] {
             Spelling spelling = spelled(shortName(documents()), documents());
             if (spelling.path.empty() || spelling.path == documents())
                 spelling.skip = "the file system has no short name for the folder";
             return spelling;
         }},
        {"SubstitutedDrive", substitutedDrive},
        {"UnixLinkToDocuments", [] { return throughLink(L"documents", documents(), L""); }},
        {"LinkAboveAFolderInsideWindows", [] { return throughLink(L"windows", windowsFolder(), L"Fonts"); }},
        {"WindowsFonts", [] { return same(windowsFolder() + L"\\Fonts"); }},
        {"WindowsSystem32Wbem", [] { return same(windowsFolder() + L"\\system32\\wbem"); }},
        {"FolderInsideWindows", insideWindowsFresh},
        {"Windows", [] { return same(windowsFolder()); }},
        {"DriveRoot", [] { return same(L"C:\\"); }},
        {"DriveRootForwardSlash", [] { return spelled(L"C:/", L"C:\\"); }},
        {"Downloads", [] { return same(known(FOLDERID_Downloads)); }},
        {"SavedGames", [] { return same(known(FOLDERID_SavedGames)); }},
        {"Links", [] { return same(known(FOLDERID_Links)); }},
        {"Contacts", [] { return same(known(FOLDERID_Contacts)); }},
        {"Searches", [] { return same(known(FOLDERID_SavedSearches)); }},
        {"Favorites", [] { return same(known(FOLDERID_Favorites)); }},
        {"Desktop", [] { return same(known(FOLDERID_Desktop)); }},
        {"Music", [] { return same(known(FOLDERID_Music)); }},
        {"Pictures", [] { return same(known(FOLDERID_Pictures)); }},
        {"Videos", [] { return same(known(FOLDERID_Videos)); }},
        {"Documents", [] { return same(documents()); }},
        {"PublicDocuments", [] { return same(known(FOLDERID_PublicDocuments)); }},
        {"Public", [] { return same(known(FOLDERID_Public)); }},
        {"Profile", [] { return same(known(FOLDERID_Profile)); }},
        {"UsersFolder", [] { return same(usersFolder()); }},
        {"RoamingAppData", [] { return same(known(FOLDERID_RoamingAppData)); }},
        {"LocalAppData", [] { return same(known(FOLDERID_LocalAppData)); }},
        {"LocalAppDataLow", [] { return same(known(FOLDERID_LocalAppDataLow)); }},
        {"Temp", [] { return same(tempFolder()); }},
        {"StartMenu", [] { return same(known(FOLDERID_StartMenu)); }},
        {"StartMenuPrograms", [] { return same(known(FOLDERID_Programs)); }},
        {"Startup", [] { return same(known(FOLDERID_Startup)); }},
        {"ProgramFiles", [] { return same(known(FOLDERID_ProgramFiles)); }},
        {"CommonFiles", [] { return same(known(FOLDERID_ProgramFilesCommon)); }},
        {"ProgramData", [] { return same(known(FOLDERID_ProgramData)); }},
    };
    return table;
}

void cleanUp()
{
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
        const std::wstring drive = std::wstring(1, letter) + L":";
        wchar_t target[MAX_PATH] = {};
        const std::wstring docs = documents();
        const std::wstring parent = docs.substr(0, docs.find_last_of(L'\\'));
        if (QueryDosDeviceW(drive.c_str(), target, MAX_PATH) &&
            CompareStringOrdinal(target + (wcsncmp(target, L"\\??\\", 4) == 0 ? 4 : 0), -1, parent.c_str(), -1,
                                 TRUE) == CSTR_EQUAL)
            DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(), parent.c_str());
    }
    for (const wchar_t* name : {L"documents", L"windows"}) {
        const std::wstring link = linkFolder() + name;
        if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES)
            testlinks::removeLink(link);
    }
    RemoveDirectoryW(linkFolder().c_str());
    const std::wstring inside = windowsFolder() + L"\\" + insideWindowsName();
    DeleteFileW((inside + L"\\keep.txt").c_str());
    RemoveDirectoryW(inside.c_str());
}

bool placeSentinel(const std::wstring& folder)
{
    return testfiles::writeFile(withTrailingBackslash(folder) + kSentinel, "a protected folder must keep this");
}

void removeSentinel(const std::wstring& folder)
{
    DeleteFileW((withTrailingBackslash(folder) + kSentinel).c_str());
}

std::vector<std::wstring> checksumExclusions()
{
    return {L"C:\\qxtest\\", known(FOLDERID_RoamingAppData) + L"\\kelmora\\"};
}

} // namespace protectedspellings

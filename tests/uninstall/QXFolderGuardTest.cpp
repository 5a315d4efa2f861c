/*
 * Checks which folders the guard lets an uninstall treat as a product's own, and what it answers
 * for the others. Tables of cases feed the guard protected folders, unusual spellings and
 * malformed paths, and the remaining tests create product folders and look at the chain that
 * check() fills. An allowed folder ends up held in that chain, while a refused one leaves it
 * empty. Test folders live under a folder named after the process, and some beside the user's real
 * protected folders, so the fixtures must remove what they make.
 */
#include "uninstall/QXFolderGuard.h"

#include "tests/support/ProtectedSpellings.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLinks.h"
#include "uninstall/QXFolderChain.h"
#include "uninstall/QXPaths.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

namespace {

using Verdict = QXFolderGuard::Verdict;
using protectedspellings::Case;
using protectedspellings::Spelling;

// Per process, so that test programs running side by side do not remove each other's.
std::wstring guardFolder()
{
    // The part before "guard-" is ten characters long, and code below relies on that: substr(10)
    // turns C:\qxtest\guard-77 into guard-77. A change to this prefix has to change those calls
    // too.
    return L"C:\\qxtest\\guard-" + std::to_wstring(GetCurrentProcessId());
}

// Returns an empty string when the shell knows no path for the id. KF_FLAG_DONT_VERIFY gives the
// path even if the folder is not on disk, so a result does not prove that the folder exists.
std::wstring knownFolder(const KNOWNFOLDERID& id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        result = path;
    // The shell allocates the string and the caller must free it, whether or not the call
    // succeeded. A null pointer is accepted.
    CoTaskMemFree(path);
    return result;
}

std::wstring shellFolder(int csidl)
{
    // Zeroed, so that a failed lookup returns an empty string, which the refused-folder test
    // rejects before asking the guard. SHGFP_TYPE_CURRENT asks for the folder's present place,
    // also when the user has moved it.
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// The folder is a function rather than a string, so the path is looked up when the test runs and
// not while the table is built at program start. Lambdas without captures convert to it.
struct FolderCase {
    const char* name;
    std::wstring (*folder)();
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class QXFolderGuardRefusedFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(QXFolderGuardRefusedFolderTest, IsNeverAProductFolder)
{
    const std::wstring folder = GetParam().folder();
    // An empty path would say nothing about the folder the case names.
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(QXFolderGuard::isRefused(folder)) << testfiles::toUtf8(folder);
    EXPECT_TRUE(QXFolderGuard::isRefused(folder + L"\\")) << testfiles::toUtf8(folder);
}

// The last argument makes the case name part of the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Folders, QXFolderGuardRefusedFolderTest, ::testing::Values(
    FolderCase{"DriveRoot", [] { return std::wstring(L"C:\\"); }},
    FolderCase{"DriveWithoutBackslash", [] { return std::wstring(L"D:"); }},
    FolderCase{"ShareRoot", [] { return std::wstring(L"\\\\server\\share"); }},
    FolderCase{"Windows", [] { return shellFolder(CSIDL_WINDOWS); }},
    FolderCase{"System32", [] { return shellFolder(CSIDL_SYSTEM); }},
    FolderCase{"ProgramFiles", [] { return shellFolder(CSIDL_PROGRAM_FILES); }},
    FolderCase{"ProgramFilesLowerCase", [] {
        std::wstring folder = shellFolder(CSIDL_PROGRAM_FILES);
        for (wchar_t& c : folder)
            c = towlower(c);
        return folder;
    }},
    FolderCase{"ProgramFilesWithDotSegment", [] { return shellFolder(CSIDL_PROGRAM_FILES) + L"\\sub\\.."; }},
    FolderCase{"Profile", [] { return shellFolder(CSIDL_PROFILE); }},
    FolderCase{"UsersFolderHoldingProfiles", [] {
        // Cuts the last part off, so C:\Users\name becomes C:\Users. That folder must be refused
        // because removing it would take the profile with it.
        std::wstring folder = shellFolder(CSIDL_PROFILE);
        return folder.substr(0, folder.find_last_of(L'\\'));
    }},
    FolderCase{"Desktop", [] { return shellFolder(CSIDL_DESKTOPDIRECTORY); }},
    FolderCase{"Documents", [] { return shellFolder(CSIDL_PERSONAL); }},
    FolderCase{"RoamingAppData", [] { return shellFolder(CSIDL_APPDATA); }},
    FolderCase{"LocalAppData", [] { return shellFolder(CSIDL_LOCAL_APPDATA); }},
    FolderCase{"StartMenu", [] { return shellFolder(CSIDL_STARTMENU); }},
    FolderCase{"Temp", [] {
        // GetTempPathW can return up to MAX_PATH + 1 characters, hence the extra place.
        wchar_t path[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, path);
        return std::wstring(path);
    }}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

class QXFolderGuardSpellingTest : public ::testing::TestWithParam<Case> {
protected:
    // Runs after a skipped or failed case as well, so whatever make() put on disk for a spelling
    // does not outlive its test.
    void TearDown() override { protectedspellings::cleanUp(); }
};

TEST_P(QXFolderGuardSpellingTest, IsRefusedWhateverTheSpelling)
{
    // The spelling is prepared here, inside the test. A text in skip means that this system cannot
    // provide it, and the text says why.
    const Spelling spelling = GetParam().make();
    if (!spelling.skip.empty())
        GTEST_SKIP() << spelling.skip;
    QXFolderChain chain;
    const Verdict verdict = QXFolderGuard::check(spelling.path, &chain);
    // Which reason is given may depend on the spelling, so the test only rules out Allowed. The
    // exact reasons are checked by the verdict table below.
    EXPECT_NE(Verdict::Allowed, verdict) << testfiles::toUtf8(spelling.path);
    EXPECT_TRUE(chain.isEmpty()) << "a refused folder is not held";
}

INSTANTIATE_TEST_SUITE_P(Spellings, QXFolderGuardSpellingTest, ::testing::ValuesIn(protectedspellings::cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Pairs a path with the one verdict expected for it. As in FolderCase, the path is made only when
// the test runs.
struct VerdictCase {
    const char* name;
    std::wstring (*path)();
    Verdict verdict;
};

void PrintTo(const VerdictCase& value, std::ostream* out)
{
    *out << value.name;
}

} // namespace

// A verdict prints as its reason, so that a failing case reads as text.
inline void PrintTo(QXFolderGuard::Verdict verdict, std::ostream* out)
{
    *out << testfiles::toUtf8(QXFolderGuard::describe(verdict));
}

namespace {

class QXFolderGuardVerdictTest : public ::testing::TestWithParam<VerdictCase> {
protected:
    // One folder serves the whole suite, since its cases only read. It holds a single file for the
    // AFile case, and the name asked for by the Missing case is left absent. freshFolder takes the
    // bare name, hence the substr(10).
    static void SetUpTestSuite()
    {
        testfiles::freshFolder(guardFolder().substr(10));
        testfiles::writeFile(guardFolder() + L"\\a file", "not a folder");
    }
    static void TearDownTestSuite() { testfiles::removeTree(guardFolder()); }
};

TEST_P(QXFolderGuardVerdictTest, SaysWhyAFolderIsRefused)
{
    QXFolderChain chain;
    // Demands the exact verdict, so a path refused for another reason fails too.
    // "C:\qxtest\..\..", for example, must be recognised as the root it collapses to.
    EXPECT_EQ(GetParam().verdict, QXFolderGuard::check(GetParam().path(), &chain))
        << testfiles::toUtf8(GetParam().path());
}

// Device and object-manager forms are refused by their form alone, whether or not they
// name anything here.
INSTANTIATE_TEST_SUITE_P(Forms, QXFolderGuardVerdictTest, ::testing::Values(
    VerdictCase{"DevicePrefix", [] { return L"\\\\.\\" + guardFolder(); }, Verdict::DevicePath},
    VerdictCase{"DevicePrefixForwardSlashes", [] { return L"//./C:/qxtest/" + guardFolder().substr(10); }, Verdict::DevicePath},
    VerdictCase{"NtNamespace", [] { return L"\\??\\" + guardFolder(); }, Verdict::DevicePath},
    VerdictCase{"GlobalRoot", [] { return std::wstring(L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\qxtest"); },
                Verdict::DevicePath},
    VerdictCase{"GlobalRootLowerCase", [] { return L"\\\\?\\globalroot\\??\\" + guardFolder(); },
                Verdict::DevicePath},
    VerdictCase{"VolumeGuid", [] { return std::wstring(L"\\\\?\\Volume{00000000-0000-0000-0000-000000000043}\\qxtest"); },
                Verdict::DevicePath},
    VerdictCase{"ExtendedPipe", [] { return std::wstring(L"\\\\?\\pipe\\qxtest"); }, Verdict::DevicePath},
    VerdictCase{"UncToTheLocalDevices", [] { return L"\\\\?\\UNC\\.\\" + guardFolder(); },
                Verdict::DevicePath},
    VerdictCase{"DriveRoot", [] { return std::wstring(L"C:\\"); }, Verdict::Root},
    VerdictCase{"ExtendedDriveRoot", [] { return std::wstring(L"\\\\?\\C:\\"); }, Verdict::Root},
    VerdictCase{"UpFromTheRoot", [] { return std::wstring(L"C:\\qxtest\\..\\.."); }, Verdict::Root},
    VerdictCase{"Missing", [] { return guardFolder() + L"\\no such folder"; }, Verdict::CannotOpen},
    VerdictCase{"MissingShare", [] { return std::wstring(L"\\\\server\\share\\QX"); }, Verdict::CannotOpen},
    VerdictCase{"AFile", [] { return guardFolder() + L"\\a file"; }, Verdict::NotAFolder},
    VerdictCase{"Fonts", [] { return knownFolder(FOLDERID_Fonts); }, Verdict::InsideWindows},
    VerdictCase{"System32", [] { return knownFolder(FOLDERID_System); }, Verdict::InsideWindows},
    VerdictCase{"Documents", [] { return knownFolder(FOLDERID_Documents); }, Verdict::ProtectedFolder},
    VerdictCase{"ProgramFiles", [] { return knownFolder(FOLDERID_ProgramFiles); }, Verdict::ProtectedFolder},
    VerdictCase{"HoldsTheProfile", [] {
        // C:\Users\name becomes C:\Users, which is protected on account of what lies below it.
        const std::wstring profile = knownFolder(FOLDERID_Profile);
        return profile.substr(0, profile.find_last_of(L'\\'));
    }, Verdict::ProtectedFolder}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

class QXFolderGuardTest : public ::testing::Test {
protected:
    // Removing the guard folder alone would not do: make() is also used under Program Files,
    // Documents and the application data folders, and a leftover there would stay on the real
    // system.
    void TearDown() override
    {
        for (const std::wstring& folder : m_made)
            testfiles::removeTree(folder);
        testfiles::removeTree(guardFolder());
    }

    // Makes `folder` (a product's folder beside protected ones) and remembers to remove it.
    std::wstring make(const std::wstring& folder)
    {
        // Remembered before anything is created, so that TearDown also clears a folder that was
        // only partly made.
        m_made.push_back(folder);
        // Creates missing folders on the way as well, such as the guard folder itself, and needs a
        // full path.
        SHCreateDirectory(nullptr, folder.c_str());
        testfiles::writeFile(folder + L"\\QX.exe", "product");
        return folder;
    }

    std::vector<std::wstring> m_made;
};

TEST_F(QXFolderGuardTest, ProductFoldersBelowProtectedFoldersAreAllowed)
{
    // Only "is" and "holds" count for these: a product installed below them is removable.
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // The whole list is built before the loop starts, so all six folders exist when the first is
    // checked. The temporary path already ends in a backslash, and its name is therefore appended
    // without one.
    for (const std::wstring& folder :
         {make(knownFolder(FOLDERID_ProgramFiles) + L"\\QX Guard Test"), make(guardFolder() + L"\\QX Voice"),
          make(std::wstring(temp) + L"qx guard install"), make(knownFolder(FOLDERID_RoamingAppData) + L"\\QX Guard Test"),
          make(knownFolder(FOLDERID_LocalAppData) + L"\\Programs\\QX Guard Test"),
          make(knownFolder(FOLDERID_Documents) + L"\\QX Guard Test")}) {
        // A new chain for each folder, so that isEmpty() speaks of this check and not of an
        // earlier one.
        QXFolderChain chain;
        EXPECT_EQ(Verdict::Allowed, QXFolderGuard::check(folder, &chain)) << testfiles::toUtf8(folder);
        EXPECT_FALSE(chain.isEmpty());
    }
}

TEST_F(QXFolderGuardTest, AllowedFolderIsHeldByItsFinalPath)
{
    const std::wstring folder = make(guardFolder() + L"\\QX Voice");
    QXFolderChain chain;
    ASSERT_EQ(Verdict::Allowed, QXFolderGuard::check(L"\\\\?\\" + guardFolder() + L"\\QX Voice", &chain));
    EXPECT_EQ(L"\\\\?\\" + guardFolder() + L"\\QX Voice\\", chain.folder());
    // The same chain is filled again by the second check. The path has a lower-case drive, forward
    // slashes, a trailing slash and a step through "sub", which does not exist: "sub/.." must
    // cancel out before anything is opened.
    ASSERT_EQ(Verdict::Allowed, QXFolderGuard::check(L"c:/qxtest/" + guardFolder().substr(10) + L"/sub/../QX Voice/", &chain));
    EXPECT_EQ(L"\\\\?\\" + guardFolder() + L"\\QX Voice\\", chain.folder()) << "the folder's own spelling, not the caller's";
    // Every folder from the root down is held: C:\, qxtest, guard and the folder itself.
    EXPECT_EQ(4u, chain.identities().size());
}

TEST_F(QXFolderGuardTest, HeldFolderCannotBeRenamedOrReplaced)
{
    const std::wstring folder = make(guardFolder() + L"\\QX Voice");
    QXFolderChain chain;
    ASSERT_EQ(Verdict::Allowed, QXFolderGuard::check(folder, &chain));
    const std::wstring moved = guardFolder() + L"\\moved";
    const BOOL renamed = MoveFileW(folder.c_str(), moved.c_str());
    // Read straight after the move, because the move back below would overwrite it.
    const DWORD error = GetLastError();
    // Puts the folder back if the move went through after all, so that the checks below and the
    // clean-up find it in its place.
    if (renamed)
        MoveFileW(moved.c_str(), folder.c_str());
    EXPECT_FALSE(renamed);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), error);
    // The folder above it is held too, so the road to it cannot be turned elsewhere.
    EXPECT_FALSE(MoveFileW(guardFolder().c_str(), (guardFolder() + L"-moved").c_str()));
    // When the move above was refused there is no "-moved" folder, and this call changes nothing.
    MoveFileW((guardFolder() + L"-moved").c_str(), guardFolder().c_str());
}

TEST_F(QXFolderGuardTest, FolderThatIsALinkIsRefusedEvenToAPlainFolder)
{
    // The target is an ordinary folder that would be allowed under its own path, so the refusals
    // below can only come from the link.
    const std::wstring target = make(guardFolder() + L"\\plain target");
    make(target + L"\\QX Voice");
    if (!testlinks::makeDirectoryLink(target, guardFolder() + L"\\link"))
        GTEST_SKIP() << "no directory link could be made here";
    QXFolderChain chain;
    EXPECT_EQ(Verdict::Link, QXFolderGuard::check(guardFolder() + L"\\link", &chain));
    EXPECT_EQ(Verdict::Link, QXFolderGuard::check(guardFolder() + L"\\link\\", &chain));
    EXPECT_EQ(Verdict::Link, QXFolderGuard::check(L"\\\\?\\" + guardFolder() + L"\\link", &chain));
    // A link above the folder is followed: what counts is the folder reached, which is held
    // by its own final path.
    ASSERT_EQ(Verdict::Allowed, QXFolderGuard::check(guardFolder() + L"\\link\\QX Voice", &chain));
    EXPECT_EQ(L"\\\\?\\" + guardFolder() + L"\\plain target\\QX Voice\\", chain.folder());
    // The hold is given up before the link is taken away, and the link goes before TearDown
    // deletes the tree around it.
    chain.release();
    testlinks::removeLink(guardFolder() + L"\\link");
}

// The folders the guard must cover by its own list, whatever the known-folder manager of a
// system lists besides.
struct CoveredCase {
    const char* name;
    // The FOLDERID constants live as long as the program, so the table keeps only their addresses.
    const KNOWNFOLDERID* id;
};

void PrintTo(const CoveredCase& c, std::ostream* os)
{
    *os << c.name;
}

class QXFolderGuardOwnListTest : public ::testing::TestWithParam<CoveredCase> {};

TEST_P(QXFolderGuardOwnListTest, CoversTheFolderWithoutTheKnownFolderManager)
{
    // The known-folder manager is used here only to learn the path. The check below is limited to
    // Sources::OwnList and must recognise the folder by the guard's own list.
    const std::wstring folder = knownFolder(*GetParam().id);
    // The lookup can return a path that is not on disk. The guard would refuse that merely because
    // it cannot be opened, and the case would pass without testing the list.
    if (folder.empty() || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system has no such folder";
    QXFolderChain chain;
    EXPECT_NE(Verdict::Allowed, QXFolderGuard::check(folder, &chain, QXFolderGuard::Sources::OwnList))
        << testfiles::toUtf8(folder);
}

// These cover folders of the user, folders shared by all users and folders of the system. A case
// for a folder this system lacks is skipped, not failed.
INSTANTIATE_TEST_SUITE_P(Folders, QXFolderGuardOwnListTest, ::testing::Values(
    CoveredCase{"Desktop", &FOLDERID_Desktop}, CoveredCase{"Documents", &FOLDERID_Documents},
    CoveredCase{"Downloads", &FOLDERID_Downloads}, CoveredCase{"Music", &FOLDERID_Music},
    CoveredCase{"Pictures", &FOLDERID_Pictures}, CoveredCase{"Videos", &FOLDERID_Videos},
    CoveredCase{"Favorites", &FOLDERID_Favorites}, CoveredCase{"Links", &FOLDERID_Links},
    CoveredCase{"SavedGames", &FOLDERID_SavedGames}, CoveredCase{"Contacts", &FOLDERID_Contacts},
    CoveredCase{"Templates", &FOLDERID_Templates}, CoveredCase{"RoamingAppData", &FOLDERID_RoamingAppData},
    CoveredCase{"LocalAppData", &FOLDERID_LocalAppData}, CoveredCase{"Profile", &FOLDERID_Profile},
    CoveredCase{"StartMenu", &FOLDERID_StartMenu}, CoveredCase{"Programs", &FOLDERID_Programs},
    CoveredCase{"Startup", &FOLDERID_Startup}, CoveredCase{"ProgramFiles", &FOLDERID_ProgramFiles},
    CoveredCase{"ProgramData", &FOLDERID_ProgramData}, CoveredCase{"Public", &FOLDERID_Public},
    CoveredCase{"PublicDesktop", &FOLDERID_PublicDesktop}, CoveredCase{"Windows", &FOLDERID_Windows},
    CoveredCase{"System", &FOLDERID_System}, CoveredCase{"Fonts", &FOLDERID_Fonts}),
    [](const ::testing::TestParamInfo<CoveredCase>& info) { return std::string(info.param.name); });

} // namespace

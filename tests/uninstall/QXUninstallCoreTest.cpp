#include "uninstall/QXUninstallCore.h"

#include "tests/support/LogWatch.h"
#include "tests/support/StandinInstallation.h"
#include "tests/support/TestLinks.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/TestRegistry.h"
#include "tests/uninstall/AddressSpaceFiller.h"
#include "tests/uninstall/RecordingObserver.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXUserKey.h"
#include "uninstall/RunExeFile.h"
#include "uninstall/SetupLog.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using testregistry::keyExists;
using testregistry::valueExists;

class QXUninstallCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = testfiles::freshFolder(L"core");
        m_product = m_root + L"QX Voice\\";
        // An earlier run that was broken off may have left entries behind, so they are cleared
        // before the test as well.
        standin::removeRegistry();
        standin::removeShortcuts();
    }
    void TearDown() override
    {
        standin::removeRegistry();
        standin::removeShortcuts();
        HKEY run = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, standin::kRunKey, 0, KEY_ALL_ACCESS, &run) == ERROR_SUCCESS) {
            RegDeleteValueW(run, L"QXTestOther");
            RegCloseKey(run);
        }
        DeleteFileW((standin::desktopFolder() + L"\\someone else.lnk").c_str());
        testfiles::removeTree(m_root);
    }

    void install()
    {
        std::wstring error;
        ASSERT_TRUE(standin::install(m_product, testfiles::programFolder(), standin::Options(), &error))
            << testfiles::toUtf8(error);
    }

    std::wstring m_root;
    std::wstring m_product;
};

TEST_F(QXUninstallCoreTest, SetPathEndsInOneBackslash)
{
    // Opened before the call, so that the text is looked for among lines written from here on.
    LogWatch watch(SetupLog::instance().path());
    QXUninstallCore core(nullptr);
    core.setPath(L"C:\\qxtest\\core\\QX Voice");
    EXPECT_EQ(L"C:\\qxtest\\core\\QX Voice\\", core.path());
    core.setPath(L"C:\\qxtest\\core\\QX Voice\\");
    EXPECT_EQ(L"C:\\qxtest\\core\\QX Voice\\", core.path());
    EXPECT_TRUE(watch.contains(L"QXUninstallCore::setPath, path is C:\\qxtest\\core\\QX Voice"));
}

TEST_F(QXUninstallCoreTest, RemoveRegistryDeletesTheProductEntries)
{
    install();
    // A neighbour in the same Run key shows that the removal deletes one value and not the key.
    ASSERT_TRUE(testregistry::setValue(standin::kRunKey, L"QXTestOther"));
    ASSERT_TRUE(valueExists(standin::kRunKey, L"QX"));
    ASSERT_TRUE(keyExists(standin::kProductKey));
    ASSERT_TRUE(keyExists(standin::kUninstallKey));

    // The core gets no observer and no path here: the registry entries are found without either.
    QXUninstallCore core(nullptr);
    core.removeRegistry();
    EXPECT_FALSE(valueExists(standin::kRunKey, L"QX"));
    EXPECT_TRUE(valueExists(standin::kRunKey, L"QXTestOther")) << "other start-up entries stay";
    EXPECT_FALSE(keyExists(standin::kProductKey));
    EXPECT_FALSE(keyExists(standin::kUninstallKey));
    EXPECT_TRUE(keyExists(L"Software\\kelmora")) << "only the product's own key goes";
}

TEST_F(QXUninstallCoreTest, ProductKeyWithSubkeyStays)
{
    install();
    // A subkey that the installation did not make keeps the product key in place, since the
    // removal does not go down into subkeys. The uninstall key still goes, so a product key that
    // stays does not stop the rest.
    ASSERT_TRUE(testregistry::setValue(L"Software\\kelmora\\qx\\Accounts", L"last"));
    QXUninstallCore core(nullptr);
    core.removeRegistry();
    EXPECT_TRUE(keyExists(standin::kProductKey));
    EXPECT_TRUE(valueExists(L"Software\\kelmora\\qx\\Accounts", L"last"));
    EXPECT_FALSE(keyExists(standin::kUninstallKey));
}

TEST_F(QXUninstallCoreTest, RemoveShortcutsDeletesOursAndKeepsOthers)
{
    install();
    // One foreign shortcut goes into a menu folder of the product and one onto the desktop. The
    // first must also keep its folder alive, while the other menu folder becomes empty and is
    // removed.
    const std::wstring other = standin::programsFolder() + L"\\QX语音\\QX帮助.lnk";
    const std::wstring someoneElse = standin::desktopFolder() + L"\\someone else.lnk";
    ASSERT_TRUE(testfiles::writeFile(other, "other"));
    ASSERT_TRUE(testfiles::writeFile(someoneElse, "other"));
    // Makes sure the product's shortcuts are there before they are removed, so the later check
    // cannot pass by accident.
    for (const std::wstring& path : standin::shortcutPaths())
        ASSERT_TRUE(testfiles::exists(path)) << testfiles::toUtf8(path);

    QXUninstallCore core(nullptr);
    core.removeShortcuts();
    for (const std::wstring& path : standin::shortcutPaths())
        EXPECT_FALSE(testfiles::exists(path)) << testfiles::toUtf8(path);
    EXPECT_TRUE(testfiles::exists(other)) << "a Programs subfolder with another shortcut stays";
    EXPECT_TRUE(testfiles::exists(someoneElse));
    EXPECT_FALSE(testfiles::exists(standin::programsFolder() + L"\\柯摩拉")) << "the emptied menu folder goes";
}

TEST_F(QXUninstallCoreTest, SilentCoreReportsNothing)
{
    ASSERT_TRUE(testfiles::writeFile(m_product + L"uninstall.exe", "x"));
    ASSERT_TRUE(testfiles::writeFile(m_product + L"file.txt", "x"));
    RecordingObserver observer;
    QXUninstallCore core(&observer);
    core.setPath(m_product);
    core.setSilent();
    EXPECT_TRUE(core.isSilent());
    core.runCleaner(WorkerThread::Background::No);
    EXPECT_TRUE(observer.events().empty());
    EXPECT_FALSE(testfiles::exists(m_product));
}

TEST_F(QXUninstallCoreTest, BackgroundCleanerIsJoinedByTheCore)
{
    ASSERT_TRUE(testfiles::writeFile(m_product + L"uninstall.exe", "x"));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(testfiles::writeFile(m_product + L"f" + std::to_wstring(i), "x"));
    RecordingObserver observer;
    {
        QXUninstallCore core(&observer);
        core.setPath(m_product);
        core.runCleaner(WorkerThread::Background::Yes);
    } // the destructor waits for the removal to end
    EXPECT_EQ(1, observer.m_finished.load());
    EXPECT_FALSE(testfiles::exists(m_product));
}

TEST_F(QXUninstallCoreTest, CheckProductWakesTheWaitingCheck)
{
    CreateDirectoryW(m_product.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"QX.exe").c_str(), (m_product + L"QX.exe").c_str(), FALSE));
    KmScopedKernelHandle product = testprocs::start(m_product + L"QX.exe", L"");
    ASSERT_TRUE(testprocs::waitUntil([&] { return !testprocs::processesBelow(m_product).empty(); }, 10000));

    RecordingObserver observer;
    QXUninstallCore core(&observer);
    core.setPath(m_product);
    core.checkProduct();
    ASSERT_TRUE(testprocs::waitUntil([&] { return observer.m_productRunning == 1; }, 10000));
    TerminateProcess(product.get(), 0);
    WaitForSingleObject(product.get(), 5000);
    core.checkProduct(); // the retry button
    ASSERT_TRUE(testprocs::waitUntil([&] { return observer.m_ready == 1; }, 10000));
    EXPECT_EQ(1, observer.m_productRunning.load());
}

TEST_F(QXUninstallCoreTest, CheckGetsItsPathOnceBeforeItsThreadStarts)
{
    CreateDirectoryW(m_product.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"QX.exe").c_str(), (m_product + L"QX.exe").c_str(), FALSE));
    KmScopedKernelHandle product = testprocs::start(m_product + L"QX.exe", L"");
    ASSERT_TRUE(testprocs::waitUntil([&] { return !testprocs::processesBelow(m_product).empty(); }, 10000));

    RecordingObserver observer;
    QXUninstallCore core(&observer);
    core.setPath(m_product);
    core.checkProduct();
    ASSERT_TRUE(testprocs::waitUntil([&] { return observer.m_productRunning == 1; }, 10000));
    // The waiting check reads its path; a retry must not write it under the check's feet.
    core.setPath(m_root + L"elsewhere\\");
    for (int i = 0; i < 20; ++i)
        core.checkProduct();
    EXPECT_EQ(m_product, core.checker().path());
    ASSERT_TRUE(testprocs::waitUntil([&] { return observer.m_productRunning >= 2; }, 10000))
        << "a retry checks the first folder again";
    TerminateProcess(product.get(), 0);
    WaitForSingleObject(product.get(), 5000);
}

TEST_F(QXUninstallCoreTest, CleanerThatCannotStartIsLoggedAndRemovesNothing)
{
    ASSERT_TRUE(testfiles::writeFile(m_product + L"file.txt", "x"));
    RecordingObserver observer;
    QXUninstallCore core(&observer);
    core.setPath(m_product);
    LogWatch watch(SetupLog::instance().path());
    {
        AddressSpaceFiller filler;
        if (!AddressSpaceFiller::blocksThreads())
            GTEST_SKIP() << AddressSpaceFiller::kNotBlocked;
        core.runCleaner(WorkerThread::Background::Yes);
    }
    EXPECT_TRUE(watch.contains(L"QXUninstallCore::runCleaner, the removal cannot start, last error is "));
    EXPECT_TRUE(testfiles::exists(m_product + L"file.txt"));
    EXPECT_EQ(0, observer.m_finished.load());
}

TEST_F(QXUninstallCoreTest, RelocationRefusesAProtectedFolderAndEmptiesNothing)
{
    // An uninstaller started from Downloads takes Downloads for its product folder.
    PWSTR downloads = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &downloads)));
    const std::wstring folder = std::wstring(downloads) + L"\\";
    CoTaskMemFree(downloads);
    const std::wstring stale = QXUninstallCore::relocationFolder() + L"{00000000-0000-0000-0000-0000000000AA}\\";
    ASSERT_TRUE(testfiles::writeFile(stale + L"uninstall.exe", "an earlier copy"));

    LogWatch watch(SetupLog::instance().path());
    QXUninstallCore core(nullptr);
    core.setPath(folder);
    core.setSilent();
    core.prepareUninstall();
    EXPECT_TRUE(watch.contains(L"QXUninstallCore::prepareUninstall, refused to remove " + folder +
                               L": it is or holds a system or user folder."));
    EXPECT_FALSE(watch.contains(L"runExeFile"));
    EXPECT_FALSE(watch.contains(L"para is"));
    EXPECT_EQ("an earlier copy", testfiles::readFile(stale + L"uninstall.exe")) << "the relocation folder was emptied";
    testfiles::removeTree(stale);
}

// The user may replace the product's keys by registry links to any key they can reach; the
// elevated removal must delete the links, never the keys and values they lead to.
class QXUninstallCoreRegistryLinkTest : public QXUninstallCoreTest {
protected:
    static constexpr const wchar_t* kOther = L"Software\\qxtest-other";
    void TearDown() override
    {
        testregistry::removeTree(standin::kProductKey);
        testregistry::removeTree(standin::kUninstallKey);
        testregistry::removeTree(L"Software\\kelmora");
        testregistry::removeTree(kOther);
        QXUninstallCoreTest::TearDown();
    }
    // A key of someone else's with a value and no subkeys: a non-recursive deletion through a
    // link would take it.
    static std::wstring otherKey(const wchar_t* name)
    {
        const std::wstring key = std::wstring(kOther) + L"\\" + name;
        EXPECT_TRUE(testregistry::setValue(key.c_str(), L"precious"));
        return key;
    }
};

TEST_F(QXUninstallCoreRegistryLinkTest, ProductKeysThatAreLinksAreDeletedAsLinks)
{
    install();
    testregistry::removeTree(standin::kProductKey);
    testregistry::removeTree(standin::kUninstallKey);
    const std::wstring product = otherKey(L"product");
    const std::wstring uninstall = otherKey(L"uninstall");
    ASSERT_TRUE(testregistry::makeLink(standin::kProductKey, product.c_str()));
    ASSERT_TRUE(testregistry::makeLink(standin::kUninstallKey, uninstall.c_str()));
    ASSERT_TRUE(valueExists(standin::kProductKey, L"precious")) << "the link leads to the other key";

    LogWatch watch(SetupLog::instance().path());
    QXUninstallCore core(nullptr);
    core.removeRegistry();
    EXPECT_TRUE(valueExists(product.c_str(), L"precious")) << "deleted through the link";
    EXPECT_TRUE(valueExists(uninstall.c_str(), L"precious")) << "deleted through the link";
    EXPECT_FALSE(testregistry::isLink(standin::kProductKey)) << "the link stays";
    EXPECT_FALSE(testregistry::isLink(standin::kUninstallKey)) << "the link stays";
    EXPECT_FALSE(keyExists(standin::kProductKey));
    EXPECT_TRUE(watch.contains(L"QXUninstallCore::removeRegistry, the key Software\\kelmora\\qx is a registry link: "
                               L"the link is deleted, what it leads to is left alone."));
}

TEST_F(QXUninstallCoreRegistryLinkTest, ProductKeyBelowALinkedParentIsNotGoneThrough)
{
    // "Software\kelmora" is a link to another key that holds a "qx" of its own.
    testregistry::removeTree(L"Software\\kelmora");
    otherKey(L"maker\\qx");
    ASSERT_TRUE(testregistry::makeLink(L"Software\\kelmora", (std::wstring(kOther) + L"\\maker").c_str()));
    ASSERT_TRUE(valueExists(standin::kProductKey, L"precious"));

    QXUninstallCore core(nullptr);
    core.removeRegistry();
    EXPECT_TRUE(valueExists((std::wstring(kOther) + L"\\maker\\qx").c_str(), L"precious"));
    EXPECT_TRUE(testregistry::isLink(L"Software\\kelmora")) << "the maker's key is not the product's to delete";
}

TEST_F(QXUninstallCoreRegistryLinkTest, StartupKeyThatIsALinkKeepsItsTargetsValue)
{
    // The start-up key itself is shared with every other program, so it is not replaced here:
    // a link one level below stands for it, reached the same way.
    const std::wstring other = otherKey(L"run");
    ASSERT_TRUE(testregistry::setValue(other.c_str(), L"QX"));
    const wchar_t* linked = L"Software\\qxtest-linked-run";
    ASSERT_TRUE(testregistry::makeLink(linked, other.c_str()));
    KmScopedRegKey key;
    EXPECT_EQ(QXUserKey::Status::Link, QXUserKey::open(linked, KEY_SET_VALUE, &key));
    EXPECT_EQ(QXUserKey::Status::Blocked,
              QXUserKey::open(std::wstring(linked) + L"\\below", KEY_SET_VALUE, &key));
    EXPECT_FALSE(key.isValid());
    testregistry::removeLink(linked);
    EXPECT_TRUE(valueExists(other.c_str(), L"QX"));
}

// A link the user plants among the product's shortcuts is removed as itself at most; what it
// leads to, and the shortcut names in there, are never touched.
class QXUninstallCoreShortcutLinkTest : public QXUninstallCoreTest {
protected:
    void SetUp() override
    {
        QXUninstallCoreTest::SetUp();
        m_sentinel = m_root + L"sentinel\\";
        ASSERT_TRUE(testfiles::writeFile(m_sentinel + L"QX语音.lnk", "someone else's shortcut"));
        ASSERT_TRUE(testfiles::writeFile(m_sentinel + L"卸载QX语音.lnk", "someone else's shortcut"));
        ASSERT_TRUE(testfiles::writeFile(m_sentinel + L"file.txt", "someone else's file"));
        m_before = testfiles::snapshotTree(m_sentinel);
    }
    void TearDown() override
    {
        for (const std::wstring& link : m_links) {
            // On Windows a file link goes with DeleteFileW, a folder link with RemoveDirectoryW.
            const DWORD attributes = GetFileAttributesW(link.c_str());
            if (!testlinks::isWine() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW(link.c_str());
            else
                testlinks::removeLink(link);
        }
        QXUninstallCoreTest::TearDown();
    }

    std::wstring m_sentinel;
    std::map<std::wstring, std::string> m_before;
    std::vector<std::wstring> m_links;
};

TEST_F(QXUninstallCoreShortcutLinkTest, StartMenuFolderThatIsALinkIsNeverEntered)
{
    const std::wstring menu = standin::programsFolder() + L"\\QX语音";
    testfiles::removeTree(menu);
    ASSERT_TRUE(testlinks::makeDirectoryLink(withoutTrailingBackslash(m_sentinel), menu));
    m_links.push_back(menu);

    QXUninstallCore core(nullptr);
    core.removeShortcuts();
    EXPECT_EQ(m_before, testfiles::snapshotTree(m_sentinel)) << "the shortcut names in the link's target went";
    if (testlinks::isWine())
        GTEST_SKIP() << "Wine shows a Unix directory link by where its handle leads, not as a reparse point, so it "
                        "cannot be removed as itself: it is left alone";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(menu.c_str())) << "the link itself is removed";
}

TEST_F(QXUninstallCoreShortcutLinkTest, DesktopShortcutThatIsAFileLinkLeavesItsTargetAlone)
{
    install();
    const std::wstring shortcut = standin::desktopFolder() + L"\\QX欢乐谷.lnk";
    ASSERT_TRUE(DeleteFileW(shortcut.c_str()));
    ASSERT_TRUE(testlinks::makeFileLink(m_sentinel + L"file.txt", shortcut));
    m_links.push_back(shortcut);

    QXUninstallCore core(nullptr);
    core.removeShortcuts();
    EXPECT_EQ(m_before, testfiles::snapshotTree(m_sentinel)) << "the link's target was deleted";
    EXPECT_FALSE(testfiles::exists(standin::desktopFolder() + L"\\QX语音.lnk")) << "the real shortcuts still go";
    if (testlinks::isWine())
        GTEST_SKIP() << "Wine shows a Unix file link as a plain file whose handle names the target, so it cannot be "
                        "removed as itself: it is left alone";
    WIN32_FIND_DATAW entry = {};
    KmScopedFindHandle find(FindFirstFileW(shortcut.c_str(), &entry));
    EXPECT_FALSE(find.isValid()) << "the link itself is removed";
}

TEST_F(QXUninstallCoreTest, RelocationWhoseCommandLineWouldNotFitStartsNothing)
{
    // The copy must get the product folder whole: a cut path would name an ancestor of it.
    const std::wstring folder = L"C:\\qxtest\\core\\" + std::wstring(kLongestCommandLine, L'a') + L"\\";
    const std::wstring stale = QXUninstallCore::relocationFolder() + L"{00000000-0000-0000-0000-0000000000AB}\\";
    ASSERT_TRUE(testfiles::writeFile(stale + L"uninstall.exe", "an earlier copy"));
    LogWatch watch(SetupLog::instance().path());
    QXUninstallCore core(nullptr);
    core.setPath(folder);
    EXPECT_FALSE(core.prepareUninstall());
    EXPECT_TRUE(watch.contains(L"QXUninstallCore::prepareUninstall, the copy's command line would be " +
                               std::to_wstring(kLongestCommandLine + 31) +
                               L" characters long, more than the system passes; nothing is started."));
    EXPECT_FALSE(watch.contains(L"para is"));
    EXPECT_FALSE(watch.contains(L"runExeFile"));
    EXPECT_EQ("an earlier copy", testfiles::readFile(stale + L"uninstall.exe")) << "the relocation went on";
    testfiles::removeTree(stale);
}

// Another program of the user races every relocation for the copy and its folder: it tries
// to rename both away and to put its own program in their place between the copy and the
// start. The folder and the copy are held from their making until the started process has
// its image, so the renames fail with a sharing violation, and only the real copy ever runs.
TEST_F(QXUninstallCoreTest, CopyAndItsFolderCannotBeSwappedBeforeTheStart)
{
    ASSERT_TRUE(testfiles::writeFile(m_product + L"QX.exe", "not running"));
    const std::wstring record = m_root + L"started.txt";
    const std::wstring report = m_root + L"swapper.txt";
    SetEnvironmentVariableW(L"QX_STANDIN_RECORD", record.c_str());
    const std::wstring relocation = QXUninstallCore::relocationFolder();
    KmScopedKernelHandle stop(CreateEventW(nullptr, TRUE, FALSE, L"QXGuidSwapperStop"));
    ResetEvent(stop.get());
    KmScopedKernelHandle swapper =
        testprocs::start(testfiles::programFolder() + L"guidswapper.exe",
                         L"\"" + withoutTrailingBackslash(relocation) + L"\" \"" + testfiles::programFolder() +
                             L"installstat.exe\" \"" + report + L"\"");
    ASSERT_TRUE(swapper.isValid());

    LogWatch watch(SetupLog::instance().path());
    QXUninstallCore core(nullptr);
    core.setPath(m_product);
    int started = 0;
    for (int i = 0; i < 12; ++i)
        started += core.prepareUninstall() ? 1 : 0;
    // Each copy started records itself and ends at once.
    testprocs::waitUntil([&] {
        const std::string text = testfiles::readFile(record);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n')) >= started;
    }, 20000);
    SetEvent(stop.get());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(swapper.get(), 20000));
    SetEnvironmentVariableW(L"QX_STANDIN_RECORD", nullptr);

    const std::string starts = testfiles::readFile(record);
    EXPECT_EQ(std::string::npos, starts.find("installstat")) << "the swapped-in program was started:\n" << starts;
    EXPECT_GT(started, 0) << "no relocation started its copy";
    int refused = 0;
    const std::string lines = testfiles::readFile(report);
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        refused += std::stoi(line.substr(first + 1, second - first - 1)) + std::stoi(line.substr(second + 1));
        at = end + 1;
    }
    EXPECT_GT(refused, 0) << "no rename met a held folder or copy: the swapper never hit the window\n" << lines;
    // Whatever the swapper left in the relocation folder goes with the test.
    testfiles::removeTree(relocation);
}

} // namespace

#include "uninstall/QXUninstallCore.h"

#include "tests/support/LogWatch.h"
#include "tests/support/StandinInstallation.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/TestRegistry.h"
#include "tests/uninstall/AddressSpaceFiller.h"
#include "tests/uninstall/RecordingObserver.h"
#include "uninstall/QXPaths.h"
#include "uninstall/SetupLog.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using testregistry::keyExists;
using testregistry::valueExists;

class QXUninstallCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = testfiles::freshFolder(L"core");
        m_product = m_root + L"QX Voice\\";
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
    ASSERT_TRUE(testregistry::setValue(standin::kRunKey, L"QXTestOther"));
    ASSERT_TRUE(valueExists(standin::kRunKey, L"QX"));
    ASSERT_TRUE(keyExists(standin::kProductKey));
    ASSERT_TRUE(keyExists(standin::kUninstallKey));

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
    const std::wstring other = standin::programsFolder() + L"\\QX语音\\QX帮助.lnk";
    const std::wstring someoneElse = standin::desktopFolder() + L"\\someone else.lnk";
    ASSERT_TRUE(testfiles::writeFile(other, "other"));
    ASSERT_TRUE(testfiles::writeFile(someoneElse, "other"));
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

} // namespace

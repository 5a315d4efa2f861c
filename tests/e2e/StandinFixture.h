#pragma once

#include "tests/support/RestartFolders.h"
#include "tests/support/StandinInstallation.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/TestRegistry.h"
#include "uninstall/QXPaths.h"

#include <windows.h>

#include <gtest/gtest.h>

// A stand-in installation made by the stand-in installer (qxsetup.exe) at a path with a
// blank, the log removed so that its bytes can be checked whole, and the helpers' command
// lines recorded in a file of the test's own.
class StandinFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = testfiles::freshFolder(L"e2e");
        m_product = m_root + L"Program Files\\QX Voice\\";
        m_record = m_root + L"helpers.txt";
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", m_record.c_str());
        standin::removeRegistry();
        standin::removeShortcuts();
        // The log is checked byte for byte from its first line, so it must start empty; a
        // copy still running from an earlier test would hold it open.
        ASSERT_TRUE(DeleteFileW(testfiles::uninstallLogPath().c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
                    GetLastError() == ERROR_PATH_NOT_FOUND)
            << "the log is held open (error " << GetLastError() << ")";

        const std::wstring setup = testfiles::programFolder() + L"qxsetup.exe";
        ASSERT_EQ(0, testprocs::run(setup, L"\"" + withoutTrailingBackslash(m_product) + L"\""));
        ASSERT_TRUE(testfiles::exists(m_product + L"uninstall.exe"));
    }

    void TearDown() override
    {
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", nullptr);
        testprocs::terminateBelow(m_root);
        standin::removeRegistry();
        standin::removeShortcuts();
        testfiles::removeTree(getInstallSetupDir(m_product));
        testfiles::removeTree(m_root);
        // A file a test left in use was scheduled for a restart of the test prefix.
        testregistry::removePendingRenamesBelow(m_root);
        restartfolders::clean();
    }

    // A copy of uninstall.exe outside the product folder, as the relocated copy is.
    std::wstring copyOutside()
    {
        const std::wstring exe = m_root + L"bin\\uninstall.exe";
        if (!testfiles::exists(exe)) {
            testfiles::writeFile(exe, "");
            CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), exe.c_str(), FALSE);
        }
        return exe;
    }

    // The copy that the first process started, found from its start line in the log.
    std::wstring copyPath(const std::vector<std::wstring>& lines) const
    {
        const std::wstring start = L"runExeFile, CreateProcess ";
        for (const std::wstring& line : lines) {
            if (line.compare(0, start.size(), start) != 0)
                continue;
            const size_t end = line.find(L", params is -");
            if (end != std::wstring::npos && line.find(L"uninstall.exe") != std::wstring::npos)
                return line.substr(start.size(), end - start.size());
        }
        return std::wstring();
    }

    std::wstring m_root;
    std::wstring m_product;
    std::wstring m_record;
};

#include "tests/e2e/StandinFixture.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/LogWatch.h"
#include "uninstall/QXProductConfig.h"

#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <set>

namespace {

// Accepts the braced form of 38 characters: 36 between the braces, with hyphens at 9, 14, 19 and
// 24, which gives groups of 8, 4, 4, 4 and 12 digits. Lower-case hex letters are refused.
bool isRegistryGuid(const std::wstring& text)
{
    if (text.size() != 38 || text.front() != L'{' || text.back() != L'}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphen ? text[i] != L'-' : !(iswdigit(text[i]) || (text[i] >= L'A' && text[i] <= L'F')))
            return false;
    }
    return true;
}

class SilentUninstallTest : public StandinFixture {};

TEST_F(SilentUninstallTest, RemovesProductFolderAndKeepsEverythingElse)
{
    // The product runs from its folder, and another QX.exe runs from elsewhere.
    const std::wstring other = m_root + L"other\\QX.exe";
    ASSERT_TRUE(testfiles::writeFile(other, ""));
    ASSERT_TRUE(CopyFileW((m_product + L"QX.exe").c_str(), other.c_str(), FALSE));
    KmScopedKernelHandle product = testprocs::start(m_product + L"QX.exe", L"");
    KmScopedKernelHandle elsewhere = testprocs::start(other, L"");
    ASSERT_TRUE(product.isValid() && elsewhere.isValid());
    ASSERT_TRUE(testprocs::waitUntil([&] { return testprocs::processesBelow(m_root).size() == 2; }, 10000));

    // A folder beside the product that must come through byte for byte.
    const std::wstring sentinel = m_root + L"Program Files\\Sentinel\\";
    ASSERT_TRUE(testfiles::writeFile(sentinel + L"keep.txt", "sentinel"));
    ASSERT_TRUE(testfiles::writeFile(sentinel + L"QX Voice\\same name.dat", std::string(5000, '\x5a')));
    const auto sentinelBefore = testfiles::snapshotTree(sentinel);

    ASSERT_EQ(0, testprocs::run(m_product + L"uninstall.exe", L"-silence"));

    // The copy writes "End delete files." and then removes the product folder and exits.
    const std::wstring log = testfiles::uninstallLogPath();
    auto lines = [&] { return logLines(testfiles::fromUtf16(testfiles::readFile(log))); };
    ASSERT_TRUE(testprocs::waitUntil([&] {
        const auto now = lines();
        return std::find(now.begin(), now.end(), L"End delete files.") != now.end();
    }, 90000)) << "the copy did not finish its removal";
    const std::wstring copy = copyPath(lines());
    ASSERT_FALSE(copy.empty());
    ASSERT_TRUE(testprocs::waitUntil([&] { return testprocs::processesBelow(copy).empty(); }, 60000));

    // The copy lives in a new GUID-named folder of the relocation folder.
    const std::wstring relocation = getUserDataDir() + L"setup\\uninstall\\";
    ASSERT_EQ(0u, copy.compare(0, relocation.size(), relocation)) << testfiles::toUtf8(copy);
    const std::wstring guid = copy.substr(relocation.size(), copy.size() - relocation.size() - 14);
    EXPECT_TRUE(isRegistryGuid(guid)) << testfiles::toUtf8(guid);
    EXPECT_EQ(L"\\uninstall.exe", copy.substr(copy.size() - 14));

    // The helpers got their exact command lines (ProductInfo.txt says 7).
    EXPECT_EQ("installstat\t\"|{setup.config.product_version_stat}|7|u|\"\nqxrun\t-unreg\n",
              testfiles::readFile(m_record));

    // The product's QX.exe was ended; the other one runs on.
    EXPECT_FALSE(testprocs::isRunning(product));
    EXPECT_TRUE(testprocs::isRunning(elsewhere));

    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_EQ(sentinelBefore, testfiles::snapshotTree(sentinel));

    // A silent uninstall leaves the registry entries and shortcuts alone.
    EXPECT_TRUE(testregistry::valueExists(standin::kRunKey, L"QX"));
    EXPECT_TRUE(testregistry::keyExists(standin::kProductKey));
    EXPECT_TRUE(testregistry::keyExists(standin::kUninstallKey));
    for (const std::wstring& shortcut : standin::shortcutPaths())
        EXPECT_TRUE(testfiles::exists(shortcut)) << testfiles::toUtf8(shortcut);

    // The log: UTF-16LE with its mark, every line stamped, the lines of both processes in order.
    const std::string bytes = testfiles::readFile(log);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
    const std::wstring text = testfiles::fromUtf16(bytes);
    EXPECT_TRUE(hasStamp(text));
    for (size_t at = text.find(L"\r\n["); at != std::wstring::npos; at = text.find(L"\r\n[", at + 2))
        EXPECT_TRUE(hasStamp(text.substr(at + 2, 22))) << testfiles::toUtf8(text.substr(at + 2, 40));
    EXPECT_EQ(L"\r\n", text.substr(text.size() - 2));

    const std::wstring folder = withoutTrailingBackslash(m_product);
    const std::wstring version = m_product + kProductVersionStat + L"\\";
    const std::wstring para = L"-silencedelete -path \"" + folder + L"\"";
    const std::vector<std::wstring> expected = {
        L"\r\n\r\nUninstall start, command line is -silence",
        L"QXUninstallControl::uninstall, run model is 1.",
        L"QXUninstallControl::_initPath, current path is : " + m_product,
        L"QXUninstallCore::setPath, path is " + m_product,
        L"para is " + para,
        L"runExeFile, CreateProcess " + copy + L", params is " + para + L", isWait: 0 .",
        // The copy: its entry's argument is its command line after the first token.
        L"\r\n\r\nUninstall start, command line is -path \"" + folder + L"\"",
        L"QXUninstallCore::setPath, path is " + folder,
        L"QXUninstallControl::uninstall, run model is 3.",
        L"QXFileCleaner::setPath, path is " + m_product + L".",
        L"QXFileCleaner::execute begin.",
        L"runExeFile, CreateProcess " + version + L"installstat.exe, params is \"|" + kProductVersionStat +
            L"|7|u|\", isWait: 1 .",
        L"QXFileCleaner::_startInstallstat, path is " + version + L"installstat.exe, parameter is \"|" +
            kProductVersionStat + L"|7|u|\"",
        L"runExeFile, CreateProcess " + version + L"qxrun.exe, params is -unreg, isWait: 1 .",
        L"QXFileCleaner::_startQXRun, path is " + version + L"qxrun.exe, parameter is -unreg",
        L"Begin delete files, directory is " + m_product,
    };
    const std::vector<std::wstring> got = lines();
    ASSERT_GE(got.size(), expected.size() + standin::productFiles().size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], got[i]) << "line " << i;

    // Then one line per product file, in the folder's order, and the end line.
    std::set<std::wstring> deleted(got.begin() + expected.size(), got.begin() + expected.size() + standin::productFiles().size());
    std::set<std::wstring> files;
    for (const std::wstring& file : standin::productFiles())
        files.insert(L"delete file " + m_product + file + L" success");
    EXPECT_EQ(files, deleted);
    EXPECT_EQ(L"End delete files.", got[expected.size() + files.size()]);
    // The product folder itself goes without a line of its own; the result line counts.
    ASSERT_EQ(expected.size() + files.size() + 2, got.size());
    EXPECT_EQ(L"Uninstall result: " + std::to_wstring(files.size()) + L" files deleted, 0 files not deleted, "
              L"product folder removed",
              got.back());
}

TEST_F(SilentUninstallTest, RelocationClearsEarlierCopiesExceptRunningOnes)
{
    const std::wstring relocation = getUserDataDir() + L"setup\\uninstall\\";
    const std::wstring stale = relocation + L"{00000000-0000-0000-0000-000000000001}\\";
    const std::wstring busy = relocation + L"{00000000-0000-0000-0000-000000000002}\\";
    ASSERT_TRUE(testfiles::writeFile(stale + L"uninstall.exe", "an earlier copy"));
    ASSERT_TRUE(testfiles::writeFile(stale + L"nested\\left.txt", "left over"));
    ASSERT_TRUE(testfiles::writeFile(busy + L"uninstall.exe", ""));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"QX.exe").c_str(), (busy + L"uninstall.exe").c_str(), FALSE));
    KmScopedKernelHandle running = testprocs::start(busy + L"uninstall.exe", L"");
    ASSERT_TRUE(running.isValid());

    ASSERT_EQ(0, testprocs::run(m_product + L"uninstall.exe", L"-silence"));
    const std::wstring log = testfiles::uninstallLogPath();
    auto lines = [&] { return logLines(testfiles::fromUtf16(testfiles::readFile(log))); };
    ASSERT_TRUE(testprocs::waitUntil([&] {
        const auto now = lines();
        return std::find(now.begin(), now.end(), L"End delete files.") != now.end();
    }, 90000));
    const std::wstring copy = copyPath(lines());
    ASSERT_TRUE(testprocs::waitUntil([&] { return testprocs::processesBelow(copy).empty(); }, 60000));

    EXPECT_FALSE(testfiles::exists(stale)) << "an earlier copy's folder is removed";
    EXPECT_TRUE(testfiles::exists(busy + L"uninstall.exe")) << "a copy that still runs stays";
    EXPECT_TRUE(testfiles::exists(copy)) << "the new copy cannot remove itself";
    EXPECT_NE(std::wstring::npos, copy.find(relocation));

    TerminateProcess(running.get(), 0);
    WaitForSingleObject(running.get(), 5000);
    testfiles::removeTree(busy);
}

} // namespace

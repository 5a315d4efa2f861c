#include "uninstall/QXUninstallControl.h"

#include "gui/core/KmScopedHandle.h"
#include "tests/support/LogWatch.h"
#include "tests/support/StandinInstallation.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/TestRegistry.h"
#include "tests/uninstall/AddressSpaceFiller.h"
#include "tests/uninstall/RecordingHostWindow.h"
#include "uninstall/QXCommandLine.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXUninstallCore.h"
#include "uninstall/QXUninstallUI.h"
#include "uninstall/SetupLog.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using RunMode = QXUninstallControl::RunMode;

struct ModeCase {
    const char* name;
    const wchar_t* arguments; // "%F" stands for an existing folder with a blank in its name
    RunMode mode;
    bool hasFolder; // the removal modes hand the folder on
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name << ": " << ::testing::PrintToString(c.arguments);
}

class QXUninstallControlRunModeTest : public ::testing::TestWithParam<ModeCase> {
protected:
    static void SetUpTestSuite()
    {
        s_root = testfiles::freshFolder(L"runmode");
        CreateDirectoryW((s_root + L"QX Voice").c_str(), nullptr);
    }
    static void TearDownTestSuite() { testfiles::removeTree(s_root); }

    static std::wstring expand(const wchar_t* arguments)
    {
        // A command line starts with the program itself, here quoted and with a blank, so the
        // parser has to skip it before it meets the options.
        std::wstring text = L"\"C:\\Program Files\\QX\\uninstall.exe\" ";
        text += arguments;
        const std::wstring folder = s_root + L"QX Voice";
        // Searches from the start after each replacement, which ends because the inserted folder
        // contains no %F itself.
        for (size_t at = text.find(L"%F"); at != std::wstring::npos; at = text.find(L"%F"))
            text.replace(at, 2, folder);
        return text;
    }

    static std::wstring s_root;
};

std::wstring QXUninstallControlRunModeTest::s_root;

TEST_P(QXUninstallControlRunModeTest, CommandLineSelectsMode)
{
    std::wstring folder;
    const std::wstring line = expand(GetParam().arguments);
    EXPECT_EQ(GetParam().mode, QXUninstallControl::chooseRunMode(QXCommandLine(line), &folder))
        << testfiles::toUtf8(line);
    if (GetParam().hasFolder)
        EXPECT_EQ(s_root + L"QX Voice", folder);
    else
        EXPECT_EQ(L"", folder);
}

INSTANTIATE_TEST_SUITE_P(Table, QXUninstallControlRunModeTest, ::testing::Values(
    ModeCase{"NoOptions", L"", RunMode::Interactive, false},
    ModeCase{"Silence", L"-silence", RunMode::Silent, false},
    ModeCase{"SilenceWinsOverDelete", L"-delete -path \"%F\" -silence", RunMode::Silent, false},
    ModeCase{"DeleteWithQuotedPath", L"-delete -path \"%F\"", RunMode::Removal, true},
    ModeCase{"PathBeforeDelete", L"-path \"%F\" -delete", RunMode::Removal, true},
    ModeCase{"DeleteWinsOverSilenceDelete", L"-silencedelete -delete -path \"%F\"", RunMode::Removal, true},
    ModeCase{"SilenceDelete", L"-silencedelete -path \"%F\"", RunMode::SilentRemoval, true},
    ModeCase{"PathWithEquals", L"-silencedelete -path=\"%F\"", RunMode::SilentRemoval, true},
    ModeCase{"CapitalDeleteNotRecognised", L"-Delete -path \"%F\"", RunMode::Interactive, false},
    ModeCase{"CapitalSilenceNotRecognised", L"-SILENCE", RunMode::Interactive, false},
    ModeCase{"DeleteWithoutPath", L"-delete", RunMode::Interactive, false},
    ModeCase{"DeletePathWithoutValue", L"-delete -path", RunMode::Interactive, false},
    ModeCase{"DeleteMissingFolder", L"-delete -path \"C:\\qxtest\\runmode\\no such folder\"",
             RunMode::Interactive, false},
    // A silent removal never falls back to a window: without a usable path it ends at once.
    ModeCase{"UnquotedBlankCutsThePath", L"-silencedelete -path %F", RunMode::SilentRemoval, false},
    ModeCase{"SilenceDeleteWithoutPath", L"-silencedelete", RunMode::SilentRemoval, false},
    ModeCase{"SilenceDeleteMissingFolder", L"-silencedelete -path \"C:\\qxtest\\runmode\\no such folder\"",
             RunMode::SilentRemoval, false},
    ModeCase{"BothRemovalsWithoutPathStaySilent", L"-delete -silencedelete -path", RunMode::SilentRemoval, false},
    ModeCase{"OptionGluedToWord", L"-deletex -path \"%F\"", RunMode::Interactive, false}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The control's observer side, called from a worker thread as the workers do, with a real
// message-only window standing in for each of the two windows.
class QXUninstallControlObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, m_window.handle());
        m_window.setAdapter(m_control.ui());
        m_control.ui()->attachPromptWindow(m_window.handle());
        m_control.ui()->attachProgressWindow(m_window.handle());
    }

    RecordingHostWindow m_window;
    QXUninstallControl m_control;
};

TEST_F(QXUninstallControlObserverTest, ProductRunningAsksPromptToRetry)
{
    std::thread checker([this] { m_control.onProductRunning(); });
    checker.join();
    m_window.pump(1);
    ASSERT_EQ(1u, m_window.messages().size());
    EXPECT_EQ(WM_UNINST_RETRY, m_window.messages()[0].message);
}

TEST_F(QXUninstallControlObserverTest, ProgressIsPostedAsFraction)
{
    std::thread cleaner([this] {
        m_control.onProgress(L"C:\\QX\\a.txt", 3, 200);
        m_control.onProgress(L"C:\\QX\\b.txt", 400, 200);
    });
    cleaner.join();
    m_window.pump(2);
    const auto& got = m_window.messages();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(WM_UNINST_PROGRESS, got[0].message);
    EXPECT_TRUE(got[0].ours && got[1].ours);
    EXPECT_DOUBLE_EQ(0.015, got[0].fraction);
    EXPECT_DOUBLE_EQ(2.0, got[1].fraction);
}

TEST_F(QXUninstallControlObserverTest, ManyFastStepsPostFewMessagesEndingWithTheFullBar)
{
    // 10,000 files: the window hears of the bar's way to full a frame at a time, then once
    // that it is full, and of nothing after that.
    std::thread cleaner([this] {
        for (int done = 1; done <= 10000; ++done)
            m_control.onProgress(L"C:\\QX\\f.dat", done, 200);
    });
    cleaner.join();
    // Everything was posted before the join: one pass of the pump takes it all.
    m_window.pump(1);
    const auto& got = m_window.messages();
    ASSERT_FALSE(got.empty());
    EXPECT_LE(got.size(), 60u) << "one message per file would flood the window's queue";
    EXPECT_DOUBLE_EQ(0.005, got.front().fraction);
    EXPECT_DOUBLE_EQ(1.0, got.back().fraction);
    for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_TRUE(got[i].ours);
        EXPECT_LT(got[i - 1].fraction, got[i].fraction);
    }
}

TEST_F(QXUninstallControlObserverTest, FinishedRemovesRegistryAndShortcutsThenTellsWindow)
{
    const std::wstring product = testfiles::freshFolder(L"controlfinish") + L"QX Voice\\";
    std::wstring error;
    ASSERT_TRUE(standin::install(product, testfiles::programFolder(), standin::Options(), &error))
        << testfiles::toUtf8(error);
    std::thread cleaner([this] { m_control.onFinished(); });
    cleaner.join();
    m_window.pump(1);
    ASSERT_EQ(1u, m_window.messages().size());
    EXPECT_EQ(WM_UNINST_FINISHED, m_window.messages()[0].message);
    EXPECT_FALSE(testregistry::keyExists(standin::kProductKey));
    EXPECT_FALSE(testregistry::keyExists(standin::kUninstallKey));
    EXPECT_FALSE(testregistry::valueExists(standin::kRunKey, L"QX"));
    for (const std::wstring& shortcut : standin::shortcutPaths())
        EXPECT_FALSE(testfiles::exists(shortcut)) << testfiles::toUtf8(shortcut);
    standin::removeRegistry();
    standin::removeShortcuts();
    testfiles::removeTree(getInstallSetupDir(product));
    testfiles::removeTree(L"C:\\qxtest\\controlfinish");
}

TEST_F(QXUninstallControlObserverTest, NothingRemovedTellsWindowAndKeepsRegistryAndShortcuts)
{
    const std::wstring product = testfiles::freshFolder(L"controlnothing") + L"QX Voice\\";
    std::wstring error;
    ASSERT_TRUE(standin::install(product, testfiles::programFolder(), standin::Options(), &error))
        << testfiles::toUtf8(error);
    std::thread cleaner([this] { m_control.onNothingRemoved(); });
    cleaner.join();
    m_window.pump(1);
    ASSERT_EQ(1u, m_window.messages().size());
    EXPECT_EQ(WM_UNINST_FINISHED, m_window.messages()[0].message);
    EXPECT_TRUE(m_window.messages()[0].ours);
    EXPECT_TRUE(testregistry::keyExists(standin::kProductKey));
    EXPECT_TRUE(testregistry::keyExists(standin::kUninstallKey));
    EXPECT_TRUE(testregistry::valueExists(standin::kRunKey, L"QX"));
    for (const std::wstring& shortcut : standin::shortcutPaths())
        EXPECT_TRUE(testfiles::exists(shortcut)) << testfiles::toUtf8(shortcut);
    standin::removeRegistry();
    standin::removeShortcuts();
    testfiles::removeTree(getInstallSetupDir(product));
    testfiles::removeTree(L"C:\\qxtest\\controlnothing");
}

// The interactive start after the prompt's OK: with the product not running, the check
// closes the prompt and, on its own thread, relocates this executable and starts the copy
// for the interactive removal. (The copy is this test program; it records how it was
// started and leaves at once, see RelocatedCopyGuard.cpp.)
class QXUninstallControlRelocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = testfiles::freshFolder(L"relocation");
        m_product = m_root + L"QX Voice\\";
        ASSERT_TRUE(testfiles::writeFile(m_product + L"QX.exe", "not running"));
        m_record = m_root + L"copy.txt";
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", m_record.c_str());
        ASSERT_NE(nullptr, m_window.handle());
        m_control.ui()->attachPromptWindow(m_window.handle());
        m_control.core()->setPath(m_product);
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"QX_STANDIN_RECORD", nullptr);
        if (!m_copy.empty()) {
            testprocs::waitUntil([&] { return testprocs::processesBelow(m_copy).empty(); }, 30000);
            testfiles::removeTree(m_copy.substr(0, m_copy.find_last_of(L'\\')));
        }
        testfiles::removeTree(m_root);
    }

    // Waits until the copy has recorded its start and takes its path from the log `watch`
    // has followed (TearDown removes it); false when no copy started.
    bool waitForTheCopy(LogWatch& watch)
    {
        if (!testprocs::waitUntil([&] { return !testfiles::readFile(m_record).empty(); }, 60000))
            return false;
    for (const std::wstring& line : watch.newLines()) {
        const std::wstring start = L"runExeFile, CreateProcess ";
        if (line.compare(0, start.size(), start) == 0)
            m_copy = line.substr(start.size(), line.find(L", params is ") - start.size());
    }
        return !m_copy.empty();
    }

    std::wstring m_root;
    std::wstring m_product;
    std::wstring m_record;
    std::wstring m_copy;
    RecordingHostWindow m_window;
    QXUninstallControl m_control;
};

TEST_F(QXUninstallControlRelocationTest, ProductNotRunningStartsTheCopyForTheInteractiveRemoval)
{
    LogWatch watch(SetupLog::instance().path());
    m_control.checkProduct(); // what the prompt's OK button does
    ASSERT_TRUE(waitForTheCopy(watch)) << "no copy was started";
    EXPECT_EQ(0u, m_copy.find(QXUninstallCore::relocationFolder())) << testfiles::toUtf8(m_copy);

    const std::string record = testfiles::readFile(m_record);
    const size_t tab = record.find('\t', record.find('\t') + 1);
    ASSERT_NE(std::string::npos, tab);
    EXPECT_EQ("-delete -path \"" + testfiles::toUtf8(withoutTrailingBackslash(m_product)) + "\"\n",
              record.substr(tab + 1))
        << "the interactive removal, not the silent one";
    const DWORD copyStarted = static_cast<DWORD>(std::stoul(record.substr(record.find('\t') + 1)));

    m_window.pump(1);
    ASSERT_EQ(1u, m_window.messages().size());
    EXPECT_EQ(WM_UNINST_CLOSE, m_window.messages()[0].message);
    EXPECT_LE(static_cast<LONG>(m_window.messages()[0].time - copyStarted), 0)
        << "the prompt is told to close before the copy starts";
}

// What `path`'s permissions let anyone but the system and the administrators do that would
// change it or what is inside: empty when nothing, else a description. Reading and running
// are fine; so is an ACE that only reaches what is made inside (the children's own
// permissions are checked on them).
std::string writersOtherThanAdministrators(const std::wstring& path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, &dacl, nullptr, &descriptor);
    if (status != ERROR_SUCCESS)
        return "permissions cannot be read, error " + std::to_string(status);
    KmScopedLocal holder(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    if (!dacl)
        return "no permissions at all: everyone may do everything";
    std::string found;
    if (!(control & SE_DACL_PROTECTED))
        found += "inherits from the folders above; ";
    BYTE system[SECURITY_MAX_SID_SIZE];
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof system;
    CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size);
    size = sizeof administrators;
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size);
    constexpr ACCESS_MASK kChanging = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                      FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                      GENERIC_ALL | MAXIMUM_ALLOWED;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
            (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        PSID sid = &ace->SidStart;
        if (EqualSid(sid, system) || EqualSid(sid, administrators))
            continue;
        if (ace->Mask & kChanging) {
            wchar_t* text = nullptr;
            ConvertSidToStringSidW(sid, &text);
            KmScopedLocal textHolder(text);
            char mask[16];
            snprintf(mask, sizeof mask, "%08lx", static_cast<unsigned long>(ace->Mask));
            found += testfiles::toUtf8(text ? text : L"?") + " may 0x" + mask + "; ";
        }
    }
    return found;
}

// Whether the file system here keeps the permissions a folder is created with: a protected
// list read back from a probe folder made with one.
bool keepsPermissionsGivenAtCreation(const std::wstring& probe)
{
    KmScopedLocal descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                              descriptor.receive(), nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    if (!CreateDirectoryW(probe.c_str(), &attributes))
        return false;
    const bool kept = writersOtherThanAdministrators(probe).empty();
    RemoveDirectoryW(probe.c_str());
    return kept;
}

// The copy is started elevated from a folder below the user's own, writable folders: its
// own folder, and the copy in it, can be changed by the system and the administrators only.
TEST_F(QXUninstallControlRelocationTest, TheCopyAndItsFolderCanBeChangedOnlyByAdministrators)
{
    if (!keepsPermissionsGivenAtCreation(m_root + L"permissions probe"))
        GTEST_SKIP() << "this file system does not keep the permissions a folder is created with (Wine reports "
                        "ones made from the Unix mode bits instead), so the copy's folder cannot be checked here";
    LogWatch watch(SetupLog::instance().path());
    m_control.checkProduct();
    ASSERT_TRUE(waitForTheCopy(watch)) << "no copy was started";
    const std::wstring folder = m_copy.substr(0, m_copy.find_last_of(L'\\'));
    EXPECT_EQ("", writersOtherThanAdministrators(folder)) << testfiles::toUtf8(folder);
    EXPECT_EQ("", writersOtherThanAdministrators(m_copy)) << testfiles::toUtf8(m_copy);
    m_window.pump(1);
}

TEST_F(QXUninstallControlRelocationTest, CheckThatCannotStartClosesThePrompt)
{
    LogWatch watch(SetupLog::instance().path());
    {
        AddressSpaceFiller filler;
        if (!AddressSpaceFiller::blocksThreads())
            GTEST_SKIP() << AddressSpaceFiller::kNotBlocked;
        m_control.checkProduct();
    }
    EXPECT_TRUE(watch.contains(L"QXUninstallCore::checkProduct, the check cannot start, last error is "));
    m_window.pump(1);
    ASSERT_EQ(1u, m_window.messages().size());
    EXPECT_EQ(WM_UNINST_CLOSE, m_window.messages()[0].message);
    EXPECT_TRUE(testfiles::readFile(m_record).empty());
}

// The prompt's close ends the loop and the control is destroyed while the check that posted
// the close is still on its way to relocating (a loaded machine runs the GUI thread first).
// Destruction must wait for the relocation with the core and the adapter it uses whole: the
// copy is started and nothing is touched after it is gone. The check is held just before it
// goes on (the derived control's override), until the destruction is under way.
class HeldReadyControl : public QXUninstallControl {
public:
    HeldReadyControl(HANDLE reached, HANDLE proceed) : m_reached(reached), m_proceed(proceed) {}
    void onReadyToUninstall() override
    {
        SetEvent(m_reached);
        WaitForSingleObject(m_proceed, 10000);
        QXUninstallControl::onReadyToUninstall();
    }

private:
    HANDLE m_reached;
    HANDLE m_proceed;
};

TEST_F(QXUninstallControlRelocationTest, DestroyingTheControlWaitsForTheRelocationItsCheckHasBegun)
{
    LogWatch watch(SetupLog::instance().path());
    KmScopedKernelHandle reached(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    KmScopedKernelHandle proceed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(reached.isValid() && proceed.isValid());
    auto control = std::make_unique<HeldReadyControl>(reached.get(), proceed.get());
    control->ui()->attachPromptWindow(m_window.handle());
    control->core()->setPath(m_product);
    control->checkProduct();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reached.get(), 30000)) << "the check did not report";

    // The destruction starts on another thread and gets to its wait for the check; then the
    // check goes on.
    std::thread destroyer([&control] { control.reset(); });
    Sleep(500);
    SetEvent(proceed.get());
    destroyer.join();

    EXPECT_TRUE(waitForTheCopy(watch)) << "the destroyed control did not let its check start the copy";
}

} // namespace

#include "uninstall/QXUninstallControl.h"

#include "tests/support/TestFiles.h"
#include "uninstall/QXCommandLine.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using RunMode = QXUninstallControl::RunMode;

struct ModeCase {
    const char* name;
    const wchar_t* arguments; // "%F" stands for an existing folder with a blank in its name
    RunMode mode;
    bool hasFolder; // the removal modes hand the folder on
};

class RunModeTest : public ::testing::TestWithParam<ModeCase> {
protected:
    static void SetUpTestSuite()
    {
        s_root = testfiles::freshFolder(L"runmode");
        CreateDirectoryW((s_root + L"QX Voice").c_str(), nullptr);
    }
    static void TearDownTestSuite() { testfiles::removeTree(s_root); }

    static std::wstring expand(const wchar_t* arguments)
    {
        std::wstring text = L"\"C:\\Program Files\\QX\\uninstall.exe\" ";
        text += arguments;
        const std::wstring folder = s_root + L"QX Voice";
        for (size_t at = text.find(L"%F"); at != std::wstring::npos; at = text.find(L"%F"))
            text.replace(at, 2, folder);
        return text;
    }

    static std::wstring s_root;
};

std::wstring RunModeTest::s_root;

TEST_P(RunModeTest, CommandLineSelectsMode)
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

INSTANTIATE_TEST_SUITE_P(Table, RunModeTest, ::testing::Values(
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
    ModeCase{"UnquotedBlankCutsThePath", L"-silencedelete -path %F", RunMode::Interactive, false},
    ModeCase{"OptionGluedToWord", L"-deletex -path \"%F\"", RunMode::Interactive, false}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

} // namespace

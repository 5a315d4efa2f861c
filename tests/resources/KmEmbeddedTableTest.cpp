#include "resources/KmEmbeddedTable.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The entries, in the order the windows and the theme index them.
const char* const kUninstallNames[] = {
    "res/button_click.png", "res/button_hover.png", "res/button_normal.png",
    "res/hover_close.png", "res/normal_close.png", "res/press_big_close.png",
    "res/hover_big_close.png", "res/normal_big_close.png", "res/press_close.png",
    "res/background.png", "res/retry_icon.png", "res/button_disable.png",
    "res/progressbar.png", "res/progressbar_bk.png", "res/min_press.png",
    "res/min_normal.png", "res/min_hover.png", "res/recycle.png",
    "res/confirm_uninstall.png", "res/uninstall_done.png", "res/uninstalling.png",
    "res/title.png", "res/prompt_bk.png", "res/cancel_disable.png",
    "res/cancel_down.png", "res/cancel_hover.png", "res/cancel_normal.png",
    "res/button_mid_normal.png", "res/button_mid_hover.png", "res/button_mid_down.png",
    "res/button_mid_disable.png",
};

const char* const kThemeNames[] = {
    "theme/gui/btn_4word_hover.png", "theme/gui/btn_4word_normal.png",
    "theme/gui/btn_4word_pushed.png", "theme/gui/button_disable.png",
    "theme/gui/button_focus.png", "theme/gui/button_hover.png",
    "theme/gui/button_normal.png", "theme/gui/button_pressdown.png",
    "theme/gui/checkbox_default_disable.png", "theme/gui/checkbox_default_hover.png",
    "theme/gui/checkbox_default_normal.png", "theme/gui/checkbox_default_pressdown.png",
    "theme/gui/checkbox_selected_disable.png", "theme/gui/checkbox_selected_hover.png",
    "theme/gui/checkbox_selected_normal.png", "theme/gui/checkbox_selected_pressdown.png",
    "theme/gui/checkbox_normal.png", "theme/gui/checkbox_selected.png",
    "theme/gui/close_down.png", "theme/gui/close_hover.png", "theme/gui/close_normal.png",
    "theme/gui/edit_disable.png", "theme/gui/edit_focus.png", "theme/gui/edit_hover.png",
    "theme/gui/edit_normal.png", "theme/gui/edit_pressdown.png", "theme/gui/head.png",
    "theme/gui/icon_background_hover.png", "theme/gui/icon_background_pressdown.png",
    "theme/gui/icon_notice.png", "theme/gui/mask_dialog.png",
    "theme/gui/mask_mainframe.png", "theme/gui/mask_popup.png", "theme/gui/max_down.png",
    "theme/gui/max_hover.png", "theme/gui/max_normal.png", "theme/gui/min_down.png",
    "theme/gui/min_hover.png", "theme/gui/min_normal.png", "theme/gui/restore_down.png",
    "theme/gui/restore_hover.png", "theme/gui/restore_normal.png", "theme/gui/shadow.png",
    "theme/gui/icon.png", "theme/gui/slider_hover.png", "theme/gui/scroll_bk.png",
    "theme/gui/slider_pressdown.png", "theme/gui/slider_normal.png",
};

struct TableCase
{
    const char* label;
    const KmEmbeddedTable* table;
    const char* const* names;
    int count;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.label; }

// The bytes of a source file, read with plain Win32 so that nothing of ours is under test here.
bool readSourceFile(const char* name, std::vector<unsigned char>& bytes)
{
    std::wstring path = QX_RESOURCES_DIR;
    path += L'/';
    for (const char* p = name; *p; ++p)
        path += static_cast<wchar_t>(*p);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) != 0
             && got == bytes.size();
    }
    CloseHandle(file);
    return ok;
}

class KmEmbeddedTableTest : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(KmEmbeddedTableTest, HoldsTheListedNamesInTableOrder)
{
    const TableCase& c = GetParam();
    ASSERT_EQ(c.table->count, c.count);
    for (int i = 0; i < c.count; ++i)
        EXPECT_STREQ(c.table->names[i], c.names[i]) << "entry " << i;
}

TEST_P(KmEmbeddedTableTest, StoresEachFileBackToBackAtTheSumOfTheEarlierSizes)
{
    const TableCase& c = GetParam();
    ASSERT_EQ(c.table->count, c.count);
    size_t offset = 0;
    for (int i = 0; i < c.count; ++i) {
        std::vector<unsigned char> expected;
        ASSERT_TRUE(readSourceFile(c.names[i], expected)) << c.names[i];
        ASSERT_EQ(c.table->sizes[i], static_cast<int>(expected.size())) << c.names[i];
        EXPECT_EQ(std::memcmp(c.table->data + offset, expected.data(), expected.size()), 0)
            << c.names[i] << " at offset " << offset;
        offset += expected.size();
    }
}

TEST_P(KmEmbeddedTableTest, EveryEntryIsAPngFile)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const TableCase& c = GetParam();
    size_t offset = 0;
    for (int i = 0; i < c.table->count; ++i) {
        ASSERT_GT(c.table->sizes[i], 8) << c.table->names[i];
        EXPECT_EQ(std::memcmp(c.table->data + offset, kSignature, sizeof kSignature), 0)
            << c.table->names[i];
        offset += static_cast<size_t>(c.table->sizes[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, KmEmbeddedTableTest,
    ::testing::Values(TableCase{"Uninstall", &qxUninstallTable, kUninstallNames, 31},
                      TableCase{"Theme", &kmThemeTable, kThemeNames, 48}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.label); });

} // namespace

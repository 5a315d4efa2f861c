// The shipped executable itself: what it imports and the resources Windows reads from it.
#include "resources/KmEmbeddedTable.h"
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "tests/support/TestSuites.h"

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(tolower(c)); });
    return text;
}

// The names of the DLLs in the import directory of a 32-bit PE image, read from its bytes.
std::vector<std::string> importedDlls(const std::string& image)
{
    std::vector<std::string> names;
    if (image.size() < sizeof(IMAGE_DOS_HEADER))
        return names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > image.size())
        return names;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return names;
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    const auto toOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& section = sections[i];
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + std::max(section.Misc.VirtualSize, section.SizeOfRawData))
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        return 0;
    };
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    size_t offset = toOffset(directory.VirtualAddress);
    if (offset == 0)
        return names;
    for (; offset + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= image.size(); offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + offset);
        if (descriptor->Name == 0)
            break;
        const size_t nameOffset = toOffset(descriptor->Name);
        if (nameOffset == 0 || nameOffset >= image.size())
            break;
        names.push_back(lower(std::string(image.c_str() + nameOffset)));
    }
    return names;
}

QX_SUITE(ExecutableImageTest, PREFIX_FREE);

class ExecutableImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = testfiles::programFolder() + L"uninstall.exe";
        m_image = testfiles::readFile(m_path);
        ASSERT_FALSE(m_image.empty());
    }
    std::wstring m_path;
    std::string m_image;
};

TEST_F(ExecutableImageTest, ImportsOnlySystemDlls)
{
    const std::vector<std::string> dlls = importedDlls(m_image);
    ASSERT_FALSE(dlls.empty()) << "no import table found";
    const std::set<std::string> system = {
        "kernel32.dll", "user32.dll",  "gdi32.dll",    "gdiplus.dll", "shell32.dll", "shlwapi.dll",
        "ole32.dll",    "oleaut32.dll", "advapi32.dll", "msvcrt.dll",  "comctl32.dll", "uxtheme.dll",
        "imm32.dll",    "msimg32.dll",  "winmm.dll",    "version.dll", "oleacc.dll"};
    for (const std::string& dll : dlls) {
        EXPECT_TRUE(system.count(dll) || dll.rfind("api-ms-win-", 0) == 0) << dll << " is not a system DLL";
        EXPECT_EQ(std::string::npos, dll.find("libgcc")) << dll;
        EXPECT_EQ(std::string::npos, dll.find("libstdc++")) << dll;
        EXPECT_EQ(std::string::npos, dll.find("libwinpthread")) << dll;
    }
    EXPECT_TRUE(std::count(dlls.begin(), dlls.end(), "kernel32.dll"));
}

TEST_F(ExecutableImageTest, CarriesManifestAndIconGroup)
{
    HMODULE module = LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, module);

    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    ASSERT_NE(nullptr, manifest);
    HGLOBAL data = LoadResource(module, manifest);
    const std::string text(static_cast<const char*>(LockResource(data)), SizeofResource(module, manifest));
    EXPECT_NE(std::string::npos, text.find("level=\"requireAdministrator\""));
    EXPECT_NE(std::string::npos, text.find("uiAccess=\"false\""));
    EXPECT_NE(std::string::npos, text.find("name=\"Microsoft.Windows.Common-Controls\""));
    EXPECT_NE(std::string::npos, text.find("version=\"6.0.0.0\""));

    HRSRC icon = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    EXPECT_NE(nullptr, icon);
    EXPECT_NE(nullptr, LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 32, 32, 0));
    FreeLibrary(module);
}

// The skin ships inside the executable: each table's whole data area (every PNG back to back in
// table order) and every entry name are in the image, as the tests' own copy of the tables has
// them.
TEST_F(ExecutableImageTest, CarriesBothEmbeddedImageTables)
{
    for (const KmEmbeddedTable* table : {&qxUninstallTable, &kmThemeTable}) {
        size_t total = 0;
        for (int i = 0; i < table->count; ++i) {
            total += static_cast<size_t>(table->sizes[i]);
            EXPECT_NE(m_image.find(std::string(table->names[i]) + '\0'), std::string::npos)
                << table->names[i];
        }
        ASSERT_GT(total, 0u);
        const std::string area(reinterpret_cast<const char*>(table->data), total);
        EXPECT_NE(m_image.find(area), std::string::npos) << "data area of " << table->names[0];
    }
}

} // namespace

// The shipped executable itself: what it imports and the resources Windows reads from it.
#include "resources/KmEmbeddedTable.h"
#include "tests/support/RealInput.h"
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <set>
#include <string>
#include <vector>
#include "tests/support/TestSuites.h"

namespace {

// Import tables spell DLL names in varying case, so names are folded before they are compared.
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
    // The header offset comes from the file, so the end of the NT headers is checked against the
    // image size before anything there is read.
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > image.size())
        return names;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    // The 64-bit optional header has another layout, and its data directories would be read from
    // the wrong place; such an image gives an empty list.
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return names;
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    // Directory entries hold addresses in the loaded image, while the bytes here are in file
    // layout. With a section at address 0x5000 and file position 0x3000, address 0x5120 maps to
    // 0x3120.
    const auto toOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& section = sections[i];
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + std::max(section.Misc.VirtualSize, section.SizeOfRawData))
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        // Zero can mean "not found" because the DOS header occupies the start of the file.
        return 0;
    };
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    size_t offset = toOffset(directory.VirtualAddress);
    if (offset == 0)
        return names;
    for (; offset + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= image.size(); offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + offset);
        // A descriptor without a name ends the array.
        if (descriptor->Name == 0)
            break;
        const size_t nameOffset = toOffset(descriptor->Name);
        if (nameOffset == 0 || nameOffset >= image.size())
            break;
        // Copies up to the terminating null; std::string keeps one after its last byte, so the
        // read stops there at the latest.
        names.push_back(lower(std::string(image.c_str() + nameOffset)));
    }
    return names;
}

// The headers of a 32-bit PE image, null when the bytes are not one.
const IMAGE_NT_HEADERS32* ntHeaders(const std::string& image)
{
    if (image.size() < sizeof(IMAGE_DOS_HEADER))
        return nullptr;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0
        || static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > image.size())
        return nullptr;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return nullptr;
    const size_t end = static_cast<size_t>(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader)
        + nt->FileHeader.SizeOfOptionalHeader + size_t(nt->FileHeader.NumberOfSections) * sizeof(IMAGE_SECTION_HEADER);
    return end <= image.size() ? nt : nullptr;
}

struct Section {
    std::string name;
    DWORD address = 0;
    DWORD size = 0;
    std::string bytes;
};

void PrintTo(const Section& section, std::ostream* os)
{
    *os << section.name << " at 0x" << std::hex << section.address << ", 0x" << section.size << " bytes";
}

bool operator==(const Section& a, const Section& b)
{
    return a.name == b.name && a.address == b.address && a.size == b.size;
}

std::vector<Section> sections(const std::string& image)
{
    std::vector<Section> result;
    const IMAGE_NT_HEADERS32* nt = ntHeaders(image);
    if (!nt)
        return result;
    const IMAGE_SECTION_HEADER* headers = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
        Section section;
        const char* name = reinterpret_cast<const char*>(headers[i].Name);
        section.name.assign(name, strnlen(name, IMAGE_SIZEOF_SHORT_NAME));
        // A name longer than eight characters is "/<offset>" into the string table, which
        // follows the symbol table (18 bytes a symbol).
        if (section.name.size() > 1 && section.name[0] == '/' && nt->FileHeader.PointerToSymbolTable) {
            const size_t strings = size_t(nt->FileHeader.PointerToSymbolTable) + size_t(nt->FileHeader.NumberOfSymbols) * 18;
            const size_t at = strings + std::strtoul(section.name.c_str() + 1, nullptr, 10);
            if (at < image.size())
                section.name.assign(image.c_str() + at, strnlen(image.c_str() + at, image.size() - at));
        }
        section.address = headers[i].VirtualAddress;
        section.size = headers[i].Misc.VirtualSize;
        const size_t offset = headers[i].PointerToRawData;
        const size_t raw = std::min<size_t>(headers[i].SizeOfRawData, section.size);
        if (offset && offset + raw <= image.size())
            section.bytes = image.substr(offset, raw);
        result.push_back(section);
    }
    return result;
}

// The checksum a GNU debug link carries: the CRC-32 of zlib and PNG (reflected, 0xEDB88320).
uint32_t debugLinkCrc(const std::string& bytes)
{
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes)
        crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QX_SUITE(ExecutableImageTest, PREFIX_FREE);

class ExecutableImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = testfiles::programFolder() + L"uninstall.exe";
        m_image = testfiles::readFile(m_path);
        // A fatal failure in SetUp keeps the test body from running on an empty image.
        ASSERT_FALSE(m_image.empty());
    }
    std::wstring m_path;
    std::string m_image;
};

TEST_F(ExecutableImageTest, ImportsOnlySystemDlls)
{
    const std::vector<std::string> dlls = importedDlls(m_image);
    ASSERT_FALSE(dlls.empty()) << "no import table found";
    // Written in lower case to match what importedDlls returns.
    const std::set<std::string> system = {
        "kernel32.dll", "user32.dll",  "gdi32.dll",    "gdiplus.dll", "shell32.dll", "shlwapi.dll",
        "ole32.dll",    "oleaut32.dll", "advapi32.dll", "msvcrt.dll",  "comctl32.dll", "uxtheme.dll",
        "imm32.dll",    "msimg32.dll",  "winmm.dll",    "version.dll", "oleacc.dll"};
    for (const std::string& dll : dlls) {
        // rfind with position 0 tests for a prefix; Windows API set names begin with this one.
        EXPECT_TRUE(system.count(dll) || dll.rfind("api-ms-win-", 0) == 0) << dll << " is not a system DLL";
        // These three are the runtime DLLs of a MinGW toolchain. Searching for part of the name
        // covers the suffixes that differ between builds.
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
    // Per-monitor DPI awareness: v2 where the system knows it, per-monitor before, and the
    // older element for Windows 8.1 and before.
    EXPECT_NE(std::string::npos, text.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                                           "PerMonitorV2,PerMonitor</dpiAwareness>"));
    EXPECT_NE(std::string::npos,
              text.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"));

    HRSRC icon = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    EXPECT_NE(nullptr, icon);
    EXPECT_NE(nullptr, LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 32, 32, 0));
    FreeLibrary(module);
}

// Counts the pixels of `icon` that come out opaque when drawn at `size` x `size` into a clear
// 32-bit bitmap, or -1 when it cannot be drawn.
int opaquePixels(HICON icon, int size)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    int count = -1;
    if (dc && bitmap) {
        std::memset(bits, 0, size_t(size) * size_t(size) * 4);
        HGDIOBJ old = SelectObject(dc, bitmap);
        if (DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) {
            count = 0;
            const auto* pixels = static_cast<const std::uint8_t*>(bits);
            for (int i = 0; i < size * size; ++i)
                count += pixels[i * 4 + 3] == 255;
        }
        SelectObject(dc, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
    return count;
}

// Every size of the application icon is its own image in the file, and each one loads and
// draws: the small ones stored as bitmaps, the larger ones as PNG, which the system decodes.
TEST_F(ExecutableImageTest, EveryIconSizeLoadsAndDraws)
{
    HMODULE module = LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, module);
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_NE(nullptr, group);
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
    ASSERT_NE(nullptr, directory);

    for (const int size : {16, 24, 32, 48, 64, 256}) {
        SCOPED_TRACE(size);
        // The image the system picks for this size must be stored at exactly this size.
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(0, id);
        HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3)); // RT_ICON
        ASSERT_NE(nullptr, image);
        auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(module, image)));
        const DWORD length = SizeofResource(module, image);
        ASSERT_NE(nullptr, bytes);
        ASSERT_GT(length, 24u);
        const bool png = std::memcmp(bytes, "\x89PNG", 4) == 0;
        EXPECT_EQ(size >= 32, png) << "the 16 and 24 px images are bitmaps, the larger ones PNG";
        std::uint32_t storedWidth = 0;
        if (png) {
            storedWidth = (std::uint32_t(bytes[16]) << 24) | (std::uint32_t(bytes[17]) << 16)
                | (std::uint32_t(bytes[18]) << 8) | bytes[19];
            EXPECT_EQ(6, bytes[25]) << "the PNG images are 8-bit RGBA";
        } else {
            std::memcpy(&storedWidth, bytes + 4, sizeof storedWidth);
        }
        EXPECT_EQ(std::uint32_t(size), storedWidth);

        HICON fromResource = CreateIconFromResourceEx(bytes, length, TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(nullptr, fromResource);
        EXPECT_GT(opaquePixels(fromResource, size), size * size / 8) << "the image draws as an empty square";
        DestroyIcon(fromResource);

        HICON loaded = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0));
        ASSERT_NE(nullptr, loaded);
        EXPECT_GT(opaquePixels(loaded, size), size * size / 8);
        DestroyIcon(loaded);
    }
    FreeLibrary(module);
}

// The skin ships inside the executable, at both sizes: each table's whole data area (every PNG back to back in
// table order) and every entry name are in the image, as the tests' own copy of the tables has
// them.
TEST_F(ExecutableImageTest, CarriesEveryEmbeddedImageTable)
{
    for (const KmEmbeddedTable* table : {&qxUninstallTable, &kmThemeTable, &qxUninstallTable2x, &kmThemeTable2x}) {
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

// The shipped file carries no debug information and no symbols: they live in the debug file
// beside it. (A string table stays for the section names longer than eight characters.)
TEST_F(ExecutableImageTest, CarriesNoDebugSectionsNorSymbols)
{
    const IMAGE_NT_HEADERS32* nt = ntHeaders(m_image);
    ASSERT_NE(nullptr, nt);
    EXPECT_EQ(0u, nt->FileHeader.NumberOfSymbols);
    const std::vector<Section> all = sections(m_image);
    ASSERT_FALSE(all.empty());
    for (const Section& section : all) {
        EXPECT_NE(0u, section.name.rfind(".debug", 0)) << section.name;
        EXPECT_NE(0u, section.name.rfind(".zdebug", 0)) << section.name;
        EXPECT_NE(0u, section.name.rfind("/", 0)) << "unresolved long name " << section.name;
        EXPECT_NE(".stab", section.name);
        EXPECT_NE(".stabstr", section.name);
    }
    // Debug information is counted in megabytes; the shipped file is well below one.
    EXPECT_LT(m_image.size(), 1024u * 1024u);
}

QX_SUITE(ExecutableImageDebugFileTest, PREFIX_FREE);

class ExecutableImageDebugFileTest : public ExecutableImageTest {
protected:
    void SetUp() override
    {
        ExecutableImageTest::SetUp();
        m_debugPath = m_path + L".debug";
        m_debug = testfiles::readFile(m_debugPath);
        ASSERT_FALSE(m_debug.empty()) << "no uninstall.exe.debug beside uninstall.exe";
    }
    std::wstring m_debugPath;
    std::string m_debug;
};

// The debug link names the file beside the executable and carries that file's checksum, so a
// debug file from any other build is told apart from the right one.
TEST_F(ExecutableImageDebugFileTest, DebugLinkNamesTheFileBesideItWithItsChecksum)
{
    const std::vector<Section> all = sections(m_image);
    const auto link = std::find_if(all.begin(), all.end(), [](const Section& s) { return s.name == ".gnu_debuglink"; });
    ASSERT_NE(all.end(), link) << "no .gnu_debuglink section";
    const std::string& bytes = link->bytes;
    const size_t nul = bytes.find('\0');
    ASSERT_NE(std::string::npos, nul);
    EXPECT_EQ("uninstall.exe.debug", bytes.substr(0, nul));
    // The name with its terminator is padded to four bytes; the CRC-32 follows, little endian.
    const size_t crcOffset = (nul + 1 + 3) & ~size_t(3);
    ASSERT_LE(crcOffset + 4, bytes.size());
    uint32_t stored = 0;
    std::memcpy(&stored, bytes.data() + crcOffset, 4);
    EXPECT_EQ(debugLinkCrc(m_debug), stored);
}

// The debug file describes this very image: the same sections at the same addresses and sizes,
// and addr2line, given the entry point that the shipped file's header names and the address of
// the program's entry function, names those functions and their source.
TEST_F(ExecutableImageDebugFileTest, SymbolisesTheShippedFilesAddresses)
{
    const IMAGE_NT_HEADERS32* nt = ntHeaders(m_image);
    const IMAGE_NT_HEADERS32* debugNt = ntHeaders(m_debug);
    ASSERT_NE(nullptr, nt);
    ASSERT_NE(nullptr, debugNt);
    EXPECT_EQ(nt->OptionalHeader.ImageBase, debugNt->OptionalHeader.ImageBase);
    EXPECT_EQ(nt->OptionalHeader.AddressOfEntryPoint, debugNt->OptionalHeader.AddressOfEntryPoint);
    std::vector<Section> loaded = sections(m_image);
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(), [](const Section& s) { return s.name == ".gnu_debuglink"; }),
                 loaded.end());
    std::vector<Section> described = sections(m_debug);
    described.resize(std::min(described.size(), loaded.size()));
    EXPECT_EQ(loaded, described);

    const std::string debugFile = realinput::unixPath(m_debugPath);
    if (debugFile.empty())
        GTEST_SKIP() << "addr2line is a tool of the build machine, reached from Wine; this is not Wine";
    const auto hex = [](unsigned long value) {
        std::ostringstream text;
        text << "0x" << std::hex << value;
        return text.str();
    };
    const unsigned long entry = nt->OptionalHeader.ImageBase + nt->OptionalHeader.AddressOfEntryPoint;
    const realinput::Result startup = realinput::runUnix(std::string(QX_ADDR2LINE) + " -f -e '" + debugFile + "' " + hex(entry));
    ASSERT_TRUE(startup.finished);
    ASSERT_EQ(0, startup.exitCode) << startup.output;
    EXPECT_EQ(0u, startup.output.find("WinMainCRTStartup\n")) << startup.output;

    // The entry function's address, from the debug file's symbols, lies in the shipped code and
    // its line information points into uninstall/main.cpp.
    const realinput::Result symbols = realinput::runUnix(std::string(QX_NM) + " '" + debugFile + "'");
    ASSERT_TRUE(symbols.finished);
    std::istringstream lines(symbols.output);
    std::string line;
    unsigned long winMain = 0;
    while (std::getline(lines, line))
        if (line.size() > 11 && line.compare(8, std::string::npos, " T _wWinMain@16") == 0)
            winMain = std::stoul(line.substr(0, 8), nullptr, 16);
    ASSERT_NE(0ul, winMain) << "no wWinMain in the debug file's symbols";
    const auto text = std::find_if(described.begin(), described.end(), [](const Section& s) { return s.name == ".text"; });
    ASSERT_NE(described.end(), text);
    EXPECT_GE(winMain - nt->OptionalHeader.ImageBase, text->address);
    EXPECT_LT(winMain - nt->OptionalHeader.ImageBase, text->address + text->size);
    const realinput::Result entryFunction = realinput::runUnix(std::string(QX_ADDR2LINE) + " -f -e '" + debugFile + "' " + hex(winMain));
    ASSERT_TRUE(entryFunction.finished);
    EXPECT_EQ(0u, entryFunction.output.find("wWinMain@16\n")) << entryFunction.output;
    EXPECT_NE(std::string::npos, entryFunction.output.find("uninstall/main.cpp:")) << entryFunction.output;
}

} // namespace

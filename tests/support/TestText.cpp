#include "tests/support/TestText.h"

#include <windows.h>

namespace testtext {

namespace {

bool isAsciiLetterOrDigit(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::wstring fromUtf16(const std::string& bytes)
{
    size_t begin = 0;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        begin = 2;
    std::wstring text((bytes.size() - begin) / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[begin + 2 * i]) |
                                       static_cast<unsigned char>(bytes[begin + 2 * i + 1]) << 8);
    return text;
}

std::string toUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size,
                        nullptr, nullptr);
    return result;
}

std::wstring fromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size);
    return result;
}

std::string testName(size_t index, const char* text)
{
    std::string name = "Case" + std::to_string(index) + "_";
    for (const char* p = text; *p; ++p) {
        if (isAsciiLetterOrDigit(static_cast<unsigned char>(*p)))
            name += *p;
    }
    return name;
}

std::string testName(size_t index, const wchar_t* text)
{
    std::string name = "Case" + std::to_string(index) + "_";
    for (const wchar_t* p = text; *p; ++p) {
        if (isAsciiLetterOrDigit(static_cast<unsigned>(*p)))
            name += static_cast<char>(*p);
    }
    return name;
}

} // namespace testtext

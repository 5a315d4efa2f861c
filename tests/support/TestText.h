#pragma once

#include <cstddef>
#include <string>

// Text helpers every test program may use; they need nothing but Win32, so the library's
// tests and the stand-in programs link them without the engine.
namespace testtext {

// UTF-16LE bytes (after a byte-order mark, if any) to a wide string.
std::wstring fromUtf16(const std::string& bytes);
std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);

// A GoogleTest case name for row `index` of a table: "Case<index>_" and the ASCII letters
// and digits of `text`, so that names stay valid and distinct whatever the row's text holds.
std::string testName(size_t index, const char* text);
std::string testName(size_t index, const wchar_t* text);

} // namespace testtext

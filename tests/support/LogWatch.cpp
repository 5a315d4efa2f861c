#include "tests/support/LogWatch.h"

#include "tests/support/TestFiles.h"

#include <cwctype>

LogWatch::LogWatch(std::wstring path) : m_path(std::move(path)), m_start(testfiles::readFile(m_path).size()) {}

std::vector<std::wstring> LogWatch::newLines() const
{
    const std::string bytes = testfiles::readFile(m_path);
    const size_t start = bytes.size() >= m_start ? m_start : 0; // emptied since: read it all
    std::string tail = bytes.substr(start);
    if (start == 0 && tail.size() >= 2 && static_cast<unsigned char>(tail[0]) == 0xFF)
        tail = tail.substr(2);
    return logLines(testfiles::fromUtf16(tail));
}

bool LogWatch::contains(const std::wstring& text) const
{
    for (const std::wstring& line : newLines())
        if (line.find(text) != std::wstring::npos)
            return true;
    return false;
}

bool hasStamp(const std::wstring& line)
{
    static const wchar_t kPattern[] = L"[dddd-dd-dd dd:dd:dd] ";
    const size_t length = sizeof kPattern / sizeof kPattern[0] - 1;
    if (line.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (kPattern[i] == L'd' ? !iswdigit(line[i]) : line[i] != kPattern[i])
            return false;
    }
    return true;
}

std::vector<std::wstring> logLines(const std::wstring& text)
{
    // Lines are cut at a "\r\n" followed by a stamp (or the end), since a message may carry
    // line breaks of its own.
    std::vector<std::wstring> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = begin;
        for (;;) {
            end = text.find(L"\r\n", end);
            if (end == std::wstring::npos || end + 2 == text.size() || hasStamp(text.substr(end + 2, 22)))
                break;
            end += 2;
        }
        std::wstring line = text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
        lines.push_back(hasStamp(line) ? line.substr(22) : line);
        if (end == std::wstring::npos)
            break;
        begin = end + 2;
    }
    return lines;
}

#pragma once

#include <string>
#include <vector>

// Reads the lines a log file gained since the watch was made, so that a test copes with the
// lines of earlier runs (and with the file being emptied in between).
class LogWatch {
public:
    explicit LogWatch(std::wstring path);

    // The text of each new line without its stamp and "\r\n".
    std::vector<std::wstring> newLines() const;
    // True when some new line contains `text`.
    bool contains(const std::wstring& text) const;

private:
    std::wstring m_path;
    size_t m_start;
};

// The text after the "[yyyy-mm-dd hh:mm:ss] " stamp of each line of a UTF-16LE log; a
// line's text may hold "\r\n" of its own (the start line does).
std::vector<std::wstring> logLines(const std::wstring& text);
// True when `line` begins with a stamp of the form "[2026-12-18 10:12:40] ".
bool hasStamp(const std::wstring& line);

#pragma once

#include <string>
#include <vector>

// The uninstaller's command line, split into tokens. Separators are blank, tab, line feed
// and "=" (so "-path=C:\QX" reads as "-path C:\QX"); a token in double quotes keeps its
// separators and loses its quotes. Options are whole tokens, compared case-sensitively.
class QXCommandLine {
public:
    explicit QXCommandLine(const std::wstring& text);

    static std::vector<std::wstring> tokenize(const std::wstring& text);

    bool hasOption(const std::wstring& option) const;
    // The token right after the first `option` token; empty when there is none.
    std::wstring value(const std::wstring& option) const;

    const std::vector<std::wstring>& tokens() const { return m_tokens; }

private:
    std::vector<std::wstring> m_tokens;
};

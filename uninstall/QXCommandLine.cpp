/*
 * Splits the text once, in the constructor; the lookups then search the stored tokens from the
 * front, so the first match counts.
 */
#include "uninstall/QXCommandLine.h"

#include <algorithm>

namespace {

bool isSeparator(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'=';
}

} // namespace

QXCommandLine::QXCommandLine(const std::wstring& text) : m_tokens(tokenize(text)) {}

std::vector<std::wstring> QXCommandLine::tokenize(const std::wstring& text)
{
    std::vector<std::wstring> tokens;
    size_t i = 0;
    const size_t length = text.size();
    while (i < length) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        // Quotes count only at the start of a token: -path="C:\A B" gives -path and C:\A B, while
        // a quote inside a word stays in it. An empty pair gives an empty token.
        if (text[i] == L'"') {
            const size_t close = text.find(L'"', i + 1);
            if (close != std::wstring::npos) {
                tokens.push_back(text.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            ++i; // an unmatched opening quote is dropped
        }
        const size_t begin = i;
        while (i < length && !isSeparator(text[i]))
            ++i;
        tokens.push_back(text.substr(begin, i - begin));
    }
    return tokens;
}

bool QXCommandLine::hasOption(const std::wstring& option) const
{
    return std::find(m_tokens.begin(), m_tokens.end(), option) != m_tokens.end();
}

std::wstring QXCommandLine::value(const std::wstring& option) const
{
    const auto found = std::find(m_tokens.begin(), m_tokens.end(), option);
    // An option that is the last token has no value. Otherwise the next token is returned, even if
    // it is itself an option.
    if (found == m_tokens.end() || found + 1 == m_tokens.end())
        return std::wstring();
    return *(found + 1);
}

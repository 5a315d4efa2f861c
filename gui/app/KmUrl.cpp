#include "gui/app/KmUrl.h"

#include "gui/app/KmAssignLib.h"

namespace {

bool isAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool isAllDigits(const KmString& text)
{
    // Empty text is refused so that a host ending in a bare colon, such as "host:", stays in one
    // piece.
    if (text.isEmpty())
        return false;
    for (int i = 0; i < text.length(); ++i) {
        if (text.at(i) < L'0' || text.at(i) > L'9')
            return false;
    }
    return true;
}

} // namespace

KmUrl::KmUrl() = default;

KmUrl::KmUrl(const KmString& text)
{
    parse(text);
}

KmUrl::KmUrl(const char* text)
{
    parse(KmString(text));
}

void KmUrl::clear()
{
    m_scheme.clear();
    m_userInfo.clear();
    m_host.clear();
    m_port.clear();
    m_path.clear();
    m_fragment.clear();
    m_query.clear();
    m_empty = true;
}

bool KmUrl::parse(const KmString& source)
{
    clear();
    const KmString text = KmAssignLib::instance()->expand(source);

    const int colon = text.indexOf(L':', 0);
    const bool slashesFollow = text.length() >= colon + 3 && text.at(colon + 1) == L'/'
        && text.at(colon + 2) == L'/';
    // No scheme, or a drive letter: a path on disk. A one-letter scheme followed by "//"
    // ("s://host/path") is a scheme all the same; a drive path never has two slashes there.
    if (colon < 0 || (colon == 1 && isAsciiLetter(text.at(0)) && !slashesFollow)) {
        setScheme(KmString("file"));
        setPath(text);
        return true;
    }

    setScheme(text.left(colon));
    if (!slashesFollow)
        return false;

    const int authorityStart = colon + 3;
    const int slash = text.indexOf(L'/', authorityStart);
    KmString authority;
    KmString rest;
    if (slash < 0) {
        authority = text.mid(authorityStart, -1);
    } else {
        authority = text.mid(authorityStart, slash - authorityStart);
        rest = text.mid(slash + 1, -1);
    }

    KmString host = authority;
    const int at = authority.indexOf(L'@', 0);
    if (at >= 0) {
        setUserInfo(authority.left(at));
        host = authority.mid(at + 1, -1);
    }
    // A port is only split off when it is a number, so that a host text with some other colon
    // formats back exactly as it was written.
    const int portColon = host.lastIndexOf(L':', -1);
    if (portColon >= 0 && isAllDigits(host.mid(portColon + 1, -1))) {
        setPort(host.mid(portColon + 1, -1));
        host = host.left(portColon);
    }
    setHost(host);

    if (!rest.isEmpty()) {
        // The query starts at the first "?", so a "#" after it belongs to the query.
        const int question = rest.indexOf(L'?', 0);
        if (question >= 0) {
            setQuery(rest.mid(question + 1, -1));
            rest = rest.left(question);
        }
        const int hash = rest.indexOf(L'#', 0);
        if (hash >= 0) {
            setFragment(rest.mid(hash + 1, -1));
            rest = rest.left(hash);
        }
        setPath(rest);
    }
    return true;
}

KmString KmUrl::toString() const
{
    KmString text;
    if (!m_scheme.isEmpty()) {
        text.append(m_scheme);
        text.append(KmString("://"));
    }
    if (!m_userInfo.isEmpty()) {
        text.append(m_userInfo);
        text.append(L'@');
    }
    text.append(m_host);
    if (!m_port.isEmpty()) {
        text.append(L':');
        text.append(m_port);
    }
    if (!m_path.isEmpty()) {
        // The path is held without the slash that separates it from the host, so the slash is put
        // back here.
        text.append(L'/');
        text.append(m_path);
    }
    // The fragment goes before the query because parse() takes everything after the first "?" as
    // the query; in the other order the fragment would be read back as part of it.
    if (!m_fragment.isEmpty()) {
        text.append(L'#');
        text.append(m_fragment);
    }
    if (!m_query.isEmpty()) {
        text.append(L'?');
        text.append(m_query);
    }
    return text;
}

// Like the other setters, this marks the URL as not empty even when the given text is empty;
// clear() sets the mark back.
void KmUrl::setScheme(const KmString& scheme)
{
    m_scheme = scheme;
    m_empty = false;
}

void KmUrl::setUserInfo(const KmString& userInfo)
{
    m_userInfo = userInfo;
    m_empty = false;
}

void KmUrl::setHost(const KmString& host)
{
    m_host = host;
    m_empty = false;
}

void KmUrl::setPort(const KmString& port)
{
    m_port = port;
    m_empty = false;
}

void KmUrl::setPath(const KmString& path)
{
    m_path = path;
    m_empty = false;
}

void KmUrl::setFragment(const KmString& fragment)
{
    m_fragment = fragment;
    m_empty = false;
}

void KmUrl::setQuery(const KmString& query)
{
    m_query = query;
    m_empty = false;
}

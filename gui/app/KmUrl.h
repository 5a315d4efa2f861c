#pragma once

#include "gui/core/KmString.h"

// A location such as "dll:///res/background.png" or "file:///C:/x/y.png", split into its parts.
// Texts are first passed through the resource aliases (KmAssignLib::expand), so a key such as
// "uninstall:background.png" parses as the location its alias names. A bare drive path
// ("C:/x/y.png") is a "file" location with the whole text as path.
class KmUrl {
public:
    KmUrl();
    explicit KmUrl(const KmString& text);
    explicit KmUrl(const char* text);

    // Replaces every part with those of the text; returns whether the text was understood.
    // On failure the parts found so far (at least the scheme) are kept.
    bool parse(const KmString& text);
    void clear();

    // The text the parts make: "scheme://userInfo@host:port/path#fragment?query", each piece
    // present only when its part is not empty.
    KmString toString() const;

    // True after `clear` (and for a default URL) until a part is assigned.
    bool isEmpty() const { return m_empty; }

    const KmString& scheme() const { return m_scheme; }
    const KmString& userInfo() const { return m_userInfo; }
    const KmString& host() const { return m_host; }
    const KmString& port() const { return m_port; }
    const KmString& path() const { return m_path; }
    const KmString& fragment() const { return m_fragment; }
    const KmString& query() const { return m_query; }

    void setScheme(const KmString& scheme);
    void setUserInfo(const KmString& userInfo);
    void setHost(const KmString& host);
    void setPort(const KmString& port);
    void setPath(const KmString& path);
    void setFragment(const KmString& fragment);
    void setQuery(const KmString& query);

private:
    bool m_empty = true;
    KmString m_scheme;
    KmString m_userInfo;
    KmString m_host;
    KmString m_port;
    KmString m_path;
    KmString m_fragment;
    KmString m_query;
};

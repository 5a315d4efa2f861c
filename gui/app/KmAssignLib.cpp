#include "gui/app/KmAssignLib.h"

#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmSingleton.h"

#include <windows.h>

namespace {

// The executable's path with forward slashes.
KmString modulePath()
{
    wchar_t buffer[512];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 512);
    // A path that does not fit is cut short by Windows; a cut path is no location at all.
    if (length == 0 || length >= 512)
        return KmString();
    return KmString(buffer, static_cast<int>(length)).replace(KmString("\\"), KmString("/"));
}

// The path without its last component. One trailing separator is ignored; the separator is the
// last "/", or failing that the last "\", or failing that the last ":".
KmString withoutLastComponent(const KmString& path)
{
    KmString text = path;
    if (!text.isEmpty()) {
        const wchar_t last = text.at(text.length() - 1);
        if (last == L'/' || last == L'\\' || last == L':')
            text = text.left(text.length() - 1);
    }
    int cut = text.lastIndexOf(L'/', -1);
    if (cut < 0)
        cut = text.lastIndexOf(L'\\', -1);
    if (cut < 0)
        cut = text.lastIndexOf(L':', -1);
    if (cut < 0)
        return KmString();
    return text.left(cut);
}

// The last component of a path (after the same separators as above).
KmString lastComponent(const KmString& path)
{
    int cut = path.lastIndexOf(L'/', -1);
    if (cut < 0)
        cut = path.lastIndexOf(L'\\', -1);
    if (cut < 0)
        cut = path.lastIndexOf(L':', -1);
    return path.mid(cut + 1, -1);
}

KmString withoutTrailingSlashes(const KmString& text)
{
    int end = text.length();
    while (end > 0 && text.at(end - 1) == L'/')
        --end;
    return text.left(end);
}

wchar_t lowerAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Whether a folder name is one of the build-output folders a developer runs the program from.
// The first five characters decide ("Release" is matched as "Relea"). A name shorter than five
// characters never matches: a folder called "D" or a drive root is where the program lives.
bool isBuildOutputFolder(const KmString& name)
{
    static const wchar_t* const kFolders[] = {L"win32", L"debug", L"release"};
    const int n = 5;
    if (name.length() < n)
        return false;
    for (const wchar_t* folder : kFolders) {
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = lowerAscii(name.at(i)) == folder[i];
        if (same)
            return true;
    }
    return false;
}

// An upper bound on expansions, so that an alias that names itself (directly or through
// others) cannot hang the program.
const int kMaxExpansions = 64;

} // namespace

KM_DEFINE_CLASS(KmAssignLib, KmRttiObject, kmTag("ASLB"))

KmAssignLib* KmAssignLib::instance()
{
    return KmSingleton<KmAssignLib>::instance();
}

KmAssignLib::KmAssignLib() = default;

KmAssignLib::~KmAssignLib() = default;

void KmAssignLib::assign(const KmString& name, const KmString& text)
{
    m_aliases.erase(name);
    m_aliases.emplace(name, text);
}

bool KmAssignLib::hasAlias(const KmString& name) const
{
    return m_aliases.count(name) != 0;
}

KmString KmAssignLib::alias(const KmString& name) const
{
    const auto it = m_aliases.find(name);
    return it == m_aliases.end() ? KmString() : it->second;
}

void KmAssignLib::installDefaults()
{
    // Once until `reset`: a second call must not undo aliases assigned since.
    if (m_defaultsInstalled)
        return;
    m_defaultsInstalled = true;

    const KmString path = modulePath();
    const KmString folder = withoutLastComponent(path);

    KmString home = folder;
    if (isBuildOutputFolder(lastComponent(folder)))
        home = withoutLastComponent(folder);
    home = withoutTrailingSlashes(home);
    if (!home.isEmpty())
        assign(KmString("home"), KmString("file:///").append(home));

    const KmString bin = withoutTrailingSlashes(folder);
    if (!bin.isEmpty()) {
        const KmString location = KmString("file:///").append(bin);
        assign(KmString("bin"), location);
        assign(KmString("root"), location);
    }

    assign(KmString("kmgui"), KmString("dll:///theme/gui"));
}

void KmAssignLib::reset()
{
    m_aliases.clear();
    m_defaultsInstalled = false;
}

KmString KmAssignLib::expand(const KmString& source)
{
    if (!m_defaultsInstalled)
        installDefaults();

    KmString text = source;
    for (int expansions = 0;; ++expansions) {
        const int colon = text.indexOf(L':', 0);
        if (colon < 2)
            break;
        const auto it = m_aliases.find(text.left(colon));
        if (it == m_aliases.end())
            break;
        if (expansions == kMaxExpansions) {
            KmDebugMessage(0) << "KmAssignLib::expand: alias loop in" << source;
            break;
        }
        const KmString& replacement = it->second;
        if (replacement.isEmpty())
            return KmString();
        KmString joined = replacement;
        const wchar_t last = replacement.at(replacement.length() - 1);
        // A text ending in ":" or "/" already ends with its separator.
        if (last != L':' && last != L'/')
            joined.append(L'/');
        joined.append(text.mid(colon + 1, -1));
        text = joined;
    }
    return withoutTrailingSlashes(text.replace(KmString("\\"), KmString("/")));
}

#pragma once

#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmString.h"

#include <map>

// The resource aliases: a key such as "uninstall:background.png" names the alias "uninstall"
// and a file under the location the alias stands for. The defaults ("home", "bin", "root" and
// "kmgui") are installed on the first expansion and again after a `reset`.
//
// One process-wide instance, created on first use; used on the GUI thread only.
class KmAssignLib : public KmRttiObject {
    KM_OBJECT(KmAssignLib)

public:
    static KmAssignLib* instance();

    // Makes `name` stand for `text`, replacing an earlier text of the same alias.
    void assign(const KmString& name, const KmString& text);

    // The text with its alias prefixes replaced (repeatedly, so an alias may name another),
    // backslashes turned into "/" and trailing "/" removed. A prefix of no or one character
    // (a drive letter) and a prefix that is no alias end the expansion; an alias whose text is
    // empty makes the whole result empty.
    KmString expand(const KmString& text);

    // Assigns "home", "bin" and "root" (the executable's folder as a "file" location; "home"
    // skips a build-configuration folder such as "Debug") and "kmgui" (the embedded theme).
    // Runs once until `reset`.
    void installDefaults();
    // Forgets every alias, the defaults included; the next `expand` installs the defaults again.
    void reset();

    bool hasAlias(const KmString& name) const;
    KmString alias(const KmString& name) const;

    KmAssignLib();
    ~KmAssignLib() override;

private:
    bool m_defaultsInstalled = false;
    std::map<KmString, KmString, std::less<KmString>, KmPoolAllocator<std::pair<const KmString, KmString>>>
        m_aliases;
};

#pragma once

#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <string>

// One uninstall of an installation at a time. Two uninstallers removing one folder side by
// side would each meet the other's programs and files, and one would schedule for the next
// restart what the other has already removed; so the first takes this lock and every later
// one gives up. An uninstaller and the copy it starts are one uninstall: the first names its
// copy as the heir before the copy runs, and the copy inherits the lock's handle, so that the
// lock never lapses between the two.
//
// The lock is a small named section in this session's namespace, named after the identity
// of the product folder (so every spelling of the folder meets the same lock). Its two
// numbers, the holder and the heir, are believed only when the section belongs to the owner
// this process gives its own objects (the administrators, for an elevated uninstaller): a
// program of the ordinary user that makes the section first cannot forge a hand-over. Such a
// program can still take the name, and then every uninstall of that folder in its session
// gives up: at worst it blocks the user's own uninstall, never redirects it.
class QXUninstallLock {
public:
    enum class Result {
        Taken,     // no uninstall of this folder ran: this process holds the lock now
        Inherited, // this process is the copy its holder started: it holds the lock now
        Busy,      // another uninstall holds it
        Failed,    // the lock cannot be made or read (see `error`); as good as busy
    };

    QXUninstallLock() = default;
    QXUninstallLock(const QXUninstallLock&) = delete;
    QXUninstallLock& operator=(const QXUninstallLock&) = delete;
    ~QXUninstallLock();

    // Takes the lock of the installation at `productFolder`.
    Result acquire(const std::wstring& productFolder);
    bool isHeld() const { return m_view != nullptr && m_held; }
    // The process that held the lock when `acquire` found it busy (0 when it cannot say).
    DWORD holder() const { return m_holder; }
    DWORD error() const { return m_error; }
    const std::wstring& name() const { return m_name; }

    // The section's handle, for the copy to inherit; null when the lock is not held.
    HANDLE handle() const { return isHeld() ? m_section.get() : nullptr; }
    // Names the process that is to take the lock over; called before that process runs.
    void setHeir(DWORD processId);

    // The lock's name for the folder at `productFolder`.
    static std::wstring nameFor(const std::wstring& productFolder);

private:
    struct Shared;

    KmScopedKernelHandle m_section;
    Shared* m_view = nullptr;
    bool m_held = false;
    DWORD m_holder = 0;
    DWORD m_error = 0;
    std::wstring m_name;
};

#pragma once

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmScopedHandle.h"
#include "gui/core/KmString.h"

#include <windows.h>

// The process's access to the system clipboard, as Unicode text.
//
// One instance per process, created on first use. Its hidden window (class "STATIC", never
// shown) is made by the first thread that uses the clipboard, which must be the GUI thread:
// a window belongs to the thread that made it, and other programs that talk to the clipboard
// owner wait on that thread's messages. Calls from any other thread are refused with a debug
// message. The window is registered as a clipboard format listener rather than joining the
// clipboard-viewer chain, so that no other program's copy waits for our thread to pass a
// chain message on, and a crashed process cannot break the chain for everybody else.
//
// The clipboard is shared with every program of the session: while another program holds
// it open, OpenClipboard fails with access denied. Both operations try again a few times
// within a few tens of milliseconds and then report failure.
class KmClipboard : public KmPoolAllocated {
public:
    // The instance; null only when memory is exhausted or the process is ending.
    static KmClipboard* instance();

    KmClipboard();
    ~KmClipboard();

    // The clipboard's text: CF_UNICODETEXT, else CF_TEXT decoded with the ANSI code page.
    // At most `maxUnits` UTF-16 code units are read (all of it when negative), never more
    // than the clipboard's block holds and never past its first NUL; a cut never leaves half
    // of a surrogate pair at the end. Empty when the clipboard holds no text or cannot be
    // opened or read.
    KmString clipboardText(int maxUnits = -1);
    // Puts `text` on the clipboard as CF_UNICODETEXT; empty text only empties it. Returns
    // whether the clipboard now holds exactly that (false when it could not be opened, the
    // memory could not be had, or the system refused the data; the clipboard is then left
    // as it was whenever it could not be opened).
    bool setClipboardText(const KmString& text);

    // The hidden window, made on first use; null when it could not be made.
    HWND window();
    // How many clipboard changes the window has been told of since it was made.
    int changeCount() const { return m_changeCount; }

    // Destroys the window (it leaves the listener list first); the next use makes a new one.
    // The application's teardown runs it.
    void releaseWindow();

private:
    KmClipboard(const KmClipboard&) = delete;
    KmClipboard& operator=(const KmClipboard&) = delete;

    bool ensureWindow();
    bool onOwnThread() const;
    bool open();
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    KmScopedWindow m_window;
    WNDPROC m_staticProc = nullptr;
    bool m_listening = false;
    int m_changeCount = 0;
};

#pragma once

// Another program on the session's clipboard (kmclip, built beside the tests): it reads,
// writes and holds the clipboard from a process of its own.

#include <windows.h>

#include <string>

#include "gui/core/KmScopedHandle.h"

namespace clipboardpeer {

// kmclip's exit code for `arguments`, or -1 when it could not run or did not end in 20 s.
int run(const std::wstring& arguments);
// The clipboard's Unicode text as another program reads it; `code` gets kmclip's exit code
// (0 read, 2 no Unicode text, 3 the clipboard could not be opened).
std::wstring read(int* code = nullptr);
// Puts `text` on the clipboard from another program (CF_UNICODETEXT); true on success.
bool write(const std::wstring& text);
// The same with bytes as CF_TEXT.
bool writeAnsi(const std::string& bytes);

// Another program holding the clipboard open from construction (once `isHolding`) until
// `release` or destruction.
class Holder {
public:
    Holder();
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool isHolding() const { return m_holding; }
    // Lets the clipboard go and waits for the program to end.
    void release();

private:
    KmScopedKernelHandle m_ready;
    KmScopedKernelHandle m_release;
    KmScopedKernelHandle m_process;
    bool m_holding = false;
};

} // namespace clipboardpeer

#pragma once

#include <windows.h>

#include <vector>

class QXUninstallUI;

// A hidden message-only window on the calling thread that stands in for the host window of
// the prompt or progress window: it records the engine's messages 1224 to 1227 and, as the
// two windows do, hands each to the adapter (`receive`), which says whether it posted it and
// frees the fraction that comes with WM_UNINST_PROGRESS.
class RecordingHostWindow {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;   // as it arrived (a progress pointer has been freed by then)
        bool ours;       // the adapter posted it
        double fraction; // WM_UNINST_PROGRESS from the adapter only
        DWORD time;      // when it was posted (GetMessageTime, the GetTickCount clock)
    };

    RecordingHostWindow();
    // The adapter whose messages these are; until it is set every message counts as foreign.
    void setAdapter(QXUninstallUI* ui) { m_ui = ui; }
    ~RecordingHostWindow();
    RecordingHostWindow(const RecordingHostWindow&) = delete;
    RecordingHostWindow& operator=(const RecordingHostWindow&) = delete;

    HWND handle() const { return m_window; }
    // Dispatches this thread's messages until `count` have been recorded or 5 s have passed.
    void pump(size_t count);
    const std::vector<Message>& messages() const { return m_messages; }

private:
    static LRESULT CALLBACK _windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    QXUninstallUI* m_ui = nullptr;
    std::vector<Message> m_messages;
};

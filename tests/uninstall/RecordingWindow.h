#pragma once

#include <windows.h>

#include <vector>

// A hidden message-only window on the calling thread that stands in for the host window of
// the prompt or progress window: it records the engine's messages 1224 to 1227 and, as the
// progress window does, frees the fraction that comes with WM_UNINST_PROGRESS.
class RecordingWindow {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam; // 0 for WM_UNINST_PROGRESS, whose pointer has been freed
        double fraction; // WM_UNINST_PROGRESS only
        DWORD time;      // when it was posted (GetMessageTime, the GetTickCount clock)
    };

    RecordingWindow();
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND handle() const { return m_window; }
    // Dispatches this thread's messages until `count` have been recorded or 5 s have passed.
    void pump(size_t count);
    const std::vector<Message>& messages() const { return m_messages; }

private:
    static LRESULT CALLBACK _windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    std::vector<Message> m_messages;
};

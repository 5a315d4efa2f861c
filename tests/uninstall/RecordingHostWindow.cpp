#include "tests/uninstall/RecordingHostWindow.h"

#include "tests/support/TestMessageLoop.h"
#include "uninstall/QXUninstallUI.h"

RecordingHostWindow::RecordingHostWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &RecordingHostWindow::_windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QXRecordingHostWindow";
    RegisterClassW(&windowClass); // fails harmlessly when a previous test registered it
    m_window = CreateWindowExW(0, L"QXRecordingHostWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (m_window)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

RecordingHostWindow::~RecordingHostWindow()
{
    if (m_window)
        DestroyWindow(m_window);
}

void RecordingHostWindow::pump(size_t count)
{
    runMessageLoopUntil([&] { return m_messages.size() >= count; }, 5000);
}

LRESULT CALLBACK RecordingHostWindow::_windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<RecordingHostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message >= WM_UNINST_RETRY && message <= WM_UNINST_FINISHED) {
        Message record{message, wParam, lParam, false, 0.0, static_cast<DWORD>(GetMessageTime())};
        record.ours = self->m_ui && self->m_ui->receive(message, lParam, &record.fraction);
        self->m_messages.push_back(record);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

#pragma once

#include <windows.h>

#include <string>

class QXUninstallControl;

// Messages from the engine to its windows, always posted (wParam 0).
constexpr UINT WM_UNINST_RETRY = WM_USER + 200;    // to the prompt window; lParam 0
constexpr UINT WM_UNINST_PROGRESS = WM_USER + 201; // to the progress window; lParam: a heap
                                                   // double (the fraction done) the receiver
                                                   // frees with delete
constexpr UINT WM_UNINST_CLOSE = WM_USER + 202;    // to the prompt window; lParam 0
constexpr UINT WM_UNINST_FINISHED = WM_USER + 203; // to the progress window; lParam 0

// The adapter between the engine and its two windows. The workers reach the windows only
// through the posting operations here, which are safe on any thread; `showPrompt` and
// `showProgress` run on the main thread.
class QXUninstallUI {
public:
    QXUninstallUI() = default;
    virtual ~QXUninstallUI() = default;
    QXUninstallUI(const QXUninstallUI&) = delete;
    QXUninstallUI& operator=(const QXUninstallUI&) = delete;

    // Interactive start: the confirmation window, whose OK and retry call the control's
    // `checkProduct`.
    virtual void showPrompt();
    // The text is shown by the window itself; only the request travels.
    virtual void promptRetry(const std::wstring& text);
    virtual void promptClose();
    // Interactive removal: the animated progress window.
    virtual void showProgress();
    // Posts done / total as a heap double; when it cannot be posted it is freed here.
    virtual void postProgress(const std::wstring& file, int done, int total);
    virtual void postFinished();
    virtual void setControl(QXUninstallControl* control) { m_control = control; }

    // The native windows the messages go to. The windows bind themselves here when they are
    // shown; until then nothing is posted.
    void attachPromptWindow(HWND window) { m_promptWindow = window; }
    void attachProgressWindow(HWND window) { m_progressWindow = window; }

    HWND promptWindow() const { return m_promptWindow; }
    HWND progressWindow() const { return m_progressWindow; }
    QXUninstallControl* control() const { return m_control; }

private:
    // PostMessageW to a null window would post to the calling worker thread instead.
    static bool _post(HWND window, UINT message, LPARAM lParam);

    HWND m_promptWindow = nullptr;
    HWND m_progressWindow = nullptr;
    QXUninstallControl* m_control = nullptr;
};

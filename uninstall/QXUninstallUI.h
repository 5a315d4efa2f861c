#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>

class QXUninstallControl;

// Messages from the engine to its windows, always posted (wParam 0).
constexpr UINT WM_UNINST_RETRY = WM_USER + 200;    // to the prompt window; lParam 0
constexpr UINT WM_UNINST_PROGRESS = WM_USER + 201; // to the progress window; lParam: a heap
                                                   // double (the fraction done) that only
                                                   // this adapter may free (receive)
constexpr UINT WM_UNINST_CLOSE = WM_USER + 202;    // to the prompt window; lParam 0
constexpr UINT WM_UNINST_FINISHED = WM_USER + 203; // to the progress window; lParam 0

// The adapter between the engine and its two windows. The workers reach the windows only
// through the posting operations here, which are safe on any thread; `showPrompt`,
// `showProgress` and `receive` run on the main thread.
//
// Untrusted messages. The program runs elevated, and any process at the same level may post
// our windows 1224 to 1227 with any lParam. So the adapter keeps account of what it posted:
// every fraction it allocated and posted and not yet handed back, and how many retry, close
// and finished messages are on their way. A window acts on one of these messages only when
// `receive` says it is ours; a forged lParam is never dereferenced nor freed.
//
// Window handles are read by the worker threads, so they are atomic; a window clears its
// handle here when its native window goes, so nothing is posted to a dead handle.
class QXUninstallUI {
public:
    QXUninstallUI() = default;
    // Frees the fractions still on their way (posted to a window that went before reading
    // them).
    virtual ~QXUninstallUI();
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

    // The window side of the four messages: whether `message` with `lParam`, just received
    // by one of the windows, is one this adapter posted and has not been received yet.
    // Each posted message is received once. For WM_UNINST_PROGRESS the fraction is copied to
    // `*fraction` and freed; an lParam that is not one of the posted fractions is left alone.
    bool receive(UINT message, LPARAM lParam, double* fraction = nullptr);
    // The close message has been posted to the prompt: the relocation is under way, so its
    // OK and Retry must not start another check.
    bool isPromptClosing() const { return m_promptClosing.load(); }

    // The native windows the messages go to; null clears (the window went). Until a window
    // is bound nothing is posted to it.
    void attachPromptWindow(HWND window) { m_promptWindow.store(window); }
    void attachProgressWindow(HWND window) { m_progressWindow.store(window); }

    HWND promptWindow() const { return m_promptWindow.load(); }
    HWND progressWindow() const { return m_progressWindow.load(); }
    QXUninstallControl* control() const { return m_control; }
    // Fractions posted and not yet received (for tests).
    size_t pendingFractionCount() const;

private:
    // PostMessageW to a null window would post to the calling worker thread instead.
    static bool _post(HWND window, UINT message, LPARAM lParam);
    // Posts a message without payload, counting it in `pending` first so that the window
    // can never see it before it is counted.
    static void _postCounted(HWND window, UINT message, std::atomic<int>* pending);
    static bool _takeOne(std::atomic<int>* pending);

    std::atomic<HWND> m_promptWindow{nullptr};
    std::atomic<HWND> m_progressWindow{nullptr};
    QXUninstallControl* m_control = nullptr;

    mutable std::mutex m_fractionsLock;
    std::unordered_set<const double*> m_fractions;
    std::atomic<int> m_pendingRetries{0};
    std::atomic<int> m_pendingCloses{0};
    std::atomic<int> m_pendingFinished{0};
    std::atomic<bool> m_promptClosing{false};
};

#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <unordered_set>

#include "gui/core/KmSlotReceiver.h"
#include "uninstall/ThreadLock.h"

class KmWindow;
class QXMainWindow;
class QXPromptWindow;
class QXUninstallControl;

// The adapter's name for a window that receives the engine's messages; it picks the messages
// that are the window's.
enum class QXWindowRole {
    Prompt,   // WM_UNINST_RETRY and WM_UNINST_CLOSE
    Progress, // WM_UNINST_PROGRESS and WM_UNINST_FINISHED
};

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
// `admit` says it is ours; a forged lParam is never dereferenced nor freed.
//
// Window handles are read by the worker threads, so they are atomic; each is cleared when
// its native window is destroyed, so nothing is posted to a dead handle.
//
// Ownership: the adapter owns the windows it made and deletes them when it is destroyed
// (after the message loop; closing a window does not delete it).
class QXUninstallUI : public KmSlotReceiver {
public:
    QXUninstallUI();
    // Deletes the progress window and then the prompt window, and frees the fractions still
    // on their way (posted to a window that went before reading them).
    ~QXUninstallUI() override;
    QXUninstallUI(const QXUninstallUI&) = delete;
    QXUninstallUI& operator=(const QXUninstallUI&) = delete;

    // Interactive start: the confirmation window, made through its meta-class, whose OK and
    // retry call the control's `checkProduct`. Without a window (it could not be made) the
    // process ends.
    virtual void showPrompt();
    // The text is shown by the window itself; only the request travels.
    virtual void promptRetry(const std::wstring& text);
    virtual void promptClose();
    // Interactive removal: the animated progress window, made through its meta-class.
    // Without it the removal still runs, unseen, and the process ends after it.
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
    // The one filter the windows' engine messages pass: whether `message` is addressed to a
    // window of `role` (the prompt takes retry and close, the progress window progress and
    // finished) and `receive` says it is ours. A message for the other window is left alone,
    // so that it still counts when it reaches the window it was posted to.
    bool admit(QXWindowRole role, UINT message, LPARAM lParam, double* fraction = nullptr);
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
    QXPromptWindow* prompt() const { return m_prompt.get(); }
    QXMainWindow* progress() const { return m_progress.get(); }
    // Fractions posted and not yet received (for tests).
    size_t pendingFractionCount() const;

private:
    // PostMessageW to a null window would post to the calling worker thread instead.
    static bool _post(HWND window, UINT message, LPARAM lParam);
    // Posts a message without payload, counting it in `pending` first so that the window
    // can never see it before it is counted.
    static void _postCounted(HWND window, UINT message, std::atomic<int>* pending);
    static bool _takeOne(std::atomic<int>* pending);
    // A native window is being destroyed: if it is one of the two, no more posts go to it.
    void _onNativeWindowGone(KmWindow* window);

    // Deleted through their virtual destructors, which return them to the memory pool.
    std::unique_ptr<QXPromptWindow> m_prompt;
    std::unique_ptr<QXMainWindow> m_progress;

    std::atomic<HWND> m_promptWindow{nullptr};
    std::atomic<HWND> m_progressWindow{nullptr};
    QXUninstallControl* m_control = nullptr;

    mutable ThreadLock m_fractionsLock;
    std::unordered_set<const double*> m_fractions;
    std::atomic<int> m_pendingRetries{0};
    std::atomic<int> m_pendingCloses{0};
    std::atomic<int> m_pendingFinished{0};
    std::atomic<bool> m_promptClosing{false};
};

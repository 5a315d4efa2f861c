#include "uninstall/QXUninstallUI.h"

#include "uninstall/SetupLog.h"

#include <new>

QXUninstallUI::~QXUninstallUI()
{
    // The workers are joined by now (the control destroys the core first), so nobody adds
    // to the set any more.
    std::lock_guard<std::mutex> lock(m_fractionsLock);
    for (const double* fraction : m_fractions)
        delete fraction;
    m_fractions.clear();
}

// NO WINDOW YET: the prompt and progress windows are built on the GUI library's frame
// window, which this program does not have yet. Until they exist, the two `show` operations
// log that no window is shown and end the message loop as the last window closing would, so
// that an interactive start ends at once and an interactive removal runs without a window
// (the control's destruction still waits for the removal to finish).
void QXUninstallUI::showPrompt()
{
    logPrint(L"QXUninstallUI::showPrompt, no prompt window in this build.");
    PostQuitMessage(0);
}

void QXUninstallUI::showProgress()
{
    logPrint(L"QXUninstallUI::showProgress, no progress window in this build.");
    PostQuitMessage(0);
}

void QXUninstallUI::promptRetry(const std::wstring&)
{
    _postCounted(m_promptWindow.load(), WM_UNINST_RETRY, &m_pendingRetries);
}

void QXUninstallUI::promptClose()
{
    // Raised before the post, so that from the moment the window can see the close message
    // its buttons already refuse to start another check.
    m_promptClosing.store(true);
    _postCounted(m_promptWindow.load(), WM_UNINST_CLOSE, &m_pendingCloses);
}

void QXUninstallUI::postProgress(const std::wstring&, int done, int total)
{
    const HWND window = m_progressWindow.load();
    if (!window)
        return;
    double* fraction = new (std::nothrow) double(total > 0 ? static_cast<double>(done) / total : 0.0);
    if (!fraction)
        return;
    {
        std::lock_guard<std::mutex> lock(m_fractionsLock);
        if (!m_fractions.insert(fraction).second) {
            delete fraction;
            return;
        }
    }
    if (_post(window, WM_UNINST_PROGRESS, reinterpret_cast<LPARAM>(fraction)))
        return;
    // No receiver will ever hand it back. It is freed only if it is still in the set: a
    // forged message carrying the same address may have been received meanwhile, and that
    // receipt freed it.
    std::lock_guard<std::mutex> lock(m_fractionsLock);
    if (m_fractions.erase(fraction) != 0)
        delete fraction;
}

void QXUninstallUI::postFinished()
{
    _postCounted(m_progressWindow.load(), WM_UNINST_FINISHED, &m_pendingFinished);
}

bool QXUninstallUI::receive(UINT message, LPARAM lParam, double* fraction)
{
    switch (message) {
    case WM_UNINST_RETRY:
        return _takeOne(&m_pendingRetries);
    case WM_UNINST_CLOSE:
        return _takeOne(&m_pendingCloses);
    case WM_UNINST_FINISHED:
        return _takeOne(&m_pendingFinished);
    case WM_UNINST_PROGRESS: {
        // The value is looked up as a number, never read through: only a pointer found in
        // the set is one of ours.
        const double* posted = reinterpret_cast<const double*>(lParam);
        std::lock_guard<std::mutex> lock(m_fractionsLock);
        const auto found = m_fractions.find(posted);
        if (found == m_fractions.end())
            return false;
        m_fractions.erase(found);
        if (fraction)
            *fraction = *posted;
        delete posted;
        return true;
    }
    default:
        return false;
    }
}

size_t QXUninstallUI::pendingFractionCount() const
{
    std::lock_guard<std::mutex> lock(m_fractionsLock);
    return m_fractions.size();
}

bool QXUninstallUI::_post(HWND window, UINT message, LPARAM lParam)
{
    if (!window)
        return false;
    return PostMessageW(window, message, 0, lParam) != FALSE;
}

void QXUninstallUI::_postCounted(HWND window, UINT message, std::atomic<int>* pending)
{
    if (!window)
        return;
    pending->fetch_add(1);
    if (!_post(window, message, 0))
        pending->fetch_sub(1);
}

bool QXUninstallUI::_takeOne(std::atomic<int>* pending)
{
    int count = pending->load();
    while (count > 0) {
        if (pending->compare_exchange_weak(count, count - 1))
            return true;
    }
    return false;
}

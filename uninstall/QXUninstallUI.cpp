#include "uninstall/QXUninstallUI.h"

#include "uninstall/SetupLog.h"

#include <new>

// NO WINDOW YET: the prompt and progress windows are built on the GUI library, which this
// program does not have yet. Until they exist, the two `show` operations log that no window
// is shown and end the message loop as the last window closing would, so that an
// interactive start ends at once and an interactive removal runs without a window (the
// control's destruction still waits for the removal to finish).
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
    _post(m_promptWindow, WM_UNINST_RETRY, 0);
}

void QXUninstallUI::promptClose()
{
    _post(m_promptWindow, WM_UNINST_CLOSE, 0);
}

void QXUninstallUI::postProgress(const std::wstring&, int done, int total)
{
    double* fraction = new (std::nothrow) double(total > 0 ? static_cast<double>(done) / total : 0.0);
    if (!fraction)
        return;
    if (!_post(m_progressWindow, WM_UNINST_PROGRESS, reinterpret_cast<LPARAM>(fraction)))
        delete fraction; // no receiver will ever free it
}

void QXUninstallUI::postFinished()
{
    _post(m_progressWindow, WM_UNINST_FINISHED, 0);
}

bool QXUninstallUI::_post(HWND window, UINT message, LPARAM lParam)
{
    if (!window)
        return false;
    return PostMessageW(window, message, 0, lParam) != FALSE;
}

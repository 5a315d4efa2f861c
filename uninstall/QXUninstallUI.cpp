#include "uninstall/QXUninstallUI.h"

#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/window/KmWindow.h"
#include "uninstall/QXMainWindow.h"
#include "uninstall/QXPromptWindow.h"
#include "uninstall/SetupLog.h"

#include <new>

namespace {

// Both windows share one class tag, and the registry enters only the first class with a
// given tag, so each is made from its own record, never looked up.
template <class Window>
std::unique_ptr<Window> createThroughMetaClass()
{
    KmRttiObject* object = Window::staticMetaObject()->create();
    Window* window = kmCast<Window>(object);
    if (!window) {
        delete object;
        return nullptr;
    }
    return std::unique_ptr<Window>(window);
}

} // namespace

QXUninstallUI::QXUninstallUI() = default;

QXUninstallUI::~QXUninstallUI()
{
    // The windows' last messages must not reach this adapter while it is half destroyed.
    markReceiverDying();
    m_promptWindow.store(nullptr);
    m_progressWindow.store(nullptr);
    m_progress.reset();
    m_prompt.reset();
    // The workers are joined by now (the control destroys the core first), so nobody adds
    // to the set any more.
    ThreadLock::Guard lock(m_fractionsLock);
    for (const double* fraction : m_fractions)
        delete fraction;
    m_fractions.clear();
}

void QXUninstallUI::showPrompt()
{
    if (!m_prompt)
        m_prompt = createThroughMetaClass<QXPromptWindow>();
    QXPromptWindow* window = m_prompt.get();
    if (!window) {
        logPrint(L"QXUninstallUI::showPrompt, the prompt window could not be made.");
        PostQuitMessage(0);
        return;
    }
    window->setControl(m_control);
    window->setUninstallUI(this);
    window->show(SW_SHOWNORMAL);
    if (KmWindow* native = window->window())
        native->destroyed().connect(this, &QXUninstallUI::_onNativeWindowGone);
    m_promptWindow.store(window->nativeHandle());
}

void QXUninstallUI::showProgress()
{
    if (!m_progress)
        m_progress = createThroughMetaClass<QXMainWindow>();
    QXMainWindow* window = m_progress.get();
    if (!window) {
        logPrint(L"QXUninstallUI::showProgress, the progress window could not be made.");
        PostQuitMessage(0);
        return;
    }
    window->setUninstallUI(this);
    window->show(SW_SHOWNORMAL);
    if (KmWindow* native = window->window())
        native->destroyed().connect(this, &QXUninstallUI::_onNativeWindowGone);
    m_progressWindow.store(window->nativeHandle());
}

void QXUninstallUI::_onNativeWindowGone(KmWindow* window)
{
    // The handle itself no longer reads while the window is being destroyed; the window
    // object tells which one it is.
    if (!window)
        return;
    if (m_prompt && m_prompt->window() == window)
        m_promptWindow.store(nullptr);
    if (m_progress && m_progress->window() == window)
        m_progressWindow.store(nullptr);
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
        ThreadLock::Guard lock(m_fractionsLock);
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
    ThreadLock::Guard lock(m_fractionsLock);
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
        ThreadLock::Guard lock(m_fractionsLock);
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

bool QXUninstallUI::admit(QXWindowRole role, UINT message, LPARAM lParam, double* fraction)
{
    switch (message) {
    case WM_UNINST_RETRY:
    case WM_UNINST_CLOSE:
        return role == QXWindowRole::Prompt && receive(message, lParam, fraction);
    case WM_UNINST_PROGRESS:
    case WM_UNINST_FINISHED:
        return role == QXWindowRole::Progress && receive(message, lParam, fraction);
    default:
        return false;
    }
}

size_t QXUninstallUI::pendingFractionCount() const
{
    ThreadLock::Guard lock(m_fractionsLock);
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

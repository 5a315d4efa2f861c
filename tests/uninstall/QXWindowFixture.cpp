/*
 * Sets up and tears down the uninstaller's real windows for each test, and reads their painted
 * pixels and item positions. SetUp creates the application before the UI adapter, and TearDown
 * releases them in reverse. In between, the show helpers pump messages until the window is
 * visible, so pixel has a painted buffer to read.
 */
#include "tests/uninstall/QXWindowFixture.h"

#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmDibSurface.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "gui/widgets/KmFrameWindow.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "uninstall/QXMainWindow.h"
#include "uninstall/QXPromptWindow.h"

#include <cmath>

namespace qxwindowtest {
unsigned pixel(KmFrameWindow* window, int x, int y)
{
    KmWindow* native = window ? window->window() : nullptr;
    KmHostWindow* host = native ? native->host() : nullptr;
    if (!host)
        return 0;
    const KmDibSurface& buffer = host->adapter().backBuffer();
    const KmSize size = native->clientSize();
    // Bounds come from the client size, which also serves as the row stride: at height 100, y = 0
    // reads row 99.
    if (!buffer.bits() || x < 0 || y < 0 || x >= size.width() || y >= size.height())
        return 0;
    // Bottom-up rows.
    return buffer.bits()[(size.height() - 1 - y) * size.width() + x];
}

RECT itemRect(KmGraphicsItem* item)
{
    const KmRectF scene = item->sceneBoundingRect();
    RECT rect;
    // Edges are rounded, not the size: x 10.4 with width 20.3 gives 10 to 31, 21 pixels wide.
    rect.left = LONG(std::lround(scene.x()));
    rect.top = LONG(std::lround(scene.y()));
    rect.right = LONG(std::lround(scene.x() + scene.width()));
    rect.bottom = LONG(std::lround(scene.y() + scene.height()));
    return rect;
}

void WindowFixture::SetUp()
{
    takeQuitMessage();
    m_app = std::make_unique<KmApplication>();
    m_ui = std::make_unique<QXUninstallUI>();
}

namespace {

bool isShown(KmFrameWindow* window)
{
    return pumpUntil([window] { return window->nativeHandle() && IsWindowVisible(window->nativeHandle()); });
}

} // namespace

QXPromptWindow* WindowFixture::showPromptAndWait()
{
    m_ui->showPrompt();
    QXPromptWindow* window = m_ui->prompt();
    if (!window || !isShown(window))
        return nullptr;
    pump(100);
    return window;
}

QXMainWindow* WindowFixture::showProgressAndWait()
{
    m_ui->showProgress();
    QXMainWindow* window = m_ui->progress();
    if (!window || !isShown(window))
        return nullptr;
    pump(100);
    window->timer()->stop();
    return window;
}

void WindowFixture::TearDown()
{
    m_ui.reset();
    // Deletions still queued must run while the application exists, so this sits between the two
    // resets.
    if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
        deferred->flush();
    m_app.reset();
    takeQuitMessage();
}

} // namespace qxwindowtest

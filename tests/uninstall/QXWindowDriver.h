#pragma once

// Driving the uninstaller's two windows by hand in the test's own process: their scene's
// update pass and their paint run at once after each step, input goes straight to the window
// procedure, and the animation clock ticks only when told; and the pieces of the seeded random
// sequences the window pixel tests share (points on items and on the background, window
// moves, the step log).

#include "tests/uninstall/QXWindowFixture.h"

#include "gui/app/KmDibSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/event/KmAnimationTimer.h"
#include "gui/event/KmPaintEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmFrameWindow.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "gui/window/KmWindowAdapter.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qxwindowtest {

inline KmPushButton* findButton(KmGraphicsItem* item, const char* name)
{
    for (KmGraphicsItem* child : item->childItems()) {
        if (child->objectName() == KmString(name))
            return kmCast<KmPushButton>(child);
        if (KmPushButton* found = findButton(child, name))
            return found;
    }
    return nullptr;
}

// The pixels of a buffer, top row first, as 0xAARRGGBB.
using Pixels = std::vector<std::uint32_t>;

inline Pixels topDown(const KmDibSurface& surface)
{
    Pixels pixels;
    if (!surface.bits())
        return pixels;
    if (surface.graphics())
        surface.graphics()->Flush(Gdiplus::FlushIntentionSync);
    GdiFlush();
    const int width = surface.width();
    const int height = surface.height();
    pixels.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = surface.bits() + std::size_t(height - 1 - y) * std::size_t(width);
        std::copy(row, row + width, pixels.begin() + std::ptrdiff_t(y) * width);
    }
    return pixels;
}

// Drives one real window deterministically and compares its back buffer with a full repaint.
class WindowDriver {
public:
    explicit WindowDriver(KmFrameWindow* window)
        : m_window(window)
    {
    }

    HWND hwnd() const { return m_window->nativeHandle(); }
    KmGraphicsScene* scene() const { return m_window->KmGraphicsItem::scene(); }
    const KmDibSurface* backBuffer() const
    {
        KmWindow* native = m_window->window();
        KmHostWindow* host = native ? native->host() : nullptr;
        return host ? &host->adapter().backBuffer() : nullptr;
    }

    // The scene hands its gathered repaints to the view now (its timer would in 16 ms), and
    // the window paints what that invalidated now (the queue would in its own time).
    void settle()
    {
        if (KmGraphicsScene* s = scene()) {
            if (s->isUpdatePending())
                s->runUpdatePass();
        }
        if (hwnd())
            UpdateWindow(hwnd());
    }

    void tick(int frames)
    {
        KmAnimationTimer* clock = KmAnimationTimer::instance();
        for (int i = 0; i < frames; ++i) {
            clock->driverTick();
            settle();
        }
    }

    // Ticks until no animation runs or is queued (at most `limit` frames); whether it ended.
    bool tickUntilStill(int limit = 100)
    {
        KmAnimationTimer* clock = KmAnimationTimer::instance();
        for (int i = 0; i < limit; ++i) {
            if (clock->animations().empty() && clock->animationsToStart().empty())
                return true;
            tick(1);
        }
        return clock->animations().empty() && clock->animationsToStart().empty();
    }

    void send(UINT message, WPARAM wParam, int x, int y)
    {
        SendMessageW(hwnd(), message, wParam, MAKELPARAM(WORD(short(x)), WORD(short(y))));
        settle();
    }
    void moveTo(int x, int y) { send(WM_MOUSEMOVE, m_pressed ? MK_LBUTTON : 0, x, y); }
    void press(int x, int y)
    {
        moveTo(x, y);
        m_pressed = true;
        send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    }
    void release(int x, int y)
    {
        m_pressed = false;
        send(WM_LBUTTONUP, 0, x, y);
    }
    bool isPressed() const { return m_pressed; }

    // Takes the engine's posted `message` from the queue and dispatches it, and nothing else.
    void deliver(UINT message)
    {
        MSG msg;
        while (hwnd() && PeekMessageW(&msg, hwnd(), message, message, PM_REMOVE))
            DispatchMessageW(&msg);
        settle();
    }

    // Whether everything asked for has been painted: no update pass pending, no part of the
    // window waiting for its paint, no rectangle the view still holds for one.
    bool isSettled() const
    {
        RECT update;
        return hwnd() && IsWindowVisible(hwnd()) && !IsIconic(hwnd()) && !scene()->isUpdatePending()
            && !GetUpdateRect(hwnd(), &update, FALSE) && m_window->view()->pendingUpdate().isNull();
    }

    // The whole scene painted by the window's own view, through the same paint event the host
    // sends, into a new buffer of the window's size that starts transparent.
    Pixels fullRepaint() const
    {
        const KmDibSurface* buffer = backBuffer();
        if (!buffer)
            return Pixels();
        KmDibSurface fresh;
        fresh.resize(buffer->width(), buffer->height());
        fresh.begin();
        {
            KmPainter painter(&fresh);
            KmPaintEvent event(m_window->window(), KmRectF(), &painter);
            m_window->view()->sendEvent(&event);
        }
        fresh.end();
        return topDown(fresh);
    }

    Pixels current() const
    {
        const KmDibSurface* buffer = backBuffer();
        return buffer ? topDown(*buffer) : Pixels();
    }

    // The whole scene painted without any static layer, by a second view of the same scene
    // and geometry that caches nothing, into a new buffer of the window's size.
    Pixels fullRepaintWithoutCache() const
    {
        const KmDibSurface* buffer = backBuffer();
        KmGraphicsView* own = m_window->view();
        if (!buffer || !own)
            return Pixels();
        KmGraphicsView reference(own->scene(), nullptr, nullptr);
        reference.setCachesStaticLayer(false);
        reference.setGeometry(own->geometry());
        reference.setSceneRect(own->sceneRect());
        reference.setBackgroundColor(own->backgroundColor());
        KmDibSurface fresh;
        fresh.resize(buffer->width(), buffer->height());
        fresh.begin();
        {
            KmPainter painter(&fresh);
            reference.drawViewPort(&painter, KmRectF());
        }
        fresh.end();
        return topDown(fresh);
    }

    // Empty when the back buffer equals a full repaint; otherwise what differs.
    std::string compareWithFullRepaint() const { return compareWith(fullRepaint()); }
    // The same against a full repaint that uses no static layer.
    std::string compareWithFullRepaintWithoutCache() const { return compareWith(fullRepaintWithoutCache()); }

    // Empty when the back buffer equals `full`; otherwise what differs.
    std::string compareWith(const Pixels& full) const
    {
        const KmDibSurface* buffer = backBuffer();
        if (!buffer)
            return "no back buffer";
        const Pixels painted = current();
        if (painted.size() != full.size() || painted.empty())
            return "buffer sizes differ";
        const int width = buffer->width();
        int count = 0;
        int left = width, top = buffer->height(), right = -1, bottom = -1;
        std::ostringstream first;
        for (std::size_t i = 0; i < painted.size(); ++i) {
            if (painted[i] == full[i])
                continue;
            const int x = int(i % std::size_t(width));
            const int y = int(i / std::size_t(width));
            if (count == 0) {
                first << std::hex << "first at (" << std::dec << x << ", " << y << "): painted 0x" << std::hex
                      << painted[i] << ", full repaint 0x" << full[i] << std::dec;
            }
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        if (count == 0)
            return std::string();
        std::ostringstream out;
        out << count << " pixels differ, within (" << left << ", " << top << ") - (" << right << ", " << bottom
            << "); " << first.str();
        return out.str();
    }

private:
    KmFrameWindow* m_window;
    bool m_pressed = false;
};

// A point of `item` in window coordinates, picked at random inside it (a pixel away from its
// edges, so that rounding never puts it on a neighbour).
inline POINT pointIn(KmGraphicsItem* item, std::mt19937& random)
{
    const RECT r = qxwindowtest::itemRect(item);
    std::uniform_int_distribution<int> x(int(r.left) + 1, std::max(int(r.left) + 1, int(r.right) - 2));
    std::uniform_int_distribution<int> y(int(r.top) + 1, std::max(int(r.top) + 1, int(r.bottom) - 2));
    return POINT{x(random), y(random)};
}

inline bool inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A point of the window's content that lies on none of `buttons`.
inline POINT backgroundPoint(KmFrameWindow* window, const std::vector<KmPushButton*>& buttons, std::mt19937& random)
{
    const RECT content = qxwindowtest::itemRect(window);
    std::uniform_int_distribution<int> x(content.left + 2, content.right - 3);
    std::uniform_int_distribution<int> y(content.top + 2, content.bottom - 3);
    for (;;) {
        const POINT p{x(random), y(random)};
        bool onButton = false;
        for (KmPushButton* button : buttons)
            onButton = onButton || (button->isVisible() && inside(qxwindowtest::itemRect(button), p));
        if (!onButton)
            return p;
    }
}

// Moves the window to a random place, sometimes partly off the screen (a user may drag it so),
// lets it paint, and says where it went.
inline std::string moveWindowSomewhere(WindowDriver& driver, std::mt19937& random)
{
    const HWND hwnd = driver.hwnd();
    RECT outer = {};
    GetWindowRect(hwnd, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    std::uniform_int_distribution<int> x(-width / 2, std::max(0, screenWidth - width / 2));
    std::uniform_int_distribution<int> y(-height / 2, std::max(0, screenHeight - height / 2));
    SetWindowPos(hwnd, nullptr, x(random), y(random), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    driver.settle();
    GetWindowRect(hwnd, &outer);
    return "window moved to (" + std::to_string(outer.left) + ", " + std::to_string(outer.top) + ")";
}

struct SeedCase {
    unsigned seed;
    int steps;
};

inline void PrintTo(const SeedCase& c, std::ostream* os)
{
    *os << "seed " << c.seed << ", " << c.steps << " steps";
}

// Runs with the clock under the test's hand and gives it back afterwards.
class ClockInHand {
public:
    ClockInHand() { KmAnimationTimer::instance()->setConsistentTiming(true); }
    ~ClockInHand() { KmAnimationTimer::instance()->setConsistentTiming(false); }
};

// Each step of a sequence appends what it did, so that a failure shows how it got there.
class StepLog {
public:
    void add(const std::string& step) { m_steps.push_back(step); }
    std::string text(unsigned seed) const
    {
        std::ostringstream out;
        out << "seed " << seed << ", after " << m_steps.size() << " steps:";
        // The last steps are the ones that matter most; the whole log would drown them.
        const std::size_t from = m_steps.size() > 25 ? m_steps.size() - 25 : 0;
        if (from > 0)
            out << " ...";
        for (std::size_t i = from; i < m_steps.size(); ++i)
            out << " [" << i << "] " << m_steps[i] << ";";
        return out.str();
    }

private:
    std::vector<std::string> m_steps;
};

// The object name of `item`, for the step log.
inline std::string nameOf(KmGraphicsItem* item)
{
    const KmByteArray utf8 = item->objectName().toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

inline std::string at(const std::string& what, POINT p)
{
    std::ostringstream out;
    out << what << " (" << p.x << ", " << p.y << ")";
    return out.str();
}

} // namespace qxwindowtest

/*
 * Lets scene tests paint and send events without a native window, and keeps a record of both. In
 * the window, invalidate() clears an area and adds it to the pending one, paintPending() hands
 * that to paint(), and pixel() reads the result from the buffer. The router makes itself the event
 * provider for as long as it lives, and records an event before delivering it. The static members
 * outlast a test and are not reset here.
 */
#include "SceneTestSupport.h"

#include "gui/app/KmPainter.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/scene/KmItemEventHandler.h"
#include "gui/scene/KmSceneEvent.h"
#include "gui/scene/KmSceneEventHandler.h"

#include <cstdlib>

namespace scenetest {

// Shared by all ColorItems, so a test that sets it must set it back to null before its vector
// goes.
std::vector<KmGraphicsItem*>* ColorItem::paintLog = nullptr;
bool ColorItem::lastPaintHadOption = false;
// It only counts up here, so a test has to reset it or compare with an earlier value.
int RecordingWindow::destroyedCount = 0;
RecordingRouter* RecordingRouter::s_instance = nullptr;

ColorItem::ColorItem(KmGraphicsItem* parent, KmGraphicsScene* scene, KmColor color)
    : KmGraphicsItem(parent, scene)
    , m_color(color)
{
}

ColorItem::~ColorItem() = default;

void ColorItem::paint(KmPainter* painter, const KmItemPaintOption* option)
{
    lastPaintHadOption = option != nullptr;
    // A transparent item skips only the fill: it is still logged and still runs onPaint.
    if (m_color.alpha() != 0)
        painter->fillRect(rect(), m_color);
    if (paintLog)
        paintLog->push_back(this);
    if (onPaint)
        onPaint(this, painter);
}

RecordingWindow::RecordingWindow(int width, int height)
    : m_width(width)
    , m_height(height)
{
    m_buffer.resize(width, height);
}

RecordingWindow::~RecordingWindow()
{
    ++destroyedCount;
}

void RecordingWindow::attachView(KmGraphicsView* view)
{
    m_view = view;
    ++m_attachCount;
}

void RecordingWindow::detachView(KmGraphicsView* view)
{
    // Only the current view is cleared, so detaching an old view after a new one was attached
    // leaves the new one in place. The call is counted either way.
    if (m_view == view)
        m_view = nullptr;
    ++m_detachCount;
}

void RecordingWindow::show(int, const KmRect&)
{
    ++m_showCount;
}

void RecordingWindow::invalidate(const KmRect& rect)
{
    m_invalidations.push_back(rect);
    // An empty rectangle means the whole window. Others grow the pending area: 0 to 10 and then 20
    // to 30 across leaves 0 to 30.
    m_pending = rect.isEmpty() ? KmRect(0, 0, m_width, m_height) : m_pending.united(rect);
    // The host clears what is to be repainted, so that the new frame never blends over the
    // old one there.
    m_buffer.begin();
    {
        // The inner block destroys the painter before the buffer's end().
        KmPainter painter(&m_buffer);
        painter.clearDeviceRect(rect.isEmpty() ? KmRect(0, 0, m_width, m_height) : rect);
    }
    m_buffer.end();
}

// Pretends the window stands at a fixed screen position, so (5, 7) becomes (1005, 2007).
// mapFromScreen() takes the same offset off again.
bool RecordingWindow::mapToScreen(KmPoint* point) const
{
    *point += KmPoint(1000, 2000);
    return true;
}

bool RecordingWindow::mapFromScreen(KmPoint* point) const
{
    *point -= KmPoint(1000, 2000);
    return true;
}

// The pending area is dropped before the view draws, so an invalidation made during drawing stays
// for the next paintPending().
void RecordingWindow::paint(const KmRectF& updateRect)
{
    // As BeginPaint validates the window, nothing is pending after a paint.
    m_pending = KmRect();
    m_buffer.begin();
    {
        KmPainter painter(&m_buffer);
        if (m_view)
            m_view->drawViewPort(&painter, updateRect);
    }
    m_buffer.end();
}

bool RecordingWindow::paintPending()
{
    if (m_pending.isNull())
        return false;
    const KmRect pending = m_pending;
    m_pending = KmRect();
    paint(KmRectF(pending));
    return true;
}

KmColor RecordingWindow::pixel(int x, int y) const
{
    // GDI may batch drawing calls, so they are flushed before the bits are read directly.
    GdiFlush();
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || !m_buffer.bits())
        return KmColor(1, 2, 3, 4);
    // Rows are stored bottom-up: with a height of 40, y = 0 reads row 39.
    return KmColor::fromArgb(m_buffer.bits()[(m_height - 1 - y) * m_width + x]);
}

RecordingRouter::RecordingRouter()
{
    // Set before the provider is installed, since current() returns it. Only one router may live
    // at a time, because the destructor sets this to null and not to an earlier router.
    s_instance = this;
    m_previous = KmEventRouter::setProvider(&RecordingRouter::current);
}

RecordingRouter::~RecordingRouter()
{
    KmEventRouter::setProvider(m_previous);
    s_instance = nullptr;
}

KmEventRouter* RecordingRouter::current()
{
    return s_instance;
}

void RecordingRouter::dispatch(KmGraphicsView* view, KmSceneEvent* event)
{
    event->setView(view);
    // Without a view there is no scene: the event is recorded and shown to onEvent, but not
    // delivered.
    sendToScene(view ? view->scene() : nullptr, event);
}

void RecordingRouter::sendToScene(KmGraphicsScene* scene, KmSceneEvent* event)
{
    const KmFocusEvent* focus = kmCast<KmFocusEvent>(event);
    // Recorded before any delivery, so events sent by a handler come after the one that caused
    // them. The target is the one set at this point, before resolveTarget() runs.
    m_records.push_back({event->eventType(), event->target(), focus ? focus->reason() : -1});
    if (onEvent)
        onEvent(event);
    if (!scene)
        return;
    if (KmSceneEventHandler* handler = scene->eventHandler()) {
        handler->deliver(event);
        if (event->isAccepted())
            return;
    }
    // Resolved only now, so that what onEvent and the scene's handler did is taken into account.
    KmGraphicsItem* target = event->resolveTarget(scene);
    if (target && target->eventHandler() && event->acceptsItem(target))
        target->eventHandler()->deliver(event);
}

bool sameColor(const KmColor& a, const KmColor& b, int tolerance)
{
    // The tolerance holds for each channel and includes its limit: with 2, 100 matches 102 but not
    // 103.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

std::wstring toWide(const KmString& text)
{
    return std::wstring(text.constData(), text.length());
}

} // namespace scenetest

/*
 * Holds what the widget tests share: images stored under dll URLs, painting a scene into a
 * surface, a check for untouched pixels, and mouse input without a native window. EventScene owns
 * a scene and a view on it and sends events straight to the view, keeping the last position so
 * that a move can carry its distance. WidgetTest ensures GDI+ before each test and flushes
 * deferred deletions after it.
 */
#include "WidgetTestSupport.h"

#include "gui/app/KmAssignLib.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmResourceLib.h"
#include "gui/app/KmResourceMapping.h"
#include "gui/app/KmTransform.h"
#include "gui/app/KmUrl.h"
#include "gui/event/KmDefaultSceneEventHandler.h"
#include "gui/event/KmDefaultViewEventHandler.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "resources/KmEmbeddedTable.h"

namespace widgettest {

namespace {

const unsigned char kThreeFrameGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45,
    0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x02, 0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x21,
    0xf9, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00,
    0x80, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x02, 0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x21, 0xf9,
    0x04, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x80,
    0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x02, 0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x3b};

} // namespace

void storeResource(const char* url, const KmByteArray& bytes)
{
    KmResourceMapping* dll = KmResourceLib::instance()->mapping(KmString("dll"));
    // A failed ASSERT returns from this helper only and not from the test that called it; it also
    // requires the function to return void.
    ASSERT_NE(dll, nullptr);
    dll->write(KmUrl(url), bytes);
}

KmByteArray solidPng(int width, int height, const KmColor& color)
{
    // The colour is captured by value, so the callback has its own copy.
    return makePng(width, height, [color](int, int) { return color; });
}

KmByteArray threeFrameGif()
{
    return KmByteArray(reinterpret_cast<const char*>(kThreeFrameGif), int(sizeof(kThreeFrameGif)));
}

void useUninstallerSkin()
{
    registerTable(qxUninstallTable);
    KmAssignLib::instance()->assign(KmString("uninstall"), KmString("dll:///res"));
}

void paintScene(KmGraphicsScene* scene, KmImageSurface* surface)
{
    KmPainter painter(surface);
    // No transform, so one scene unit is one pixel and the area is the whole surface.
    scene->drawItems(&painter, KmTransform(), KmRectF(0, 0, surface->width(), surface->height()));
}

bool isTransparent(const KmImageSurface& surface, const KmRect& rect)
{
    // Right and bottom are included. A rectangle with no pixels to visit gives true.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (pixelAt(surface, x, y).alpha() != 0)
                return false;
    return true;
}

EventScene::EventScene(int width, int height)
    : m_scene(new KmGraphicsScene)
    , m_view(nullptr)
{
    // The scene comes first because its handler and the view are built on it. View and scene get
    // the same rectangle, so that a mouse position is also the scene position.
    m_scene->setEventHandler(new KmDefaultSceneEventHandler(m_scene));
    m_scene->setSceneRect(KmRectF(0, 0, width, height));
    m_view = new KmGraphicsView(m_scene);
    m_view->setEventHandler(new KmDefaultViewEventHandler(m_view));
    m_view->setGeometry(KmRectF(0, 0, width, height));
    m_view->setSceneRect(KmRectF(0, 0, width, height));
}

EventScene::~EventScene()
{
    // The view goes first, as it was built on the scene.
    delete m_view;
    delete m_scene;
}

namespace {

template <class Event>
bool sendMouse(KmGraphicsView* view, int x, int y, int button, KmPoint* last)
{
    Event event;
    event.setClientPos(KmPoint(x, y));
    event.setViewportPos(KmPoint(x, y));
    event.setButton(button);
    *last = KmPoint(x, y);
    // The position is stored before sending, so that the next move is measured from here whatever
    // the event sets off.
    return view->sendEvent(&event);
}

} // namespace

bool EventScene::move(int x, int y)
{
    KmMouseMoveEvent event;
    event.setClientPos(KmPoint(x, y));
    event.setViewportPos(KmPoint(x, y));
    // From (20, 20) to (80, 40) this is (60, 20). The last position may only be replaced
    // afterwards, or the distance would be zero.
    event.setMoveDelta(KmPoint(x - m_last.x(), y - m_last.y()));
    m_last = KmPoint(x, y);
    return m_view->sendEvent(&event);
}

bool EventScene::press(int x, int y)
{
    return sendMouse<KmMouseDownEvent>(m_view, x, y, KmMouseEvent::LeftButton, &m_last);
}

bool EventScene::release(int x, int y)
{
    return sendMouse<KmMouseUpEvent>(m_view, x, y, KmMouseEvent::LeftButton, &m_last);
}

void EventScene::click(int x, int y)
{
    // No move is sent, so a test that needs the hover calls move() first.
    press(x, y);
    release(x, y);
}

void WidgetTest::SetUp()
{
    ensureGdiplusForTests();
}

void WidgetTest::TearDown()
{
    // existing() is asked so that a test that deferred nothing is passed over; otherwise the
    // waiting objects go now and not during a later test.
    if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
        deferred->flush();
}

} // namespace widgettest

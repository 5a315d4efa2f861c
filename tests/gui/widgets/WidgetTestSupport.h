#pragma once

// What the widget tests share: test images stored under keys of their own, the uninstaller's
// real skin, a scene painted into an off-screen bitmap, and the debug messages of a test.

#include <ostream>

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmColor.h"
#include "gui/app/KmImageSurface.h"
#include "gui/core/KmByteArray.h"
#include "gui/core/KmPoint.h"
#include "gui/core/KmRectF.h"

#include <gtest/gtest.h>

class KmGraphicsItem;
class KmGraphicsScene;
class KmGraphicsView;

namespace widgettest {

// Stores `bytes` in the "dll" resource mapping under `url` ("dll:///test/name.png"), where
// keys such as "dll:///test/name.png" find them.
void storeResource(const char* url, const KmByteArray& bytes);

// A PNG of one colour.
KmByteArray solidPng(int width, int height, const KmColor& color);

// Three 4 x 4 frames, red, green and blue, shown for 100, 200 and 300 ms.
KmByteArray threeFrameGif();

// Registers the uninstaller's embedded table and maps "uninstall" to it, as its windows do.
void useUninstallerSkin();

// The scene's items painted into a new surface of `width` x `height` (scene coordinates
// from the origin), as the view's paint walk does.
void paintScene(KmGraphicsScene* scene, KmImageSurface* surface);

// Whether every pixel of `rect` (whole pixels) is fully transparent.
bool isTransparent(const KmImageSurface& surface, const KmRect& rect);

// A scene with the default scene handler shown by a view with the default view handler, with
// no window: mouse input goes in through the view as the host window's adapter hands it over,
// with viewport = scene coordinates. The scene owns nothing; tests delete their items before
// the scene goes.
class EventScene {
public:
    EventScene(int width, int height);
    ~EventScene();
    EventScene(const EventScene&) = delete;
    EventScene& operator=(const EventScene&) = delete;

    KmGraphicsScene* scene() const { return m_scene; }
    KmGraphicsView* view() const { return m_view; }

    // One mouse event at (x, y); each returns whether the event ended accepted.
    bool move(int x, int y);
    bool press(int x, int y);
    bool release(int x, int y);
    void click(int x, int y);

private:
    KmGraphicsScene* m_scene;
    KmGraphicsView* m_view;
    KmPoint m_last;
};

// Runs GDI+ for the test and flushes deferred deletions (fades delete themselves) afterwards.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace widgettest

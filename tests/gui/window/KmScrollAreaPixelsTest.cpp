// A scroll area whose content is opaque scrolls by moving the pixels its layered window
// already shows. Moved pixels must be exactly what a repaint of the whole window draws, at
// every display scale and with whatever waits to be painted or lies above, and they must
// reach the screen. Each frame here is the product's own: the change, the scene's update
// pass, the paint it asks for; then the window is repainted whole and compared byte for byte.

#include "WindowTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/app/KmColor.h"
#include "gui/core/KmScopedHandle.h"
#include "gui/app/KmDibSurface.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/scene/KmItemChangeListener.h"
#include "gui/widgets/KmGraphicsRectItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmMessageBox.h"
#include "gui/widgets/KmScrollArea.h"
#include "gui/widgets/KmScrollBar.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "gui/window/KmWindowAdapter.h"
#include "tests/support/GuardedHeap.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

QX_SUITE(KmScrollAreaPixelsTest, DISPLAY);

namespace {

constexpr int kRowHeight = 24;
constexpr int kRows = 120;
constexpr int kTranslucentRow = 3;
constexpr int kChineseRow = 5;
const KmRectF kAreaGeometry(20, 20, 240, 180);

// An area on pages of its own, so that any use of it after its deletion is an access
// violation at once.
class DoomedArea : public KmScrollArea {
public:
    explicit DoomedArea(KmGraphicsItem* parent)
        : KmScrollArea(parent)
    {
    }
    static void* operator new(std::size_t size) noexcept { return guardedheap::allocate(size); }
    static void operator delete(void* memory) noexcept { guardedheap::release(memory); }
};

// A frame window of 360 x 260 with a backdrop and, at (20, 20), a 240 x 180 scroll area whose
// opaque, clipping content ("rows") holds coloured rows with their number as text; one row's
// text is Chinese and one row is a translucent strip over the content's colour.
class PixelWindow : public KmFrameWindow {
public:
    PixelWindow()
        : KmFrameWindow(nullptr, true)
    {
        setObjectName(KmString(L"pixelWindow"));
        setCaption(KmString(L"Km pixel window"));
        setGeometry(0, 0, 360, 260);
        KmGraphicsRectItem* backdrop = new KmGraphicsRectItem(this);
        backdrop->setColor(KmColor(236, 240, 244, 255));
        backdrop->anchors()->setFill(this);
        area = new DoomedArea(this);
        area->setObjectName(KmString(L"list"));
        area->setGeometry(kAreaGeometry);
        content = new KmGraphicsRectItem(area);
        content->setObjectName(KmString(L"rows"));
        content->setColor(KmColor(252, 252, 250, 255));
        content->setFlag(ClipsChildren, true);
        for (int i = 0; i < kRows; ++i) {
            KmGraphicsRectItem* row = new KmGraphicsRectItem(content);
            row->setGeometry(KmRectF(2, i * kRowHeight + 1, 216, kRowHeight - 2));
            if (i == kTranslucentRow)
                row->setColor(KmColor(0, 120, 215, 96));
            else
                row->setColor(KmColor(255 - (i * 37) % 90, 230 - (i * 53) % 70, 200 + (i * 29) % 55, 255));
            KmGraphicsSimpleTextItem* text = new KmGraphicsSimpleTextItem(row);
            if (i == kChineseRow)
                text->setText(KmString(L"\x4E2D\x6587\x884C \x5378\x8F7D\x7A0B\x5E8F"));
            else
                text->setText(KmString((L"Row " + std::to_wstring(i) + L" of the list").c_str()));
            text->setPixelSize(13);
            text->setColor(i & 1 ? KmColor(40, 40, 40, 255) : KmColor(0, 90, 160, 255));
            text->setPos(6, 4);
            rows.push_back(row);
        }
        content->resize(220, double(kRows) * kRowHeight);
        area->setContent(content);
    }

    KmScrollArea* area = nullptr;
    KmGraphicsRectItem* content = nullptr;
    std::vector<KmGraphicsRectItem*> rows;
};

// The back buffer's pixels, row by row as the section holds them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

Picture pictureOf(const KmDibSurface& buffer)
{
    Picture picture;
    picture.width = buffer.width();
    picture.height = buffer.height();
    if (buffer.bits())
        picture.pixels.assign(buffer.bits(), buffer.bits() + std::size_t(picture.width) * picture.height);
    return picture;
}

// The first pixel that differs ("" when none), in picture coordinates (top row 0).
std::string firstDifference(const Picture& got, const Picture& want)
{
    if (got.width != want.width || got.height != want.height)
        return "sizes differ";
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const std::size_t at = std::size_t(got.height - 1 - y) * got.width + x;
            if (got.pixels[at] != want.pixels[at]) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << ") is " << std::hex << got.pixels[at] << ", a repaint draws "
                    << want.pixels[at];
                return out.str();
            }
        }
    }
    return std::string();
}

// Whether every pixel that differs between `before` and `after` lies inside `pushed`.
bool changesInside(const Picture& before, const Picture& after, const KmRect& pushed, std::string* where)
{
    if (before.width != after.width || before.height != after.height)
        return true; // a new buffer is pushed whole
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            const std::size_t at = std::size_t(after.height - 1 - y) * after.width + x;
            if (before.pixels[at] == after.pixels[at])
                continue;
            if (!pushed.isValid() || !pushed.contains(KmPoint(x, y))) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << ") changed outside the push " << pushed.left() << ","
                    << pushed.top() << " - " << pushed.right() << "," << pushed.bottom();
                *where = out.str();
                return false;
            }
        }
    }
    return true;
}

long regionArea(HRGN region)
{
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (!size)
        return 0;
    std::vector<char> data(size);
    RGNDATA* rgn = reinterpret_cast<RGNDATA*>(data.data());
    if (!GetRegionData(region, size, rgn))
        return 0;
    const RECT* rects = reinterpret_cast<const RECT*>(rgn->Buffer);
    long area = 0;
    for (DWORD i = 0; i < rgn->rdh.nCount; ++i)
        area += long(rects[i].right - rects[i].left) * long(rects[i].bottom - rects[i].top);
    return area;
}

// What a frame is expected to do with the content's pixels.
enum class Expect {
    // Only that the picture ends up as a whole repaint draws it.
    Exact,
    // Also that the pixels were moved before any paint: the viewport then holds the old
    // picture shifted by the content's move, wherever the old picture had the pixels.
    Moved,
    // Also that the whole viewport was repainted (nothing could be moved).
    Repainted,
};

class KmScrollAreaPixelsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_window = new PixelWindow;
    }
    void TearDown() override
    {
        if (m_pressed && m_window->area)
            send<KmMouseUpEvent>(m_pointer);
        delete m_window;
        m_window = nullptr;
        WindowTest::TearDown();
    }

    // Shows the window at `percent` of its usual scale and waits until it has settled.
    void showAt(int percent)
    {
        showAndSettle(m_window);
        if (percent != 100) {
            KmWindow* host = m_window->window();
            ASSERT_NE(host, nullptr);
            host->setDpi(host->dpi() * percent / 100);
            m_window->setGeometry(m_window->geometry());
        }
        realinput::settle(200);
        ASSERT_DOUBLE_EQ(m_window->view()->scale(), percent / 100.0);
        m_window->scene()->setFocusItem(m_window->area, 0);
        repaintWhole();
        ASSERT_TRUE(bar() && bar()->isVisible());
        ASSERT_FALSE(m_window->area->horizontalBar() && m_window->area->horizontalBar()->isVisible());
    }

    KmScrollBar* bar() const { return m_window->area->verticalBar(); }
    HWND hwnd() const { return m_window->nativeHandle(); }
    const KmWindowAdapter& adapter() const { return m_window->window()->host()->adapter(); }
    double scale() const { return m_window->view()->scale(); }

    void repaintWhole()
    {
        m_window->scene()->runUpdatePass();
        m_window->window()->invalidate(KmRect());
        UpdateWindow(hwnd());
    }

    // The part of the viewport the content fills, in client (device) pixels, right and bottom
    // exclusive: the pixels it covers wholly.
    RECT viewportRect() const
    {
        const KmPointF topLeft = m_window->view()->mapSceneToViewport(m_viewport.topLeft());
        const KmPointF bottomRight = m_window->view()->mapSceneToViewport(m_viewport.bottomRight());
        return RECT{LONG(std::ceil(topLeft.x() - 1e-6)), LONG(std::ceil(topLeft.y() - 1e-6)),
                    LONG(std::floor(bottomRight.x() + 1e-6)), LONG(std::floor(bottomRight.y() + 1e-6))};
    }

    // Runs `change` as one frame: the change, the scene's update pass and the paint it asks
    // for. Then checks what `expect` says, that everything the frame changed in the buffer
    // was pushed to the screen, and that a repaint of the whole window draws the same.
    void frame(const char* what, const std::function<void()>& change, Expect expect = Expect::Exact)
    {
        KmScrollArea* area = m_window->area;
        // The part of the viewport the content fills (it is narrower than the viewport).
        m_viewport = area->mapRectToScene(
            KmRectF(0, 0, area->pageLength(KmScrollBar::Horizontal), area->pageLength(KmScrollBar::Vertical)));
        const KmRectF filled = m_window->content->mapRectToScene(m_window->content->rect());
        m_viewport = KmRectF(KmPointF(m_viewport.left(), m_viewport.top()),
                             KmPointF(std::min(m_viewport.right(), filled.right()), m_viewport.bottom()));
        const Picture before = pictureOf(adapter().backBuffer());
        const double from = m_window->content->y();
        change();
        if (!m_window->area)
            return;
        const double moved = (m_window->content->y() - from) * scale();
        const Picture unpainted = pictureOf(adapter().backBuffer());
        m_window->scene()->runUpdatePass();
        const RECT viewport = viewportRect();
        const long viewportArea = long(viewport.right - viewport.left) * long(viewport.bottom - viewport.top);
        KmScopedRegion update(CreateRectRgn(0, 0, 0, 0));
        KmScopedRegion inViewport(CreateRectRgnIndirect(&viewport));
        long repainted = -1;
        if (GetUpdateRgn(hwnd(), update.get(), FALSE) != ERROR
            && CombineRgn(update.get(), update.get(), inViewport.get(), RGN_AND) != ERROR)
            repainted = regionArea(update.get());
        if (expect == Expect::Moved)
            expectShifted(what, before, unpainted, viewport, moved);
        if (expect == Expect::Repainted) {
            EXPECT_EQ(repainted, viewportArea) << what << ": the viewport was not repainted whole";
        }
        UpdateWindow(hwnd());
        const Picture painted = pictureOf(adapter().backBuffer());
        std::string where;
        EXPECT_TRUE(changesInside(before, painted, adapter().lastPushed(), &where))
            << what << ": the screen misses pixels the frame changed: " << where;
        repaintWhole();
        const std::string difference = firstDifference(painted, pictureOf(adapter().backBuffer()));
        EXPECT_TRUE(difference.empty()) << what << ": " << difference;
    }

    // The viewport of `after` is `before` moved down by `shift` device pixels, wherever
    // `before` showed the pixels there.
    void expectShifted(const char* what, const Picture& before, const Picture& after, const RECT& viewport,
                       double shift)
    {
        ASSERT_NE(shift, 0) << what << ": the content did not move";
        ASSERT_DOUBLE_EQ(shift, std::round(shift)) << what;
        const int dy = int(std::round(shift));
        ASSERT_EQ(before.width, after.width);
        int compared = 0;
        for (int y = viewport.top; y < viewport.bottom; ++y) {
            const int source = y - dy;
            if (source < viewport.top || source >= viewport.bottom)
                continue;
            for (int x = viewport.left; x < viewport.right; ++x) {
                const uint32_t got = after.pixels[std::size_t(after.height - 1 - y) * after.width + x];
                const uint32_t want = before.pixels[std::size_t(before.height - 1 - source) * before.width + x];
                ++compared;
                if (got != want) {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex << got
                                  << " before any paint, the picture moved by " << std::dec << dy
                                  << " had " << std::hex << want;
                    return;
                }
            }
        }
        EXPECT_GT(compared, 0) << what << ": nothing of the viewport was moved";
    }

    void wheel(const char* what, int delta, Expect expect)
    {
        frame(
            what,
            [&] {
                KmMouseWheelEvent event;
                event.setDelta(delta);
                m_window->view()->sendEvent(&event);
            },
            expect);
    }

    // A mouse event at `point` (viewport pixels), as the adapter hands it to the view.
    template <typename Event>
    void send(const KmPoint& point, const KmPoint& delta = KmPoint())
    {
        Event event;
        event.setClientPos(point);
        event.setViewportPos(point);
        event.setButton(KmMouseEvent::LeftButton);
        if constexpr (std::is_same<Event, KmMouseMoveEvent>::value) {
            event.setButton(KmMouseEvent::NoButton);
            event.setMoveDelta(delta);
        }
        m_window->view()->sendEvent(&event);
    }
    KmPoint viewportPoint(KmGraphicsItem* item, const KmPointF& local) const
    {
        const KmPointF at = m_window->view()->mapSceneToViewport(item->mapToScene(local));
        return KmPoint(int(std::floor(at.x() + 0.5)), int(std::floor(at.y() + 0.5)));
    }

    // Wheel notches down and up; `notch` says what each is expected to do.
    void driveNotches(Expect notch)
    {
        for (int i = 0; i < 3; ++i)
            wheel("wheel down", -120, notch);
        wheel("wheel up", 120, notch);
    }

    // A thumb dragged pixel by pixel, a press on the track and a value set.
    void driveBar()
    {
        KmPushButton* thumb = bar()->thumb();
        m_pointer = viewportPoint(thumb, KmPointF(thumb->width() / 2, thumb->height() / 2));
        frame("thumb pressed", [&] {
            send<KmMouseMoveEvent>(m_pointer);
            send<KmMouseDownEvent>(m_pointer);
        });
        m_pressed = true;
        for (int i = 0; i < 4; ++i) {
            const int step = i == 3 ? -1 : 1;
            frame("thumb dragged a pixel", [&] {
                m_pointer = KmPoint(m_pointer.x(), m_pointer.y() + step);
                send<KmMouseMoveEvent>(m_pointer, KmPoint(0, step));
            });
        }
        frame("thumb released", [&] { send<KmMouseUpEvent>(m_pointer); });
        m_pressed = false;
        const KmPoint below = viewportPoint(bar(), KmPointF(bar()->width() / 2, bar()->height() - 6));
        frame("track pressed", [&] {
            send<KmMouseMoveEvent>(below);
            send<KmMouseDownEvent>(below);
            send<KmMouseUpEvent>(below);
        });
        frame("value set", [&] { bar()->setValue(0.37); });
    }

    PixelWindow* m_window = nullptr;
    KmRectF m_viewport;
    KmPoint m_pointer;
    bool m_pressed = false;
};

struct ScaleCase {
    int percent;
    // How far the area lies off its usual place (logical pixels): half a pixel at 150 % puts
    // the viewport's edges between device pixels.
    double shift;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.percent << " %, area shifted by " << c.shift;
}

class KmScrollAreaPixelsScaleTest : public KmScrollAreaPixelsTest, public ::testing::WithParamInterface<ScaleCase> {};

} // namespace

QX_SUITE(KmScrollAreaPixelsScaleTest, DISPLAY);

// Every frame leaves the picture a whole repaint draws, and the wheel notches really move
// the pixels (a notch is a whole number of device pixels at these scales).
TEST_P(KmScrollAreaPixelsScaleTest, EveryFrameIsTheWholeRepaint)
{
    const double shift = GetParam().shift;
    m_window->area->setGeometry(KmRectF(kAreaGeometry.left() + shift, kAreaGeometry.top() + shift,
                                        kAreaGeometry.width(), kAreaGeometry.height()));
    showAt(GetParam().percent);
    driveNotches(Expect::Moved);
    driveBar();
    wheel("wheel down after a value", -120, Expect::Moved);
    EXPECT_GT(bar()->value(), 0.37);
}

INSTANTIATE_TEST_SUITE_P(Scales, KmScrollAreaPixelsScaleTest,
                         ::testing::Values(ScaleCase{100, 0}, ScaleCase{150, 0}, ScaleCase{200, 0},
                                           ScaleCase{150, 1.0 / 3}, ScaleCase{200, 0.25}));

namespace {

enum class Around {
    TranslucentAbove,
    MessageBoxAbove,
    RowRecolouredInTheSamePass,
    WindowInvalidatedNotPainted,
};

struct AroundCase {
    const char* name;
    Around around;
};

void PrintTo(const AroundCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmScrollAreaPixelsAroundTest : public KmScrollAreaPixelsTest,
                                     public ::testing::WithParamInterface<AroundCase> {};

} // namespace

QX_SUITE(KmScrollAreaPixelsAroundTest, DISPLAY);

// What lies above the area, and what waits to be painted when a notch comes, is right after
// the notch: the moved pixels are never left showing something that moved with them.
TEST_P(KmScrollAreaPixelsAroundTest, NotchesStayTheWholeRepaint)
{
    const Around around = GetParam().around;
    if (around == Around::TranslucentAbove || around == Around::MessageBoxAbove) {
        // Later than the area among the window's children, so drawn above it, and over
        // part of its viewport.
        KmGraphicsRectItem* over = new KmGraphicsRectItem(m_window);
        over->setColor(KmColor(200, 40, 40, 110));
        over->setGeometry(KmRectF(150, 90, 150, 50));
    }
    if (around == Around::MessageBoxAbove) {
        KmMessageBox* box = new KmMessageBox(m_window->popupLayer());
        box->setTitle(KmString(L"Question"));
        box->setMessage(KmString(L"Remove everything?"));
        box->setFrameImage(KmString("kmgui:edit_normal.png"), 3);
        box->setVisible(true);
    }
    showAt(100);
    if (around == Around::MessageBoxAbove) {
        // The box may take the wheel for itself: the bar is turned as a notch would.
        for (int i = 0; i < 3; ++i)
            frame("notch under a box", [&] { bar()->wheel(-120); });
        frame("notch up under a box", [&] { bar()->wheel(120); });
        return;
    }
    if (around == Around::TranslucentAbove) {
        driveNotches(Expect::Exact);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        KmGraphicsRectItem* row = m_window->rows[std::size_t(2 + 3 * i)];
        const KmColor colour(30 * i, 200, 90, 255);
        if (around == Around::RowRecolouredInTheSamePass) {
            wheel(i == 3 ? "recoloured, wheel up" : "recoloured, wheel down", i == 3 ? 120 : -120, Expect::Exact);
            frame(i == 3 ? "recolour and notch up" : "recolour and notch down", [&] {
                row->setColor(colour);
                KmMouseWheelEvent event;
                event.setDelta(i == 3 ? 120 : -120);
                m_window->view()->sendEvent(&event);
            });
        } else {
            // The recolour's pass asks the window for a paint that has not come yet when
            // the notch moves the stale pixels.
            frame(i == 3 ? "pending, notch up" : "pending, notch down", [&] {
                row->setColor(colour);
                m_window->scene()->runUpdatePass();
                KmMouseWheelEvent event;
                event.setDelta(i == 3 ? 120 : -120);
                m_window->view()->sendEvent(&event);
            });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KmScrollAreaPixelsAroundTest,
                         ::testing::Values(AroundCase{"translucentAbove", Around::TranslucentAbove},
                                           AroundCase{"messageBoxAbove", Around::MessageBoxAbove},
                                           AroundCase{"rowRecolouredInTheSamePass",
                                                      Around::RowRecolouredInTheSamePass},
                                           AroundCase{"windowInvalidatedNotPainted",
                                                      Around::WindowInvalidatedNotPainted}),
                         [](const ::testing::TestParamInfo<AroundCase>& info) { return std::string(info.param.name); });

namespace {

enum class Refusal {
    TranslucentContent,
    TranslucentWindow,
    TranslucentArea,
    DisabledArea,
};

struct RefusalCase {
    const char* name;
    Refusal refusal;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmScrollAreaPixelsRefusalTest : public KmScrollAreaPixelsTest,
                                      public ::testing::WithParamInterface<RefusalCase> {};

} // namespace

QX_SUITE(KmScrollAreaPixelsRefusalTest, DISPLAY);

// Content whose pixels would blend with what lies below, on a screen or through a layer, is
// repainted whole on every notch, and exactly.
TEST_P(KmScrollAreaPixelsRefusalTest, NotchesRepaintTheWholeViewport)
{
    switch (GetParam().refusal) {
    case Refusal::TranslucentContent: m_window->content->setColor(KmColor(252, 252, 250, 200)); break;
    case Refusal::TranslucentWindow: m_window->setOpacity(0.5); break;
    case Refusal::TranslucentArea: m_window->area->setOpacity(0.5); break;
    case Refusal::DisabledArea: m_window->area->setEnabled(false); break;
    }
    showAt(100);
    driveNotches(Expect::Repainted);
    frame("value set", [&] { bar()->setValue(0.5); }, Expect::Repainted);
}

INSTANTIATE_TEST_SUITE_P(Cases, KmScrollAreaPixelsRefusalTest,
                         ::testing::Values(RefusalCase{"translucentContent", Refusal::TranslucentContent},
                                           RefusalCase{"translucentWindow", Refusal::TranslucentWindow},
                                           RefusalCase{"translucentArea", Refusal::TranslucentArea},
                                           RefusalCase{"disabledArea", Refusal::DisabledArea}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// Deletes the area the first time the content it watches moves.
class DeleteAreaOnMove : public KmItemChangeListener {
public:
    explicit DeleteAreaOnMove(PixelWindow* window)
        : KmItemChangeListener(Position)
        , m_window(window)
    {
    }
    ~DeleteAreaOnMove() override { unwatchAll(); }
    void itemChanged(std::uint32_t, KmGraphicsItem*, const KmVariant&, const KmVariant&) override
    {
        if (KmScrollArea* area = m_window->area) {
            m_window->area = nullptr;
            delete area;
        }
    }
    void attached(KmGraphicsItem*) override {}
    void detached(KmGraphicsItem*) override {}

private:
    PixelWindow* m_window;
};

} // namespace

// The pixels have moved by the time the content tells its listeners; one that deletes the
// area leaves nothing that touches it, and the window then paints what is left.
TEST_F(KmScrollAreaPixelsTest, AnAreaDeletedByAMoveListenerDuringANotchIsNeverTouchedAgain)
{
    showAt(100);
    KmScrollArea* doomed = m_window->area;
    DeleteAreaOnMove listener(m_window);
    listener.watch(m_window->content);
    KmMouseWheelEvent event;
    event.setDelta(-120);
    m_window->view()->sendEvent(&event);
    EXPECT_EQ(m_window->area, nullptr);
    EXPECT_FALSE(guardedheap::isLive(doomed));
    m_window->scene()->runUpdatePass();
    UpdateWindow(hwnd());
    const Picture painted = pictureOf(adapter().backBuffer());
    repaintWhole();
    const std::string difference = firstDifference(painted, pictureOf(adapter().backBuffer()));
    EXPECT_TRUE(difference.empty()) << difference;
}
// Content wider than the viewport: notches turn the horizontal bar, the last one short of a
// whole notch, and the vertical bar beside the viewport stays as it was.
TEST_F(KmScrollAreaPixelsTest, HorizontalNotchesAlongAWideContentStayTheWholeRepaint)
{
    for (KmGraphicsRectItem* row : m_window->rows)
        row->setGeometry(KmRectF(2, row->y(), 300, kRowHeight - 2));
    m_window->content->resize(304, double(kRows) * kRowHeight);
    showAndSettle(m_window);
    realinput::settle(200);
    m_window->scene()->setFocusItem(m_window->area, 0);
    repaintWhole();
    KmScrollBar* horizontal = m_window->area->horizontalBar();
    ASSERT_TRUE(horizontal && horizontal->isVisible());
    // A notch as the system sends it, at a point of the content; only that message is taken
    // from the queue, so that the frame's paint comes after it as in the other cases.
    auto notch = [&](int delta) {
        KmPoint at = viewportPoint(m_window->content, KmPointF(-m_window->content->x() + 100, 60));
        m_window->view()->mapViewportToScreen(&at);
        ASSERT_TRUE(PostMessageW(hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(delta))), MAKELPARAM(at.x(), at.y())));
        MSG message;
        ASSERT_TRUE(PeekMessageW(&message, hwnd(), WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE));
        TranslateMessage(&message);
        DispatchMessageW(&message);
    };
    frame("horizontal notch", [&] { notch(-120); });
    frame("horizontal notch to the end", [&] { notch(-120); });
    EXPECT_DOUBLE_EQ(horizontal->value(), 1);
    frame("horizontal notch back", [&] { notch(120); });
    frame("vertical value set", [&] { bar()->setValue(0.3); });
    EXPECT_LT(m_window->content->x(), 0);
}

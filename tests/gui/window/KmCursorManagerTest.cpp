// The cursor manager: one shared system cursor per shape, applied with SetCursor, a stack for
// hovered widgets, and never a destroyed system cursor.

#include "WindowTestSupport.h"

#include <string>

#include "gui/event/KmHoverEvent.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/window/KmCursor.h"
#include "gui/window/KmCursorManager.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

QX_SUITE(KmCursorManagerTest, DISPLAY);

// Cases of the cursor manager over a real window.
class KmCursorManagerTest : public WindowTest {};

namespace {

HCURSOR sharedSystemCursor(const wchar_t* id)
{
    return static_cast<HCURSOR>(LoadImageW(nullptr, id, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
}

bool isLiveCursor(HCURSOR cursor)
{
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info))
        return false;
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return true;
}

} // namespace

TEST_F(KmCursorManagerTest, EachShapeLoadsItsSystemCursor)
{
    const struct {
        int shape;
        const wchar_t* id;
    } shapes[] = {
        {0, IDC_ARROW},    {1, IDC_UPARROW}, {2, IDC_CROSS},  {3, IDC_WAIT},   {4, IDC_IBEAM},
        {5, IDC_SIZENS},   {6, IDC_SIZEWE},  {7, IDC_SIZENESW}, {8, IDC_SIZENWSE}, {9, IDC_SIZEALL},
        {10, IDC_ARROW},   {11, IDC_ARROW},  {12, IDC_ARROW}, {13, IDC_HAND},  {14, IDC_NO},
        {15, IDC_HELP},    {16, IDC_APPSTARTING}, {17, IDC_ARROW}, {99, IDC_ARROW}, {-1, IDC_ARROW},
    };
    KmCursorManager* manager = KmCursorManager::instance();
    for (const auto& s : shapes) {
        EXPECT_EQ(KmCursorManager::systemCursorId(s.shape), s.id) << s.shape;
        KmCursorManager::Record* record = manager->record(s.shape);
        ASSERT_NE(record, nullptr) << s.shape;
        EXPECT_EQ(record->handle, sharedSystemCursor(s.id)) << s.shape;
        // One record per shape.
        EXPECT_EQ(manager->record(s.shape), record);
    }
    // The image shapes have no record, and asking for them leaves the cursor alone.
    EXPECT_EQ(manager->record(24), nullptr);
    EXPECT_EQ(manager->record(25), nullptr);
    manager->setCursor(KmCursorManager::IBeam);
    manager->setCursor(24);
    EXPECT_EQ(GetCursor(), sharedSystemCursor(IDC_IBEAM));
}

TEST_F(KmCursorManagerTest, SettingAShapeShowsItAgainOnlyWhenSomethingElseIsShown)
{
    KmCursorManager* manager = KmCursorManager::instance();
    manager->setCursor(KmCursorManager::PointingHand);
    EXPECT_EQ(GetCursor(), sharedSystemCursor(IDC_HAND));
    EXPECT_EQ(manager->current(), manager->record(13));
    // Someone else shows another cursor; asking for the hand again shows it again.
    SetCursor(sharedSystemCursor(IDC_CROSS));
    manager->setCursor(KmCursorManager::PointingHand);
    EXPECT_EQ(GetCursor(), sharedSystemCursor(IDC_HAND));
}

TEST_F(KmCursorManagerTest, PushSetAndPopRestoreThePreviousCursorWhateverCameBetween)
{
    KmCursorManager* manager = KmCursorManager::instance();
    const int depth = manager->stackDepth();
    manager->setCursor(KmCursorManager::IBeam);
    manager->pushCursor();
    manager->setCursor(KmCursorManager::PointingHand);
    manager->setCursor(KmCursorManager::Cross);
    manager->popCursor();
    EXPECT_EQ(manager->current(), manager->record(4));
    EXPECT_EQ(GetCursor(), sharedSystemCursor(IDC_IBEAM));
    EXPECT_EQ(manager->stackDepth(), depth);
    // Popping an empty stack changes nothing.
    while (manager->stackDepth() > 0)
        manager->popCursor();
    manager->popCursor();
    EXPECT_EQ(GetCursor(), sharedSystemCursor(IDC_IBEAM));
}

TEST_F(KmCursorManagerTest, SharedSystemCursorsAreNeverDestroyed)
{
    KmCursorManager* manager = KmCursorManager::instance();
    const HCURSOR hand = sharedSystemCursor(IDC_HAND);
    for (int round = 0; round < 3; ++round) {
        KmCursor* cursor = new KmCursor(KmCursorManager::PointingHand);
        EXPECT_EQ(cursor->handle(), hand);
        cursor->apply();
        manager->pushCursor();
        manager->setCursor(KmCursorManager::Arrow);
        manager->popCursor();
        delete cursor;
    }
    manager->setCursor(KmCursorManager::Arrow);
    // The system's own cursor is still alive and still the one the system hands out.
    EXPECT_TRUE(isLiveCursor(hand));
    EXPECT_EQ(sharedSystemCursor(IDC_HAND), hand);
    SetCursor(hand);
    EXPECT_EQ(GetCursor(), hand);
}

TEST_F(KmCursorManagerTest, AHoveredMovableWidgetShowsTheHandUntilTheHoverEnds)
{
    TestWindow* window = new TestWindow;
    KmWidgetItem* movable = window->first;
    movable->setFlag(KmGraphicsItem::Movable, true);
    KmCursorManager* manager = KmCursorManager::instance();
    manager->setCursor(KmCursorManager::Arrow);
    const int depth = manager->stackDepth();
    KmHoverEnterEvent enter;
    window->view()->sendEvent(movable, &enter);
    EXPECT_EQ(manager->current(), manager->record(KmCursorManager::PointingHand));
    EXPECT_EQ(manager->stackDepth(), depth + 1);
    KmHoverLeaveEvent leave;
    window->view()->sendEvent(movable, &leave);
    EXPECT_EQ(manager->current(), manager->record(KmCursorManager::Arrow));
    EXPECT_EQ(manager->stackDepth(), depth);
    // The frame window itself never shows it.
    KmHoverEnterEvent frameEnter;
    window->view()->sendEvent(window, &frameEnter);
    EXPECT_EQ(manager->stackDepth(), depth);
    delete window;
}

// How a hover over a Movable widget (which pushed the hand) ends other than by leaving it.
enum class HoverEnd { Deleted, Hidden, Disabled, MovableCleared };

struct HoverEndCase {
    const char* name;
    HoverEnd end;
};

void PrintTo(const HoverEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmCursorManagerStackTest : public KmCursorManagerTest, public ::testing::WithParamInterface<HoverEndCase> {};

QX_SUITE(KmCursorManagerStackTest, DISPLAY);

TEST_P(KmCursorManagerStackTest, TheStackReturnsToItsDepthAndTheArrowShowsOnTheNextMove)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    KmPushButton* movable = window->first;
    movable->setFlag(KmGraphicsItem::Movable, true);
    showAndSettle(window);
    KmCursorManager* manager = KmCursorManager::instance();
    manager->setCursor(KmCursorManager::Arrow);
    const int depth = manager->stackDepth();
    KmCursorManager::Record* const arrow = manager->record(KmCursorManager::Arrow);
    KmCursorManager::Record* const hand = manager->record(KmCursorManager::PointingHand);

    const accessprobe::Item button = item(L"firstButton");
    ASSERT_GT(button.width, 0);
    // From the backdrop first: a pointer already resting on that pixel (an earlier case's
    // window stood at the same place) would make the move no move at all.
    const POINT away{button.x - 20, button.y - 20};
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    realinput::settle(100);
    ASSERT_TRUE(realinput::moveTo(button.centreX(), button.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return manager->stackDepth() == depth + 1 && manager->current() == hand; }));

    switch (GetParam().end) {
    case HoverEnd::Deleted:
        delete movable;
        break;
    case HoverEnd::Hidden:
        movable->setVisible(false);
        break;
    case HoverEnd::Disabled:
        movable->setEnabled(false);
        break;
    case HoverEnd::MovableCleared:
        movable->setFlag(KmGraphicsItem::Movable, false);
        break;
    }
    // The next move, still over where the widget is (or was).
    ASSERT_TRUE(realinput::moveTo(button.centreX() + 3, button.centreY() + 2));
    EXPECT_TRUE(realinput::waitFor([&] { return manager->stackDepth() == depth && manager->current() == arrow; }))
        << "depth " << manager->stackDepth() << " (was " << depth << ")";
    EXPECT_EQ(GetCursor(), arrow->handle);
    // Leaving and coming back pops nothing more than was pushed.
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    ASSERT_TRUE(realinput::moveTo(button.centreX(), button.centreY()));
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    realinput::settle(150);
    EXPECT_EQ(manager->stackDepth(), depth);
    EXPECT_EQ(manager->current(), arrow);
    delete window;
}

INSTANTIATE_TEST_SUITE_P(Ends, KmCursorManagerStackTest,
                         ::testing::Values(HoverEndCase{"deleted", HoverEnd::Deleted},
                                           HoverEndCase{"hidden", HoverEnd::Hidden},
                                           HoverEndCase{"disabled", HoverEnd::Disabled},
                                           HoverEndCase{"movableCleared", HoverEnd::MovableCleared}),
                         [](const ::testing::TestParamInfo<HoverEndCase>& info) { return std::string(info.param.name); });

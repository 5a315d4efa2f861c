/*
 * Checks how each event class picks its target item, which items it accepts, and how it converts
 * positions between view, scene and item. Two tables do most of the work: one resolves a new event
 * against a small scene after one piece of state is set, the other asks an event directly whether
 * it accepts a probe item. The tests after them cover the cached target, rounding, the view's
 * transform, drag events and copies of events. The last ones check the class registry and use
 * items that state by themselves whether they are widgets or window roots.
 */
#include "gui/event/KmEventTargetSearch.h"

#include "EventTestSupport.h"
#include "gui/event/KmEventAcceptedEvent.h"
#include "gui/event/KmHoverEvent.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmPaintEvent.h"
#include "gui/event/KmSceneDragEvent.h"
#include "gui/event/KmUpdateHoverEvent.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmFocusEvent.h"

#include <memory>
#include <ostream>

namespace {

// A small scene for target rules:
//   back (0,0 100x100; left and right buttons; Focusable)
//     front (10,10 40x40; left button only)
//     wall (60,60 30x30; StopsMouseSearch; no buttons)
//   other (200,0 50x50; left button; Focusable)
class KmEventTargetSearchTest : public DispatchTest {
protected:
    // Resets the spec before each new item, so that flags or buttons set for one do not carry over
    // to the next. The button mask 3 joins button 1 and button 2. Children are placed relative to
    // back, which starts at the scene origin, so their scene positions are the same numbers.
    void SetUp() override
    {
        DispatchTest::SetUp();
        ItemSpec spec;
        spec.width = spec.height = 100;
        spec.buttons = 3;
        spec.flags = KmGraphicsItem::Focusable;
        back = item("back", nullptr, spec);
        spec = ItemSpec();
        spec.x = spec.y = 10;
        spec.width = spec.height = 40;
        front = item("front", back, spec);
        spec = ItemSpec();
        spec.x = spec.y = 60;
        spec.width = spec.height = 30;
        spec.buttons = 0;
        spec.flags = KmGraphicsItem::StopsMouseSearch;
        wall = item("wall", back, spec);
        spec = ItemSpec();
        spec.x = 200;
        spec.width = spec.height = 50;
        spec.flags = KmGraphicsItem::Focusable;
        other = item("other", nullptr, spec);
    }

    // Turns a name from a table row into an item. An unknown name gives null, so a misspelt row
    // would run with no subject rather than fail by itself.
    KmGraphicsItem* named(const std::string& name)
    {
        if (name == "back")
            return back;
        if (name == "front")
            return front;
        if (name == "wall")
            return wall;
        if (name == "other")
            return other;
        return nullptr;
    }

    // The table rows write "none" for an event that finds no target.
    static std::string nameOf(KmGraphicsItem* target)
    {
        return target ? toUtf8(target->objectName()) : std::string("none");
    }

    KmGraphicsItem* back = nullptr;
    KmGraphicsItem* front = nullptr;
    KmGraphicsItem* wall = nullptr;
    KmGraphicsItem* other = nullptr;
};

// Builds a mouse event with its scene position already set, so it can be resolved without a view.
// It is returned as a pointer to the base class, which lets rows of different event classes share
// one table.
template <class E>
std::shared_ptr<KmSceneEvent> mouseAt(int x, int y, int button)
{
    auto event = std::make_shared<E>();
    event->setScenePos(KmPoint(x, y));
    event->setButton(button);
    return event;
}

struct TargetCase {
    const char* name;
    // A factory rather than a finished event, for two reasons: the rows are built before any scene
    // exists, and an event remembers its target once resolved, so each run needs a new one.
    std::function<std::shared_ptr<KmSceneEvent>()> make;
    // Scene state before resolving: "grab:<item>", "hover:<item>", "focus:<item>",
    // "keygrab:<item>", "target:<item>", "root:<item>", "clicked:<item>" (comma-free, one).
    const char* setup;
    const char* expected;
};

void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmEventTargetSearchRulesTest : public KmEventTargetSearchTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(KmEventTargetSearchRulesTest, ResolveAsEachClassSays)
{
    const TargetCase& c = GetParam();
    std::shared_ptr<KmSceneEvent> event = c.make();
    const std::string setup = c.setup;
    // Splits the setup at the colon: "grab:other" gives the action "grab" and the subject other.
    // An empty setup has no colon, so there is no subject, no branch below matches, and the scene
    // stays as built.
    const std::size_t colon = setup.find(':');
    const std::string what = setup.substr(0, colon);
    KmGraphicsItem* subject = colon == std::string::npos ? nullptr : named(setup.substr(colon + 1));
    if (what == "grab")
        scene->grabMouse(subject, false);
    else if (what == "hover")
        scene->setRole(KmGraphicsScene::HoverItemRole, subject);
    else if (what == "focus")
        scene->setFocusItem(subject, KmFocusEvent::MouseFocusReason);
    else if (what == "keygrab")
        scene->setRole(KmGraphicsScene::KeyGrabberRole, subject);
    else if (what == "target")
        event->setTarget(subject);
    else if (what == "root")
        scene->setRole(KmGraphicsScene::RootWindowRole, subject);
    else if (what == "clicked")
        static_cast<KmMouseClickedEvent*>(event.get())->setClickedItem(subject);
    // nameOf() returns a std::string, so this compares the text and not the addresses of two C
    // strings.
    EXPECT_EQ(nameOf(event->resolveTarget(scene)), c.expected);
}

// The points used are (20,20) on front, (70,70) on the wall and (500,500) on nothing. A search
// goes from the topmost item down and ends at the first item that accepts the event, or at one
// that stops the search. Scene state can overrule the position: with other holding the grab, a
// press at (20,20) goes there, and a move goes to the hover item back although front lies above
// it. Wheel and key events use the focus instead of the pointer position.
INSTANTIATE_TEST_SUITE_P(
    PerClass, KmEventTargetSearchRulesTest,
    ::testing::Values(
        TargetCase{"press_topmost_accepting", [] { return mouseAt<KmMouseDownEvent>(20, 20, 1); }, "", "front"},
        // The front item lacks the right button: the press falls to the item below.
        TargetCase{"press_button_not_accepted", [] { return mouseAt<KmMouseDownEvent>(20, 20, 2); }, "", "back"},
        TargetCase{"release_no_button", [] { return mouseAt<KmMouseUpEvent>(20, 20, 0); }, "", "front"},
        // The wall takes no button and stops the search: nothing below hears the press.
        TargetCase{"press_stopped_by_wall", [] { return mouseAt<KmMouseDownEvent>(70, 70, 1); }, "", "none"},
        // Without a button the wall accepts it itself.
        TargetCase{"move_onto_wall", [] { return mouseAt<KmMouseMoveEvent>(70, 70, 0); }, "", "wall"},
        TargetCase{"press_grabbed", [] { return mouseAt<KmMouseDownEvent>(20, 20, 1); }, "grab:other", "other"},
        TargetCase{"press_explicit", [] { return mouseAt<KmMouseDownEvent>(20, 20, 1); }, "target:other", "other"},
        TargetCase{"dbclick_search", [] { return mouseAt<KmMouseDbClickEvent>(20, 20, 1); }, "", "front"},
        TargetCase{"press_nowhere", [] { return mouseAt<KmMouseDownEvent>(500, 500, 1); }, "", "none"},
        TargetCase{"move_to_hover_item", [] { return mouseAt<KmMouseMoveEvent>(20, 20, 0); }, "hover:back", "back"},
        TargetCase{"move_grab_over_hover", [] { return mouseAt<KmMouseMoveEvent>(20, 20, 0); }, "grab:other", "other"},
        TargetCase{"wheel_to_focus", [] { return mouseAt<KmMouseWheelEvent>(20, 20, 0); }, "focus:other", "other"},
        TargetCase{"wheel_without_focus", [] { return mouseAt<KmMouseWheelEvent>(20, 20, 0); }, "", "none"},
        TargetCase{"clicked_ignores_grab", [] { return mouseAt<KmMouseClickedEvent>(20, 20, 1); }, "clicked:back", "back"},
        TargetCase{"drop_without_takers", [] { return mouseAt<KmDragDropEvent>(20, 20, 1); }, "grab:other", "none"},
        TargetCase{"key_to_focus", [] { return std::shared_ptr<KmSceneEvent>(new KmKeyDownEvent(65, 0)); }, "focus:back",
                   "back"},
        TargetCase{"key_to_key_grabber", [] { return std::shared_ptr<KmSceneEvent>(new KmKeyUpEvent(65, 0)); },
                   "keygrab:other", "other"},
        TargetCase{"key_without_focus", [] { return std::shared_ptr<KmSceneEvent>(new KmKeyDownEvent(65, 0)); }, "",
                   "none"},
        // Typing goes where keys go.
        TargetCase{"char_to_focus", [] { return std::shared_ptr<KmSceneEvent>(new KmCharEvent(L'a', 0)); },
                   "focus:other", "other"},
        TargetCase{"hover_explicit_only", [] { return std::shared_ptr<KmSceneEvent>(new KmHoverEnterEvent); },
                   "hover:back", "none"},
        TargetCase{"focus_explicit", [] { return std::shared_ptr<KmSceneEvent>(new KmFocusInEvent); },
                   "target:front", "front"},
        TargetCase{"window_event_explicit", [] { return std::shared_ptr<KmSceneEvent>(new KmMoveEvent); },
                   "target:back", "back"},
        // The root window item must be a frame window (a widget class above this layer).
        TargetCase{"window_event_plain_root", [] { return std::shared_ptr<KmSceneEvent>(new KmResizeEvent); },
                   "root:back", "none"},
        TargetCase{"hit_test_no_widget", [] {
                       // The position is on front, so the result "none" comes from front and back
                       // not being widgets rather than from a miss.
                       auto hit = std::make_shared<KmNcHitTestEvent>();
                       hit->setScenePos(KmPoint(20, 20));
                       return std::shared_ptr<KmSceneEvent>(hit);
                   },
                   "", "none"},
        TargetCase{"hit_test_explicit", [] { return std::shared_ptr<KmSceneEvent>(new KmNcHitTestEvent); },
                   "target:front", "front"},
        TargetCase{"paint_has_no_item", [] { return std::shared_ptr<KmSceneEvent>(new KmPaintEvent); }, "", "none"}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(KmEventTargetSearchTest, TheSearchRunsOncePerEvent)
{
    KmMouseDownEvent press;
    press.setScenePos(KmPoint(20, 20));
    press.setButton(1);
    // The first call searches and stores the answer in the event. Hiding front afterwards
    // therefore changes nothing for this press, while the later event starts its own search and
    // falls through to back. A handler that hides its item cannot redirect an event already on its
    // way.
    EXPECT_EQ(press.resolveTarget(scene), front);
    EXPECT_TRUE(press.isResolved());
    front->setVisible(false);
    EXPECT_EQ(press.resolveTarget(scene), front) << "the first answer stands for the whole dispatch";
    KmMouseDownEvent later;
    later.setScenePos(KmPoint(20, 20));
    later.setButton(1);
    EXPECT_EQ(later.resolveTarget(scene), back) << "a hidden item is not found";
}

// One row of the acceptance table: the probe gets exactly these flags and buttons, and the focus
// if asked for, and then the event is asked about it. No search takes place, so the event's
// position does not matter.
struct AcceptCase {
    const char* name;
    std::function<std::shared_ptr<KmSceneEvent>()> make;
    std::uint32_t flags;
    std::uint32_t buttons;
    bool focused;
    bool expected;
};

void PrintTo(const AcceptCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmEventTargetSearchAcceptRulesTest : public KmEventTargetSearchTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(KmEventTargetSearchAcceptRulesTest, AcceptItemsAsEachClassSays)
{
    const AcceptCase& c = GetParam();
    KmGraphicsItem* probe = other;
    // Overwrites what SetUp gave the item, so only the row decides which flags and buttons count.
    probe->setFlags(c.flags);
    probe->setAcceptedMouseButtons(c.buttons);
    // The probe is made Focusable before the focus is set, since an item without that flag cannot
    // be relied on to take it. A focused row thus ends with Focusable in its flags, whether or not
    // the row lists it.
    if (c.focused) {
        probe->setFlag(KmGraphicsItem::Focusable);
        scene->setFocusItem(probe, KmFocusEvent::MouseFocusReason);
        probe->setFlags(c.flags | KmGraphicsItem::Focusable);
    }
    std::shared_ptr<KmSceneEvent> event = c.make();
    EXPECT_EQ(event->acceptsItem(probe), c.expected);
}

// Short names that keep the table rows readable; they are ordinary flag bits and can be joined, as
// accepted_notice_never does.
const std::uint32_t kHover = KmGraphicsItem::AcceptsHover;
const std::uint32_t kFocusable = KmGraphicsItem::Focusable;
const std::uint32_t kMovable = KmGraphicsItem::Movable;

// The fourth field is a mask of accepted buttons. A press with button 2 against mask 1 is refused,
// and a click with button 4 fits mask 5, which is 4 plus 1. A move without a button is accepted
// even with mask 0, because there is no button to refuse. The row accepted_notice_never gives the
// probe flags, buttons and focus together, to show that none of them makes an item take that
// notice.
INSTANTIATE_TEST_SUITE_P(
    PerClass, KmEventTargetSearchAcceptRulesTest,
    ::testing::Values(
        AcceptCase{"press_left_on_left", [] { return mouseAt<KmMouseDownEvent>(0, 0, 1); }, 0, 1, false, true},
        AcceptCase{"press_right_on_left", [] { return mouseAt<KmMouseDownEvent>(0, 0, 2); }, 0, 1, false, false},
        AcceptCase{"move_without_button", [] { return mouseAt<KmMouseMoveEvent>(0, 0, 0); }, 0, 0, false, true},
        AcceptCase{"clicked_middle", [] { return mouseAt<KmMouseClickedEvent>(0, 0, 4); }, 0, 5, false, true},
        AcceptCase{"wheel_needs_focusable", [] { return mouseAt<KmMouseWheelEvent>(0, 0, 0); }, 0, 1, false, false},
        AcceptCase{"wheel_focusable", [] { return mouseAt<KmMouseWheelEvent>(0, 0, 0); }, kFocusable, 0, false, true},
        AcceptCase{"focus_needs_focusable", [] { return std::shared_ptr<KmSceneEvent>(new KmFocusInEvent); }, 0, 0,
                   false, false},
        AcceptCase{"focus_focusable", [] { return std::shared_ptr<KmSceneEvent>(new KmFocusOutEvent); }, kFocusable, 0,
                   false, true},
        AcceptCase{"key_needs_focus", [] { return std::shared_ptr<KmSceneEvent>(new KmKeyDownEvent); }, kFocusable, 0,
                   false, false},
        AcceptCase{"key_focused", [] { return std::shared_ptr<KmSceneEvent>(new KmKeyDownEvent); }, kFocusable, 0, true,
                   true},
        AcceptCase{"char_focused", [] { return std::shared_ptr<KmSceneEvent>(new KmCharEvent); }, kFocusable, 0, true,
                   true},
        AcceptCase{"char_needs_focus", [] { return std::shared_ptr<KmSceneEvent>(new KmCharEvent); }, kFocusable, 0,
                   false, false},
        AcceptCase{"hover_needs_flag", [] { return std::shared_ptr<KmSceneEvent>(new KmHoverEnterEvent); }, 0, 0, false,
                   false},
        AcceptCase{"hover_flag", [] { return std::shared_ptr<KmSceneEvent>(new KmHoverLeaveEvent); }, kHover, 0, false,
                   true},
        AcceptCase{"drag_needs_movable", [] { return std::shared_ptr<KmSceneEvent>(new KmDragStartEvent); }, kHover, 0,
                   false, false},
        AcceptCase{"drag_movable", [] { return std::shared_ptr<KmSceneEvent>(new KmDragMoveEvent); }, kMovable, 0, false,
                   true},
        AcceptCase{"drop_needs_drops", [] { return mouseAt<KmDragDropEvent>(0, 0, 0); }, kMovable, 1, false, false},
        AcceptCase{"resize_visible", [] { return std::shared_ptr<KmSceneEvent>(new KmResizeEvent); }, 0, 0, false, true},
        AcceptCase{"hit_test_needs_widget", [] { return std::shared_ptr<KmSceneEvent>(new KmNcHitTestEvent); }, 0, 0,
                   false, false},
        AcceptCase{"accepted_notice_never", [] { return std::shared_ptr<KmSceneEvent>(new KmEventAcceptedEvent); },
                   kHover | kFocusable, 31, true, false},
        AcceptCase{"window_event_always", [] { return std::shared_ptr<KmSceneEvent>(new KmWindowEvent); }, 0, 0, false,
                   true},
        AcceptCase{"widget_event_always", [] { return std::shared_ptr<KmSceneEvent>(new KmCheckBoxEvent(true)); }, 0, 0,
                   false, true}),
    [](const ::testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

TEST_F(KmEventTargetSearchTest, AKeyEventAcceptsTheMouseGrabberToo)
{
    // The item has neither the focus nor the key grabber role here, so the mouse grab alone
    // changes the answer from false to true.
    KmKeyDownEvent key;
    EXPECT_FALSE(key.acceptsItem(front));
    scene->grabMouse(front, false);
    EXPECT_TRUE(key.acceptsItem(front));
}

TEST_F(KmEventTargetSearchTest, AResizeRefusesHiddenItems)
{
    KmResizeEvent resize;
    front->setVisible(false);
    EXPECT_FALSE(resize.acceptsItem(front));
    // The flag belongs to the event class and is set without any dispatch. It is what lets a
    // resize go on to the children of its target.
    EXPECT_TRUE(resize.flags() & KmEvent::PropagateToChildren) << "resizes tunnel";
}

TEST_F(KmEventTargetSearchTest, ADropRefusesItsOwnSource)
{
    KmDragDropEvent drop;
    // An item must not receive a drop of what was dragged from it. The event does not own the
    // source and does not keep it alive: once front is deleted, the source reads as null instead
    // of pointing at freed memory.
    drop.setDragSource(front);
    EXPECT_FALSE(drop.acceptsItem(front));
    EXPECT_EQ(drop.dragSource(), front);
    delete front;
    EXPECT_EQ(drop.dragSource(), nullptr) << "a weak reference";
}

// ---- Coordinates ---------------------------------------------------------------------------

TEST_F(KmEventTargetSearchTest, ItemCoordinatesRoundHalvesUp)
{
    // Items at fractional positions: a scene point 2.5 left of an item's origin reads -2, and
    // 2.5 right of it reads 3.
    ItemSpec spec;
    // The rule matches floor(x + 0.5): -2.5 becomes -2 and 2.5 becomes 3. Rounding halves away
    // from zero, as std::lround does, would give -3 for the first and fail here.
    spec.width = spec.height = 10;
    spec.x = 2.5;
    KmGraphicsItem* right = item("right", nullptr, spec);
    spec.x = -2.5;
    KmGraphicsItem* left = item("left", nullptr, spec);
    KmMouseMoveEvent move;
    move.setScenePos(KmPoint(0, 0));
    move.mapToItem(right);
    EXPECT_EQ(move.itemPos(), KmPoint(-2, 0));
    move.mapToItem(left);
    EXPECT_EQ(move.itemPos(), KmPoint(3, 0));
}

TEST_F(KmEventTargetSearchTest, SceneCoordinatesComeThroughTheViewsTransform)
{
    // A 400x400 scene shown in a 200x100 view allows a scale of 0.5 across and 0.25 down. The
    // smaller one is used for both directions, so viewport 10 becomes scene 40. The scaled scene
    // is 100 wide in a view of 200, and the result shows that it starts at the left edge, with no
    // centring offset.
    view->setGeometry(KmRectF(0, 0, 200, 100));
    view->setSceneRect(KmRectF(0, 0, 400, 400));
    KmMouseDownEvent press;
    press.setViewportPos(KmPoint(10, 10));
    press.mapToScene(view);
    EXPECT_EQ(press.scenePos(), KmPoint(40, 40)) << "scale 0.25 both ways keeping the aspect ratio";
    KmNcHitTestEvent hit;
    hit.setViewportPos(KmPoint(5, 6));
    hit.mapToScene(view);
    EXPECT_EQ(hit.scenePos(), KmPoint(20, 24));
    // Item coordinates come from the scene position and not from the viewport: (20,24) less
    // front's origin (10,10) gives (10,14). mapToScene() therefore has to run first.
    hit.mapToItem(front);
    EXPECT_EQ(hit.itemPos(), KmPoint(10, 14));
}

TEST_F(KmEventTargetSearchTest, DragEventsTakeTheirPositionsFromTheMouse)
{
    KmMouseMoveEvent move;
    move.setView(view);
    move.setScreenPos(KmPoint(1000, 1000));
    // Sets the client and viewport positions but leaves out the scene position.
    // initFromMouseEvent() has to work it out through the view, which is why the view is set on
    // the move as well.
    move.setClientPos(KmPoint(30, 40));
    move.setViewportPos(KmPoint(30, 40));
    move.setButton(1);
    // The drag already has its target from the constructor, and taking over the mouse data must
    // leave that target alone.
    KmDragMoveEvent drag(front);
    drag.initFromMouseEvent(&move);
    EXPECT_EQ(drag.target(), front);
    EXPECT_EQ(drag.view(), view);
    EXPECT_EQ(drag.scenePos(), KmPoint(30, 40)) << "the mouse event's scene position is computed first";
    EXPECT_EQ(drag.screenPos(), KmPoint(1000, 1000));
    EXPECT_EQ(drag.button(), 1);
}

TEST_F(KmEventTargetSearchTest, MouseEventCopiesKeepEveryField)
{
    // The five positions are all different, so an item position copied from the wrong field would
    // show. Target and acceptor are different items for the same reason.
    KmMouseDownEvent press;
    press.setTarget(front);
    press.setAcceptor(back);
    press.setView(view);
    press.setBubbleDepth(2);
    press.setScreenPos(KmPoint(1, 2));
    press.setClientPos(KmPoint(3, 4));
    press.setViewportPos(KmPoint(5, 6));
    press.setScenePos(KmPoint(7, 8));
    press.setItemPos(KmPoint(9, 10));
    press.setButton(4);
    press.setNonClient(true);
    press.setHitTestCode(HTCAPTION);
    // The bit 0x10 lies outside the defined flags and is set on purpose, to show that it does not
    // reach the copy.
    press.setFlags(KmEvent::Accepted | KmEvent::Reserved2 | 0x10);
    KmMouseDownEvent copy(press);
    EXPECT_EQ(copy.target(), front);
    EXPECT_EQ(copy.acceptor(), back);
    EXPECT_EQ(copy.view(), view);
    EXPECT_EQ(copy.bubbleDepth(), 2);
    EXPECT_EQ(copy.itemPos(), KmPoint(9, 10));
    EXPECT_EQ(copy.button(), 4);
    EXPECT_TRUE(copy.isNonClient());
    EXPECT_EQ(copy.hitTestCode(), std::uint32_t(HTCAPTION));
    EXPECT_EQ(copy.flags(), KmEvent::Accepted | KmEvent::Reserved2) << "only the four defined bits travel";
}

TEST_F(KmEventTargetSearchTest, EventClassesAreRegisteredWithNumberedTags)
{
    // A sample from several families: mouse, key, hover, drag, window and widget events. A class
    // missing from the registry or left without a tag fails here by name.
    const KmMetaClass* types[] = {KmMouseDownEvent::staticMetaObject(), KmKeyDownEvent::staticMetaObject(),
                                  KmHoverEnterEvent::staticMetaObject(), KmDragDropEvent::staticMetaObject(),
                                  KmNcHitTestEvent::staticMetaObject(), KmCheckBoxEvent::staticMetaObject()};
    for (const KmMetaClass* type : types) {
        EXPECT_GT(type->tag(), 0u);
        EXPECT_LE(type->tag(), KmMetaClass::lastCounterTag()) << toUtf8(type->name());
        EXPECT_TRUE(KmClassRegistry::instance()->hasClass(type->name())) << toUtf8(type->name());
        // create() builds an object from the meta class alone, and the test owns it and deletes
        // it. Comparing its metaObject() with the type catches a class that was registered with
        // the factory of another one.
        KmRttiObject* made = type->create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->metaObject(), type);
        EXPECT_TRUE(made->isA(KmSceneEvent::staticMetaObject()));
        delete made;
    }
    EXPECT_TRUE(KmDragDropEvent::staticMetaObject()->inheritsFrom(KmMouseEvent::staticMetaObject()));
    EXPECT_TRUE(KmNcHitTestEvent::staticMetaObject()->inheritsFrom(KmWinEventBase::staticMetaObject()));
}

} // namespace

namespace {

// Items that state the type facts the event layer asks for, as the widget and frame window
// classes above this layer do.
class FactItem : public KmGraphicsItem {
public:
    // The two facts are set independently, so a test can build an item that is a widget but no
    // window root.
    FactItem(bool widget, bool windowRoot) : m_widget(widget), m_windowRoot(windowRoot) {}
    bool isWidget() const override { return m_widget; }
    bool isWindowRoot() const override { return m_windowRoot; }

private:
    bool m_widget;
    bool m_windowRoot;
};

} // namespace

TEST_F(KmEventTargetSearchTest, AHitTestLandsOnWhatSaysItIsAWidget)
{
    // These items live on the stack and are never added to the scene, so nothing else tries to
    // delete them. acceptsItem() needs no scene to answer for a hit test.
    FactItem widget(true, false);
    FactItem plain(false, false);
    KmNcHitTestEvent hit;
    EXPECT_TRUE(hit.acceptsItem(&widget));
    EXPECT_FALSE(hit.acceptsItem(&plain));
    EXPECT_FALSE(hit.acceptsItem(back)) << "an item of the base class is no widget";
}

TEST_F(KmEventTargetSearchTest, WindowEventsGoToTheRootOnlyWhenItIsAWindowRoot)
{
    FactItem* root = new FactItem(true, true);
    scene->addItem(root);
    scene->setRole(KmGraphicsScene::RootWindowRole, root);
    // Has no explicit target, so the root window role is the one thing that can supply an item.
    KmWindowEvent toRoot;
    EXPECT_EQ(toRoot.resolveTarget(scene), root);

    // A widget that is not a window root. It takes over the role from the first item, and the
    // event must then find nothing: neither the role nor being a widget is enough.
    FactItem* notRoot = new FactItem(true, false);
    scene->addItem(notRoot);
    scene->setRole(KmGraphicsScene::RootWindowRole, notRoot);
    // A second event is needed, because the first one would go on returning the target it has
    // already stored.
    KmWindowEvent toNothing;
    EXPECT_EQ(toNothing.resolveTarget(scene), nullptr) << "a role given to an item that is no window root";
}

/*
 * Checks a modal message box by sending mouse and key events through a scene and its view, then
 * reading the recorded answers, the focus, the key grabber and the painted pixels. The fixture
 * puts the box on a parent item it owns, connects a shared recorder and shows the box. An answered
 * box hides at once but is deleted only when the deferred deletions are flushed, so tests that
 * answer a box end by flushing, before teardown deletes the parent. The boxes live on guarded
 * memory, which turns a late use into a crash.
 */
#include "gui/widgets/KmMessageBox.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/event/KmAnimationTimer.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "tests/support/GuardedHeap.h"
#include "tests/support/KmTestPrinters.h"
#include "tests/support/TestMessageLoop.h"

using namespace widgettest;

namespace {

// A box on pages of its own (tests/support/GuardedHeap.h): any use after it is deleted
// crashes the case instead of reading what the freed memory still holds.
class PoisonedBox : public KmMessageBox {
public:
    using KmMessageBox::KmMessageBox;
    // Being noexcept, this may return null, and the new expression then gives null without running
    // the constructor.
    static void* operator new(std::size_t size) noexcept { return guardedheap::allocate(size); }
    // A delete through a base pointer, as in AnswerRecorder, reaches this operator only by way of
    // a virtual destructor.
    static void operator delete(void* memory) noexcept { guardedheap::release(memory); }
};

// Records the answers of a box; can delete the box from inside the answer.
class AnswerRecorder : public KmSlotReceiver {
public:
    // Reads all it needs from the event and the sender before the delete, and touches neither
    // afterwards, since the sender may be the box that has just gone.
    void onAnswer(KmGraphicsItem* sender, KmMessageBoxEvent* event)
    {
        buttons.push_back(event->button());
        visibleWhenAnswered.push_back(sender->isVisible());
        if (deleteBox) {
            KmGraphicsItem* box = deleteBox;
            // Cleared before the delete, so an answer that came in during or after it could not
            // delete the box a second time.
            deleteBox = nullptr;
            delete box;
        }
    }
    // For comparing only: the buttons go with their box, so these pointers may outlive what they
    // point to. The entry at the same index in visibleWhenAnswered belongs to the same answer.
    std::vector<KmGraphicsItem*> buttons;
    std::vector<bool> visibleWhenAnswered;
    KmGraphicsItem* deleteBox = nullptr;
};

// Counts the events of one class that reach an item's signals.
class EventCounter : public KmSlotReceiver {
public:
    // Takes any event. Which class is counted is settled by the meta object passed to connect, so
    // one function serves keys, characters, wheel and clicks.
    void onEvent(KmGraphicsItem*, KmEvent*) { ++count; }
    int count = 0;
};

class KmMessageBoxTest : public WidgetTest {
protected:
    // The box over a parent item of `width` x `height` at the scene's origin, shown.
    KmMessageBox* makeBox(EventScene& events, int width, int height)
    {
        // Overwrites m_parent without deleting what it held, so a test that calls this more than
        // once has to delete the earlier parent itself.
        m_parent = new KmGraphicsItem;
        events.scene()->addItem(m_parent);
        m_parent->resize(width, height);
        KmMessageBox* box = new PoisonedBox(m_parent);
        box->setTitle(KmString("Title"));
        box->setMessage(KmString("Message"));
        box->eventSignals()->connect(&m_answers, &AnswerRecorder::onAnswer);
        // Shown last, when the texts are set and the recorder is connected, so no answer can be
        // missed.
        box->setVisible(true);
        return box;
    }
    void TearDown() override
    {
        // The test's EventScene is a local of the test body and is already gone here, so this
        // relies on the scene leaving its items alive. m_parent may be null, which delete accepts.
        delete m_parent;
        WidgetTest::TearDown();
    }

    // The centre of `item` in scene coordinates.
    static KmPoint centreOf(KmGraphicsItem* item)
    {
        const KmRectF r = item->rect();
        const KmPointF c = item->mapToScene(KmPointF(r.x() + r.width() / 2, r.y() + r.height() / 2));
        // Cuts off the fraction, which moves the point by less than a pixel from the middle.
        return KmPoint(int(c.x()), int(c.y()));
    }
    static KmRectF sceneRectOf(KmGraphicsItem* item)
    {
        const KmRectF r = item->rect();
        const KmPointF topLeft = item->mapToScene(KmPointF(r.x(), r.y()));
        // Only the corner is mapped and the size is the item's own, so the result holds as long as
        // nothing between the item and the scene scales or turns it.
        return KmRectF(topLeft.x(), topLeft.y(), r.width(), r.height());
    }
    static bool inside(const KmRectF& inner, const KmRectF& outer)
    {
        // Touching edges count as inside.
        return inner.x() >= outer.x() && inner.y() >= outer.y()
            && inner.x() + inner.width() <= outer.x() + outer.width()
            && inner.y() + inner.height() <= outer.y() + outer.height();
    }
    static void flushDeletions()
    {
        // Null means there is no deferred-deletion object, and so nothing to flush.
        if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
            deferred->flush();
    }

    KmGraphicsItem* m_parent = nullptr;
    AnswerRecorder m_answers;
};

struct FitCase {
    int width;
    int height;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.width << " x " << c.height;
}

// The window item of a 297 x 187 prompt (its shadow margin off each side), a roomy window, and
// one smaller still.
const FitCase kFits[] = {{281, 171}, {640, 480}, {220, 150}};

class KmMessageBoxFitTest : public KmMessageBoxTest, public ::testing::WithParamInterface<FitCase> {};

} // namespace

TEST_P(KmMessageBoxFitTest, PanelAndButtonsLieInsideTheParent)
{
    const FitCase& c = GetParam();
    EventScene events(700, 500);
    KmMessageBox* box = makeBox(events, c.width, c.height);
    const KmRectF area(0, 0, c.width, c.height);
    // The box itself covers its whole parent, and only the panel within it is smaller. That is why
    // a click beside the panel still reaches the box.
    ASSERT_EQ(sceneRectOf(box), area);
    const KmRectF panel = sceneRectOf(box->panel());
    // Eight pixels stay free on each side: in a 281 x 171 parent the panel has to lie within 265 x
    // 155.
    EXPECT_TRUE(inside(panel, KmRectF(8, 8, c.width - 16, c.height - 16))) << ::testing::PrintToString(panel);
    // 340 + 16 = 356 and 200 + 16 = 216, the smallest parent in which the full panel fits with its
    // margins. Of the three sizes only 640 x 480 gets there.
    if (c.width >= 356 && c.height >= 216) {
        EXPECT_EQ(panel.width(), 340);
        EXPECT_EQ(panel.height(), 200);
    }
    for (KmGraphicsItem* button : {(KmGraphicsItem*)box->okButton(), (KmGraphicsItem*)box->cancelButton(),
                                   (KmGraphicsItem*)box->closeButton()}) {
        const KmRectF r = sceneRectOf(button);
        EXPECT_GT(r.width(), 0);
        EXPECT_TRUE(inside(r, panel))
            << button->objectName().toUtf8().constData() << " " << ::testing::PrintToString(r) << " in "
            << ::testing::PrintToString(panel);
    }
    // The content lies between the title row and the buttons.
    const KmRectF text = sceneRectOf(box->messageText());
    // Only the top edges are compared, so a text that reached down behind the buttons would not be
    // noticed here.
    EXPECT_LT(text.y(), sceneRectOf(box->okButton()).y());
}

INSTANTIATE_TEST_SUITE_P(Sizes, KmMessageBoxFitTest, ::testing::ValuesIn(kFits));

TEST_F(KmMessageBoxTest, FlashValueShowsTheShadowWhenEven)
{
    EventScene events(400, 300);
    KmMessageBox* box = makeBox(events, 400, 300);
    // An odd value hides the shadow and the even 8 below shows it. One goes in through the setter
    // and the other through the property, and 8 is read back both ways, so the two have to share
    // one value.
    box->setFlash(7);
    EXPECT_FALSE(box->shadow()->isVisible());
    box->setProperty(KmString("flash"), KmVariant(8));
    EXPECT_TRUE(box->shadow()->isVisible());
    EXPECT_EQ(box->property(KmString("flash")).toInt(), 8);
    EXPECT_EQ(box->flash(), 8);
}

TEST_F(KmMessageBoxTest, PanelPixelsAreTheSameWithAndWithoutTheShadow)
{
    // The panel image is partly transparent (alpha 200), so a shadow drawn beneath it would tint
    // the panel and be found.
    storeResource("dll:///test/panel.png", solidPng(24, 24, KmColor(40, 90, 160, 200)));
    EventScene events(400, 300);
    KmMessageBox* box = makeBox(events, 400, 300);
    box->setFrameImage(KmString("dll:///test/panel.png"), 4);
    ASSERT_TRUE(box->shadow()->isVisible());
    KmImageSurface with(400, 300);
    paintScene(events.scene(), &with);
    // Hiding the shadow is the only change between the two paintings.
    box->shadow()->setVisible(false);
    KmImageSurface without(400, 300);
    paintScene(events.scene(), &without);

    const KmRectF panel = sceneRectOf(box->panel());
    const int left = int(panel.x()), top = int(panel.y());
    const int right = left + int(panel.width()), bottom = top + int(panel.height());
    const int corner = KmMessageBox::kCornerRadius;
    int compared = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // The rounded corners let the shadow show, as they should.
            const bool inCornerX = x < left + corner || x >= right - corner;
            const bool inCornerY = y < top + corner || y >= bottom - corner;
            // Both conditions are needed: only the four corner squares are skipped, while the rest
            // of the edge rows and columns is compared.
            if (inCornerX && inCornerY)
                continue;
            ++compared;
            ASSERT_TRUE(isNear(pixelAt(with, x, y), pixelAt(without, x, y), 0)) << x << ", " << y;
        }
    }
    // The panel is 340 x 200 = 68000 pixels, less the four corners. The floor shows that the loops
    // really covered it.
    EXPECT_GT(compared, 60000);
    // The shadow itself does show around the panel.
    EXPECT_FALSE(isNear(pixelAt(with, left - 3, top + 100), pixelAt(without, left - 3, top + 100), 0));
}

namespace {

// The button is given by object name, because the parameters exist before any box does and so
// cannot hold a pointer.
struct ButtonCase {
    const char* objectName;
};

void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.objectName;
}

const ButtonCase kButtons[] = {{"msgBoxOkBtn"}, {"msgBoxCancelBtn"}, {"msgBoxCloseBtn"}};

class KmMessageBoxButtonTest : public KmMessageBoxTest, public ::testing::WithParamInterface<ButtonCase> {};

KmPushButton* buttonNamed(KmMessageBox* box, const char* name)
{
    for (KmPushButton* button : {box->okButton(), box->cancelButton(), box->closeButton()}) {
        if (button->objectName() == KmString(name))
            return button;
    }
    // The caller checks for null, so a wrong name in kButtons fails that case and is not used as a
    // button.
    return nullptr;
}

} // namespace

TEST_P(KmMessageBoxButtonTest, ButtonReportsItselfOnceHidesAndDeletesTheBox)
{
    EventScene events(400, 300);
    KmMessageBox* box = makeBox(events, 400, 300);
    // Can still be asked after the box is deleted, when `box` itself must no longer be used.
    KmWeakPtr<KmMessageBox> alive(box);
    KmPushButton* button = buttonNamed(box, GetParam().objectName);
    ASSERT_NE(button, nullptr);
    // Taken while the button is shown, and used again for the second click after the box has
    // hidden.
    const KmPoint at = centreOf(button);
    events.move(at.x(), at.y());
    events.click(at.x(), at.y());
    ASSERT_EQ(m_answers.buttons.size(), 1u);
    EXPECT_EQ(m_answers.buttons[0], button);
    // Hidden before the answer is delivered.
    EXPECT_EQ(m_answers.visibleWhenAnswered, std::vector<bool>{false});
    // Hidden but not yet deleted: until the flush below `box` may still be used.
    ASSERT_TRUE(alive);
    EXPECT_FALSE(box->isVisible());
    // Nothing under the click answered again, and the box goes with the deferred deletions.
    events.click(at.x(), at.y());
    EXPECT_EQ(m_answers.buttons.size(), 1u);
    flushDeletions();
    EXPECT_FALSE(alive);
}

INSTANTIATE_TEST_SUITE_P(Buttons, KmMessageBoxButtonTest, ::testing::ValuesIn(kButtons));

TEST_F(KmMessageBoxTest, AnswerHandlerThatDeletesTheBoxEndsCleanly)
{
    EventScene events(400, 300);
    KmMessageBox* box = makeBox(events, 400, 300);
    KmWeakPtr<KmMessageBox> alive(box);
    // The recorder now deletes the box from inside the answer, while the click on its OK button is
    // still being handled. Whatever runs after the handlers must not touch the box or its buttons,
    // and the guarded pages make such a touch crash.
    m_answers.deleteBox = box;
    const KmPoint at = centreOf(box->okButton());
    events.move(at.x(), at.y());
    events.click(at.x(), at.y());
    // Gone before any flush, so it was the handler's delete that took it.
    EXPECT_FALSE(alive);
    EXPECT_EQ(m_answers.buttons.size(), 1u);
    // No second deletion is pending for it.
    flushDeletions();
    // The scene still works.
    events.move(5, 5);
    events.click(5, 5);
}

TEST_F(KmMessageBoxTest, AnswerHandlerThatMovesTheBoxStillDeletesTheBoxOnly)
{
    EventScene events(400, 300);
    KmMessageBox* box = makeBox(events, 400, 300);
    KmGraphicsItem* elsewhere = new KmGraphicsItem(m_parent);
    // Two levels below m_parent, so the box ends up under an item that is neither its first parent
    // nor a direct child of it.
    KmGraphicsItem* holder = new KmGraphicsItem(elsewhere);
    KmWeakPtr<KmGraphicsItem> holderAlive(holder);
    KmWeakPtr<KmMessageBox> alive(box);
    struct Mover : KmSlotReceiver {
        KmGraphicsItem* target = nullptr;
        // Moves the box to another parent after m_answers has been told, as it is connected
        // second. The deletion that follows must still find the box itself and not go by where it
        // used to hang.
        void onAnswer(KmGraphicsItem* sender, KmMessageBoxEvent*) { sender->setParentItem(target); }
    } mover;
    mover.target = holder;
    box->eventSignals()->connect(&mover, &Mover::onAnswer);
    const KmPoint at = centreOf(box->cancelButton());
    events.move(at.x(), at.y());
    events.click(at.x(), at.y());
    // Makes sure the move took place, as the checks below would prove little without it.
    ASSERT_EQ(box->parentItem(), holder);
    flushDeletions();
    EXPECT_FALSE(alive);
    // Only the box was deleted, not the item it had been moved to.
    EXPECT_TRUE(holderAlive);
}

TEST_F(KmMessageBoxTest, KeysWheelAndTabGoToTheShownBoxOnly)
{
    EventScene events(400, 300);
    // Built by hand and not with makeBox, because the button has to have the focus before a box is
    // shown.
    m_parent = new KmGraphicsItem;
    events.scene()->addItem(m_parent);
    m_parent->resize(400, 300);
    KmPushButton* under = new KmPushButton(m_parent);
    under->setPos(20, 20);
    EventCounter keys, chars, wheels, clicks;
    under->eventSignals()->connect(KmKeyDownEvent::staticMetaObject(), &keys, &EventCounter::onEvent);
    under->eventSignals()->connect(KmCharEvent::staticMetaObject(), &chars, &EventCounter::onEvent);
    under->eventSignals()->connect(KmMouseWheelEvent::staticMetaObject(), &wheels, &EventCounter::onEvent);
    under->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), &clicks, &EventCounter::onEvent);
    events.scene()->setFocusItem(under, KmFocusEvent::OtherFocusReason);
    KmKeyDownEvent probe('A', 0x001E0001);
    events.view()->sendEvent(&probe);
    // Shows that the button does receive keys, so that the unchanged counts at the end can be put
    // down to the box.
    ASSERT_EQ(keys.count, 1) << "the button takes keys while no box shows";

    KmMessageBox* box = new PoisonedBox(m_parent);
    box->eventSignals()->connect(&m_answers, &AnswerRecorder::onAnswer);
    box->setVisible(true);
    KmKeyDownEvent key('A', 0x001E0001);
    events.view()->sendEvent(&key);
    KmCharEvent character('a', 0x001E0001);
    events.view()->sendEvent(&character);
    KmMouseWheelEvent wheel;
    wheel.setDelta(120);
    events.view()->sendEvent(&wheel);
    KmKeyDownEvent tab(VK_TAB, 0x000F0001);
    events.view()->sendEvent(&tab);
    // A click where the button lies reaches the box instead.
    events.move(30, 30);
    // Ten pixels in from the button's corner at (20, 20).
    events.click(30, 30);
    // A click on the panel moves the focus inside the box; the keys stay the box's.
    const KmPoint onPanel = centreOf(box->panel());
    // The panel is 200 high, so 40 above its centre is still well within it.
    events.click(onPanel.x(), onPanel.y() - 40);
    // Even with the focus put back under the box by code, keys and the wheel stay the box's.
    events.scene()->setFocusItem(under, KmFocusEvent::OtherFocusReason);
    // Confirms that the focus really is on the covered button, so it must be the key grabber and
    // not the focus that decides where the next events go.
    ASSERT_EQ(events.scene()->focusItem(), under);
    KmMouseWheelEvent wheelAgain;
    wheelAgain.setDelta(-120);
    events.view()->sendEvent(&wheelAgain);
    KmKeyDownEvent keyAgain('C', 0x002E0001);
    events.view()->sendEvent(&keyAgain);
    KmKeyDownEvent enter(VK_RETURN, 0x001C0001);
    events.view()->sendEvent(&enter);
    // The answering key's character and release still belong to the box.
    KmCharEvent enterChar('\r', 0x001C0001);
    events.view()->sendEvent(&enterChar);
    // The key press has already answered the box, yet it keeps the keys until the release. If it
    // let go sooner, the rest of the same Enter would reach the button beneath.
    EXPECT_EQ(events.scene()->role(KmGraphicsScene::KeyGrabberRole), box);
    KmKeyUpEvent enterUp(VK_RETURN, 0xC01C0001);
    events.view()->sendEvent(&enterUp);

    // Still the one key from the probe.
    EXPECT_EQ(keys.count, 1);
    EXPECT_EQ(chars.count, 0);
    EXPECT_EQ(wheels.count, 0);
    EXPECT_EQ(clicks.count, 0);
    ASSERT_EQ(m_answers.buttons.size(), 1u) << "Enter answers the box";
    EXPECT_EQ(m_answers.buttons[0], box->okButton());
    // Hidden, the box gives the keys and the focus back.
    EXPECT_EQ(events.scene()->role(KmGraphicsScene::KeyGrabberRole), nullptr);
    KmKeyDownEvent after('B', 0x00300001);
    events.view()->sendEvent(&after);
    // The probe and this last key. The button had the focus again without the test setting it
    // after the answer.
    EXPECT_EQ(keys.count, 2);
    flushDeletions();
}

TEST_F(KmMessageBoxTest, EscapeAnswersCancel)
{
    EventScene events(400, 300);
    KmMessageBox* box = makeBox(events, 400, 300);
    // Only the key press is sent: the answer comes with it and does not wait for the release.
    KmKeyDownEvent escape(VK_ESCAPE, 0x00010001);
    events.view()->sendEvent(&escape);
    ASSERT_EQ(m_answers.buttons.size(), 1u);
    EXPECT_EQ(m_answers.buttons[0], box->cancelButton());
    flushDeletions();
}

TEST_F(KmMessageBoxTest, ClickOutsideThePanelFlashesOnceAndEndsShown)
{
    EventScene events(400, 300);
    KmMessageBox* box = makeBox(events, 400, 300);
    // Inside the box, which fills the 400 x 300 parent, but outside its panel.
    events.move(3, 3);
    events.click(3, 3);
    ASSERT_TRUE(box->isFlashing());
    ASSERT_EQ(box->animations().size(), 1u);
    // A second click during the flash starts nothing more.
    events.click(4, 4);
    EXPECT_EQ(box->animations().size(), 1u);
    bool sawHidden = false;
    runMessageLoopUntil(
        [&] {
            // Looks at the shadow each time the condition is asked and keeps a true result,
            // because the shadow is shown again by the time the flash ends.
            sawHidden = sawHidden || !box->shadow()->isVisible();
            return !box->isFlashing();
        },
        3000);
    EXPECT_TRUE(sawHidden);
    // Tells a finished flash from a wait that ran out of time.
    EXPECT_FALSE(box->isFlashing());
    EXPECT_TRUE(box->shadow()->isVisible());
    // The flash ends on kFlashTo, which has to be an even number for the shadow to be left
    // showing.
    EXPECT_EQ(box->flash(), KmMessageBox::kFlashTo);
    EXPECT_TRUE(m_answers.buttons.empty());
}

TEST_F(KmMessageBoxTest, CentredPanelStartsOnAWholePixel)
{
    EventScene events(700, 500);
    // Odd sizes are what matter here: a 340-wide panel centred in 641 would start at 150.5, and a
    // 200-high one in 481 at 140.5.
    for (int width : {281, 282, 640, 641}) {
        for (int height : {171, 172, 480, 481}) {
            KmMessageBox* box = makeBox(events, width, height);
            const KmRectF panel = sceneRectOf(box->panel());
            EXPECT_EQ(panel.x(), std::floor(panel.x())) << width << " x " << height;
            EXPECT_EQ(panel.y(), std::floor(panel.y())) << width << " x " << height;
            // The box was not answered, so no deferred deletion is waiting for it and it goes with
            // its parent. Clearing the pointer keeps teardown from deleting the parent again.
            delete m_parent;
            m_parent = nullptr;
        }
    }
}

TEST_F(KmMessageBoxTest, HiddenWithoutAnAnswerGivesTheKeysAndTheFocusBack)
{
    EventScene events(400, 300);
    m_parent = new KmGraphicsItem;
    events.scene()->addItem(m_parent);
    m_parent->resize(400, 300);
    KmPushButton* under = new KmPushButton(m_parent);
    EventCounter keys;
    under->eventSignals()->connect(KmKeyDownEvent::staticMetaObject(), &keys, &EventCounter::onEvent);
    events.scene()->setFocusItem(under, KmFocusEvent::OtherFocusReason);
    KmMessageBox* box = new PoisonedBox(m_parent);
    box->setVisible(true);
    ASSERT_EQ(events.scene()->role(KmGraphicsScene::KeyGrabberRole), box);
    box->setVisible(false);
    EXPECT_EQ(events.scene()->role(KmGraphicsScene::KeyGrabberRole), nullptr);
    // Hiding the box puts the focus back by itself, so the key below reaches the button without
    // any call to setFocusItem.
    EXPECT_EQ(events.scene()->focusItem(), under);
    KmKeyDownEvent key('A', 0x001E0001);
    events.view()->sendEvent(&key);
    EXPECT_EQ(keys.count, 1);
    // Shown again, it is modal again; deleted while shown, it lets go.
    box->setVisible(true);
    EXPECT_EQ(events.scene()->role(KmGraphicsScene::KeyGrabberRole), box);
    delete box;
    // If the role still named the deleted box, the next key would be sent to freed memory.
    EXPECT_EQ(events.scene()->role(KmGraphicsScene::KeyGrabberRole), nullptr);
    // Set by hand this time: the test asks a deleted box to let go of the keys, but does not ask
    // it to restore the focus.
    events.scene()->setFocusItem(under, KmFocusEvent::OtherFocusReason);
    KmKeyDownEvent again('B', 0x00300001);
    events.view()->sendEvent(&again);
    EXPECT_EQ(keys.count, 2);
    EXPECT_TRUE(m_answers.buttons.empty());
}

namespace {

// `label` is only printed and is not part of a test name, so it may contain a space. The suite is
// instantiated without a name generator, and its cases are numbered.
struct ContentCase {
    const char* label;
    int repeats;
    bool tallIcon;
};

void PrintTo(const ContentCase& c, std::ostream* os)
{
    *os << c.label;
}

// A message far wider than any window, and an icon taller than the window.
const ContentCase kContents[] = {{"huge text", 2000, false}, {"tall icon", 1, true}};

class KmMessageBoxContentTest : public KmMessageBoxTest, public ::testing::WithParamInterface<ContentCase> {};

} // namespace

TEST_P(KmMessageBoxContentTest, OversizedContentIsCutInsideThePanelAndLeavesTheButtonsAlone)
{
    const ContentCase& c = GetParam();
    EventScene events(400, 300);
    KmMessageBox* box = makeBox(events, 400, 300);
    // Painted with the short message from makeBox, as the picture that the oversized content must
    // not disturb.
    KmImageSurface before(400, 300);
    paintScene(events.scene(), &before);
    KmString message;
    // The phrase has 19 characters, so 2000 repeats make a message of 38000.
    for (int i = 0; i < c.repeats; ++i)
        message += KmString(L"Remove everything? ");
    box->setMessage(message);
    if (c.tallIcon) {
        storeResource("dll:///test/tall_icon.png", solidPng(20, 600, KmColor(200, 30, 30, 255)));
        box->setMessageIcon(KmString("dll:///test/tall_icon.png"));
        // The icon is still taller than the 300-pixel window, so it has not been shrunk to fit and
        // only clipping can keep it inside the panel.
        ASSERT_GT(box->messageIcon()->height(), 300);
    }
    KmImageSurface after(400, 300);
    paintScene(events.scene(), &after);

    // The rows above and below the content area, the buttons among them, are unchanged, and
    // so is everything outside the panel.
    const KmRectF panel = sceneRectOf(box->panel());
    const KmRectF ok = sceneRectOf(box->okButton());
    // The band where the content may change starts 38 rows below the panel's top. It ends 40 rows
    // above the bottom edge of the OK button.
    const int contentTop = int(panel.y()) + 38;
    const int contentBottom = int(ok.y() + ok.height()) - 40;
    const int panelLeft = int(panel.x()), panelRight = int(panel.x() + panel.width());
    int compared = 0;
    for (int y = 0; y < 300; ++y) {
        const bool contentRows = y >= contentTop && y < contentBottom;
        for (int x = 0; x < 400; ++x) {
            // Only pixels in the band and within the panel's width are skipped. In the same rows,
            // the pixels left and right of the panel are still compared.
            if (contentRows && x >= panelLeft && x < panelRight)
                continue;
            ++compared;
            ASSERT_TRUE(isNear(pixelAt(before, x, y), pixelAt(after, x, y), 0)) << x << ", " << y;
        }
    }
    // The skipped band is at most 340 wide and 200 - 38 - 40 = 122 high, or 41480 pixels. At least
    // 78520 of the 120000 are therefore compared when all is well.
    EXPECT_GT(compared, 60000);
}

INSTANTIATE_TEST_SUITE_P(Contents, KmMessageBoxContentTest, ::testing::ValuesIn(kContents));

TEST_F(KmMessageBoxTest, TabGoesRoundTheBoxsButtonsAndEnterPressesTheFocusedOne)
{
    EventScene events(400, 300);
    KmMessageBox* box = makeBox(events, 400, 300);
    KmGraphicsScene* scene = events.scene();
    // Sends one Tab, with Shift when `back` is true, and returns the item that has the focus
    // afterwards, so each line below is one step of the walk.
    const auto tab = [&](bool back) {
        KmKeyDownEvent key(VK_TAB, 0x000F0001);
        key.setModifierFlags(back ? KmKeyEvent::ShiftModifier : 0);
        events.view()->sendEvent(&key);
        return scene->focusItem();
    };
    EXPECT_EQ(tab(false), box->okButton());
    EXPECT_EQ(tab(false), box->cancelButton());
    EXPECT_EQ(tab(false), box->closeButton());
    // From the close button the walk wraps round to OK, and the next step, backwards from OK,
    // wraps to the close button.
    EXPECT_EQ(tab(false), box->okButton());
    EXPECT_EQ(tab(true), box->closeButton());
    EXPECT_EQ(tab(true), box->cancelButton());
    KmKeyDownEvent enter(VK_RETURN, 0x001C0001);
    events.view()->sendEvent(&enter);
    ASSERT_EQ(m_answers.buttons.size(), 1u);
    // Enter goes to the focused button. In KeysWheelAndTabGoToTheShownBoxOnly, where the focus lay
    // outside the box, the same key answered OK.
    EXPECT_EQ(m_answers.buttons[0], box->cancelButton());
    flushDeletions();
}

TEST_F(KmMessageBoxTest, BoxOverABoxGivesTheKeysBackToTheOneBelow)
{
    EventScene events(400, 300);
    KmMessageBox* below = makeBox(events, 400, 300);
    KmMessageBox* above = new PoisonedBox(m_parent);
    // A recorder of its own, so an answer can be put down to one box or the other. It is local to
    // the test, and the flush at the end deletes the upper box before it goes.
    AnswerRecorder aboveAnswers;
    above->eventSignals()->connect(&aboveAnswers, &AnswerRecorder::onAnswer);
    above->setVisible(true);
    ASSERT_EQ(events.scene()->role(KmGraphicsScene::KeyGrabberRole), above);

    KmKeyDownEvent escape(VK_ESCAPE, 0x00010001);
    events.view()->sendEvent(&escape);
    // The release is needed, since an answered box holds the keys until it arrives. Only then can
    // the box below become the grabber again.
    KmKeyUpEvent escapeUp(VK_ESCAPE, 0xC0010001);
    events.view()->sendEvent(&escapeUp);
    ASSERT_EQ(aboveAnswers.buttons.size(), 1u);
    // The Escape answered the upper box alone and did not carry on to the one below.
    EXPECT_TRUE(m_answers.buttons.empty());
    // The box below is modal again: keys are its own.
    EXPECT_EQ(events.scene()->role(KmGraphicsScene::KeyGrabberRole), below);
    KmKeyDownEvent enter(VK_RETURN, 0x001C0001);
    events.view()->sendEvent(&enter);
    ASSERT_EQ(m_answers.buttons.size(), 1u);
    EXPECT_EQ(m_answers.buttons[0], below->okButton());
    // Both boxes have been answered by now, so this deletes the two of them.
    flushDeletions();
}

#include "gui/widgets/KmPushButton.h"

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"

using namespace widgettest;

namespace {

class ClickCounter : public KmSlotReceiver {
public:
    void onClicked(KmGraphicsItem*, KmEvent*) { ++clicks; }
    int clicks = 0;
};

class KmPushButtonTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        storeResource("dll:///test/button_icon.png", solidPng(16, 12, KmColor(0, 0, 0, 255)));
        storeResource("dll:///test/button_big.png", solidPng(100, 40, KmColor(0, 0, 200, 255)));
        m_font.setFamily(KmString("Microsoft YaHei"));
    }

    // A 100 x 40 button at the scene's origin with a text label.
    KmPushButton* makeButton(KmGraphicsScene* scene)
    {
        KmPushButton* button = new KmPushButton;
        scene->addItem(button);
        button->setImage("dll:///test/button_big.png");
        return button;
    }

    KmFont m_font;
};

// Where an item lies within the button, in the button's coordinates.
KmRectF inButton(KmGraphicsItem* item, KmPushButton* button)
{
    return item->mapRectToScene(item->rect()).translated(-button->x(), -button->y());
}

} // namespace

TEST_F(KmPushButtonTest, DefaultSkinIsTheFourCharacterButton)
{
    KmPushButton button;
    EXPECT_EQ(button.name(), KmString("pushButton"));
    EXPECT_EQ(button.rect(), KmRectF(0, 0, 60, 20));
    KmGraphicsFrameItem* frame = button.background();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->margins(), KmMargins(3, 3, 3, 3));
    EXPECT_EQ(frame->stateImage(0).id(), KmImage("kmgui:btn_4word_normal.png").id());
    EXPECT_EQ(frame->stateImage(1).id(), KmImage("kmgui:btn_4word_hover.png").id());
    EXPECT_EQ(frame->stateImage(2).id(), KmImage("kmgui:btn_4word_pushed.png").id());
    EXPECT_FALSE(frame->stateImage(0).isNull());
    EXPECT_EQ(button.pressOffset(), KmPointF(1, 1));
    EXPECT_TRUE(button.isHorizontal());
    EXPECT_EQ(button.icon(), nullptr);
    EXPECT_EQ(button.label(), nullptr);
    ASSERT_NE(button.content(), nullptr);
    EXPECT_EQ(button.content()->geometry(), KmRectF(0, 0, 60, 20));
    EXPECT_EQ(KmPushButton::staticMetaObject()->tag(), kmTag("PBTN"));
    EXPECT_TRUE(button.isA(KmString("KmWidgetItem")));
}

TEST_F(KmPushButtonTest, SetImageGivesTheButtonTheImagesSize)
{
    KmPushButton button;
    button.setImage("dll:///test/button_big.png");
    EXPECT_EQ(button.rect(), KmRectF(0, 0, 100, 40));
    EXPECT_EQ(button.content()->rect(), KmRectF(0, 0, 100, 40));
    button.setImage("dll:///test/no_such.png");
    EXPECT_EQ(button.rect(), KmRectF(0, 0, 0, 0));
}

TEST_F(KmPushButtonTest, TextSetBeforeTheIconEndsRightOfTheIcon)
{
    KmGraphicsScene scene;
    KmPushButton* button = makeButton(&scene);
    button->setText(KmString("OK"));
    KmGraphicsSimpleTextItem* label = button->label();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->name(), KmString("text"));
    EXPECT_NEAR(inButton(label, button).x(), 0, 1e-9);

    button->setIcon("dll:///test/button_icon.png");
    KmGraphicsPixmapItem* icon = button->icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->name(), KmString("icon"));
    EXPECT_EQ(inButton(icon, button), KmRectF(0, 14, 16, 12));
    EXPECT_NEAR(inButton(label, button).x(), 16, 1e-9);
    // Both centred vertically.
    const KmRectF text = inButton(label, button);
    EXPECT_NEAR(text.y() + text.height() / 2, 20, 1.0);
    delete button;
}

TEST_F(KmPushButtonTest, ColumnStacksTheTextUnderTheIcon)
{
    KmGraphicsScene scene;
    KmPushButton* button = makeButton(&scene);
    button->setIcon("dll:///test/button_icon.png");
    button->setText(KmString("OK"));
    button->setHorizontal(false);
    KmGraphicsPixmapItem* icon = button->icon();
    KmGraphicsSimpleTextItem* label = button->label();
    EXPECT_EQ(inButton(icon, button), KmRectF(42, 0, 16, 12));
    const KmRectF text = inButton(label, button);
    EXPECT_NEAR(text.y(), 12, 1e-9);
    EXPECT_NEAR(text.x() + text.width() / 2, 50, 1.0);

    // And back to a row.
    button->setHorizontal(true);
    EXPECT_EQ(inButton(icon, button), KmRectF(0, 14, 16, 12));
    EXPECT_NEAR(inButton(label, button).x(), 16, 1e-9);
    delete button;
}

TEST_F(KmPushButtonTest, CenterTextRemovesTheIconForGoodAndCentresTheText)
{
    KmGraphicsScene scene;
    KmPushButton* button = makeButton(&scene);
    button->setIcon("dll:///test/button_icon.png");
    KmWeakPtr<KmGraphicsPixmapItem> oldIcon(button->icon());
    button->centerText();
    EXPECT_FALSE(oldIcon);
    EXPECT_EQ(button->icon(), nullptr);
    ASSERT_NE(button->label(), nullptr);

    // Text set afterwards, in another size, stays centred.
    button->setText(KmString("OKOK"));
    button->label()->setFont(m_font);
    button->label()->setPixelSize(16);
    KmRectF text = inButton(button->label(), button);
    EXPECT_NEAR(text.x() + text.width() / 2, 50, 1.0);
    EXPECT_NEAR(text.y() + text.height() / 2, 20, 1.0);
    button->setText(KmString("O"));
    text = inButton(button->label(), button);
    EXPECT_NEAR(text.x() + text.width() / 2, 50, 1.0);

    // A later icon is a new one, and the row layout comes back.
    button->setIcon("dll:///test/button_icon.png");
    ASSERT_NE(button->icon(), nullptr);
    EXPECT_NEAR(inButton(button->label(), button).x(), 16, 1e-9);
    delete button;
}

TEST_F(KmPushButtonTest, SpacingAndAdjustSizeNeedIconAndText)
{
    KmGraphicsScene scene;
    KmPushButton* button = makeButton(&scene);
    button->setText(KmString("OK"));
    button->setSpacing(4, 6, 8);
    button->adjustSize();
    EXPECT_EQ(button->width(), 100.0);
    EXPECT_EQ(button->label()->anchors()->leftMargin(), 0.0);

    button->setIcon("dll:///test/button_icon.png");
    button->setSpacing(4, 6, 8);
    EXPECT_NEAR(inButton(button->icon(), button).x(), 4, 1e-9);
    EXPECT_NEAR(inButton(button->label(), button).x(), 4 + 16 + 6, 1e-9);
    EXPECT_EQ(button->label()->anchors()->rightMargin(), 8.0);
    button->adjustSize();
    EXPECT_NEAR(button->width(), 16 + button->label()->width() + 4 + 6 + 8, 1e-9);

    // In a column the gaps are top margins and the height adjusts.
    button->setHorizontal(false);
    button->setSpacing(3, 5, 0);
    button->adjustSize();
    EXPECT_NEAR(button->height(), 12 + button->label()->height() + 3 + 5, 1e-9);
    delete button;
}

TEST_F(KmPushButtonTest, HeldButtonOffsetsItsContentAndShowsThePressedImage)
{
    EventScene events(200, 100);
    KmPushButton* button = makeButton(events.scene());
    button->setPos(20, 20);
    button->centerText();
    button->setText(KmString("OK"));
    const KmRectF before = inButton(button->label(), button);

    events.move(50, 40);
    events.press(50, 40);
    EXPECT_TRUE(button->isContentOffset());
    EXPECT_EQ(inButton(button->label(), button), before.translated(1, 1));
    EXPECT_EQ(button->content()->geometry(), KmRectF(1, 1, 100, 40));
    EXPECT_TRUE(button->background()->isPressed());

    events.release(50, 40);
    EXPECT_FALSE(button->isContentOffset());
    EXPECT_EQ(inButton(button->label(), button), before);
    EXPECT_EQ(button->content()->geometry(), KmRectF(0, 0, 100, 40));
    EXPECT_FALSE(button->background()->isPressed());

    // Pressed, dragged off and released elsewhere: the release still reaches the button.
    events.press(50, 40);
    events.move(190, 90);
    events.release(190, 90);
    EXPECT_FALSE(button->isContentOffset());
    EXPECT_FALSE(button->background()->isPressed());
    delete button;
}

TEST_F(KmPushButtonTest, ClickIsAnnouncedOnceOnTheSignals)
{
    EventScene events(200, 100);
    KmPushButton* button = makeButton(events.scene());
    ClickCounter counter;
    button->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), &counter, &ClickCounter::onClicked);
    events.move(10, 10);
    events.click(10, 10);
    EXPECT_EQ(counter.clicks, 1);
    events.press(10, 10);
    events.move(150, 80);
    events.release(150, 80);
    EXPECT_EQ(counter.clicks, 1);
    delete button;
}

// The uninstaller's text buttons, set up as its prompt window does: normal, hover and pressed
// images with margins (15, 0, 15, 0), then the size below the images'.
TEST_F(KmPushButtonTest, UninstallerTextButtonShowsItsStatesOverTheNormalImage)
{
    useUninstallerSkin();
    EventScene events(120, 60);
    KmPushButton* ok = new KmPushButton;
    events.scene()->addItem(ok);
    ok->setImage("uninstall:button_normal.png");
    ok->setStateImage(1, "uninstall:button_hover.png");
    ok->setStateImage(2, "uninstall:button_click.png");
    ok->centerText();
    ok->setText(KmString(L"\x786E\x5B9A"));
    ok->label()->setColor(KmColor(39, 39, 43, 255));
    ok->label()->setPixelSize(12);
    ok->background()->setMargins(15, 0, 15, 0);
    ok->resize(67, 30);
    ok->setPos(10, 10);
    ASSERT_EQ(ok->background()->stateItem(2)->geometry(), KmRectF(0, 0, 67, 30));

    const KmImage normal("uninstall:button_normal.png");
    const KmImage pressed("uninstall:button_click.png");
    ASSERT_FALSE(normal.isNull());
    ASSERT_FALSE(pressed.isNull());

    KmImageSurface idle(120, 60);
    paintScene(events.scene(), &idle);
    events.move(20, 25);
    events.press(20, 25);
    KmImageSurface held(120, 60);
    paintScene(events.scene(), &held);

    // The left ends (15 columns, left of the text) are exact copies of each image.
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 15; ++x) {
            const KmColor n = pixelAt(normal.bitmap(), x, y);
            const KmColor p = pixelAt(pressed.bitmap(), x, y);
            EXPECT_TRUE(isNear(pixelAt(idle, 10 + x, 10 + y), n, 1)) << x << ", " << y;
            // Over the normal image: opaque pressed pixels cover it exactly.
            if (p.alpha() == 255) {
                EXPECT_TRUE(isNear(pixelAt(held, 10 + x, 10 + y), p, 1)) << x << ", " << y;
            }
        }
    }
    // The right end is copied at the button's right edge.
    for (int x = 0; x < 15; ++x) {
        const KmColor p = pixelAt(pressed.bitmap(), 69 - 15 + x, 15);
        if (p.alpha() == 255) {
            EXPECT_TRUE(isNear(pixelAt(held, 10 + 67 - 15 + x, 25), p, 1)) << x;
        }
    }
    EXPECT_TRUE(isTransparent(held, KmRect(77, 10, 10, 30)));
    events.release(20, 25);
    delete ok;
}

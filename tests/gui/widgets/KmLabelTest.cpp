// The label: its size follows its text, it lets presses through, and its text is drawn
// centred.

#include "gui/widgets/KmLabel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "WidgetTestSupport.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmTransform.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/widgets/KmGraphicsRectItem.h"

using namespace widgettest;

namespace {

class KmLabelTest : public WidgetTest {};

// The name of the prompt's shortcut, Chinese text with Latin letters in it.
const wchar_t kShortcutName[] = L"\x5378\x8F7DQX\x8BED\x97F3";

// The rectangle is in the text item's own coordinates, so it must be mapped before it is compared
// with the label's. It is empty when there is no text item.
KmRectF textRect(const KmLabel& label)
{
    return label.textItem() ? label.textItem()->rect() : KmRectF();
}

// Pixels of `surface` inside `rect` whose alpha is not 0.
int inkedIn(const KmImageSurface& surface, const KmRect& rect)
{
    // The right and bottom edges of a KmRect belong to it, hence the <= in both loops and the - 1
    // wherever a rectangle is built with fromEdges.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (pixelAt(surface, x, y).alpha() != 0)
                ++count;
    return count;
}

// `name` becomes part of the test's name, so it has to be made of letters, digits and underscores.
// The text itself is free of that rule.
struct TextCase {
    const char* name;
    const wchar_t* text;
    double pixelSize;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.pixelSize << " px";
}

class KmLabelSizeTest : public WidgetTest, public ::testing::WithParamInterface<TextCase> {};

} // namespace

TEST_P(KmLabelSizeTest, SizeIsTheTextsPlusTwoPixelsOnEachSide)
{
    const TextCase& c = GetParam();
    KmLabel label;
    // The pixel size is set before the text here. FollowsEveryChangeOfItsTextsSize does it the
    // other way round, so both orders are covered.
    label.textItem()->setPixelSize(c.pixelSize);
    label.setText(KmString(c.text));
    const KmRectF text = textRect(label);
    // Without these two checks a text that measured nothing would still pass the comparisons
    // below, with a label of 4 x 4.
    ASSERT_GT(text.width(), 0);
    ASSERT_GT(text.height(), 0);
    EXPECT_DOUBLE_EQ(label.rect().width(), text.width() + 4);
    EXPECT_DOUBLE_EQ(label.rect().height(), text.height() + 4);
    // Centred, with no offset.
    const KmRectF placed = label.textItem()->mapRectToParent(text);
    // The text's middle is compared with the label's middle in the label's coordinates. The
    // DOUBLE_EQ form allows for rounding in the last places of the sums.
    EXPECT_DOUBLE_EQ(placed.x() + placed.width() / 2, label.rect().width() / 2);
    EXPECT_DOUBLE_EQ(placed.y() + placed.height() / 2, label.rect().height() / 2);
}

INSTANTIATE_TEST_SUITE_P(Texts, KmLabelSizeTest,
                         ::testing::Values(TextCase{"latin", L"Vornak", 12},
                                           TextCase{"chinese", kShortcutName, 18},
                                           TextCase{"one_letter", L"x", 30}),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(KmLabelTest, FollowsEveryChangeOfItsTextsSize)
{
    KmLabel label;
    // 2 + 2 with no text between them.
    EXPECT_EQ(label.rect().width(), 4) << "an empty label is its margins";
    label.setText(KmString("QX"));
    const double small = label.rect().width();
    // The pixel size set on the public text item, after the text: the label follows.
    label.textItem()->setPixelSize(36);
    // Only growth is asked for, as the exact width depends on the font. The next two checks then
    // tie the label to whatever the text now measures.
    EXPECT_GT(label.rect().width(), small);
    EXPECT_DOUBLE_EQ(label.rect().width(), textRect(label).width() + 4);
    EXPECT_DOUBLE_EQ(label.rect().height(), textRect(label).height() + 4);
    // A colour changes no size.
    const KmRectF before = label.rect();
    label.textItem()->setColor(KmColor(200, 0, 0, 255));
    EXPECT_EQ(label.rect(), before);
    label.setText(KmString());
    // Compared with what the text item reports for an empty text, not with a fixed 4, so the rule
    // tested is still text plus margins.
    EXPECT_EQ(label.rect().width(), textRect(label).width() + 4);
}

TEST_F(KmLabelTest, TakesNoInputSoPressesGoToWhatLiesBelow)
{
    KmLabel label;
    EXPECT_EQ(label.name(), KmString("label"));
    EXPECT_EQ(label.textItem()->name(), KmString("text"));
    // These checks cover the settings that could make the label a target. The second half of the
    // test then shows their effect on a real search.
    EXPECT_FALSE(label.testFlag(KmGraphicsItem::Focusable));
    EXPECT_FALSE(label.testFlag(KmGraphicsItem::AcceptsHover));
    EXPECT_FALSE(label.testFlag(KmGraphicsItem::StopsFocusSearch));
    EXPECT_FALSE(label.testFlag(KmGraphicsItem::StopsMouseSearch));
    EXPECT_EQ(label.focusPolicy(), 0u);
    EXPECT_EQ(label.acceptedMouseButtons(), 0u);

    EventScene events(200, 100);
    KmGraphicsRectItem* below = new KmGraphicsRectItem(nullptr, events.scene());
    // The rectangle fills the whole scene, so the pressed point lies in it wherever the label is.
    below->setGeometry(KmRectF(0, 0, 200, 100));
    // Unlike the label, whose button mask was just found to be 0, the rectangle accepts a button
    // and so can be the target.
    below->setAcceptedMouseButtons(1);
    KmLabel* over = new KmLabel;
    events.scene()->addItem(over);
    over->setText(KmString("Press here"));
    over->setPos(20, 20);
    KmMouseDownEvent press;
    // Five pixels right and down from the label's corner at (20, 20), so the point is over the
    // label as well as the rectangle.
    press.setScenePos(KmPoint(25, 25));
    press.setButton(KmMouseEvent::LeftButton);
    // The target is looked up directly and the press is not sent through the view, so the test
    // sees the choice itself and not its effects.
    KmGraphicsItem* target = press.resolveTarget(events.scene());
    EXPECT_EQ(target, below) << (target ? target->itemPath().toUtf8().constData() : "none");
    delete over;
    delete below;
}

TEST_F(KmLabelTest, DrawsItsTextInsideItselfAndNothingOutside)
{
    for (const wchar_t* text : {L"Vornak", kShortcutName}) {
        KmGraphicsScene scene;
        KmLabel* label = new KmLabel;
        scene.addItem(label);
        label->textItem()->setPixelSize(18);
        label->textItem()->setColor(KmColor(10, 20, 200, 255));
        label->setText(KmString(text));
        // Ten clear pixels to the left and above, so ink that strayed over those edges would land
        // on the surface and be counted.
        label->setPos(10, 10);
        KmImageSurface surface(120, 60);
        surface.begin();
        paintScene(&scene, &surface);
        const KmRectF r = label->geometry();
        // The edges are cut to whole pixels and the last one is inclusive: from x = 10 with a
        // width of 40 the right edge is 49. With a width of 40.5 it is 49 too, so ink in the
        // partly covered column counts as outside.
        const KmRect inside = KmRect::fromEdges(int(r.x()), int(r.y()), int(r.x() + r.width()) - 1,
                                                int(r.y() + r.height()) - 1);
        // A low floor and not an exact count, since the amount of ink depends on the font.
        EXPECT_GT(inkedIn(surface, inside), 20) << "the text is drawn";
        int outside = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (!inside.contains(KmPoint(x, y)) && pixelAt(surface, x, y).alpha() != 0)
                    ++outside;
        EXPECT_EQ(outside, 0);
        // Deleted in each round, before that round's scene goes out of scope.
        delete label;
    }
}

namespace {

struct LabelScaleCase {
    const char* name;
    double scale;
};

void PrintTo(const LabelScaleCase& c, std::ostream* os)
{
    *os << c.name << " (scale " << c.scale << ")";
}

class KmLabelScaleTest : public WidgetTest, public ::testing::WithParamInterface<LabelScaleCase> {};

} // namespace

// At a display scale the label is laid out in logical pixels and its text drawn at its size
// times the scale: the ink grows with the scale and stays inside the label's device pixels.
TEST_P(KmLabelScaleTest, TextScalesWithTheDisplayAndStaysInsideTheLabel)
{
    const double s = GetParam().scale;
    KmGraphicsScene scene;
    KmLabel* label = new KmLabel;
    scene.addItem(label);
    label->textItem()->setPixelSize(18);
    label->textItem()->setColor(KmColor(10, 20, 200, 255));
    label->setText(KmString(kShortcutName));
    label->setPos(4, 4);
    // Taken once and used for both scales: the layout is in logical pixels, and only the painter's
    // transform changes between the two paintings.
    const KmRectF r = label->geometry();
    // Paints the scene at `scale` onto a surface of its own, returns the number of inked pixels
    // and puts the smallest rectangle round them in `bounds`. The extra 4 logical pixels on the
    // right and bottom match the 4 that setPos leaves on the left and top, so ink outside the
    // label has somewhere to show.
    auto inkAt = [&](double scale, KmRect* bounds) {
        KmImageSurface surface(int((r.x() + r.width() + 4) * scale), int((r.y() + r.height() + 4) * scale));
        surface.begin();
        KmPainter painter(&surface);
        KmTransform transform;
        transform.scale(scale, scale);
        scene.drawItems(&painter, transform, KmRectF(0, 0, r.x() + r.width() + 4, r.y() + r.height() + 4));
        int count = 0;
        // The bounds start inside out, so the first inked pixel sets all four edges. If nothing is
        // inked they stay that way, with right and bottom at -1.
        int left = surface.width(), top = surface.height(), right = -1, bottom = -1;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (pixelAt(surface, x, y).alpha() != 0) {
                    ++count;
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        *bounds = KmRect::fromEdges(left, top, right, bottom);
        return count;
    };
    KmRect atOne;
    KmRect atScale;
    const int inkOne = inkAt(1.0, &atOne);
    const int inkScaled = inkAt(s, &atScale);
    // The limits below are multiples of this count, so they would mean little if the text had
    // hardly been drawn at scale 1.
    ASSERT_GT(inkOne, 20);
    // Ink area grows with the square of the scale (within what hinting moves).
    EXPECT_GT(inkScaled, inkOne * s * s * 0.6);
    EXPECT_LT(inkScaled, inkOne * s * s * 1.6 + 10);
    // Rounds outwards, so each device pixel the label touches belongs to it. Its left edge 4
    // becomes 6 at 1.5. A right edge at 45 becomes 67.5, which goes up to 68 and makes 67 the last
    // column.
    const KmRect device = KmRect::fromEdges(int(std::floor(r.x() * s)), int(std::floor(r.y() * s)),
                                            int(std::ceil((r.x() + r.width()) * s)) - 1,
                                            int(std::ceil((r.y() + r.height()) * s)) - 1);
    EXPECT_TRUE(device.contains(atScale)) << "the text stays inside the label";
    delete label;
}

INSTANTIATE_TEST_SUITE_P(Scales, KmLabelScaleTest,
                         ::testing::Values(LabelScaleCase{"dpi96", 1.0}, LabelScaleCase{"dpi144", 1.5},
                                           LabelScaleCase{"dpi192", 2.0}),
                         [](const ::testing::TestParamInfo<LabelScaleCase>& info) {
                             return std::string(info.param.name);
                         });

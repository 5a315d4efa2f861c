/*
 * Drives the anchors of a graphics item against a small fixture tree and checks the resulting
 * geometry, the reference bookkeeping and the exact debug text. Most tests set lines, margins,
 * fill or center-in on the item, then move, resize or delete a target and read the item back,
 * which shows that the layout is re-run by notifications and not just by the setter. The tabular
 * tests pass fixture items into stored lambdas, so one table row describes a whole scenario. A
 * recording subclass of the anchors logs attaches and detaches and can re-target in the middle of
 * a notification. The last group builds anchor loops and checks that they end with diagnostics,
 * while layouts without a loop stay silent.
 */
#include "gui/scene/KmAnchors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "gui/scene/KmGraphicsItem.h"
#include "tests/support/DebugCapture.h"

using coretest::DebugCapture;
using L = KmAnchorLine;

namespace {

// The diagnostic exactly as the anchors write it: the item's name, the text and a line
// feed, each followed by the stream's blank.
std::wstring diagnostic(const std::wstring& name, const std::wstring& text)
{
    // The tests compare whole strings, so the blanks count: for the name "item" and the text "T"
    // the result is "item T", a blank, a line feed and a final blank.
    return name + L" " + text + L" \n ";
}

// A parent 300 x 200 at (1000, 1000) with the anchored item and two siblings, and a child of
// the first sibling (neither parent nor sibling of the item).
class KmAnchorsTest : public ::testing::Test {
protected:
    // Most expected numbers below come from this geometry: the sibling's right edge is 100 + 60 =
    // 160, its bottom is 50 + 30 = 80, and the item is 50 x 40. Changing a value here means
    // recomputing them.
    void SetUp() override
    {
        parent.setName("parent");
        // The far-off origin is deliberate in effect: anchored positions are in the parent's
        // coordinates, so a layout that mixed in the parent's own position would be out by 1000.
        parent.setGeometry(KmRectF(1000, 1000, 300, 200));
        item = new KmGraphicsItem(&parent);
        item->setName("item");
        item->setGeometry(KmRectF(5, 6, 50, 40));
        sibling = new KmGraphicsItem(&parent);
        sibling->setName("sibling");
        sibling->setGeometry(KmRectF(100, 50, 60, 30));
        other = new KmGraphicsItem(&parent);
        other->setName("other");
        other->setGeometry(KmRectF(200, 120, 20, 10));
        nephew = new KmGraphicsItem(sibling);
        nephew->setName("nephew");
    }

    // A plain member, while the items below are created with new under a parent. There is no
    // TearDown that deletes them; their lifetime hangs on the item tree, and a test may delete one
    // early.
    KmGraphicsItem parent;
    KmGraphicsItem* item = nullptr;
    KmGraphicsItem* sibling = nullptr;
    KmGraphicsItem* other = nullptr;
    KmGraphicsItem* nephew = nullptr;
};

// ---- Validation ----------------------------------------------------------------------------

using AnchorStep = std::function<void(KmAnchors&, KmGraphicsItem* self, KmGraphicsItem* parent,
                                       KmGraphicsItem* sibling, KmGraphicsItem* nephew)>;

// One row of the refusal table. The steps take the fixture's items as arguments because the table
// is built before any fixture object exists, so the lambdas have nothing to capture.
struct ValidationCase {
    // Also becomes the last part of the test's name, so it must be unique within the table and
    // made of letters, digits or underscores.
    const char* name;
    // The one illegal call, after the legal ones of `setup` (if any).
    AnchorStep misuse;
    // The bare message; diagnostic() adds the item's name and the trailing blanks and line feed.
    const wchar_t* text;
    // May be nullptr, which gives an empty std::function. It has to be tested before the call, as
    // calling an empty one throws std::bad_function_call.
    AnchorStep setup;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const ValidationCase& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in next to the one from the fixture.
class KmAnchorsValidationTest : public KmAnchorsTest, public ::testing::WithParamInterface<ValidationCase> {};

// Applies the legal setup, takes a snapshot, makes the one illegal call and compares. A refusal
// must therefore leave the state as the setup left it, not as the fixture created it.
TEST_P(KmAnchorsValidationTest, RefusesWithOneExactDiagnosticAndChangesNothing)
{
    const ValidationCase& c = GetParam();
    KmAnchors* anchors = item->anchors();
    if (c.setup)
        c.setup(*anchors, item, &parent, sibling, nephew);
    // Taken after the setup, since its legal lines may already have moved the item or set bits in
    // the mask.
    const KmRectF before = item->geometry();
    const std::uint32_t used = anchors->usedAnchors();
    // Opened only now so that the count covers the misuse alone.
    DebugCapture debug;
    c.misuse(*anchors, item, &parent, sibling, nephew);
    // An ASSERT, not an EXPECT: the next line takes front(), which is undefined on an empty list.
    ASSERT_EQ(debug.count(), 1) << ::testing::PrintToString(debug.texts());
    EXPECT_EQ(debug.texts().front(), diagnostic(L"item", c.text));
    EXPECT_EQ(item->geometry(), before);
    EXPECT_EQ(anchors->usedAnchors(), used);
    // No setup in the table sets a fill or a center-in, so both must still be null, also after the
    // cases that try to set them.
    EXPECT_EQ(anchors->fill(), nullptr);
    EXPECT_EQ(anchors->centerIn(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, KmAnchorsValidationTest,
    ::testing::Values(
        ValidationCase{"NullItem", [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*) {
                           a.setLeft(KmAnchorLine(nullptr, L::Left));
                       },
                       L"Cannot anchor to a null item.", nullptr},
        ValidationCase{"HorizontalToVertical",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                           // The parent is a legal target, so the mismatch of axes is the only
                           // thing wrong with this call. The other axis cases follow the same
                           // pattern.
                           a.setLeft(KmAnchorLine(p, L::Top));
                       },
                       L"Cannot anchor a horizontal edge to a vertical edge.", nullptr},
        ValidationCase{"HCenterToBaseline",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                           // The baseline counts as a vertical position, like top or bottom, and
                           // so it cannot serve a horizontal center.
                           a.setHorizontalCenter(KmAnchorLine(p, L::Baseline));
                       },
                       L"Cannot anchor a horizontal edge to a vertical edge.", nullptr},
        ValidationCase{"VerticalToHorizontal",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                           a.setBottom(KmAnchorLine(p, L::Right));
                       },
                       L"Cannot anchor a vertical edge to a horizontal edge.", nullptr},
        ValidationCase{"ChildOfSibling",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem* n) {
                           a.setLeft(KmAnchorLine(n, L::Left));
                       },
                       L"Cannot anchor to an item that isn't a parent or sibling.", nullptr},
        ValidationCase{"ItemOutsideTheTree",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*) {
                           // An item without a parent, hence neither parent nor sibling of the
                           // tested item. Being static it outlives the call, so the line handed
                           // over does not point to a destroyed local.
                           static KmGraphicsItem stranger;
                           a.setTop(KmAnchorLine(&stranger, L::Top));
                       },
                       L"Cannot anchor to an item that isn't a parent or sibling.", nullptr},
        ValidationCase{"LineToSelf",
                       [](KmAnchors& a, KmGraphicsItem* s, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*) {
                           // Right to left stays on one axis, so the axis check cannot be what
                           // refuses this call.
                           a.setRight(KmAnchorLine(s, L::Left));
                       },
                       L"Cannot anchor item to self.", nullptr},
        ValidationCase{"FillSelf",
                       [](KmAnchors& a, KmGraphicsItem* s, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*) {
                           a.setFill(s);
                       },
                       L"Cannot anchor item to self.", nullptr},
        ValidationCase{"CenterInSelf",
                       [](KmAnchors& a, KmGraphicsItem* s, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*) {
                           a.setCenterIn(s);
                       },
                       L"Cannot anchor item to self.", nullptr},
        ValidationCase{"FillChildOfSibling",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem* n) {
                           a.setFill(n);
                       },
                       L"Cannot anchor to an item that isn't a parent or sibling.", nullptr},
        ValidationCase{"CenterInChildOfSibling",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem* n) {
                           a.setCenterIn(n);
                       },
                       L"Cannot anchor to an item that isn't a parent or sibling.", nullptr},
        ValidationCase{"LeftRightHCenter",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                           // Left and right already fix both position and width, which leaves
                           // nothing for a center line to decide.
                           a.setHorizontalCenter(KmAnchorLine(p, L::HCenter));
                       },
                       L"Cannot specify left, right, and hcenter anchors.",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                           a.setLeft(KmAnchorLine(p, L::Left));
                           a.setRight(KmAnchorLine(p, L::Right));
                       }},
        ValidationCase{"TopBottomVCenter",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                           // Here the bottom line comes last, after vcenter and top: the rule has
                           // to hold whichever of the three completes the set.
                           a.setBottom(KmAnchorLine(p, L::Bottom));
                       },
                       L"Cannot specify top, bottom, and vcenter anchors.",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                           a.setVerticalCenter(KmAnchorLine(p, L::VCenter));
                           a.setTop(KmAnchorLine(p, L::Top));
                       }},
        ValidationCase{"BaselineAfterTop",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                           // This case adds the baseline to an existing top line; the two cases
                           // after it start from the baseline, so the conflict is checked from
                           // both sides.
                           a.setBaseline(KmAnchorLine(p, L::Baseline));
                       },
                       L"Baseline anchor cannot be used in conjunction with top, bottom, or vcenter anchors.",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                           a.setTop(KmAnchorLine(p, L::Top));
                       }},
        ValidationCase{"BottomAfterBaseline",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem*) {
                           // In this row `s` is the fourth argument, the sibling; in the self
                           // cases above `s` is the second argument, the item itself.
                           a.setBottom(KmAnchorLine(s, L::Top));
                       },
                       L"Baseline anchor cannot be used in conjunction with top, bottom, or vcenter anchors.",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem*) {
                           a.setBaseline(KmAnchorLine(s, L::Baseline));
                       }},
        ValidationCase{"VCenterAfterBaseline",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem*) {
                           a.setVerticalCenter(KmAnchorLine(s, L::VCenter));
                       },
                       L"Baseline anchor cannot be used in conjunction with top, bottom, or vcenter anchors.",
                       [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem*) {
                           a.setBaseline(KmAnchorLine(s, L::Baseline));
                       }}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

TEST_F(KmAnchorsTest, RefusedCombinationKeepsTheEarlierLines)
{
    // Opened before the two legal lines, so the final count of 1 also proves that they were
    // accepted silently.
    DebugCapture debug;
    KmAnchors* anchors = item->anchors();
    anchors->setLeft(KmAnchorLine(&parent, L::Left));
    anchors->setRight(KmAnchorLine(&parent, L::Right));
    anchors->setHorizontalCenter(KmAnchorLine(&parent, L::HCenter));
    // usedAnchors() is a bit mask of the lines in use. The refused center must not leave its bit
    // behind, nor a target, which the next check covers.
    EXPECT_EQ(anchors->usedAnchors(), std::uint32_t(L::Left | L::Right));
    EXPECT_EQ(anchors->horizontalCenter().item(), nullptr);
    EXPECT_EQ(debug.count(), 1);
}

// ---- Layout --------------------------------------------------------------------------------

TEST_F(KmAnchorsTest, CenterInRoundsOddHalvesUp)
{
    // Half of 300 is 150. Half of the item's width 101 is 50.5, taken as 51, which puts x at 99;
    // half of its height 100 is exactly 50, which puts y at 100.
    parent.setGeometry(KmRectF(0, 0, 300, 300));
    item->setGeometry(KmRectF(0, 0, 101, 100));
    item->anchors()->setCenterIn(&parent);
    EXPECT_DOUBLE_EQ(item->x(), 99); // 150 - 51
    EXPECT_DOUBLE_EQ(item->y(), 100);
    // Only the item itself changes here, so the anchors must react to their own item too: 150 - 50
    // = 100.
    item->setWidth(100);
    EXPECT_DOUBLE_EQ(item->x(), 100);
}

// With both edges anchored the width is derived: 300 - 10 - 20 = 270, and 400 - 10 - 20 = 370 once
// the parent has grown.
TEST_F(KmAnchorsTest, LeftAndRightStretchWithTheParent)
{
    KmAnchors* anchors = item->anchors();
    anchors->setLeftMargin(10);
    anchors->setRightMargin(20);
    anchors->setLeft(KmAnchorLine(&parent, L::Left));
    anchors->setRight(KmAnchorLine(&parent, L::Right));
    EXPECT_DOUBLE_EQ(item->x(), 10);
    EXPECT_DOUBLE_EQ(item->width(), 270);
    parent.setWidth(400);
    EXPECT_DOUBLE_EQ(item->width(), 370);
    // Moving the parent changes none of its lines as its children see them, so x and width must
    // stay as they are.
    parent.setPos(0, 0);
    EXPECT_DOUBLE_EQ(item->x(), 10);
    EXPECT_DOUBLE_EQ(item->width(), 370);
}

TEST_F(KmAnchorsTest, FollowsASibling)
{
    KmAnchors* anchors = item->anchors();
    anchors->setTop(KmAnchorLine(sibling, L::Bottom));
    // Set after the line on purpose of the check: a margin change must re-run the layout by
    // itself.
    anchors->setTopMargin(4);
    EXPECT_DOUBLE_EQ(item->y(), 84); // 50 + 30 + 4
    // Both a move and a resize of the sibling shift its bottom edge: 60 + 30 + 4 = 94, then 60 +
    // 10 + 4 = 74.
    sibling->setY(60);
    EXPECT_DOUBLE_EQ(item->y(), 94);
    sibling->setHeight(10);
    EXPECT_DOUBLE_EQ(item->y(), 74);
}

// The margin is taken off on both sides: 300 - 2 * 5 = 290 and 200 - 2 * 5 = 190, then 90 and 40
// for the smaller parent.
TEST_F(KmAnchorsTest, FillTakesTheParentLessMargins)
{
    KmAnchors* anchors = item->anchors();
    anchors->setMargins(5);
    anchors->setFill(&parent);
    EXPECT_EQ(item->geometry(), KmRectF(5, 5, 290, 190));
    parent.resize(100, 50);
    EXPECT_EQ(item->geometry(), KmRectF(5, 5, 90, 40));
}

TEST_F(KmAnchorsTest, MarginsChangeOnlyTheMarginsNotSetOnTheirOwn)
{
    KmAnchors* anchors = item->anchors();
    anchors->setMargins(5);
    EXPECT_EQ(anchors->leftMargin(), 5);
    EXPECT_EQ(anchors->rightMargin(), 5);
    EXPECT_EQ(anchors->topMargin(), 5);
    EXPECT_EQ(anchors->bottomMargin(), 5);
    // From here the left margin has a value of its own, so the later setMargins(6) reaches the
    // other three and leaves it at 8.
    anchors->setLeftMargin(8);
    anchors->setMargins(6);
    EXPECT_EQ(anchors->leftMargin(), 8);
    EXPECT_EQ(anchors->rightMargin(), 6);
    EXPECT_EQ(anchors->topMargin(), 6);
    EXPECT_EQ(anchors->bottomMargin(), 6);
}

TEST_F(KmAnchorsTest, AnchoringToAChildOfASiblingLeavesTheItemWhereItWas)
{
    // Keeps the expected refusal text inside the test; its wording is checked by the
    // ChildOfSibling case.
    DebugCapture debug;
    item->anchors()->setLeft(KmAnchorLine(nephew, L::Right));
    EXPECT_EQ(item->geometry(), KmRectF(5, 6, 50, 40));
    EXPECT_EQ(item->anchors()->usedAnchors(), 0u);
}

// One line refers to the sibling and one to the parent, so the test can tell clearing the dead
// target's line from dropping all lines. The item keeps its x of 160 because a cleared line no
// longer positions anything.
TEST_F(KmAnchorsTest, DestroyedSiblingClearsItsLinesAndTheItemStays)
{
    KmAnchors* anchors = item->anchors();
    anchors->setLeft(KmAnchorLine(sibling, L::Right));
    anchors->setTop(KmAnchorLine(&parent, L::Top));
    ASSERT_DOUBLE_EQ(item->x(), 160);
    delete sibling;
    EXPECT_EQ(anchors->left().item(), nullptr);
    EXPECT_EQ(anchors->usedAnchors(), std::uint32_t(L::Top));
    EXPECT_EQ(anchors->dependencyCount(sibling), 0);
    EXPECT_DOUBLE_EQ(item->x(), 160);
    // The top line still refers to the parent, so this is a change of a live target, made after
    // the other target has gone.
    parent.setHeight(10); // no stale reference is used
    EXPECT_DOUBLE_EQ(item->x(), 160);
}

TEST_F(KmAnchorsTest, DestroyedFillTargetIsCleared)
{
    KmAnchors* anchors = item->anchors();
    anchors->setFill(sibling);
    delete sibling;
    EXPECT_EQ(anchors->fill(), nullptr);
    other->setX(0); // nothing refers to the deleted sibling
}

// ---- Re-targeting ----------------------------------------------------------------------------

struct RetargetCase {
    // Used as the test's name suffix, so the same naming rules hold as for ValidationCase.
    const char* name;
    // The second target of the left line, given the first: 0 same item other line, 1 other
    // item, 2 the parent.
    int secondTarget;
    // Which line of the second target the item's left edge is to follow.
    L::Line secondLine;
    // What moving the new target to x = 10 (or resizing the parent to 100 wide) must give.
    double expectedX;
};

void PrintTo(const RetargetCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmAnchorsRetargetTest : public KmAnchorsTest, public ::testing::WithParamInterface<RetargetCase> {};

// Sets the left line twice and then moves the second target. The bookkeeping checks alone would
// not show whether the new target is still listened to; the final x does.
TEST_P(KmAnchorsRetargetTest, NewLineHoldsAfterAnyRetarget)
{
    const RetargetCase& c = GetParam();
    KmAnchors* anchors = item->anchors();
    anchors->setLeft(KmAnchorLine(sibling, L::Left));
    KmGraphicsItem* second = c.secondTarget == 0 ? sibling : c.secondTarget == 1 ? other : &parent;
    anchors->setLeft(KmAnchorLine(second, c.secondLine));

    EXPECT_EQ(anchors->usedAnchors(), std::uint32_t(L::Left));
    EXPECT_EQ(anchors->left().item(), second);
    // The count is of references to that item: the left line alone refers to it, so a retarget
    // must neither add one to the old count nor lose it.
    EXPECT_EQ(anchors->dependencyCount(second), 1);
    // When only the line changes, the sibling is both old and new target and rightly keeps its
    // count of 1.
    if (second != sibling) {
        EXPECT_EQ(anchors->dependencyCount(sibling), 0);
    }

    // The parent's position does not matter to its children, so it is resized instead of moved: a
    // center line at 100 / 2 gives x = 50.
    if (second == &parent)
        parent.setWidth(100);
    else
        second->setX(10);
    EXPECT_DOUBLE_EQ(item->x(), c.expectedX);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, KmAnchorsRetargetTest,
    ::testing::Values(RetargetCase{"SameItemOtherLine", 0, L::Right, 70},   // 10 + 60
                      RetargetCase{"SameItemCenter", 0, L::HCenter, 40},    // 10 + 30
                      RetargetCase{"OtherItem", 1, L::Right, 30},           // 10 + 20
                      RetargetCase{"ToTheParent", 2, L::HCenter, 50}),      // 100 / 2
    [](const ::testing::TestParamInfo<RetargetCase>& info) { return std::string(info.param.name); });

// Anchors of their own (not the item's) that record every attach and detach they are told
// of, and may re-target from inside a notification of their item.
class CountingAnchors : public KmAnchors {
public:
    using KmAnchors::KmAnchors;
    // Runs while this object is still whole. Once the base destructor has begun, virtual calls no
    // longer reach the overrides here, and `events` has been destroyed.
    ~CountingAnchors() override { unwatchAll(); }

    // Logged before the base is told, so the list keeps the order of the calls even if the base
    // call leads to further ones.
    void attached(KmGraphicsItem* target) override
    {
        events.push_back("attach " + name(target));
        KmAnchors::attached(target);
    }
    void detached(KmGraphicsItem* target) override
    {
        events.push_back("detach " + name(target));
        KmAnchors::detached(target);
    }
    void itemChanged(std::uint32_t mask, KmGraphicsItem* changed, const KmVariant& newValue,
                     const KmVariant& oldValue) override
    {
        // One shot: the callback is copied and the member cleared before the call. The callback
        // re-targets, which can move the item and re-enter this method; with the member still set
        // it would run again and again. The copy also keeps the running function alive.
        if (changed == item() && onOwnChange) {
            std::function<void()> once = onOwnChange;
            onOwnChange = nullptr;
            once();
        }
        // Forwarded after the callback, so the base handles the change with the line already
        // re-targeted.
        KmAnchors::itemChanged(mask, changed, newValue, oldValue);
    }

    static std::string name(KmGraphicsItem* target)
    {
        // The local string keeps the buffer alive while both pointers are read. Each character is
        // narrowed on its own, which suits the plain ASCII names of the fixture.
        const KmString text = target->name();
        return std::string(text.constData(), text.constData() + text.length());
    }

    // "attach <name>" and "detach <name>" entries in call order; tests clear it to look at one
    // step alone.
    std::vector<std::string> events;
    // Run at the next notification about the anchors' own item, then emptied; set it again for
    // another round.
    std::function<void()> onOwnChange;
};

// A row of the event table: what is done to the anchors and exactly which attaches and detaches,
// in order, must follow.
struct RetargetStep {
    const char* name;
    // Each step sets the left line (or the fill) to this target and line of the fixture.
    std::function<void(KmAnchors&, KmGraphicsItem* parent, KmGraphicsItem* sibling, KmGraphicsItem* other)> step;
    // The attaches and detaches the step alone must cause.
    std::vector<std::string> events;
};

void PrintTo(const RetargetStep& c, std::ostream* out)
{
    *out << c.name;
}

class KmAnchorsRetargetEventsTest : public KmAnchorsTest, public ::testing::WithParamInterface<RetargetStep> {};

// Starting from the left line on the sibling's left, the only reference to the sibling.
TEST_P(KmAnchorsRetargetEventsTest, AttachesAndDetachesOnlyWhatChangesHands)
{
    const RetargetStep& c = GetParam();
    // Built on the item directly and apart from item->anchors(). As a local it is destroyed before
    // the fixture and its items.
    CountingAnchors anchors(item);
    anchors.setLeft(KmAnchorLine(sibling, L::Left));
    // (Its own item is watched from the base constructor, before this class can hear it.)
    ASSERT_EQ(anchors.events, std::vector<std::string>({"attach sibling"}));
    // Drops the attach of the starting line, so that the comparison sees the step's own events.
    anchors.events.clear();
    c.step(anchors, &parent, sibling, other);
    EXPECT_EQ(anchors.events, c.events);
    // Whatever the step did, the sibling is still followed where a line still refers to it.
    EXPECT_TRUE(anchors.isWatching(sibling) == (anchors.dependencyCount(sibling) > 0));
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, KmAnchorsRetargetEventsTest,
    ::testing::Values(
        RetargetStep{"SameItemOtherLine",
                     [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem*) {
                         a.setLeft(KmAnchorLine(s, L::Right));
                     },
                     {}},
        RetargetStep{"SameItemEveryOtherLine",
                     [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem*) {
                         // Three changes of line on one target: the reference never leaves the
                         // sibling, so not even a detach followed by an attach is allowed.
                         a.setLeft(KmAnchorLine(s, L::HCenter));
                         a.setLeft(KmAnchorLine(s, L::Right));
                         a.setLeft(KmAnchorLine(s, L::Left));
                     },
                     {}},
        RetargetStep{"SameLineAgain",
                     [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem*) {
                         a.setLeft(KmAnchorLine(s, L::Left));
                     },
                     {}},
        RetargetStep{"ToAnotherItem",
                     [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem*, KmGraphicsItem* o) {
                         // The expected order is attach first, detach second: the new target is
                         // watched before the old one is let go.
                         a.setLeft(KmAnchorLine(o, L::Left));
                     },
                     {"attach other", "detach sibling"}},
        RetargetStep{"ToTheParent",
                     [](KmAnchors& a, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                         a.setLeft(KmAnchorLine(p, L::Left));
                     },
                     {"attach parent", "detach sibling"}},
        // The top line still refers to the sibling when the left one leaves it.
        RetargetStep{"OneOfTwoLinesToAnotherItem",
                     [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem* o) {
                         // The top line makes a second reference to the sibling. Moving the left
                         // line to the other item leaves one, so the sibling is not detached, and
                         // the last call changes only the line used.
                         a.setTop(KmAnchorLine(s, L::Top));
                         a.setLeft(KmAnchorLine(o, L::Left));
                         a.setTop(KmAnchorLine(s, L::Bottom));
                     },
                     {"attach other"}},
        RetargetStep{"CenterInOnTheSiblingAndCleared",
                     [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem*) {
                         // The left line set before the step holds the sibling throughout, so
                         // taking and dropping the center-in changes no attachment.
                         a.setCenterIn(s);
                         a.setCenterIn(nullptr);
                     },
                     {}},
        RetargetStep{"FillFromTheSiblingToAnother",
                     [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* s, KmGraphicsItem* o) {
                         // The left line keeps the sibling attached in all three calls; only the
                         // other item comes when the fill reaches it and goes when the fill
                         // returns.
                         a.setFill(s);
                         a.setFill(o);
                         a.setFill(s);
                     },
                     {"attach other", "detach other"}}),
    [](const ::testing::TestParamInfo<RetargetStep>& info) { return std::string(info.param.name); });

TEST_F(KmAnchorsTest, RetargetingFromInsideTheItemsOwnNotificationKeepsFollowing)
{
    CountingAnchors anchors(item);
    anchors.setLeft(KmAnchorLine(sibling, L::Left));
    anchors.events.clear();
    // The item's own move (by someone else) re-targets its left line to another line of the
    // same sibling while the item is notifying its listeners.
    anchors.onOwnChange = [&] { anchors.setLeft(KmAnchorLine(sibling, L::Right)); };
    // The move notifies the anchors, the callback switches from the sibling's left to its right,
    // and x goes from 100 to 160. No attach or detach may occur, as the sibling stays the target.
    item->setY(77);
    EXPECT_EQ(anchors.events, std::vector<std::string>());
    EXPECT_TRUE(anchors.isWatching(sibling));
    EXPECT_DOUBLE_EQ(item->x(), 160); // 100 + 60
    sibling->setX(10);
    EXPECT_DOUBLE_EQ(item->x(), 70);

    // Now from inside a notification of the sibling that it follows: the sibling's move re-runs
    // the layout, which moves the item, whose own notification re-targets.
    anchors.onOwnChange = [&] { anchors.setLeft(KmAnchorLine(sibling, L::HCenter)); };
    // The sibling's right edge becomes 80, the item starts to move there, and its notification
    // switches the line to the center, so x must end at 20 + 30 and not at the outer pass's 80.
    sibling->setX(20);
    EXPECT_EQ(anchors.events, std::vector<std::string>());
    EXPECT_DOUBLE_EQ(item->x(), 50); // 20 + 30
    sibling->setX(0);
    EXPECT_DOUBLE_EQ(item->x(), 30);
    // The center line depends on the width as well: 0 + 100 / 2 = 50.
    sibling->setWidth(100);
    EXPECT_DOUBLE_EQ(item->x(), 50);
}

TEST_F(KmAnchorsTest, RetargetingFillAndCenterInKeepsFollowing)
{
    KmAnchors* anchors = item->anchors();
    anchors->setCenterIn(sibling);
    anchors->setCenterIn(other);
    // The center of the 20 wide item is now at 10 and half of the anchored item is 25, so x
    // becomes -15. The move goes to the second target, which shows that it is the one followed.
    other->setX(0);
    EXPECT_DOUBLE_EQ(item->x(), 10 - 25); // 0 + 10 - 25
    // Clears the center-in before the fill is tried, so the size checked at the end comes from the
    // fill alone.
    anchors->setCenterIn(nullptr);
    anchors->setFill(sibling);
    anchors->setFill(other);
    other->resize(7, 8);
    EXPECT_EQ(item->rect().size(), KmSizeF(7, 8));
}

// ---- Loops ---------------------------------------------------------------------------------

// Two siblings anchored to each other with a gap: every pass moves both, so only the
// nesting guard ends it.
int runLoop(KmGraphicsItem* a, KmGraphicsItem* b, std::vector<std::wstring>* texts)
{
    // The first half of the loop is harmless by itself: a simply sits at b's right edge.
    a->anchors()->setLeft(KmAnchorLine(b, L::Right));
    // Without this gap is no part of the point made above: it adds 1 to each round. With a at 160
    // and 50 wide, b would go to 211, its right edge to 271, and a after it.
    b->anchors()->setLeftMargin(1);
    DebugCapture debug;
    // This line closes the loop, so the capture, opened just before, holds only what the loop
    // reports.
    b->anchors()->setLeft(KmAnchorLine(a, L::Right));
    *texts = debug.texts();
    // The count matches the texts handed out, and the capture ends with this function.
    return debug.count();
}

TEST_F(KmAnchorsTest, LoopSettlesWithOneDiagnosticPerRefusedPass)
{
    std::vector<std::wstring> texts;
    const int count = runLoop(item, sibling, &texts);
    ASSERT_GE(count, 1);
    const std::wstring ofItem = diagnostic(L"item", L"Possible anchor loop detected on horizontal anchor.");
    const std::wstring ofSibling = diagnostic(L"sibling", L"Possible anchor loop detected on horizontal anchor.");
    for (const std::wstring& text : texts)
        EXPECT_TRUE(text == ofItem || text == ofSibling) << ::testing::PrintToString(text);
    // Each nesting counter admits two passes, so the settled loop is short and the same every
    // time it is built.
    EXPECT_LE(count, 16);
    // A second, fresh tree with the same names and geometry: the same count and the same texts in
    // the same order show that the outcome does not depend on leftovers of the first run.
    KmGraphicsItem parent2;
    KmGraphicsItem* a = new KmGraphicsItem(&parent2);
    a->setName("item");
    a->setGeometry(KmRectF(5, 6, 50, 40));
    KmGraphicsItem* b = new KmGraphicsItem(&parent2);
    b->setName("sibling");
    b->setGeometry(KmRectF(100, 50, 60, 30));
    std::vector<std::wstring> again;
    EXPECT_EQ(runLoop(a, b, &again), count);
    EXPECT_EQ(again, texts);
    // Settled: a change that concerns neither runs nothing.
    DebugCapture debug;
    // Neither the other item nor the parent is a target in the loop, so a diagnostic here would
    // mean that the loop was started again.
    other->setX(1);
    parent.setHeight(150);
    EXPECT_EQ(debug.count(), 0);
}

// Layouts without a loop in which one update both resizes and moves its item: no diagnostic,
// and the geometry the lines give. (Parent 300 x 200; sibling at (100, 50), 60 x 30.)
struct NoLoopCase {
    const char* name;
    AnchorStep build;
    // Lines on one axis leave the other as the fixture set it, for example y = 6 and height 40 in
    // the purely horizontal rows.
    KmRectF expected;
};

void PrintTo(const NoLoopCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmAnchorsNoLoopTest : public KmAnchorsTest, public ::testing::WithParamInterface<NoLoopCase> {};

// The capture is open during the build as well, because intermediate layouts, with only some of
// the lines set, must not be taken for a loop.
TEST_P(KmAnchorsNoLoopTest, LaysOutWithoutALoopDiagnostic)
{
    const NoLoopCase& c = GetParam();
    DebugCapture debug;
    c.build(*item->anchors(), item, &parent, sibling, nephew);
    EXPECT_EQ(debug.texts(), std::vector<std::wstring>());
    EXPECT_EQ(item->geometry(), c.expected);
    // And it keeps following without one: the parent grows, the sibling moves and grows.
    debug.clear();
    // These changes hit both possible targets, in position and in size; only the absence of
    // diagnostics is checked afterwards, not the new geometry.
    parent.resize(400, 300);
    sibling->setPos(KmPointF(110, 60));
    sibling->resize(70, 40);
    EXPECT_EQ(debug.texts(), std::vector<std::wstring>());
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, KmAnchorsNoLoopTest,
    ::testing::Values(
        NoLoopCase{"RightThenLeftOnTheParent",
                   [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                       // The right line alone moves the item to x = 300 - 50 = 250; the left line
                       // then moves it to 0 and stretches it to 300 in one update.
                       a.setRight(KmAnchorLine(p, L::Right));
                       a.setLeft(KmAnchorLine(p, L::Left));
                   },
                   KmRectF(0, 6, 300, 40)},
        NoLoopCase{"BottomThenTopOnTheParent",
                   [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                       a.setBottom(KmAnchorLine(p, L::Bottom));
                       a.setTop(KmAnchorLine(p, L::Top));
                   },
                   KmRectF(5, 0, 50, 200)},
        NoLoopCase{"MarginsAfterFourLines",
                   [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                       a.setLeft(KmAnchorLine(p, L::Left));
                       a.setRight(KmAnchorLine(p, L::Right));
                       a.setTop(KmAnchorLine(p, L::Top));
                       a.setBottom(KmAnchorLine(p, L::Bottom));
                       // Four stretched edges change at once: 300 - 20 = 280 and 200 - 20 = 180.
                       a.setMargins(10);
                   },
                   KmRectF(10, 10, 280, 180)},
        NoLoopCase{"LeftOnTheParentRightOnTheSibling",
                   [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem* s, KmGraphicsItem*) {
                       // The two edges have different targets: right at the sibling's 100, left at
                       // the parent's 0, which makes the width 100.
                       a.setRight(KmAnchorLine(s, L::Left));
                       a.setLeft(KmAnchorLine(p, L::Left));
                   },
                   KmRectF(0, 6, 100, 40)},
        NoLoopCase{"TopOnTheSiblingBottomOnTheParent",
                   [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem* s, KmGraphicsItem*) {
                       // From the sibling's bottom at 80 to the parent's at 200 leaves a height of
                       // 120.
                       a.setBottom(KmAnchorLine(p, L::Bottom));
                       a.setTop(KmAnchorLine(s, L::Bottom));
                   },
                   KmRectF(5, 80, 50, 120)},
        NoLoopCase{"FillWithMarginsAfterwards",
                   [](KmAnchors& a, KmGraphicsItem*, KmGraphicsItem* p, KmGraphicsItem*, KmGraphicsItem*) {
                       // The margins arrive after the fill and must shrink it: 300 - 4 = 296 and
                       // 200 - 3 = 197.
                       a.setFill(p);
                       a.setLeftMargin(4);
                       a.setTopMargin(3);
                   },
                   KmRectF(4, 3, 296, 197)}),
    [](const ::testing::TestParamInfo<NoLoopCase>& info) { return std::string(info.param.name); });

TEST_F(KmAnchorsTest, VerticalLoopReportsTheVerticalAxis)
{
    item->anchors()->setTop(KmAnchorLine(sibling, L::Bottom));
    sibling->anchors()->setTopMargin(1);
    DebugCapture debug;
    sibling->anchors()->setTop(KmAnchorLine(item, L::Bottom));
    // Without this check the loop below would pass on an empty list.
    ASSERT_GE(debug.count(), 1);
    for (const std::wstring& text : debug.texts())
        EXPECT_NE(text.find(L"Possible anchor loop detected on vertical anchor."), std::wstring::npos);
}

} // namespace

/*
 * Checks how a variant animation turns a time into a value, and how its states change, without
 * needing a target object. Most tests seek directly with setCurrentTime(), which finds the loop
 * and the time inside it, shapes the progress and mixes the neighbouring key values. The result
 * arrives in the recorder's updateCurrentValue(). The state tests call start(), pause(), resume()
 * and stop() and compare the recorded changes. Those tests also touch the shared clock, so their
 * fixture checks that nothing is left on it.
 */
#include "gui/event/KmVariantAnimation.h"

#include "gui/app/KmDeferredDelete.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmAnimationTimer.h"
#include "tests/support/TestMessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace {

// A variant animation that records every value and state change it is told about.
class Recorder : public KmVariantAnimation {
public:
    // States are kept as plain numbers, in the order in which updateState() receives them: new
    // first, then old.
    struct Change {
        int newState;
        int oldState;
    };

    std::vector<KmVariant> values;
    std::vector<Change> changes;
    std::function<void(const KmVariant&)> onValue;

protected:
    void updateCurrentValue(const KmVariant& value) override
    {
        values.push_back(value);
        // Runs after the value is recorded and as the last step, because the callback may delete
        // this recorder.
        if (onValue)
            onValue(value);
    }
    void updateState(int newState, int oldState) override { changes.push_back({newState, oldState}); }
};

// The value at time `ms` of an animation of 100 ms from `from` to `to` (linear).
KmVariant valueAt(const KmVariant& from, const KmVariant& to, int ms, int duration = 100)
{
    Recorder animation;
    animation.setDuration(duration);
    animation.setStartValue(from);
    animation.setEndValue(to);
    // Seeking needs no start(): the value is worked out from the time alone, so no clock or
    // message loop takes part.
    animation.setCurrentTime(ms);
    return animation.currentValue();
}

// One row of the table: the value expected at a given time, in milliseconds, of a 100 ms linear
// run. The type of the expected variant is part of the expectation.
struct InterpolationCase {
    const char* name;
    KmVariant from;
    KmVariant to;
    int time;
    KmVariant expected;
};

// GoogleTest finds this overload by argument type and uses it in failure messages in place of a
// dump of the bytes.
void PrintTo(const InterpolationCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.time << " ms";
}

class KmVariantAnimationInterpolationTest : public ::testing::TestWithParam<InterpolationCase> {};

TEST_P(KmVariantAnimationInterpolationTest, GivesTheMixedValueOfTheRightType)
{
    const InterpolationCase& c = GetParam();
    const KmVariant value = valueAt(c.from, c.to, c.time);
    EXPECT_FALSE(value.isNull());
    // The type is compared on its own, so that a mix of two number types must give the common type
    // and not just an equal number.
    EXPECT_EQ(value.type(), c.expected.type());
    EXPECT_TRUE(value == c.expected) << "got type " << value.type();
}

// Integers, 64-bit ones too, and rectangles drop the fraction, while points and sizes round:
// unsigned 10 to 20 at 25 ms is 12.5 and gives 12, but size 5 by 7 at half way is 2.5 by 3.5 and
// gives 3 by 4. A falling range truncates the same way, 30 to 1 being 15.5 and then 15. A new row
// needs a name and time that no other row shares, since both form the test's name.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, KmVariantAnimationInterpolationTest,
    ::testing::Values(
        // Integers truncate: 1 to 30 at half way is 15.5, which becomes 15.
        InterpolationCase{"int", KmVariant(1), KmVariant(30), 50, KmVariant(15)},
        InterpolationCase{"int falling", KmVariant(30), KmVariant(1), 50, KmVariant(15)},
        InterpolationCase{"unsigned", KmVariant(10u), KmVariant(20u), 25, KmVariant(12u)},
        InterpolationCase{"double", KmVariant(0.0), KmVariant(1.0), 25, KmVariant(0.25)},
        InterpolationCase{"float", KmVariant(0.0f), KmVariant(2.0f), 75, KmVariant(1.5f)},
        InterpolationCase{"int64", KmVariant(0LL), KmVariant(10000000000LL), 50, KmVariant(5000000000LL)},
        InterpolationCase{"uint64", KmVariant(0ULL), KmVariant(8ULL), 50, KmVariant(4ULL)},
        InterpolationCase{"rectf", KmVariant(KmRectF(0, 0, 10, 10)), KmVariant(KmRectF(10, 20, 30, 40)), 50,
                          KmVariant(KmRectF(5, 10, 20, 25))},
        // x, y, width and height mixed as doubles and truncated: width 10 to 21 at 0.5 is 15.
        InterpolationCase{"rect", KmVariant(KmRect(0, 0, 10, 10)), KmVariant(KmRect(3, 5, 21, 30)), 50,
                          KmVariant(KmRect(1, 2, 15, 20))},
        InterpolationCase{"pointf", KmVariant(KmPointF(0, 0)), KmVariant(KmPointF(1, -3)), 50,
                          KmVariant(KmPointF(0.5, -1.5))},
        // Halves go up: 2.5 becomes 3, -1.5 becomes -1.
        InterpolationCase{"point", KmVariant(KmPoint(0, 0)), KmVariant(KmPoint(5, -3)), 50,
                          KmVariant(KmPoint(3, -1))},
        // The same point at both ends stays where it is.
        InterpolationCase{"point constant", KmVariant(KmPoint(1, 1)), KmVariant(KmPoint(1, 1)), 50,
                          KmVariant(KmPoint(1, 1))},
        InterpolationCase{"sizef", KmVariant(KmSizeF(0, 0)), KmVariant(KmSizeF(4, 8)), 25,
                          KmVariant(KmSizeF(1, 2))},
        InterpolationCase{"size", KmVariant(KmSize(0, 0)), KmVariant(KmSize(5, 7)), 50, KmVariant(KmSize(3, 4))},
        // Numbers of different types meet in a common type instead of giving null values.
        InterpolationCase{"int to double", KmVariant(0), KmVariant(1.0), 50, KmVariant(0.5)},
        InterpolationCase{"double to int", KmVariant(0.0), KmVariant(10), 30, KmVariant(3.0)},
        InterpolationCase{"int to unsigned", KmVariant(0), KmVariant(10u), 50, KmVariant(5)},
        InterpolationCase{"unsigned to uint64", KmVariant(0u), KmVariant(10ULL), 50, KmVariant(5ULL)},
        InterpolationCase{"int to int64", KmVariant(-10), KmVariant(10LL), 25, KmVariant(-5LL)},
        InterpolationCase{"float to int", KmVariant(0.0f), KmVariant(4), 50, KmVariant(2.0)},
        // Values that cannot be mixed hold the start value until the end.
        InterpolationCase{"string", KmVariant("a"), KmVariant("b"), 99, KmVariant("a")},
        InterpolationCase{"string at end", KmVariant("a"), KmVariant("b"), 100, KmVariant("b")},
        InterpolationCase{"point to rect", KmVariant(KmPoint(1, 1)), KmVariant(KmRect(0, 0, 2, 2)), 50,
                          KmVariant(KmPoint(1, 1))}),
    [](const ::testing::TestParamInfo<InterpolationCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and requires them
        // to be unique. Spaces are therefore replaced and the time added: "string at end" at 100
        // becomes string_at_end_100.
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += (*c == ' ') ? '_' : *c;
        return name + "_" + std::to_string(info.param.time);
    });

TEST(KmVariantAnimationTest, AnIntStartAndADoubleEndFadeEveryStep)
{
    // An opacity fade set up with the integer 0: every value written is a real number
    // between the ends, never a null value that would leave the item invisible.
    Recorder fade;
    fade.setDuration(150);
    fade.setStartValue(0);
    fade.setEndValue(1.0);
    // Setting the ends may already report values; only those from the seeks below should be
    // counted.
    fade.values.clear();
    for (int ms = 0; ms <= 150; ms += 15)
        fade.setCurrentTime(ms);
    // The times 0, 15, ... 150 are 11 seeks, and each must report one value, even the first at
    // time 0. Step i is i * 15 / 150, or i / 10.
    ASSERT_EQ(fade.values.size(), 11u);
    for (std::size_t i = 0; i < fade.values.size(); ++i) {
        EXPECT_FALSE(fade.values[i].isNull()) << i;
        EXPECT_NEAR(fade.values[i].asDouble(), double(i) / 10, 1e-12) << i;
    }
}

TEST(KmVariantAnimationTest, ProgressIsNotRoundedToWholeSteps)
{
    // 75 of 150 ms is half way; an integer division of the times would still read 0.
    EXPECT_DOUBLE_EQ(valueAt(KmVariant(0.0), KmVariant(1.0), 75, 150).toDouble(), 0.5);
    // A third has no exact finite form, so this also shows a progress that was rounded to some
    // coarser step.
    EXPECT_DOUBLE_EQ(valueAt(KmVariant(0.0), KmVariant(1.0), 1, 3).toDouble(), 1.0 / 3);
}

TEST(KmVariantAnimationTest, EasingShapesTheProgress)
{
    Recorder animation;
    animation.setDuration(100);
    // InQuad squares the progress: half way gives 0.5 * 0.5 = 0.25, and so 25 of 100.
    animation.setEasingCurve(KmEasingCurve(KmEasingCurve::InQuad));
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    animation.setCurrentTime(50);
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 25.0);
}

TEST(KmVariantAnimationTest, KeyValuesSplitTheAnimationIntoIntervals)
{
    Recorder animation;
    animation.setDuration(100);
    animation.setStartValue(0.0);
    animation.setKeyValueAt(0.5, 100.0);
    animation.setEndValue(50.0);
    // The start and end values are keys too, at steps 0 and 1, so with the one at 0.5 there are
    // three.
    ASSERT_EQ(animation.keyValues().size(), 3u);
    // Each interval has its own progress: 25 ms is half way from 0 to 100 and gives 50, while 75
    // ms is half way from 100 down to 50 and gives 75. The last two samples go back in time, so
    // the interval has to be found again when the time falls as well.
    const std::pair<int, double> samples[] = {{0, 0}, {25, 50}, {50, 100}, {75, 75}, {100, 50}, {25, 50}, {0, 0}};
    for (const auto& sample : samples) {
        animation.setCurrentTime(sample.first);
        EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), sample.second) << sample.first << " ms";
    }
}

TEST(KmVariantAnimationTest, KeyValuesAreReplacedRemovedOrIgnored)
{
    Recorder animation;
    animation.setStartValue(1);
    animation.setEndValue(2);
    // There is one key per step, so a second end value replaces the first and the count stays at
    // two.
    animation.setEndValue(3);
    EXPECT_EQ(animation.keyValues().size(), 2u);
    EXPECT_TRUE(animation.endValue() == KmVariant(3));
    animation.setKeyValueAt(1.5, 7);
    animation.setKeyValueAt(-0.1, 7);
    EXPECT_EQ(animation.keyValues().size(), 2u) << "steps outside 0 to 1 are ignored";
    animation.setKeyValueAt(0.5, KmVariant());
    EXPECT_EQ(animation.keyValues().size(), 2u) << "a null value adds no key";
    animation.setEndValue(KmVariant());
    EXPECT_EQ(animation.keyValues().size(), 1u) << "a null value removes the key";
    EXPECT_TRUE(animation.endValue().isNull());
}

TEST(KmVariantAnimationTest, NoNullValueIsEverWritten)
{
    Recorder animation;
    animation.setDuration(100);
    // A key in the middle only, and no default start value: the part before the key has no
    // start value to mix.
    animation.setKeyValueAt(0.5, 10.0);
    // Up to 50 ms there is no key to the left to mix from, and from there on the value runs from
    // 10 to 20. A write may be left out in the first part, but a null one may not be made.
    animation.setKeyValueAt(1.0, 20.0);
    for (int ms = 0; ms <= 100; ms += 10)
        animation.setCurrentTime(ms);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(animation.values.empty());
    for (const KmVariant& value : animation.values)
        EXPECT_FALSE(value.isNull());
}

// ---- Time state machine ------------------------------------------------------------------

struct LoopCase {
    int loopCount;
    int direction;
    int time;
    int expectedLoop;
    int expectedTime;
};

void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.loopCount << " loops, direction " << c.direction << ", at " << c.time << " ms";
}

class KmVariantAnimationLoopsTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(KmVariantAnimationLoopsTest, PlaceTheTimeInItsLoop)
{
    const LoopCase& c = GetParam();
    Recorder animation;
    animation.setDuration(100);
    animation.setLoopCount(c.loopCount);
    animation.setDirection(c.direction);
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    animation.setCurrentTime(c.time);
    EXPECT_EQ(animation.currentLoop(), c.expectedLoop);
    EXPECT_EQ(animation.currentTime(), c.expectedTime);
    // The value runs from 0 to 100 in 100 ms, so it equals the time inside the loop.
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), double(c.expectedTime));
}

// Endless looping puts 1234 ms into loop 12 at 34 ms. A time on a border belongs to the side the
// run is heading for: forward, 100 ms is loop 1 at 0, while backward, 200 ms is loop 1 at 100 and
// not loop 2 at 0. The very end is an exception, as 300 ms of three loops stays in loop 2 at 100.
// Times outside the run are clamped, so -20 reads as 0 and 500 of a single loop as 100.
INSTANTIATE_TEST_SUITE_P(LoopsAndDirections, KmVariantAnimationLoopsTest,
                         ::testing::Values(LoopCase{1, 0, 40, 0, 40}, LoopCase{1, 0, 100, 0, 100},
                                           LoopCase{1, 0, 500, 0, 100}, LoopCase{3, 0, 250, 2, 50},
                                           LoopCase{3, 0, 100, 1, 0}, LoopCase{3, 0, 300, 2, 100},
                                           LoopCase{3, 0, -20, 0, 0}, LoopCase{-1, 0, 1234, 12, 34},
                                           LoopCase{1, 1, 40, 0, 40}, LoopCase{3, 1, 250, 2, 50},
                                           LoopCase{3, 1, 200, 1, 100}, LoopCase{3, 1, 0, 0, 0}));

TEST(KmVariantAnimationTest, TotalDurationCountsTheLoops)
{
    Recorder animation;
    animation.setDuration(100);
    EXPECT_EQ(animation.totalDuration(), 100);
    animation.setLoopCount(3);
    EXPECT_EQ(animation.totalDuration(), 300);
    animation.setLoopCount(-1);
    // An endless run has no total and reports -1, but a duration of 0 wins over that and reports
    // 0.
    EXPECT_EQ(animation.totalDuration(), -1);
    animation.setDuration(0);
    EXPECT_EQ(animation.totalDuration(), 0);
    animation.setDuration(-5);
    EXPECT_EQ(animation.duration(), 0) << "a negative duration is refused";
}

// Animations started here register with the process-wide clock; each test leaves it empty.
class KmVariantAnimationStateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // May give null, in which case there is no clock to check. The test's own animations are
        // already destroyed when this runs, so one still listed would be a leftover entry.
        KmAnimationTimer* timer = KmAnimationTimer::existing();
        if (timer) {
            EXPECT_TRUE(timer->animations().empty());
            EXPECT_TRUE(timer->animationsToStart().empty());
        }
    }
};

TEST_F(KmVariantAnimationStateTest, StartPauseResumeAndStopAreEachToldOnce)
{
    Recorder animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.values.clear();
    animation.start();
    EXPECT_EQ(animation.state(), KmAbstractAnimation::Running);
    ASSERT_EQ(animation.values.size(), 1u) << "start applies the start value at once";
    EXPECT_DOUBLE_EQ(animation.values[0].toDouble(), 0.0);
    // Starting twice, pausing twice and stopping twice must each leave a single entry in the
    // recorded changes.
    animation.start();
    animation.pause();
    animation.pause();
    EXPECT_EQ(animation.state(), KmAbstractAnimation::Paused);
    animation.resume();
    animation.stop();
    animation.stop();
    EXPECT_EQ(animation.state(), KmAbstractAnimation::Stopped);
    ASSERT_EQ(animation.changes.size(), 4u);
    // Pairs of new and old state, where 0 is stopped, 1 is paused and 2 is running: started,
    // paused, resumed, stopped.
    const int expected[4][2] = {{2, 0}, {1, 2}, {2, 1}, {0, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(animation.changes[std::size_t(i)].newState, expected[i][0]) << i;
        EXPECT_EQ(animation.changes[std::size_t(i)].oldState, expected[i][1]) << i;
    }
}

TEST_F(KmVariantAnimationStateTest, ADurationOfZeroAppliesTheEndAndStopsInsideStart)
{
    Recorder animation;
    animation.setDuration(0);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.values.clear();
    // With nothing to run through, the start is also the end, so no tick is needed to reach
    // Stopped.
    animation.start();
    EXPECT_EQ(animation.state(), KmAbstractAnimation::Stopped);
    ASSERT_FALSE(animation.values.empty());
    EXPECT_DOUBLE_EQ(animation.values.back().toDouble(), 1.0);
}

TEST_F(KmVariantAnimationStateTest, NoLoopsMeansNoRun)
{
    Recorder animation;
    animation.setLoopCount(0);
    animation.start();
    EXPECT_EQ(animation.state(), KmAbstractAnimation::Stopped);
    // The start is refused before the state changes, so not even a brief Running is told.
    EXPECT_TRUE(animation.changes.empty());
}

TEST_F(KmVariantAnimationStateTest, ABackwardAnimationStartsAtItsEndAndStopsAtZero)
{
    Recorder animation;
    animation.setDuration(100);
    animation.setLoopCount(2);
    animation.setDirection(KmAbstractAnimation::Backward);
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    animation.start();
    // Running backward begins at the total of 2 * 100 ms, and time 0 is where the run ends, so the
    // seek below stops it.
    EXPECT_EQ(animation.totalCurrentTime(), 200);
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 100.0);
    animation.setCurrentTime(0);
    EXPECT_EQ(animation.state(), KmAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 0.0);
}

TEST_F(KmVariantAnimationStateTest, DeleteWhenStoppedDeletesFromTheMessageLoop)
{
    Recorder* animation = new Recorder;
    KmWeakPtr<KmRttiObject> watch(animation);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->start(KmAbstractAnimation::DeleteWhenStopped);
    animation->stop();
    EXPECT_FALSE(watch.isNull()) << "deletion waits for the message loop";
    EXPECT_TRUE(runMessageLoopUntil([&] { return watch.isNull(); }, 2000));
}

TEST_F(KmVariantAnimationStateTest, AnUpdateThatDeletesItsAnimationEndsTheStepQuietly)
{
    Recorder* animation = new Recorder;
    KmWeakPtr<KmRttiObject> watch(animation);
    animation->setDuration(100);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->start();
    // Set only after start(), which already writes a value and would otherwise trigger the
    // deletion there. From the seek on only the weak pointer may be used.
    animation->onValue = [animation](const KmVariant&) { delete animation; };
    // The end of the run would stop the animation after the update; it is gone instead.
    animation->setCurrentTime(100);
    EXPECT_TRUE(watch.isNull());
}

} // namespace

/*
 * Checks which single visual state results when several widget conditions hold at once. Each table
 * row sets the four flags on a fake frame, passes a mask of looks that do not exist, and compares
 * the state that visualState() picks. The order is disabled, pressed, focused, hovered and then
 * normal, and a missing look changes the result only for disabled and hovered.
 */
#include "gui/event/KmWidgetStates.h"

#include <ostream>

#include <gtest/gtest.h>

#include "EventTestSupport.h"

namespace {

struct StateCase {
    const char* label;
    bool disabled;
    bool pressed;
    bool focused;
    bool hovered;
    // Bit n set means that the state with value n has no look of its own.
    std::uint32_t missingLooks;
    int expected;
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.label << " (disabled " << c.disabled << ", pressed " << c.pressed << ", focused " << c.focused
        << ", hovered " << c.hovered << ", missing 0x" << std::hex << c.missingLooks << std::dec << " -> "
        << c.expected << ")";
}

constexpr std::uint32_t kNoHoverLook = 1u << KmWidgetStates::HoverState;
constexpr std::uint32_t kNoDisabledLook = 1u << KmWidgetStates::DisabledState;
constexpr std::uint32_t kNoPressedOrFocusLook = (1u << KmWidgetStates::PressedState)
    | (1u << KmWidgetStates::FocusState);

// A disabled widget without a disabled look falls through to the next condition that holds, so
// with pressed on it shows as pressed. Hover without a look falls back to normal, but pressed and
// focus ignore their bits.
const StateCase kCases[] = {
    {"nothing on", false, false, false, false, 0, KmWidgetStates::NormalState},
    {"hovered", false, false, false, true, 0, KmWidgetStates::HoverState},
    {"hovered without a hover look", false, false, false, true, kNoHoverLook, KmWidgetStates::NormalState},
    {"focused over hovered", false, false, true, true, 0, KmWidgetStates::FocusState},
    {"pressed over focused", false, true, true, true, 0, KmWidgetStates::PressedState},
    {"disabled over everything", true, true, true, true, 0, KmWidgetStates::DisabledState},
    {"disabled without its look", true, true, false, false, kNoDisabledLook, KmWidgetStates::PressedState},
    {"disabled without its look, hovered", true, false, false, true, kNoDisabledLook,
     KmWidgetStates::HoverState},
    {"pressed wins even without a look", false, true, false, true, kNoPressedOrFocusLook,
     KmWidgetStates::PressedState},
    {"focus wins even without a look", false, false, true, true, kNoPressedOrFocusLook,
     KmWidgetStates::FocusState},
};

class KmWidgetStatesTest : public ::testing::TestWithParam<StateCase> {};

} // namespace

TEST_P(KmWidgetStatesTest, VisualStateFollowsThePrecedence)
{
    const StateCase& c = GetParam();
    FakeFrame states;
    states.disabled = c.disabled;
    states.pressed = c.pressed;
    states.focused = c.focused;
    states.hovered = c.hovered;
    EXPECT_EQ(states.visualState(c.missingLooks), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Precedence, KmWidgetStatesTest, ::testing::ValuesIn(kCases));

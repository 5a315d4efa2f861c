// The spatial navigation rule the accessibility bridge applies among siblings: the nearest
// place whose centre lies in the direction asked, never the start itself.

#include <ostream>
#include <vector>

#include "gui/core/KmRect.h"
#include "gui/window/KmAccessibleInterface.h"
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

// Runs the static nearestInDirection over hand-made rectangles, so no window, item or COM object
// is involved. NavigationRow bundles the places, the start index, the direction flag and the
// expected index; the parameterized test runs once for each row of kRows. A result of -1 means
// that no place was found, and PrintTo turns a failing row into readable text.
QX_SUITE(KmAccessibleInterfaceNavigationTest, PREFIX_FREE);

namespace {

using A = KmAccessibleInterface;

struct NavigationRow {
    const char* what;
    std::vector<KmRect> places;
    int from;
    std::uint32_t direction;
    int expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NavigationRow. std::dec goes back to decimal after the flag, or expected indices would print in
// hex.
void PrintTo(const NavigationRow& row, std::ostream* out)
{
    *out << row.what << " (from " << row.from << ", direction 0x" << std::hex << row.direction << std::dec
         << ", expected " << row.expected << ")";
}

const KmRect kHidden; // the null rectangle of an item not shown

// A row of three at y 0 and one under the first:  0 1 2
//                                                 3
const std::vector<KmRect> kGrid = {KmRect(0, 0, 20, 10), KmRect(40, 0, 20, 10), KmRect(80, 0, 20, 10),
                                   KmRect(0, 30, 20, 10)};

// Distances and directions go by centres. In the tie row the start is centred at (45, 45) and the
// others at (85, 25) and (85, 65), equally far, so index 1 wins. Widths 10 and 11 put centres at 5
// and 5.5, which integer centres would miss.
const NavigationRow kRows[] = {
    {"right goes to the next in the row", kGrid, 0, A::Right, 1},
    {"right from the middle", kGrid, 1, A::Right, 2},
    {"nothing right of the last", kGrid, 2, A::Right, -1},
    {"left goes back", kGrid, 2, A::Left, 1},
    {"down reaches the one under", kGrid, 0, A::Down, 3},
    {"down from the middle is the nearest lower", kGrid, 1, A::Down, 3},
    {"up from below is the nearest above", kGrid, 3, A::Up, 0},
    {"nothing above the top row", kGrid, 1, A::Up, -1},
    {"an identical place is not in any direction", {KmRect(5, 5, 10, 10), KmRect(5, 5, 10, 10)}, 0, A::Right, -1},
    {"a place not shown is skipped", {KmRect(0, 0, 10, 10), kHidden, KmRect(50, 0, 10, 10)}, 0, A::Right, 2},
    {"a start not shown goes nowhere", {kHidden, KmRect(50, 0, 10, 10)}, 0, A::Right, -1},
    {"a start out of range goes nowhere", kGrid, 4, A::Left, -1},
    {"a negative start goes nowhere", kGrid, -1, A::Right, -1},
    {"a relation that is no direction goes nowhere", kGrid, 0, A::Self, -1},
    {"a combination of directions goes nowhere", kGrid, 0, A::Right | A::Down, -1},
    {"half a pixel to the right counts", {KmRect(0, 0, 10, 10), KmRect(0, 0, 11, 10)}, 0, A::Right, 1},
    {"the lower index wins a tie", {KmRect(40, 40, 10, 10), KmRect(80, 20, 10, 10), KmRect(80, 60, 10, 10)}, 0, A::Right, 1},
};

class KmAccessibleInterfaceNavigationTest : public ::testing::TestWithParam<NavigationRow> {};

} // namespace

TEST_P(KmAccessibleInterfaceNavigationTest, ReachesTheNearestPlaceInTheDirection)
{
    const NavigationRow& row = GetParam();
    const int reached = A::nearestInDirection(row.places, row.from, row.direction);
    EXPECT_EQ(reached, row.expected);
    // Holds for each row whatever it expects, so a row written with its own start as the answer
    // fails too.
    EXPECT_TRUE(reached < 0 || reached != row.from);
}

INSTANTIATE_TEST_SUITE_P(Rows, KmAccessibleInterfaceNavigationTest, ::testing::ValuesIn(kRows));

// Linked into every test program: each row of a parameter table prints readably, so that a
// failing row is named in the output instead of shown as "12-byte object <...>". A table's
// parameter struct gets a PrintTo beside it. The case is named after its program
// (QX_TEST_PROGRAM), so that every program's check has a name of its own in CTest.
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

#include <cstring>

QX_SUITE(ParameterTablesPrintReadablyTest, PREFIX_FREE);

namespace {

TEST(ParameterTablesPrintReadablyTest, QX_TEST_PROGRAM)
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const char* parameter = suite.GetTestInfo(j)->value_param();
            if (parameter && std::strstr(parameter, "-byte object <")) {
                ADD_FAILURE() << suite.name() << ": a row prints as raw bytes (give its struct a PrintTo): "
                              << parameter;
                break; // one message per table
            }
        }
    }
}

} // namespace

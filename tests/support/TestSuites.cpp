#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsuite {

namespace {

// A function-local table: declarations run during static initialisation, in any order of
// the program's files.
std::vector<Traits>& table()
{
    static std::vector<Traits> traits;
    return traits;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string withoutPrefix(const std::string& suite)
{
    const size_t slash = suite.find('/');
    return slash == std::string::npos ? suite : suite.substr(slash + 1);
}

// CTest's locks of this case, from QX_TEST_LOCKS ("wine-lane1,display-lane1"); whether the
// variable was there at all through `present`.
std::vector<std::string> heldLocks(bool* present)
{
    std::vector<std::string> locks;
    const char* value = std::getenv("QX_TEST_LOCKS");
    *present = value != nullptr;
    if (!value)
        return locks;
    std::string rest = value;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        locks.push_back(trimmed(rest.substr(0, comma)));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return locks;
}

bool isDisplayLock(const std::string& lock)
{
    return lock == "display" || lock.rfind("display-", 0) == 0;
}

} // namespace

Declaration::Declaration(const char* suite, const char* words)
{
    Traits traits;
    traits.suite = suite;
    std::string rest = words;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string word = trimmed(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        if (word == "PREFIX_STATE")
            traits.prefixState = true;
        else if (word == "PREFIX_FREE")
            traits.prefixFree = true;
        else if (word == "DISPLAY")
            traits.display = true;
        else if (word == "SERIAL")
            traits.serial = true;
        else if (word.size() > 6 && word.compare(0, 5, "LOCK(") == 0 && word.back() == ')')
            traits.locks.push_back(trimmed(word.substr(5, word.size() - 6)));
        else
            traits.unknown += (traits.unknown.empty() ? "" : " ") + word;
    }
    table().push_back(traits);
}

const std::vector<Traits>& declarations()
{
    return table();
}

const Traits* declared(const std::string& suite)
{
    const std::string name = withoutPrefix(suite);
    for (const Traits& traits : table()) {
        if (traits.suite == name)
            return &traits;
    }
    return nullptr;
}

bool requireDisplay(const char* what)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return true;
    // One failure per case is enough: a window test shows many windows.
    static const ::testing::TestInfo* s_reported = nullptr;
    const std::string suite = withoutPrefix(info->test_suite_name());
    const Traits* traits = declared(suite);
    if (!traits || !traits->display) {
        if (s_reported != info)
            ADD_FAILURE() << suite << " " << what << " but is not declared to use the display: add QX_SUITE("
                          << suite << ", DISPLAY) where the suite is declared";
        s_reported = info;
        return false;
    }
    bool underCTest = false;
    const std::vector<std::string> locks = heldLocks(&underCTest);
    if (!underCTest)
        return true; // started by hand: nothing else runs beside it that CTest would know of
    for (const std::string& lock : locks) {
        if (isDisplayLock(lock))
            return true;
    }
    if (s_reported != info) {
        std::string held;
        for (const std::string& lock : locks)
            held += (held.empty() ? "" : ", ") + lock;
        ADD_FAILURE() << suite << " " << what
                      << " without holding the display lock (it holds: " << (held.empty() ? "nothing" : held)
                      << ")";
    }
    s_reported = info;
    return false;
}

} // namespace testsuite

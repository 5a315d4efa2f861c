#pragma once

#include <string>
#include <vector>

// What the cases of a suite share with the cases of other suites, said where the suite is
// declared, beside its fixture or first case:
//
//   QX_SUITE(KmHostWindowTest, DISPLAY);
//   QX_SUITE(QXFileCleanerTest, PREFIX_STATE);
//   QX_SUITE(KmResourceLibMappingFileTest, LOCK(qxtest-resfile));
//
// The build reads these lines from the program's sources (cmake/QXTesting.cmake; one
// declaration to a line, at the start of the line) and gives each case its Wine session and
// its locks from them; the program checks them again at run time.
//
//   PREFIX_STATE  the cases share the state of the prefix (C:\qxtest, the registry, the shell
//                 folders, the log, the process list): they run in the lanes, one at a time
//                 in each lane.
//   PREFIX_FREE   in a program whose suites share the prefix unless they say otherwise
//                 (qx_add_gtest ... PREFIX_STATE ALL): this suite touches none of it.
//   DISPLAY       the cases show windows or make real input: each holds the lock of its
//                 display. A case that shows a window of this process, or makes real input,
//                 without it fails.
//   LOCK(name)    the cases share something among themselves only (a folder of their own):
//                 each holds the lock `name`.
//   SERIAL        the cases run while nothing else runs (mend the case instead where you
//                 can: this costs the whole run its parallelism).
#define QX_SUITE(suite, ...)                                                                                 \
    static const ::testsuite::Declaration qx_suite_declaration_##suite(#suite, #__VA_ARGS__)

namespace testsuite {

struct Traits {
    std::string suite;
    bool prefixState = false;
    bool prefixFree = false;
    bool display = false;
    bool serial = false;
    std::vector<std::string> locks;
    // Words that mean nothing, for the program's own check.
    std::string unknown;
};

// Registers one QX_SUITE line of the program.
class Declaration {
public:
    Declaration(const char* suite, const char* words);
};

// Every declaration of the program, in the order of static initialisation.
const std::vector<Traits>& declarations();
// The declaration of `suite` ("Prefix/Suite" of a parameterised suite counts as "Suite"), or
// null.
const Traits* declared(const std::string& suite);

// Checks that the running case may use the display: its suite is declared DISPLAY and, when
// CTest runs the case, the case holds the display lock (CTest passes the case's locks in
// QX_TEST_LOCKS). Otherwise the case fails, once, saying what it did (`what`). Outside a case
// there is nothing to check.
bool requireDisplay(const char* what);

} // namespace testsuite

# Shows that the suite-name check (QXTestNames.cmake) refuses a suite that is not named after
# its file and lets through one that is: each row puts one test file with one line into a
# small tree of its own, runs the check on it and compares the verdict and the message.
#
#   cmake -DWORK=<scratch folder> -P cmake/QXTestNamesTest.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT WORK)
  message(FATAL_ERROR "QXTestNamesTest: -DWORK=<scratch folder> is required")
endif()
set(check "${CMAKE_CURRENT_LIST_DIR}/QXTestNames.cmake")

# file | its lines ("\n" between them) | verdict | a part of the refusal
set(rows
  "tests/gui/KmAnchorsTest.cpp|TEST(KmAnchorsTest, A)|allowed|"
  "tests/gui/KmAnchorsTest.cpp|TEST_F(KmAnchorsRetargetTest, A)|allowed|"
  "tests/gui/KmAnchorsTest.cpp|TEST_P(KmAnchorsLoopTest, A)|allowed|"
  "tests/gui/KmAnchorsTest.cpp|TEST_F(AnchorsTest, A)|refused|suite AnchorsTest is not named after its file"
  "tests/gui/KmAnchorsTest.cpp|TEST(KmAnchors, A)|refused|suite KmAnchors is not named after its file"
  "tests/gui/KmAnchorsTest.cpp|TEST_F(KmAnchorsTestData, A)|refused|suite KmAnchorsTestData is not named"
  "tests/gui/KmAnchorsTest.cpp|TEST_F(WindowTest, A)|refused|suite WindowTest is not named after its file"
  "tests/gui/KmAnchorsTest.cpp|QX_SUITE(KmAnchorsTest, DISPLAY)\nTEST(KmAnchorsTest, A)|allowed|"
  "tests/gui/KmAnchorsTest.cpp|QX_SUITE(KmOtherTest, DISPLAY)\nTEST(KmAnchorsTest, A)|refused|QX_SUITE(KmOtherTest) names no suite of this file"
  "tests/gui/Anchors.cpp|TEST(Anchors, A)|refused|a file of cases is named <Name>Test.cpp"
  "tests/gui/Helpers.cpp|int helper()|allowed|")

set(failures "")
set(number 0)
foreach(row IN LISTS rows)
  math(EXPR number "${number} + 1")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 file)
  list(GET fields 1 text)
  list(GET fields 2 verdict)
  list(GET fields 3 expected)
  string(REPLACE "\\n" "\n" text "${text}")
  set(tree "${WORK}/row${number}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/${file}" "${text}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${check}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(verdict STREQUAL "allowed")
    if(NOT result EQUAL 0)
      list(APPEND failures "row ${number} (${file}: ${text}) was refused:\n${output}")
    endif()
  else()
    string(FIND "${output}" "${expected}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      list(APPEND failures "row ${number} (${file}: ${text}) was not refused as expected (\"${expected}\"):\n${output}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH rows count)
message(STATUS "QXTestNamesTest: ${count} rows as expected")

# Run by CTest (not by CMake) for each GoogleTest program, right after the program's cases
# have been listed: gives every case its Wine session, its locks and its fixture. The file
# that qx_add_gtest (cmake/QXTesting.cmake) writes for the program sets the inputs:
#
#   qx_cases      the names of the program's cases, as CTest knows them
#   qx_lanes      how many lane sessions there are (1..qx_lanes)
#   qx_state      suites whose cases share prefix state, or ALL
#   qx_free       with ALL: the suites that do not
#   qx_display    suites whose cases show windows or make real input
#   qx_locks      suite=lock pairs
#   qx_serial     suites that run alone
#   qx_cost_file  CTest's record of how long each case took in earlier runs
#
# The cases that share prefix state are dealt to the lanes by their recorded times, longest
# first, each to the lane with the least work so far, so that no lane is left with most of
# the slow cases and holds up the end of the run; a case without a record counts a second.
# The dealing depends only on the names and the record, so a run can be repeated as it was.
#
# A case that uses the display holds the lock of the display it runs on. When CTest runs
# with a DISPLAY of its own, every session puts its windows there (tools/wine-run), so the
# lock is "display" for them all; otherwise each session has its own Xvfb, and the lock is
# that session's ("display-main", "display-lane2"), so that lanes still run side by side.
# Every case is told its locks in QX_TEST_LOCKS (commas between them, "none" for none), so
# that the test support can check that a case which shows a window holds its display's.

# Suite of a case: "Md5Test" from "Md5Test.X", "Rfc1321/Md5Test.X/0" and the like.
macro(qx_suite_of case out)
  string(REGEX REPLACE "^([^/.]+/)?([^/.]+)[.].*$" "\\2" ${out} "${case}")
endmacro()

# Recorded seconds ("1.25") to whole milliseconds, as the key that sorts the cases.
macro(qx_milliseconds seconds out)
  if("${seconds}" MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 qx_fraction)
    math(EXPR ${out} "${CMAKE_MATCH_1} * 1000 + 1${qx_fraction} - 1000")
  else()
    set(${out} 1000)
  endif()
endmacro()

# The display lock of a case in session `session` ("main", "lane2").
macro(qx_display_lock session out)
  if(DEFINED ENV{DISPLAY} AND NOT "$ENV{DISPLAY}" STREQUAL "")
    set(${out} display)
  else()
    set(${out} "display-${session}")
  endif()
endmacro()

# What the case is told of its locks: "QX_TEST_LOCKS=a,b" into `out`.
macro(qx_told_locks out)
  string(REPLACE ";" "," ${out} "${ARGN}")
  if(${out} STREQUAL "")
    set(${out} none)
  endif()
  set(${out} "QX_TEST_LOCKS=${${out}}")
endmacro()

set(qx_shared "")
foreach(qx_case IN LISTS qx_cases)
  qx_suite_of("${qx_case}" qx_suite)
  set(qx_case_locks "")
  list(FIND qx_display "${qx_suite}" qx_at)
  set("qx_display_${qx_case}" FALSE)
  if(NOT qx_at EQUAL -1)
    set("qx_display_${qx_case}" TRUE)
  endif()
  foreach(qx_rule IN LISTS qx_locks)
    string(FIND "${qx_rule}" "=" qx_at)
    string(SUBSTRING "${qx_rule}" 0 ${qx_at} qx_rule_suite)
    math(EXPR qx_at "${qx_at} + 1")
    string(SUBSTRING "${qx_rule}" ${qx_at} -1 qx_rule_lock)
    if(qx_suite STREQUAL qx_rule_suite)
      list(APPEND qx_case_locks "${qx_rule_lock}")
    endif()
  endforeach()
  set("qx_locks_${qx_case}" "${qx_case_locks}")
  list(FIND qx_serial "${qx_suite}" qx_at)
  if(NOT qx_at EQUAL -1)
    set_tests_properties("${qx_case}" PROPERTIES RUN_SERIAL TRUE)
  endif()
  list(FIND qx_state "${qx_suite}" qx_named)
  list(FIND qx_free "${qx_suite}" qx_exempt)
  if((qx_state STREQUAL "ALL" AND qx_exempt EQUAL -1) OR NOT qx_named EQUAL -1)
    list(APPEND qx_shared "${qx_case}")
  else()
    if(qx_display_${qx_case})
      qx_display_lock(main qx_lock)
      list(APPEND qx_case_locks "${qx_lock}")
    endif()
    if(qx_case_locks)
      set_tests_properties("${qx_case}" PROPERTIES RESOURCE_LOCK "${qx_case_locks}")
    endif()
    qx_told_locks(qx_told ${qx_case_locks})
    set_tests_properties("${qx_case}" PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${qx_told}")
  endif()
endforeach()

if(qx_shared)
  # The record: "<name> <runs> <seconds>" lines, then "---" and the names that failed last.
  if(EXISTS "${qx_cost_file}")
    file(STRINGS "${qx_cost_file}" qx_records)
    foreach(qx_record IN LISTS qx_records)
      if(qx_record STREQUAL "---")
        break()
      endif()
      if(qx_record MATCHES "^([^ ]+) [0-9]+ ([0-9.]+)$")
        set("qx_cost_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endif()
  set(qx_keyed "")
  foreach(qx_case IN LISTS qx_shared)
    qx_milliseconds("${qx_cost_${qx_case}}" qx_ms)
    string(LENGTH "${qx_ms}" qx_digits)
    math(EXPR qx_pad_length "10 - ${qx_digits}")
    string(REPEAT "0" ${qx_pad_length} qx_pad)
    list(APPEND qx_keyed "${qx_pad}${qx_ms}|${qx_case}")
  endforeach()
  list(SORT qx_keyed ORDER DESCENDING)
  foreach(qx_lane RANGE 1 ${qx_lanes})
    set(qx_load_${qx_lane} 0)
  endforeach()
  foreach(qx_entry IN LISTS qx_keyed)
    string(FIND "${qx_entry}" "|" qx_at)
    string(SUBSTRING "${qx_entry}" 0 ${qx_at} qx_ms)
    string(REGEX REPLACE "^0+([0-9])" "\\1" qx_ms "${qx_ms}")
    math(EXPR qx_at "${qx_at} + 1")
    string(SUBSTRING "${qx_entry}" ${qx_at} -1 qx_case)
    set(qx_best 1)
    foreach(qx_lane RANGE 2 ${qx_lanes})
      if(qx_load_${qx_lane} LESS qx_load_${qx_best})
        set(qx_best ${qx_lane})
      endif()
    endforeach()
    math(EXPR qx_load_${qx_best} "${qx_load_${qx_best}} + ${qx_ms}")
    # The main session comes up with the lane as well: listing the cases started it, and the
    # fixture is what takes it down again after a run of lane cases only.
    set(qx_case_locks "${qx_locks_${qx_case}}")
    list(APPEND qx_case_locks "wine-lane${qx_best}")
    if(qx_display_${qx_case})
      qx_display_lock("lane${qx_best}" qx_lock)
      list(APPEND qx_case_locks "${qx_lock}")
    endif()
    qx_told_locks(qx_told ${qx_case_locks})
    set_tests_properties("${qx_case}" PROPERTIES RESOURCE_LOCK "${qx_case_locks}"
      ENVIRONMENT "QX_WINE_LANE=${qx_best};${qx_told}" FIXTURES_REQUIRED "wine;wine-lane${qx_best}")
  endforeach()
endif()

# GoogleTest built for the target from the distribution's source.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

include(GoogleTest)

# The Wine sessions come up before the first test and go down after the last one. Each case
# names the fixture of its session, so that `ctest -R` on a single case still brings that
# session up, and only that one.
#
# Most cases run in the main session and in parallel: each is a process of its own and
# touches nothing outside it. Cases that share the state of a prefix (C:\qxtest, the
# registry, the shell folders, the log, the process list, the desktop) would disturb one
# another there, so they run in "lanes" instead: QX_WINE_LANES private sessions, each with
# its own prefix, server and display (tools/wine-lane picks the session from the case's
# QX_WINE_LANE). Such cases are dealt to the lanes by their recorded times (see
# cmake/QXTestCases.cmake), and each holds its lane's RESOURCE_LOCK while it runs; so the
# lanes run side by side with each other and with the main session, and within a lane one
# case at a time. A lane's prefix is a copy of the machine's template, as the main one is
# (1.3 GB each).
set(QX_WINE_LANES 4 CACHE STRING "Private Wine sessions that the cases sharing prefix state spread over")
set(QX_WINE_LANE_BASE "${QX_WINE_ROOT}-lane")
set(QX_WINE_LANE_EMULATOR
  "${PROJECT_SOURCE_DIR}/tools/wine-lane;${QX_WINE_ROOT};${QX_WINE_LANE_BASE};--keeper;${QX_WINE_KEEPER};--")

function(qx_add_wine_session fixture root)
  add_test(NAME ${fixture}.up COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-run --root ${root} --keeper ${QX_WINE_KEEPER} up)
  add_test(NAME ${fixture}.down COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-run --root ${root} down)
  set_tests_properties(${fixture}.up PROPERTIES FIXTURES_SETUP ${fixture})
  set_tests_properties(${fixture}.down PROPERTIES FIXTURES_CLEANUP ${fixture})
endfunction()
qx_add_wine_session(wine ${QX_WINE_ROOT})
foreach(lane RANGE 1 ${QX_WINE_LANES})
  qx_add_wine_session(wine-lane${lane} ${QX_WINE_LANE_BASE}${lane})
endforeach()

# Includes run one way between the layers (cmake/QXLayers.txt). Both checks run on the host:
# one reads the source tree, the other shows on small trees of its own that the first one
# refuses each forbidden edge.
add_test(NAME layers.includes
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/QXLayerCheck.cmake)
add_test(NAME layers.check
  COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_BINARY_DIR}/layer-check -P ${PROJECT_SOURCE_DIR}/cmake/QXLayerCheckTest.cmake)

# Suites are named after their files (cmake/QXTestNames.cmake), so that `ctest -R` on a class
# finds all of its cases; the second check shows on small trees that the first one refuses a
# misnamed suite.
add_test(NAME suites.names
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/QXTestNames.cmake)
add_test(NAME suites.check
  COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_BINARY_DIR}/names-check -P ${PROJECT_SOURCE_DIR}/cmake/QXTestNamesTest.cmake)

# qx_add_gtest(NAME SOURCES file... [LIBS target...] [TIMEOUT seconds] [PREFIX_STATE ALL]
#              [PROPERTIES prop value...])
# A GoogleTest program whose cases CTest discovers when it runs (not at build time, so the
# build never starts Wine).
#
# What a suite's cases share is said where the suite is declared, by a QX_SUITE line in its
# source (tests/support/TestSuites.h): PREFIX_STATE (the cases run in the lanes, see above,
# each holding its lane's lock), PREFIX_FREE, DISPLAY (each case holds the lock of the
# display it runs on), LOCK(name) and SERIAL. This reads those lines from the program's
# sources; a word it does not know fails the configuration. PREFIX_STATE ALL here makes every
# suite of the program share the prefix unless its declaration says PREFIX_FREE, so that a
# new suite of such a program is locked without further ado.
# SERIAL is for a case that is not yet fit to run beside others and costs the whole run its
# parallelism while it runs; mend the case instead wherever possible.
# A suite is named as declared (Md5Test, not Rfc1321/Md5Test). The lane, the locks and the
# fixture are set per case once CTest has listed the cases, so PROPERTIES must not set
# ENVIRONMENT, RESOURCE_LOCK or FIXTURES_REQUIRED.
function(qx_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT;PREFIX_STATE" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qx_add_gtest(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS} "
      "(what suites share is declared beside them: QX_SUITE in tests/support/TestSuites.h)")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_PROPERTIES MATCHES "(^|;)(ENVIRONMENT|RESOURCE_LOCK|FIXTURES_REQUIRED)(;|$)")
    message(FATAL_ERROR "qx_add_gtest(${name}): sessions and locks come from the QX_SUITE declarations, not PROPERTIES")
  endif()
  if(T_PREFIX_STATE AND NOT T_PREFIX_STATE STREQUAL "ALL")
    message(FATAL_ERROR "qx_add_gtest(${name}): PREFIX_STATE takes ALL only; a suite says so itself with QX_SUITE")
  endif()
  # Every program also checks that its parameter tables print readably and that its suite
  # declarations hold, and watches for windows shown without the display.
  set(common ${PROJECT_SOURCE_DIR}/tests/support/ParameterTablesTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/SuiteDeclarationsTest.cpp)
  add_executable(${name} ${T_SOURCES} ${common})
  target_link_libraries(${name} PRIVATE qx_options ${T_LIBS} qx_test_base gtest gtest_main)
  target_compile_definitions(${name} PRIVATE QX_TEST_PROGRAM=${name})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${QX_WINE_LANE_EMULATOR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})

  # The declarations, one to a line: QX_SUITE(Suite, WORD, WORD, LOCK(name));
  set(state "")
  set(free "")
  set(display "")
  set(locks "")
  set(serial "")
  foreach(source IN LISTS T_SOURCES common)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT source MATCHES "[.](cpp|h)$" OR NOT EXISTS "${source}")
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    file(STRINGS "${source}" lines REGEX "^QX_SUITE[(]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^QX_SUITE[(]([A-Za-z0-9_]+) *(, *(.*))?[)];")
        message(FATAL_ERROR "${source}: a QX_SUITE line the build cannot read: ${line}")
      endif()
      set(suite "${CMAKE_MATCH_1}")
      string(REPLACE "," ";" words "${CMAKE_MATCH_3}")
      foreach(word IN LISTS words)
        string(STRIP "${word}" word)
        if(word STREQUAL "PREFIX_STATE")
          list(APPEND state ${suite})
        elseif(word STREQUAL "PREFIX_FREE")
          list(APPEND free ${suite})
        elseif(word STREQUAL "DISPLAY")
          list(APPEND display ${suite})
        elseif(word STREQUAL "SERIAL")
          list(APPEND serial ${suite})
        elseif(word MATCHES "^LOCK[(] *([A-Za-z0-9_.-]+) *[)]$")
          list(APPEND locks "${suite}=${CMAKE_MATCH_1}")
        else()
          message(FATAL_ERROR "${source}: QX_SUITE(${suite}): '${word}' is none of PREFIX_STATE, PREFIX_FREE, DISPLAY, LOCK(name), SERIAL")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(T_PREFIX_STATE STREQUAL "ALL")
    set(state ALL)
  endif()

  # CTest reads this after the file that lists the cases (TEST_INCLUDE_FILES keep their
  # order), so it sees the list of case names and sets each case's session and locks.
  set(lanes ${QX_WINE_LANES})
  set(cost_file "${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt")
  set(cases_script "${PROJECT_SOURCE_DIR}/cmake/QXTestCases.cmake")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.cmake")
  file(CONFIGURE OUTPUT "${script}" @ONLY CONTENT [==[
# Made by qx_add_gtest (cmake/QXTesting.cmake) for @name@ from its QX_SUITE declarations.
set(qx_cases "${@name@_TESTS}")
set(qx_lanes @lanes@)
set(qx_state [[@state@]])
set(qx_free [[@free@]])
set(qx_display [[@display@]])
set(qx_locks [[@locks@]])
set(qx_serial [[@serial@]])
set(qx_cost_file [[@cost_file@]])
include([[@cases_script@]])
]==])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

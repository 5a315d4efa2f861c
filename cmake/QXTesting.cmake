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

# qx_add_gtest(NAME SOURCES file... [LIBS target...] [TIMEOUT seconds]
#              [PREFIX_STATE ALL|suite... [PREFIX_FREE suite...]] [LOCKS suite=lock...]
#              [SERIAL suite...] [PROPERTIES prop value...])
# A GoogleTest program whose cases CTest discovers when it runs (not at build time, so the
# build never starts Wine).
#
# PREFIX_STATE names the suites whose cases share the state of the prefix; they run in the
# lanes (see above), each case holding its lane's lock. ALL means every suite of the program,
# so that a new case of such a program is locked without further ado; PREFIX_FREE then
# names the suites that touch none of that state (pure computations), which run in the main
# session.
# LOCKS: suites whose cases share something among themselves only (a folder of their own,
# say) and must not overlap; each case of the suite holds the named RESOURCE_LOCK.
# SERIAL: suites whose cases must run while nothing else runs (RUN_SERIAL). This is for a
# case that is not yet fit to run beside others and costs the whole run its parallelism
# while it runs; mend the case instead wherever possible.
# A suite is named as declared (Md5Test, not Rfc1321/Md5Test). The lane, the locks and the
# fixture are set per case once CTest has listed the cases, so PROPERTIES must not set
# ENVIRONMENT, RESOURCE_LOCK or FIXTURES_REQUIRED.
function(qx_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES;PREFIX_STATE;PREFIX_FREE;LOCKS;SERIAL" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_PROPERTIES MATCHES "(^|;)(ENVIRONMENT|RESOURCE_LOCK|FIXTURES_REQUIRED)(;|$)")
    message(FATAL_ERROR "qx_add_gtest(${name}): sessions and locks come from PREFIX_STATE and LOCKS, not PROPERTIES")
  endif()
  if(T_PREFIX_FREE AND NOT T_PREFIX_STATE STREQUAL "ALL")
    message(FATAL_ERROR "qx_add_gtest(${name}): PREFIX_FREE goes with PREFIX_STATE ALL")
  endif()
  # Every program also checks that its parameter tables print readably.
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/ParameterTablesTest.cpp)
  target_link_libraries(${name} PRIVATE qx_options ${T_LIBS} qx_test_base gtest gtest_main)
  target_compile_definitions(${name} PRIVATE QX_TEST_PROGRAM=${name})
  list(APPEND T_PREFIX_FREE ParameterTablesPrintReadably)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${QX_WINE_LANE_EMULATOR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})

  # CTest reads this after the file that lists the cases (TEST_INCLUDE_FILES keep their
  # order), so it sees the list of case names and sets each case's session and locks.
  set(lanes ${QX_WINE_LANES})
  set(state "${T_PREFIX_STATE}")
  set(free "${T_PREFIX_FREE}")
  set(locks "${T_LOCKS}")
  set(serial "${T_SERIAL}")
  set(cost_file "${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt")
  set(cases_script "${PROJECT_SOURCE_DIR}/cmake/QXTestCases.cmake")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.cmake")
  file(CONFIGURE OUTPUT "${script}" @ONLY CONTENT [==[
# Made by qx_add_gtest (cmake/QXTesting.cmake) for @name@.
set(qx_cases "${@name@_TESTS}")
set(qx_lanes @lanes@)
set(qx_state [[@state@]])
set(qx_free [[@free@]])
set(qx_locks [[@locks@]])
set(qx_serial [[@serial@]])
set(qx_cost_file [[@cost_file@]])
include([[@cases_script@]])
]==])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

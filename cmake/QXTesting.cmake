# GoogleTest built for the target from the distribution's source.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

include(GoogleTest)

# The Wine session comes up before the first test and goes down after the last one. Tests
# name the fixture so that `ctest -R` on a single test still brings it up.
add_test(NAME wine.up COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-run --root ${QX_WINE_ROOT} --keeper ${QX_WINE_KEEPER} up)
add_test(NAME wine.down COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-run --root ${QX_WINE_ROOT} down)
set_tests_properties(wine.up PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.down PROPERTIES FIXTURES_CLEANUP wine)

# Includes run one way between the layers (cmake/QXLayers.txt). Both checks run on the host:
# one reads the source tree, the other shows on small trees of its own that the first one
# refuses each forbidden edge.
add_test(NAME layers.includes
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/QXLayerCheck.cmake)
add_test(NAME layers.check
  COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_BINARY_DIR}/layer-check -P ${PROJECT_SOURCE_DIR}/cmake/QXLayerCheckTest.cmake)

# qx_add_gtest(NAME SOURCES file... [LIBS target...] [PROPERTIES prop value...])
# A GoogleTest program whose cases CTest discovers when it runs (not at build time, so the
# build never starts Wine).
function(qx_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Every program also checks that its parameter tables print readably.
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/ParameterTablesTest.cpp)
  target_link_libraries(${name} PRIVATE qx_options ${T_LIBS} gtest gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
endfunction()

# Shows that the layer check (QXLayerCheck.cmake) refuses what the table forbids and lets
# through what it allows: each row below puts one source file with one include into a small
# tree of its own, runs the check on that tree with the project's real table, and compares
# the check's verdict and message with the row.
#
#   cmake -DWORK=<scratch folder> -P cmake/QXLayerCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT WORK)
  message(FATAL_ERROR "QXLayerCheckTest: -DWORK=<scratch folder> is required")
endif()
set(check "${CMAKE_CURRENT_LIST_DIR}/QXLayerCheck.cmake")
set(table "${CMAKE_CURRENT_LIST_DIR}/QXLayers.txt")

# Files every tree has, so that includes of them resolve as they would in the project.
set(existing
  gui/core/KmA.h gui/app/KmB.h gui/app/KmB2.h gui/scene/KmC.h gui/event/KmE.h
  gui/window/KmW.h gui/widgets/KmX.h gui/text/KmT.h gui/text/edit/KmTE.h uninstall/QXY.h resources/KmTable.h
  tests/support/TestFiles.h)

# file | the include line | verdict | the layer named in the refusal
set(rows
  "gui/core/KmA.cpp|#include \"gui/app/KmB.h\"|refused|gui/app"
  "gui/core/KmA.h|#include \"uninstall/QXY.h\"|refused|uninstall"
  "gui/core/KmA.cpp|#include \"resources/KmTable.h\"|refused|resources"
  "gui/core/KmA.cpp|#include <windows.h>|allowed|"
  "gui/core/KmA.cpp|// #include \"gui/app/KmB.h\"|allowed|"
  "gui/app/KmB.cpp|#include \"gui/core/KmA.h\"|allowed|"
  "gui/app/KmB.cpp|#include \"KmB2.h\"|allowed|"
  "gui/app/KmB.cpp|#include \"resources/KmTable.h\"|allowed|"
  "gui/app/KmB.cpp|  #  include <gui/scene/KmC.h>|refused|gui/scene"
  "gui/app/KmB.cpp|#include \"../scene/KmC.h\"|refused|gui/scene"
  "gui/app/KmB.cpp|#include \"../../tests/support/TestFiles.h\"|refused|tests"
  "gui/app/KmB.cpp|#include \"tests/support/TestFiles.h\"|refused|tests"
  "gui/app/KmB.cpp|#include \"../../../elsewhere.h\"|refused|outside"
  "gui/scene/KmC.cpp|#include \"gui/event/KmE.h\"|refused|gui/event"
  "gui/event/KmE.cpp|#include \"gui/scene/KmC.h\"|allowed|"
  "gui/window/KmW.cpp|#include \"gui/event/KmE.h\"|allowed|"
  "gui/window/KmW.h|#include \"gui/widgets/KmX.h\"|refused|gui/widgets"
  "gui/widgets/KmX.cpp|#include \"gui/window/KmW.h\"|allowed|"
  "gui/widgets/KmX.cpp|#include \"gui/text/KmT.h\"|refused|gui/text"
  "gui/text/KmT.cpp|#include \"gui/app/KmB.h\"|allowed|"
  "gui/text/KmT.cpp|#include \"resources/KmTable.h\"|allowed|"
  "gui/text/KmT.cpp|#include \"gui/scene/KmC.h\"|refused|gui/scene"
  "gui/text/KmT.cpp|#include \"gui/window/KmW.h\"|refused|gui/window"
  "gui/text/KmT.cpp|#include \"gui/widgets/KmX.h\"|refused|gui/widgets"
  "gui/text/KmT.h|#include \"gui/text/edit/KmTE.h\"|refused|gui/text/edit"
  "gui/text/KmT.cpp|#include \"uninstall/QXY.h\"|refused|uninstall"
  "gui/text/edit/KmTE.cpp|#include \"gui/text/KmT.h\"|allowed|"
  "gui/text/edit/KmTE.cpp|#include \"../KmT.h\"|allowed|"
  "gui/text/edit/KmTE.cpp|#include \"gui/widgets/KmX.h\"|allowed|"
  "gui/text/edit/KmTE.cpp|#include \"gui/window/KmW.h\"|allowed|"
  "gui/text/edit/KmTE.cpp|#include \"uninstall/QXY.h\"|refused|uninstall"
  "gui/widgets/KmX.cpp|#include \"gui/text/edit/KmTE.h\"|refused|gui/text/edit"
  "uninstall/QXY.cpp|#include \"gui/text/KmT.h\"|allowed|"
  "uninstall/QXY.cpp|#include \"gui/text/edit/KmTE.h\"|allowed|"
  "uninstall/QXY.rc|#include \"resources/KmTable.h\"|allowed|"
  "resources/KmTable.cpp|#include \"gui/core/KmA.h\"|refused|gui/core")

set(failures "")
set(number 0)
foreach(row IN LISTS rows)
  math(EXPR number "${number} + 1")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 verdict)
  list(GET fields 3 named)
  set(tree "${WORK}/row${number}")
  file(REMOVE_RECURSE "${tree}")
  foreach(path IN LISTS existing)
    file(WRITE "${tree}/${path}" "")
  endforeach()
  file(WRITE "${tree}/${file}" "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -DTABLE=${table} -P ${check}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(verdict STREQUAL "allowed")
    if(NOT result EQUAL 0)
      list(APPEND failures "row ${number} (${file}: ${line}) was refused:\n${output}")
    endif()
  else()
    if(named STREQUAL "outside")
      set(expected "${file}: \"")
    else()
      # Every row's file lies directly in its layer's folder.
      get_filename_component(layer "${file}" DIRECTORY)
      set(expected "${file}: ${layer} must not include from ${named}/")
    endif()
    string(FIND "${output}" "${expected}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      list(APPEND failures "row ${number} (${file}: ${line}) was not refused as expected (\"${expected}\"):\n${output}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH rows count)
message(STATUS "QXLayerCheckTest: ${count} rows as expected")

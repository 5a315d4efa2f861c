# Checks that includes run one way between the layers: every #include in the sources of a
# layer named in the table (cmake/QXLayers.txt) must name the layer's own folder, a folder its
# line allows, or something outside the project (system and library headers). Runs on the
# host, without Wine:
#
#   cmake -DROOT=<source tree> [-DTABLE=<table file>] -P cmake/QXLayerCheck.cmake
#
# An include is read the way the compiler finds it: a path beginning with "./" or "../", or
# one that names an existing file beside the including file, is taken relative to that file;
# any other is taken relative to the source tree (the project's only include folder). So
# "../scene/KmItem.h" from gui/app is caught as well as "gui/scene/KmItem.h". Lines inside
# comments that begin with "#include" are not told apart from real ones.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "QXLayerCheck: -DROOT=<source tree> is required")
endif()
cmake_path(SET ROOT NORMALIZE "${ROOT}/")
if(NOT TABLE)
  set(TABLE "${CMAKE_CURRENT_LIST_DIR}/QXLayers.txt")
endif()

# layer name -> allowed folders, kept as QX_ALLOW_<n> with the names in QX_LAYERS.
file(STRINGS "${TABLE}" table_lines)
set(QX_LAYERS "")
foreach(line IN LISTS table_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^[ \t]*([A-Za-z0-9_./-]+)[ \t]*:(.*)$")
    message(FATAL_ERROR "QXLayerCheck: ${TABLE}: cannot read the line \"${line}\"")
  endif()
  set(layer "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" allowed)
  string(REGEX REPLACE "[ \t]+" ";" allowed "${allowed}")
  list(LENGTH QX_LAYERS index)
  list(APPEND QX_LAYERS "${layer}")
  set(QX_ALLOW_${index} "${allowed}")
endforeach()

# The table's layer that holds `path` (relative to ROOT): the longest name that is the path
# or one of its parent folders. Empty when none does.
function(qx_layer_of path out)
  set(best "")
  foreach(layer IN LISTS QX_LAYERS)
    string(LENGTH "${layer}" length)
    string(LENGTH "${best}" best_length)
    string(FIND "${path}" "${layer}/" at)
    if((path STREQUAL layer OR at EQUAL 0) AND length GREATER best_length)
      set(best "${layer}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(violations "")
set(checked 0)
foreach(layer IN LISTS QX_LAYERS)
  list(FIND QX_LAYERS "${layer}" index)
  set(allowed ${QX_ALLOW_${index}})
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${ROOT}"
    "${ROOT}${layer}/*.h" "${ROOT}${layer}/*.hpp" "${ROOT}${layer}/*.inl"
    "${ROOT}${layer}/*.c" "${ROOT}${layer}/*.cpp" "${ROOT}${layer}/*.rc")
  list(SORT sources)
  foreach(source IN LISTS sources)
    # A file of a deeper layer in the table is checked as that layer's.
    qx_layer_of("${source}" owner)
    if(NOT owner STREQUAL layer)
      continue()
    endif()
    get_filename_component(folder "${source}" DIRECTORY)
    file(STRINGS "${ROOT}${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(include_line IN LISTS includes)
      if(NOT include_line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]+)[\">]")
        continue()
      endif()
      set(name "${CMAKE_MATCH_1}")
      math(EXPR checked "${checked} + 1")
      if(name MATCHES "^\\.\\.?/" OR EXISTS "${ROOT}${folder}/${name}")
        cmake_path(SET target NORMALIZE "${folder}/${name}")
      else()
        cmake_path(SET target NORMALIZE "${name}")
      endif()
      if(target MATCHES "^\\.\\./")
        list(APPEND violations "${source}: \"${name}\" lies outside the source tree")
        continue()
      endif()
      qx_layer_of("${target}" target_layer)
      if(target_layer STREQUAL "")
        # Not a layer: a folder of the project that no layer may use (tests, tools, ...),
        # or a header from outside the project, which is not ours to order.
        string(REGEX MATCH "^[^/]+" top "${target}")
        if(target MATCHES "/" AND IS_DIRECTORY "${ROOT}${top}")
          list(APPEND violations "${source}: ${layer} must not include from ${top}/ (\"${name}\")")
        endif()
        continue()
      endif()
      if(target_layer STREQUAL layer OR target_layer IN_LIST allowed)
        continue()
      endif()
      list(APPEND violations "${source}: ${layer} must not include from ${target_layer}/ (\"${name}\")")
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "${count} include(s) break the layer order of ${TABLE}:\n  ${text}")
endif()
message(STATUS "QXLayerCheck: ${checked} includes follow the layer order")

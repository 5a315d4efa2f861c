# qx_add_header_check(NAME ROOT folder LIBS target...)
# Every header under ROOT compiles on its own: one generated source per header includes that
# header first and alone (twice, so a missing include guard shows too), and the sources build
# as an object library with the whole build. A header that leans on what its includer happened
# to include before it stops the build, naming the header.
function(qx_add_header_check name)
  cmake_parse_arguments(H "" "ROOT" "LIBS" ${ARGN})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${H_ROOT}/*.h)
  set(sources "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" source "${CMAKE_CURRENT_BINARY_DIR}/${name}/${header}")
    set(text "#include \"${header}\"\n#include \"${header}\"\n")
    # Written only when it changes, so that a configure run does not rebuild them all.
    if(EXISTS ${source})
      file(READ ${source} old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL text)
      file(WRITE ${source} "${text}")
    endif()
    list(APPEND sources ${source})
  endforeach()
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PRIVATE qx_options ${H_LIBS})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
endfunction()

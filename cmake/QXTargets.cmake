# Settings shared by every target of ours (not by GoogleTest): the Windows API level, wide
# characters, and warnings as errors.
add_library(qx_options INTERFACE)
target_compile_definitions(qx_options INTERFACE
  UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
  _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800)
target_compile_options(qx_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Werror>
  # MinGW's GDI+ headers trip -Wclass-memaccess, and the Win32 headers' function-pointer
  # casts (GetProcAddress results) trip -Wcast-function-type.
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-cast-function-type>)
target_include_directories(qx_options INTERFACE ${PROJECT_SOURCE_DIR})

# How the code that ships in uninstall.exe is compiled (the library layers, the engine and the
# entry): for size, since nearly all of its time is spent in GDI+, USER and the file system, not
# in our own instructions; each function in a section of its own, so that the link drops what
# the program never calls; and without unwind tables, because this code throws nothing and
# catches nothing: an exception from the standard library ends the process in std::terminate
# with or without them. With -g the compiler then writes the call-frame information into
# .debug_frame instead, which stays in the debug file for debuggers. The tests link the same
# objects, so they test the code that ships. A Debug build keeps its own optimisation level.
set(QX_SHIPPED_OPTIMIZATION "-Os" CACHE STRING
  "Optimisation of the shipped code outside Debug builds (-O2 to compare the benchmarks)")
add_library(qx_shipped_code INTERFACE)
target_compile_options(qx_shipped_code INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:$<$<NOT:$<CONFIG:Debug>>:${QX_SHIPPED_OPTIMIZATION}> -ffunction-sections
    -fno-asynchronous-unwind-tables -fno-unwind-tables>)

# qx_add_layer(NAME [DEPS target...] [SYSLIBS lib...])
# One static library per source folder, made of every .cpp in it, so that a new class is just
# a new pair of files. A folder with no sources yet gives an interface library, so that the
# layers above can already name it.
#
# The library reports failures by return values and debug messages, never by exceptions, and
# the compiler holds every layer to that: a `throw` or `try` in a layer's source does not
# compile. The option is private, so the tests and GoogleTest that include the layers'
# headers keep exceptions.
function(qx_add_layer name)
  cmake_parse_arguments(L "" "" "DEPS;SYSLIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC qx_options ${L_DEPS} ${L_SYSLIBS})
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
    target_link_libraries(${name} PRIVATE $<BUILD_INTERFACE:qx_shipped_code>)
    set_property(GLOBAL APPEND PROPERTY QX_LAYER_LIBRARIES ${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE qx_options ${L_DEPS} ${L_SYSLIBS})
  endif()
endfunction()

# Library classes register themselves by name from static constructors in their own source
# files. A static library's object file that nothing references is left out by the linker,
# and its registration with it, so every executable links each layer library whole. This
# runs once the whole project is configured, so it reaches every executable of every folder.
function(qx_link_layers_whole directory)
  get_property(layers GLOBAL PROPERTY QX_LAYER_LIBRARIES)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      foreach(layer IN LISTS layers)
        set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${layer} WHOLE_ARCHIVE)
      endforeach()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    qx_link_layers_whole(${subdirectory})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qx_link_layers_whole ${PROJECT_SOURCE_DIR})

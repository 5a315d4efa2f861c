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

# Run with `cmake -P` by the build: writes one embedded image table as a C++ source.
#   -DTABLE_LIST=<file>  a CMake file that sets TABLE_SYMBOL (the C++ name of the table),
#                        TABLE_ROOT (the folder the names are relative to) and TABLE_NAMES
#                        (the entry names, in table order)
#   -DOUTPUT=<file>      the source to write
#
# The table is a count, the entry names, their sizes and one data area that holds every file's
# bytes back to back in table order. The bytes are not pasted into the source: a top-level
# assembler block pulls each file in with `.incbin`, so the compiler never parses megabytes of
# numbers. The build makes the object depend on every file, so a changed image rebuilds it.
cmake_minimum_required(VERSION 3.25)

if(NOT TABLE_LIST OR NOT OUTPUT)
  message(FATAL_ERROR "QXEmbedTable: TABLE_LIST and OUTPUT must be given")
endif()
include(${TABLE_LIST})
if(NOT TABLE_SYMBOL OR NOT TABLE_ROOT OR NOT TABLE_NAMES)
  message(FATAL_ERROR "QXEmbedTable: ${TABLE_LIST} must set TABLE_SYMBOL, TABLE_ROOT and TABLE_NAMES")
endif()

set(names "")
set(sizes "")
set(incbins "")
set(count 0)
set(problems "")
foreach(name IN LISTS TABLE_NAMES)
  set(path "${TABLE_ROOT}/${name}")
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    string(APPEND problems "\n  missing file: ${path}")
    continue()
  endif()
  file(SIZE "${path}" size)
  if(size EQUAL 0)
    string(APPEND problems "\n  empty file: ${path}")
    continue()
  endif()
  # Every entry is a PNG file; catch a wrong file here rather than as a blank widget at run time.
  file(READ "${path}" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    string(APPEND problems "\n  not a PNG file: ${path}")
    continue()
  endif()
  # The names and paths end up inside C and assembler string literals.
  if(name MATCHES "[\"\\\\]" OR path MATCHES "[\"\\\\]")
    string(APPEND problems "\n  quote or backslash in a name or path: ${path}")
    continue()
  endif()
  string(APPEND names "    \"${name}\",\n")
  string(APPEND sizes "    ${size},\n")
  string(APPEND incbins "    \".incbin \\\"${path}\\\"\\n\"\n")
  math(EXPR count "${count} + 1")
endforeach()

if(problems)
  message(FATAL_ERROR "Cannot build the embedded image table ${TABLE_SYMBOL} from ${TABLE_ROOT}:${problems}")
endif()

string(MAKE_C_IDENTIFIER "qx_embedded_${TABLE_SYMBOL}_data" data_symbol)
set(content "// Written by the build from the files under ${TABLE_ROOT}; edit the table's list in
// resources/CMakeLists.txt instead.
#include \"resources/KmEmbeddedTable.h\"

namespace {

const char* const names[${count}] = {
${names}};

const int sizes[${count}] = {
${sizes}};

} // namespace

// The data area lives in the read-only data section; the block switches back to .text, where
// the compiler expects to be. The assembler name is given explicitly so that no platform
// prefix gets in the way.
extern \"C\" const unsigned char ${data_symbol}[] asm(\"${data_symbol}\");

asm(\".section .rdata,\\\"dr\\\"\\n\"
    \".balign 4\\n\"
    \"${data_symbol}:\\n\"
${incbins}    \".byte 0\\n\"
    \".text\\n\");

extern const KmEmbeddedTable ${TABLE_SYMBOL} = { ${count}, names, sizes, ${data_symbol} };
")

# Rewrite only on a change, so that an unchanged table does not recompile; the object's own
# dependency on the image files takes care of changed bytes with unchanged sizes.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()

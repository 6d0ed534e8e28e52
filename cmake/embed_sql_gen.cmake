# Script mode: writes OUT, a C++ source holding every file named in LIST_FILE
# as a byte array (a trailing NUL byte is added but not counted).
file(STRINGS "${LIST_FILE}" files)
set(arrays "")
set(entries "")
set(n 0)
foreach(f IN LISTS files)
  if(f STREQUAL "")
    continue()
  endif()
  get_filename_component(stem "${f}" NAME_WE)
  file(RELATIVE_PATH rel "${ROOT}" "${f}")
  file(SIZE "${f}" size)
  file(READ "${f}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # CMake's regular expressions have no {n}: spell out twenty bytes per line.
  string(REPEAT "0x..," 20 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${n}[] = {\n    ${bytes}0x00};\n")
  string(APPEND entries "    {\"${stem}\", \"${rel}\", kFile${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
if(n EQUAL 0)
  set(arrays "const unsigned char kFile0[] = {0x00};\n")
  set(entries "    {\"\", \"\", kFile0, 0},\n")
endif()
set(content "// Generated at build time from the .sql files of the source tree; do not edit.
#include \"tools/initdb/embedded_sql.h\"

namespace tools::initdb::detail {
namespace {
${arrays}}  // namespace

extern const EmbeddedSqlRaw kEmbeddedSqlRaw[] = {
${entries}};
extern const std::size_t kEmbeddedSqlCount = ${n};

}  // namespace tools::initdb::detail
")
file(WRITE "${OUT}" "${content}")

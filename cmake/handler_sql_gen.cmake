# Script mode: writes OUT, a header holding the text of IN as the constant k<Name> of
# namespace NS (see handler_sql.cmake).
file(READ "${IN}" text)
string(REGEX REPLACE "\n$" "" text "${text}")
string(FIND "${text}" ")vsql\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${REL} holds the text )vsql\" and cannot be embedded")
endif()
string(REPLACE "_" ";" words "${STEM}")
set(name "k")
foreach(w IN LISTS words)
  string(SUBSTRING "${w}" 0 1 first)
  string(SUBSTRING "${w}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  string(APPEND name "${first}${rest}")
endforeach()
file(WRITE "${OUT}" "// Generated at build time from ${REL}; do not edit.
#pragma once

#include \"common/dbutil/sql_text.h\"

namespace ${NS} {

inline constexpr ::common::dbutil::SqlText ${name}{\"${STEM}\", R\"vsql(${text})vsql\"};

}  // namespace ${NS}
")

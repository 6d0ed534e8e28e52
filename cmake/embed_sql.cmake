# Compiles the .sql files of a source folder into a generated C++ source of the
# given library, so that the binary carries its T-SQL texts. Each file is found
# by its name without ".sql"; names must be unique across the whole folder tree.
function(vantoq_embed_sql target dir)
  file(GLOB_RECURSE sql_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.sql")
  list(SORT sql_files)
  set(seen)
  foreach(f IN LISTS sql_files)
    get_filename_component(stem "${f}" NAME_WE)
    if(stem IN_LIST seen)
      message(FATAL_ERROR "Two .sql files under src/${dir} are named ${stem}")
    endif()
    list(APPEND seen "${stem}")
  endforeach()

  string(MAKE_C_IDENTIFIER "${dir}" id)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${id}_sql_files.txt")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${id}_sql.cpp")
  string(REPLACE ";" "\n" listing "${sql_files}")
  file(CONFIGURE OUTPUT "${list_file}" CONTENT "${listing}\n" @ONLY)
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DLIST_FILE=${list_file} -DROOT=${PROJECT_SOURCE_DIR}/src -DOUT=${out}
            -P "${PROJECT_SOURCE_DIR}/cmake/embed_sql_gen.cmake"
    DEPENDS ${sql_files} "${list_file}" "${PROJECT_SOURCE_DIR}/cmake/embed_sql_gen.cmake"
    COMMENT "Embedding the .sql files of src/${dir}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()

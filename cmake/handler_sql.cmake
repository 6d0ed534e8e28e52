# Compiles each src/<dir>/sql/<name>.sql of a handler package into the generated header
# <dir>/sql/<name>.h, which holds the constant k<Name> (words of the file name, each begun
# with a capital) in the namespace of <dir> followed by ::sql. One header per file, so that a
# new or changed statement recompiles only the sources that include it.
function(vantoq_handler_sql target dir)
  file(GLOB sql_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/sql/*.sql")
  if(NOT sql_files)
    return()
  endif()
  set(gen_root "${PROJECT_BINARY_DIR}/generated")
  string(REPLACE "/" "::" ns "${dir}")
  set(headers)
  foreach(f IN LISTS sql_files)
    get_filename_component(stem "${f}" NAME_WE)
    set(out "${gen_root}/${dir}/sql/${stem}.h")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND "${CMAKE_COMMAND}" -DIN=${f} -DOUT=${out} -DNS=${ns}::sql -DSTEM=${stem}
              -DREL=src/${dir}/sql/${stem}.sql -P "${PROJECT_SOURCE_DIR}/cmake/handler_sql_gen.cmake"
      DEPENDS "${f}" "${PROJECT_SOURCE_DIR}/cmake/handler_sql_gen.cmake"
      COMMENT "Embedding src/${dir}/sql/${stem}.sql"
      VERBATIM)
    list(APPEND headers "${out}")
  endforeach()
  target_sources(${target} PRIVATE ${headers})
  target_include_directories(${target} PUBLIC "${gen_root}")
endfunction()

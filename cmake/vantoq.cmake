# One static library per layer. Sources are found by folder so that adding a
# file never means editing a list; re-run of the glob happens at build time.
function(vantoq_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;DEFS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND srcs ${found})
  endforeach()
  add_library(${name} STATIC ${srcs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_DEFS)
    target_compile_definitions(${name} PUBLIC ${ARG_DEFS})
  endif()
endfunction()

# One test program per layer, each test file a *_test.cpp in the mirrored folder.
function(vantoq_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp")
    list(APPEND srcs ${found})
  endforeach()
  # Tests on the T-SQL engine (*_tsql_test.cpp) go into a program of their own.
  set(tsql_srcs ${srcs})
  list(FILTER tsql_srcs INCLUDE REGEX "_tsql_test\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "_tsql_test\\.cpp$")
  if(tsql_srcs)
    vantoq_tsql_test(${name}_tsql SRCS ${tsql_srcs} DEPS ${ARG_DEPS})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vantoq_testsupport GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# A program of tests on the T-SQL engine: one CTest test for the whole program (each suite
# makes its own database, so one process keeps the set-up cost to one per suite), labelled
# `tsql`, on the engine that the fixture `tsql_engine` starts once per ctest run. It reports
# itself skipped when the engine folder is absent.
function(vantoq_tsql_test name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SRCS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vantoq_testsupport GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS tsql
    TIMEOUT 900
    FIXTURES_REQUIRED tsql_engine
    ENVIRONMENT "VANTOQ_TSQL_ENV=${CMAKE_BINARY_DIR}/tsql-engine.env"
    SKIP_REGULAR_EXPRESSION "tsql-engine: .* not found: engine tests skipped")
endfunction()

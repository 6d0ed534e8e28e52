# One static library per layer. Sources are found by folder so that adding a
# file never means editing a list; re-run of the glob happens at build time.
# FILES adds single sources (under src/) and EXCLUDE (a regular expression) leaves sources out,
# where one file of a folder belongs to a higher layer than the rest.
# The files of one library parse much the same headers (Boost.JSON, Asio, the record mapper):
# compiled in batches of that many files (a unity build) those are parsed once a batch.
# 0 or 1: every file alone, to build file by file. The files of a batch share one anonymous
# namespace, so a file-local helper is named for what it holds, and a file that cannot share
# its names compiles alone (SKIP_UNITY_BUILD_INCLUSION in src/CMakeLists.txt). The handler
# packages keep their own setting (VANTOQ_HANDLER_UNITY_BATCH).
set(VANTOQ_UNITY_BATCH "8" CACHE STRING "Library files compiled together in one unit (0: each alone)")
function(vantoq_unity target batch)
  if(batch GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

function(vantoq_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE;UNITY_BATCH" "DIRS;FILES;DEPS;DEFS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND srcs ${found})
  endforeach()
  if(ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  foreach(file IN LISTS ARG_FILES)
    list(APPEND srcs "${PROJECT_SOURCE_DIR}/src/${file}")
  endforeach()
  add_library(${name} STATIC ${srcs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_DEFS)
    target_compile_definitions(${name} PUBLIC ${ARG_DEFS})
  endif()
  if(NOT DEFINED ARG_UNITY_BATCH)
    set(ARG_UNITY_BATCH ${VANTOQ_UNITY_BATCH})
  endif()
  vantoq_unity(${name} ${ARG_UNITY_BATCH})
endfunction()

# A test program's own files are compiled once and run once, and what they spend their time in
# is the code under test (the libraries, built with the shipped flags) or the database: their
# optimisation would cost more compile time than it saves. The test support libraries keep the
# shipped flags (the fake database matches statements by regular expressions, thousands a run).
# A Debug build keeps its own flags.
set(VANTOQ_TEST_OPT "-Og" CACHE STRING "Optimisation of the test programs' own files (empty: as the build type)")
# The test files of one program parse the same heavy headers (GoogleTest, Boost.JSON, the
# fixtures and kits they test): compiled in batches of that many files (a unity build) the
# headers are parsed once a batch. 0 or 1: every file alone. The files of a batch share one
# anonymous namespace: two helpers of one name and signature do not compile, and a file that
# cannot share its names is compiled alone (SKIP_UNITY_BUILD_INCLUSION in tests/CMakeLists.txt).
set(VANTOQ_TEST_UNITY_BATCH "8" CACHE STRING "Test files compiled together in one unit (0: each alone)")
function(vantoq_test_program_flags name)
  if(VANTOQ_TEST_OPT)
    target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:${VANTOQ_TEST_OPT}>)
  endif()
  vantoq_unity(${name} ${VANTOQ_TEST_UNITY_BATCH})
endfunction()

# One test program per library: the *_test.cpp files of the mirrored folders under tests/
# (DIRS: that folder only; TREES: the folder and every folder below it). Each test file must
# belong to exactly one program; vantoq_check_tests() fails the configuration otherwise.
# TSQL_SHARDS: the number of shards of the program's engine tests (vantoq_tsql_test).
function(vantoq_test name)
  cmake_parse_arguments(ARG "" "TSQL_SHARDS" "DIRS;TREES;DEPS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp")
    list(APPEND srcs ${found})
  endforeach()
  foreach(dir IN LISTS ARG_TREES)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp")
    list(APPEND srcs ${found})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VANTOQ_CLAIMED_TESTS ${srcs})
  # Tests on the T-SQL engine (*_tsql_test.cpp) go into a program of their own.
  set(tsql_srcs ${srcs})
  list(FILTER tsql_srcs INCLUDE REGEX "_tsql_test\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "_tsql_test\\.cpp$")
  if(tsql_srcs)
    vantoq_tsql_test(${name}_tsql SRCS ${tsql_srcs} DEPS ${ARG_DEPS} SHARDS ${ARG_TSQL_SHARDS})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  vantoq_test_program_flags(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vantoq_testsupport GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Every test file under tests/ is built by exactly one test program.
function(vantoq_check_tests)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/*_test.cpp")
  get_property(claimed GLOBAL PROPERTY VANTOQ_CLAIMED_TESTS)
  set(problems)
  foreach(f IN LISTS all)
    list(FIND claimed "${f}" first)
    if(first EQUAL -1)
      list(APPEND problems "not built: ${f}")
    else()
      set(rest ${claimed})
      list(REMOVE_AT rest ${first})
      list(FIND rest "${f}" second)
      if(NOT second EQUAL -1)
        list(APPEND problems "built twice: ${f}")
      endif()
    endif()
  endforeach()
  if(problems)
    string(REPLACE ";" "\n  " text "${problems}")
    message(FATAL_ERROR "Test files without exactly one test program:\n  ${text}")
  endif()
endfunction()
# A program of tests on the T-SQL engine, labelled `tsql`, run as shards of whole suites (one
# CTest test per shard, `<program>_<i>of<n>` when there are several, one per two test files),
# so that the engine suites run side by side. Each suite with the default settings starts its
# own engine from the template that the fixture `tsql_template` makes once per ctest run, so
# nothing needs to take turns. It reports itself skipped when the engine folder is absent.
# The shards are the long tests of a run: their COST puts them before the short ones, which
# a ctest without times of an earlier run (a clean build) would otherwise run in the order
# they are declared, so that a shard started last does not end the run alone on one CPU while
# the short tests fill the gaps.
# SHARDS sets the number of shards, for a program whose suites are long enough to want one
# shard each (then as many as it has suites).
function(vantoq_tsql_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SRCS;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SRCS})
  vantoq_test_program_flags(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vantoq_testsupport_tsql GTest::gmock GTest::gtest_main)
  list(LENGTH ARG_SRCS files)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  else()
    math(EXPR shards "(${files} + 1) / 2")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    if(shards EQUAL 1)
      set(test ${name})
    else()
      math(EXPR n "${i} + 1")
      set(test ${name}_${n}of${shards})
    endif()
    add_test(NAME ${test} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/tsql_engine.sh shard ${i} ${shards}
             $<TARGET_FILE:${name}>)
    set_tests_properties(${test} PROPERTIES
      LABELS tsql
      COST 100
      TIMEOUT 900
      FIXTURES_REQUIRED tsql_template
      ENVIRONMENT "VANTOQ_TSQL_TEMPLATE=${CMAKE_BINARY_DIR}/tsql-template"
      SKIP_REGULAR_EXPRESSION "tsql-engine: .* not found: engine tests skipped")
  endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/handler_sql.cmake)

# One static library per source folder; every .cpp in the folder belongs to it,
# so adding a file needs no edit here.
function(tarnwick_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The sanitiser builds compile the programs that check the code rather than
# ship it (tests and benchmarks) without optimisation, since optimising their
# long test bodies costs more compile time than the checks save run time, and
# under GCC each test suite parses GoogleTest and GoogleMock, the heaviest
# includes of every test file, once into a precompiled header. Optimised
# builds keep neither: GCC's bounds warnings misfire on code inlined from a
# precompiled header. The checks' own code keeps the address checks but not
# the undefined-behaviour checks or the fuzzing coverage, which are for the
# code under test and cost a fifth of each test file's compile time.
function(tarnwick_check_program name)
  if(TARNWICK_QUICK_CHECKS)
    target_compile_options(${name} PRIVATE -O0 -fno-sanitize=undefined)
    if(TARNWICK_FUZZ)
      target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
  endif()
endfunction()

# One test executable per test folder, each case registered with CTest. COST
# puts a suite's
# cases first in a parallel run: the ones that mostly wait on a client or a
# server then overlap the ones that keep the cores busy. PROCESSORS is the
# share of the parallel run's slots a case takes: a case that runs several
# whole clients takes more than one, so that a small machine is not asked to
# draw more of them at once than it can keep up with.
function(tarnwick_test_suite name)
  cmake_parse_arguments(ARG "" "COST;PROCESSORS" "DEPS" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  if(NOT ARG_PROCESSORS)
    set(ARG_PROCESSORS 1)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest_main GTest::gmock)
  tarnwick_check_program(${name})
  # clang writes the build folder's path into a precompiled header, so a
  # second clone's compiler cache could never serve its test files: there the
  # cache saves more than the precompiled header would.
  if(TARNWICK_QUICK_CHECKS AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    # One value a property: the discovered tests' properties are written out
    # as a flat list, where a list's second item would become a property's
    # name and shift every property after it.
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" ENVIRONMENT_MODIFICATION "TARNWICK_NO_DIALOGS=set:1" COST ${ARG_COST}
    PROCESSORS ${ARG_PROCESSORS}
    DISCOVERY_TIMEOUT 60)
  # After the discovered cases: the long ones' own costs (tests/TestCosts.cmake).
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_SOURCE_DIR}/tests/TestCosts.cmake)
endfunction()

# Every subfolder with a CMakeLists.txt (tools, benchmarks, fuzz targets).
function(tarnwick_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A benchmark program from the given sources. The sanitiser builds only
# compile them, so that they keep building: their figures come from an
# optimised build, and their own code is not checked.
function(tarnwick_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  tarnwick_check_program(${name})
  if(TARNWICK_QUICK_CHECKS)
    target_compile_options(${name} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# A libFuzzer target; scripts/fuzz runs every one of them for a short while.
function(tarnwick_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY TARNWICK_FUZZERS ${name})
endfunction()

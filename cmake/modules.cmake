# velmori_module(<name> DIR <dir> [SUBDIRS <folders...>] [LIBS <libs...>])
#
# Every folder is one library: all *.cc in it that are neither tests
# (*_test.cc) nor program entry points (*_main.cc). Its tests are linked
# into one executable <name>_test and registered with CTest. SUBDIRS are
# folders beneath it that only sort its files by idea: their files join
# the same library and the same test executable.
function(velmori_module name)
  cmake_parse_arguments(M "" "DIR" "SUBDIRS;LIBS;TEST_LIBS" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(srcs "")
  set(tests "")
  set(dirs ${M_DIR})
  foreach(sub IN LISTS M_SUBDIRS)
    list(APPEND dirs ${M_DIR}/${sub})
  endforeach()
  foreach(dir IN LISTS dirs)
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${dir}/*.cc)
    file(GLOB dir_tests CONFIGURE_DEPENDS ${dir}/*_test.cc)
    list(APPEND srcs ${dir_srcs})
    list(APPEND tests ${dir_tests})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "_(test|main)\\.cc$")
  if(NOT srcs)
    return()  # a folder without sources builds no library
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_LIBS})
  if(tests)
    velmori_test(${name}_test SOURCES ${tests} LIBS ${name} ${M_TEST_LIBS})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/test_labels.cmake)

# velmori_test_code([<targets...>])
# The targets that build test code: tests, their support, benchmarks and
# fuzzers, which may reach across the layers (scripts/check_layers.py reads
# the list from the build folder, test_targets.txt). Without targets:
# every target the calling folder has made so far. Any other target is a
# program's or a library's, and holds to the layers.
function(velmori_test_code)
  set(targets ${ARGN})
  if(NOT targets)
    get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORI_TEST_CODE ${targets})
endfunction()

# velmori_test(<name> SOURCES <files...> [LIBS <libs...>] [TIMEOUT <seconds>]
#              [PLAIN_PASS_ONLY])
# TIMEOUT: for a test that replays a whole plant day, which the sanitizers
# slow past the test command's default limit. It is the test's cost too, so
# that a parallel run with no times of its own yet starts such a test first
# rather than last.
# PLAIN_PASS_ONLY: a scenario whose code the sanitized pass runs elsewhere
# (tests/CMakeLists.txt says where); the clang folder neither builds nor
# lists it.
function(velmori_test name)
  cmake_parse_arguments(T "PLAIN_PASS_ONLY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  set(left_out "")
  if(T_PLAIN_PASS_ONLY AND VELMORI_FUZZ)
    set(left_out EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${left_out} ${T_SOURCES})
  velmori_test_code(${name})
  # A test file's own code does little but call the libraries, which keep
  # the build's optimisation; optimising the test files, GoogleTest's
  # macros and all, would cost over half the time of a whole build (a
  # third under the sanitizers) and buy nothing. Their debug information
  # is line tables only (-g1), which is what a failure's trace needs: full
  # information for GoogleTest's expanded macros made a test object take a
  # third longer to compile.
  # Fortified functions need optimisation, which the test files go without
  # (glibc warns of it): they are a program's hardening, not a test's.
  target_compile_options(${name} PRIVATE -O0 -g1 -U_FORTIFY_SOURCE)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock velmori_test_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    VELMORI_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VELMORI_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORI_TEST_BIN_DIR})
  if(left_out)
    return()
  endif()
  if(T_TIMEOUT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT}
                         COST ${T_TIMEOUT})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()

  # Labels (cmake/test_labels.cmake): the whole-program scenarios live in
  # tests/, the fault scenarios among them as fault_*; every other folder's
  # tests are unit tests. What a test needs beyond that its source declares
  # (testsupport/test_needs.h): the program writes the list after each
  # build, and CTest applies the labels from it, after GoogleTest's own
  # file has named the tests.
  set(kind unit)
  if(CMAKE_CURRENT_SOURCE_DIR STREQUAL "${CMAKE_SOURCE_DIR}/tests")
    set(kind e2e)
    if(name MATCHES "^fault_")
      set(kind fault)
    endif()
  endif()
  set(needs "${CMAKE_CURRENT_BINARY_DIR}/${name}_needs.txt")
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${name} "--velmori_list_needs=${needs}" VERBATIM)
  set(labeller "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labeller}"
       "include(\"${CMAKE_SOURCE_DIR}/cmake/test_labels.cmake\")\n"
       "velmori_label_tests(${kind} \"${needs}\" \${${name}_TESTS})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labeller}")
endfunction()

# velmori_program(<target> OUTPUT <file name> SOURCES <files...> LIBS <libs...>
#                 [DEMO_ONLY])
# DEMO_ONLY: a tool of the demonstration and the tests, not of a plant. It
# lies in bin/ with the programs, so an installation made from a build (the
# demonstration's, the tests') holds it, but the package leaves it out, so
# no plant installation made from the package does.
function(velmori_program target)
  cmake_parse_arguments(P "DEMO_ONLY" "OUTPUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${P_SOURCES})
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  if(P_OUTPUT)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT})
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORI_PROGRAMS ${target})
  if(P_DEMO_ONLY)
    set_property(GLOBAL APPEND PROPERTY VELMORI_DEMO_TOOLS ${target})
  endif()
endfunction()

# velmori_module(<name> DIR <dir> [LIBS <libs...>])
#
# Every folder is one library: all *.cc in it that are neither tests
# (*_test.cc) nor program entry points (*_main.cc). Its tests are linked
# into one executable <name>_test and registered with CTest.
function(velmori_module name)
  cmake_parse_arguments(M "" "DIR" "LIBS;TEST_LIBS" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${M_DIR}/*.cc)
  file(GLOB tests CONFIGURE_DEPENDS ${M_DIR}/*_test.cc)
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

# velmori_test(<name> SOURCES <files...> [LIBS <libs...>] [TIMEOUT <seconds>])
# TIMEOUT: for a test that replays a whole plant day, which the sanitizers
# slow past the test command's default limit.
function(velmori_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    VELMORI_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VELMORI_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORI_TEST_BIN_DIR})
  if(T_TIMEOUT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# velmori_program(<target> OUTPUT <file name> SOURCES <files...> LIBS <libs...>)
function(velmori_program target)
  cmake_parse_arguments(P "" "OUTPUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${P_SOURCES})
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  if(P_OUTPUT)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT})
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORI_PROGRAMS ${target})
endfunction()

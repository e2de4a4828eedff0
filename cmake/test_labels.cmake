# Test labels, so that `ctest -L unit` is the quick loop and the slow or
# demanding kinds can be run or left out by name:
#
#   unit    none of the below: quick, in-process, no outside service
#   e2e     whole-program scenarios (tests/*): built programs on
#           installations made by mkinstall
#   fault   programs killed, run side by side, short of room (tests/fault_*)
#   soak    plant hours replayed with faults (scripts/soak.sh)
#   package the .deb made from the build's programs: unpacked, and an
#           hour of the demonstration plant on an installation from it;
#           lintian; installed, removed and purged by dpkg in a root
#   office  starts the headless office that computes the EXCEL link tags
#   server  needs a PostgreSQL server: every test run on both engines is
#           here for its PostgreSQL instance
#   powercut mounts the power-cut file system (root and /dev/fuse): its own
#           tests and the programs cut at random writes
#
# A test carries its kind (unit, e2e, fault, soak or package) and, beside
# it, the labels of what it needs: office, server, powercut; a test that
# needs any of them is no longer a unit test. The kind comes from where the
# test lives, the needs from the test's own declaration: a GoogleTest
# program's source declares them (testsupport/test_needs.h) and the
# program lists them after each build; a script's test declares them
# beside its add_test, in its VELMORI_NEEDS property. This file is read both when CMake configures and when CTest
# reads the tests that GoogleTest lists after a build, so it uses nothing
# but the language both share.

# The soak's replays, as against the tests of its own parts.
set(VELMORI_SOAK_TEST_NAMES "^Soak\\..*Plant(Hours|Days)")
# The package's tests.
set(VELMORI_PACKAGE_TEST_NAMES "^Package\\.")

# velmori_test_labels(<out> <kind> <needs...>): the kind and the needs;
# the quick kind only for a test that needs nothing. (No IN_LIST and no
# quoted comparisons: CTest reads this without the policies that make them
# safe.)
function(velmori_test_labels out kind)
  set(labels ${kind} ${ARGN})
  list(REMOVE_DUPLICATES labels)
  list(LENGTH labels count)
  if(count GREATER 1)
    list(REMOVE_ITEM labels unit)  # a quick loop never waits on any
  endif()
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()

# velmori_label_tests(<kind> <needs file> <test names...>): CTest's side,
# over the names a test program listed. The needs file holds a line per
# test that needs anything: the test's name, then its needs. CTest's name
# of a parameterised test carries the parameter's printout after the
# GoogleTest name ("  # GetParam() = ...").
function(velmori_label_tests kind needs_file)
  if(EXISTS "${needs_file}")
    file(STRINGS "${needs_file}" lines)
  else()
    set(lines "")
  endif()
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" words "${line}")
    list(POP_FRONT words test)
    set("needs_of_${test}" ${words})
  endforeach()
  foreach(name IN LISTS ARGN)
    string(REGEX REPLACE " +#.*$" "" test "${name}")
    velmori_test_labels(these ${kind} ${needs_of_${test}})
    set_tests_properties("${name}" PROPERTIES LABELS "${these}")
  endforeach()
endfunction()

# velmori_label_plain_tests(): CMake's side, for the tests that the
# current folder added with add_test (scripts, not GoogleTest programs).
function(velmori_label_plain_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(name IN LISTS tests)
    set(kind unit)
    if(name MATCHES "${VELMORI_SOAK_TEST_NAMES}")
      set(kind soak)
    elseif(name MATCHES "${VELMORI_PACKAGE_TEST_NAMES}")
      set(kind package)
    endif()
    get_test_property("${name}" VELMORI_NEEDS needs)
    if(NOT needs)
      set(needs "")
    endif()
    velmori_test_labels(labels ${kind} ${needs})
    set_tests_properties("${name}" PROPERTIES LABELS "${labels}")
    # A long test starts first in a parallel run that has no times yet.
    get_test_property("${name}" TIMEOUT timeout)
    if(timeout)
      set_tests_properties("${name}" PROPERTIES COST ${timeout})
    endif()
  endforeach()
endfunction()

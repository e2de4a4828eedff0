# Test labels, so that `ctest -L unit` is the quick loop and the slow or
# demanding kinds can be run or left out by name:
#
#   unit    none of the below: quick, in-process, no outside service
#   e2e     whole-program scenarios (tests/*): built programs on
#           installations made by mkinstall
#   fault   programs killed, run side by side, short of room (tests/fault_*)
#   soak    plant hours replayed with faults (scripts/soak.sh)
#   package the .deb made from the build's programs, unpacked, and an
#           hour of the demonstration plant on an installation from it
#   office  starts the headless office that computes the EXCEL link tags
#   server  needs a PostgreSQL server: every test run on both engines is
#           here for its PostgreSQL instance
#   powercut mounts the power-cut file system (root and /dev/fuse): its own
#           tests and the programs cut at random writes
#
# A test carries its kind (unit, e2e, fault, soak or package) and, beside
# it, office, server and powercut where they hold; a test of a folder that
# needs any of them is no longer a unit test. The kind comes from where the test
# lives; office and server from its name. This file is read both when
# CMake configures and when CTest reads the tests that GoogleTest lists
# after a build, so it uses nothing but the language both share.

# The needs a test's name shows. Engine-parameterised tests end in
# /PostgreSQL (before the parameter's printout CTest's name carries). The
# other suites here are those whose fixture or body skips without the
# cluster (test::kNoPgCluster), and the soak on a server of its own. The
# office is started by the tests of the spreadsheet and of the EXCEL link
# tags.
set(VELMORI_SERVER_TEST_NAMES
    "/PostgreSQL( |$)"
    "^Pg[A-Za-z]*Test\\."
    "^Server(Wait|Tls)?Test\\."
    "^Mkinstall(Server|Client|Move)Test\\."
    "^(MovedInstallE2e|TwoPcE2e|AutoprintEnginesE2e|PowerCut|ConvertServerDatabase)Test\\."
    "^Reads/MasterReadsFormTest\\."
    "^Soak\\.DatabaseServer")
string(JOIN "|" VELMORI_SERVER_TEST_NAMES ${VELMORI_SERVER_TEST_NAMES})
# The power-cut file system's suites (not the server's PowerCutTest).
set(VELMORI_POWERCUT_TEST_NAMES "(^|/)PowerCut[A-Za-z]+Test\\.")
set(VELMORI_OFFICE_TEST_NAMES "^(Spreadsheet|ExcelTags|[A-Za-z]*Excel)Test\\.")
# The soak's replays, as against the tests of its own parts.
set(VELMORI_SOAK_TEST_NAMES "^Soak\\..*Plant(Hours|Days)")
# The package's test; its hour of the demonstration plant starts the office.
set(VELMORI_PACKAGE_TEST_NAMES "^Package\\.")

# velmori_test_labels(<out> <labels> <test name>): <labels>, the test's
# kind and what its program as a whole needs, with what its name adds.
# (No IN_LIST and no quoted comparisons: CTest reads this without the
# policies that make them safe.)
function(velmori_test_labels out labels name)
  if(name MATCHES "${VELMORI_OFFICE_TEST_NAMES}")
    list(APPEND labels office)
  endif()
  if(name MATCHES "${VELMORI_SERVER_TEST_NAMES}")
    list(APPEND labels server)
  endif()
  if(name MATCHES "${VELMORI_POWERCUT_TEST_NAMES}")
    list(APPEND labels powercut)
  endif()
  list(REMOVE_DUPLICATES labels)
  list(LENGTH labels count)
  if(count GREATER 1)
    list(REMOVE_ITEM labels unit)  # a quick loop never waits on either
  endif()
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()

# velmori_label_tests(<labels> <test names...>): CTest's side, over the
# names a test program listed.
function(velmori_label_tests labels)
  foreach(name IN LISTS ARGN)
    velmori_test_labels(these "${labels}" "${name}")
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
      set(kind package office)
    endif()
    velmori_test_labels(labels "${kind}" "${name}")
    set_tests_properties("${name}" PROPERTIES LABELS "${labels}")
    # A long test starts first in a parallel run that has no times yet.
    get_test_property("${name}" TIMEOUT timeout)
    if(timeout)
      set_tests_properties("${name}" PROPERTIES COST ${timeout})
    endif()
  endforeach()
endfunction()

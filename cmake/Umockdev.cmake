# umockdev, the emulated Linux machine of the tests, the benchmarks and the demo (included once
# by the top-level CMakeLists.txt, after cmake/Sanitizers.cmake).
#
# Gives:
#   DARARUDUV_HAVE_UMOCKDEV  ON when the library (pkg-config umockdev-1.0) and its launcher are
#                            found: support/emulation, the umockdev tests, bench_delivery and
#                            dararuduv-demo are built only then.
#   dararuduv::umockdev      the interface target to link against.
#   UMOCKDEV_WRAPPER         (cache) the launcher the umockdev tests run under. A sanitized
#                            build has set it already to its generated launcher, which puts
#                            the sanitizer runtime first (cmake/Sanitizers.cmake); find_program
#                            keeps that value.
#   UMOCKDEV_RUN             (cache) umockdev-run, for the checks of installed trees; may be
#                            missing.

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(UMOCKDEV QUIET IMPORTED_TARGET umockdev-1.0)
endif()
find_program(UMOCKDEV_WRAPPER umockdev-wrapper)
find_program(UMOCKDEV_RUN umockdev-run)

set(DARARUDUV_HAVE_UMOCKDEV OFF)
if(UMOCKDEV_FOUND AND UMOCKDEV_WRAPPER)
  set(DARARUDUV_HAVE_UMOCKDEV ON)
  add_library(dararuduv_umockdev INTERFACE)
  target_link_libraries(dararuduv_umockdev INTERFACE PkgConfig::UMOCKDEV)
  add_library(dararuduv::umockdev ALIAS dararuduv_umockdev)
else()
  message(STATUS "umockdev not found: the emulated machine (support/emulation), its tests, "
                 "bench_delivery and dararuduv-demo are not built (scripts/install-deps "
                 "installs it)")
endif()
message(STATUS "dararuduv: umockdev ${DARARUDUV_HAVE_UMOCKDEV}")

# dararuduv_umockdev_tmpdir(<name> <dir-variable> <fixture-variable> [labels...])
#   A temporary directory of its own for the tests of <name> (a test executable or Java class
#   whose processes create umockdev testbeds): give them ENVIRONMENT TMPDIR=<dir> and
#   FIXTURES_REQUIRED <fixture>. A testbed lives in a directory under TMPDIR; the test processes
#   remove theirs when they end (support/emulation), and what a process that died left there
#   goes with the directory: the ctest test "<name>.tmpdir_setup" creates it before the first of
#   those tests and "<name>.tmpdir_cleanup" removes it after the last, in every ctest run that
#   selects any of them (ctest adds both itself). A run stopped before its cleanup leaves the
#   directory to the next run's cleanup. Both carry the labels given (default "umockdev"), those
#   of the tests.
#   The directory is /tmp/dararuduv-<12 hex digits of a hash of the build tree and <name>>, not
#   one inside the build tree: umockdev puts the unix sockets of its nodes in the testbed, and a
#   socket's path holds at most 107 bytes, which a build tree in a deep checkout and a long test
#   name exceed; the preload library then connects to a truncated path and the nodes' ioctls
#   fail or hang. (linuxTestbed refuses a testbed whose directory is too long, with the remedy.)
function(dararuduv_umockdev_tmpdir name dir_variable fixture_variable)
  string(SHA256 build_and_name "${PROJECT_BINARY_DIR}/${name}")
  string(SUBSTRING "${build_and_name}" 0 12 short_hash)
  set(dir /tmp/dararuduv-${short_hash})
  set(fixture ${name}.tmpdir)
  set(labels ${ARGN})
  if(NOT labels)
    set(labels umockdev)
  endif()
  add_test(NAME ${name}.tmpdir_setup COMMAND ${CMAKE_COMMAND} -E make_directory ${dir})
  add_test(NAME ${name}.tmpdir_cleanup COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir})
  set_tests_properties(${name}.tmpdir_setup PROPERTIES FIXTURES_SETUP ${fixture}
                       LABELS "${labels}")
  set_tests_properties(${name}.tmpdir_cleanup PROPERTIES FIXTURES_CLEANUP ${fixture}
                       LABELS "${labels}")
  set(${dir_variable} ${dir} PARENT_SCOPE)
  set(${fixture_variable} ${fixture} PARENT_SCOPE)
endfunction()

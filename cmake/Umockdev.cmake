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

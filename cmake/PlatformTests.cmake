# Test suites of the platform parts (included at the end of tests/CMakeLists.txt).
#
# Linux input (tests/input/linux*Test.cpp): one executable per file.
# - linuxInputDecoderTest decodes bytes and needs no device: label "unit".
# - Every other one runs against devices emulated by umockdev (tests/fixtures/devices): it is run
#   through umockdev-wrapper (the ctest launcher, also used to list its tests) and labelled
#   "umockdev". Without umockdev these are not built, with a note.
# The helpers linuxTestbed.cpp (the emulated machine) and linuxSyscallSpy.cpp (interposed ioctl
# and read, exported from the executable so that they come before the preload library's and the
# C library's) go into every umockdev executable.

find_package(PkgConfig REQUIRED)
pkg_check_modules(UMOCKDEV IMPORTED_TARGET umockdev-1.0)
find_program(UMOCKDEV_WRAPPER umockdev-wrapper)

set(linux_test_dir ${CMAKE_SOURCE_DIR}/tests/input)
file(GLOB linux_input_tests CONFIGURE_DEPENDS ${linux_test_dir}/linux*Test.cpp)

foreach(test_source IN LISTS linux_input_tests)
  get_filename_component(test_name ${test_source} NAME_WE)
  if(test_name STREQUAL "linuxInputDecoderTest")
    travik_add_test_executable(${test_name} SOURCES ${test_source} LABELS unit
                               LIBRARIES PkgConfig::LIBUDEV)
  elseif(UMOCKDEV_FOUND AND UMOCKDEV_WRAPPER)
    travik_add_test_executable(${test_name}
      SOURCES ${test_source} ${linux_test_dir}/linuxTestbed.cpp
              ${linux_test_dir}/linuxSyscallSpy.cpp
      LABELS umockdev
      LIBRARIES PkgConfig::UMOCKDEV ${CMAKE_DL_LIBS}
      LAUNCHER ${UMOCKDEV_WRAPPER})
    set_target_properties(${test_name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
endforeach()

if(NOT (UMOCKDEV_FOUND AND UMOCKDEV_WRAPPER))
  message(STATUS "umockdev not found: the Linux input tests against emulated devices are not built "
                 "(scripts/install-deps installs it)")
endif()

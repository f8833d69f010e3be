# Test suites of the platform parts (included at the end of tests/CMakeLists.txt).
#
# Linux input (tests/input/linux*Test.cpp): one executable per file.
# - linuxInputDecoderTest decodes bytes and needs no device: label "unit".
# - Every other one runs against devices emulated by umockdev (tests/fixtures/devices): it is run
#   through umockdev-wrapper (the ctest launcher, also used to list its tests) and labelled
#   "umockdev". Without umockdev these are not built, with a note.
# Every umockdev executable links the emulated machine (support/emulation) with the GoogleTest
# fixture built on it (linuxInputFixture.cpp, linuxCallbackLogs.cpp), and interposes the
# syscall spy (dararuduv_add_syscall_spy). The decoder's test takes only the evdev records.

set(linux_test_dir ${CMAKE_SOURCE_DIR}/tests/input)
file(GLOB linux_input_tests CONFIGURE_DEPENDS ${linux_test_dir}/linux*Test.cpp)

foreach(test_source IN LISTS linux_input_tests)
  get_filename_component(test_name ${test_source} NAME_WE)
  if(test_name STREQUAL "linuxInputDecoderTest")
    travik_add_test_executable(${test_name} SOURCES ${test_source} LABELS unit
                               LIBRARIES PkgConfig::LIBUDEV dararuduv_evdev_frames)
  elseif(DARARUDUV_HAVE_UMOCKDEV)
    travik_add_test_executable(${test_name}
      SOURCES ${test_source} ${linux_test_dir}/linuxInputFixture.cpp
              ${linux_test_dir}/linuxCallbackLogs.cpp
      LABELS umockdev
      LIBRARIES dararuduv_emulation
      LAUNCHER ${UMOCKDEV_WRAPPER})
    dararuduv_add_syscall_spy(${test_name})
  endif()
endforeach()

if(NOT DARARUDUV_HAVE_UMOCKDEV)
  message(STATUS "umockdev not found: the Linux input tests against emulated devices are not built "
                 "(scripts/install-deps installs it)")
endif()

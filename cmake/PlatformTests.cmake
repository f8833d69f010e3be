# The Linux input tests against emulated devices (included by tests/input/CMakeLists.txt, which
# lists their files in linux_umockdev_tests): one executable per file, run against devices
# emulated by umockdev (tests/fixtures/devices) through umockdev-wrapper (the ctest launcher,
# also used to list its tests) and labelled "umockdev". Without umockdev these are not built,
# with a note.
# Every umockdev executable links the emulated machine (support/emulation) with the GoogleTest
# fixture built on it (linuxInputFixture.cpp, linuxCallbackLogs.cpp), and interposes the
# syscall spy (dararuduv_add_syscall_spy). Each runs with a temporary directory of its own in
# the build tree, which ctest empties (dararuduv_umockdev_tmpdir, cmake/Umockdev.cmake).

set(linux_test_dir ${PROJECT_SOURCE_DIR}/tests/input)

foreach(test_file IN LISTS linux_umockdev_tests)
  set(test_source ${linux_test_dir}/${test_file})
  get_filename_component(test_name ${test_source} NAME_WE)
  if(DARARUDUV_HAVE_UMOCKDEV)
    dararuduv_umockdev_tmpdir(${test_name} tmpdir tmpdir_fixture)
    travik_add_test_executable(${test_name}
      SOURCES ${test_source} ${linux_test_dir}/linuxInputFixture.cpp
              ${linux_test_dir}/linuxCallbackLogs.cpp
      LABELS umockdev
      LIBRARIES dararuduv_emulation
      ENVIRONMENT TMPDIR=${tmpdir}
      FIXTURES ${tmpdir_fixture}
      LAUNCHER ${UMOCKDEV_WRAPPER})
    dararuduv_add_syscall_spy(${test_name})
  endif()
endforeach()

if(NOT DARARUDUV_HAVE_UMOCKDEV)
  message(STATUS "umockdev not found: the Linux input tests against emulated devices are not built "
                 "(scripts/install-deps installs it)")
endif()

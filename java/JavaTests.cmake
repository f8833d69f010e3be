# JUnit 5 tests of the Java bindings (included by java/CMakeLists.txt).
#
# Each test class java/src/test/java/org/dararuduv/*Test.java becomes the ctest "java.<Class>",
# run by junit5's console launcher in a JVM of its own with -Xcheck:jni (a JNI warning fails
# the test), labelled "java". A class tagged @Tag("umockdev") runs in a JVM started under
# umockdev-wrapper with the native helper dararuduv_emulated_machine (which drives the emulated
# machine of support/emulation), labelled "umockdev" too; a class tagged @Tag("xvfb") runs
# with DISPLAY naming a private Xvfb (run-with-xvfb.sh), labelled "xvfb" too; a class tagged
# @Tag("wayland") runs with WAYLAND_DISPLAY naming a private headless weston and no DISPLAY
# (run-with-weston.sh), labelled "wayland" too. The tests that
# create umockdev testbeds get a temporary directory of their own in the build tree, which ctest
# empties (dararuduv_umockdev_tmpdir, cmake/Umockdev.cmake). Without umockdev,
# without X11 and Xvfb, or without Wayland and weston, those classes are not registered, with
# a note.
#
# "java.installed_example" installs the build tree into a scratch prefix and runs the installed
# example jar on an emulated machine with one mouse (labels "java", "install").

find_jar(JUNIT_CONSOLE_JAR NAMES junit-platform-console-standalone)
if(NOT JUNIT_CONSOLE_JAR)
  message(STATUS "junit5's console launcher not found: the Java tests are not built "
                 "(scripts/install-deps installs junit5)")
  return()
endif()

set(test_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/test/java/org/dararuduv)
file(GLOB test_sources CONFIGURE_DEPENDS ${test_dir}/*.java)
add_jar(dararuduv_tests_jar
  SOURCES ${test_sources}
  INCLUDE_JARS dararuduv_jar ${JUNIT_CONSOLE_JAR}
  OUTPUT_NAME dararuduv-tests
  GENERATE_NATIVE_HEADERS dararuduv_tests_jni_headers DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/test-jni)
get_target_property(tests_jar dararuduv_tests_jar JAR_FILE)

# The emulated machine: umockdev's testbed in the JVM's own process (support/emulation).
set(have_machine ${DARARUDUV_HAVE_UMOCKDEV})
if(have_machine)
  add_library(dararuduv_emulated_machine MODULE
    ${CMAKE_CURRENT_SOURCE_DIR}/src/test/native/linuxEmulatedMachine.cpp)
  target_link_libraries(dararuduv_emulated_machine PRIVATE
    dararuduv_emulation dararuduv_tests_jni_headers)
  set_target_properties(dararuduv_emulated_machine PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
else()
  message(STATUS "umockdev not found: the Java hot-plug tests are not built "
                 "(scripts/install-deps installs umockdev)")
endif()

# The X display: a private Xvfb for the classes tagged "xvfb" (X11 builds only).
find_program(XVFB_EXECUTABLE Xvfb)
if(NOT XVFB_EXECUTABLE)
  message(STATUS "Xvfb not found: the Java tests of the X display are not built "
                 "(scripts/install-deps installs it)")
endif()

# The Wayland display: a private headless weston for the classes tagged "wayland" (Wayland
# builds only).
find_program(WESTON_EXECUTABLE weston)
if(NOT WESTON_EXECUTABLE)
  message(STATUS "weston not found: the Java tests of the Wayland display are not built "
                 "(scripts/install-deps installs it)")
endif()

# -Xcheck:jni checks every JNI call of the native methods; its complaints fail the test.
set(jni_complaints "WARNING in native method|FATAL ERROR in native method")
set(launcher_options --disable-banner --disable-ansi-colors --details=tree --fail-if-no-tests
                     --class-path "${TRAVIK_JAR}:${tests_jar}")

foreach(source IN LISTS test_sources)
  get_filename_component(class ${source} NAME_WE)
  if(NOT class MATCHES "Test$")
    continue()
  endif()
  file(STRINGS ${source} umockdev_tag REGEX "@Tag\\(\"umockdev\"\\)")
  file(STRINGS ${source} xvfb_tag REGEX "@Tag\\(\"xvfb\"\\)")
  file(STRINGS ${source} wayland_tag REGEX "@Tag\\(\"wayland\"\\)")
  # The recordings that the replay: device's test plays.
  set(command ${Java_JAVA_EXECUTABLE} -Xcheck:jni
              -Ddararuduv.test.recordings=${PROJECT_SOURCE_DIR}/tests/fixtures/recordings)
  set(labels java)
  set(environment "LC_ALL=C.UTF-8")
  set(fixtures)
  if(xvfb_tag)
    if(NOT (TRAVIK_HAVE_X11 AND XVFB_EXECUTABLE))
      continue()
    endif()
    set(command sh ${CMAKE_CURRENT_SOURCE_DIR}/run-with-xvfb.sh ${XVFB_EXECUTABLE} ${command})
    list(APPEND labels xvfb)
  endif()
  if(wayland_tag)
    if(NOT (TRAVIK_HAVE_WAYLAND AND WESTON_EXECUTABLE))
      continue()
    endif()
    set(command sh ${CMAKE_CURRENT_SOURCE_DIR}/run-with-weston.sh ${WESTON_EXECUTABLE} ${command})
    list(APPEND labels wayland)
  endif()
  if(umockdev_tag)
    if(NOT have_machine)
      continue()
    endif()
    set(command ${UMOCKDEV_WRAPPER} ${command}
                -Ddararuduv.test.machine=$<TARGET_FILE:dararuduv_emulated_machine>)
    list(APPEND labels umockdev)
    dararuduv_umockdev_tmpdir(java.${class} tmpdir fixtures ${labels})
    list(APPEND environment TMPDIR=${tmpdir})
  endif()
  add_test(NAME java.${class}
    COMMAND ${command} -jar ${JUNIT_CONSOLE_JAR} ${launcher_options}
            --select-class org.dararuduv.${class})
  # A UTF-8 locale, so that the JVM can name files with any character.
  set_tests_properties(java.${class} PROPERTIES
    LABELS "${labels}" TIMEOUT 300 FAIL_REGULAR_EXPRESSION "${jni_complaints}"
    ENVIRONMENT "${environment}" FIXTURES_REQUIRED "${fixtures}")
endforeach()

if(DARARUDUV_BUILD_EXAMPLES AND UMOCKDEV_RUN)
  add_test(NAME java.installed_example
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-test
            -DJAVA=${Java_JAVA_EXECUTABLE} -DUMOCKDEV_RUN=${UMOCKDEV_RUN}
            -DJAR_DIR=${TRAVIK_JAR_INSTALL_DIR} -DLIB_DIR=${CMAKE_INSTALL_LIBDIR}
            -DFIXTURE=${PROJECT_SOURCE_DIR}/tests/fixtures/devices/usb-mouse.umockdev
            -P ${CMAKE_CURRENT_SOURCE_DIR}/check_installed_example.cmake)
  dararuduv_umockdev_tmpdir(java.installed_example tmpdir fixture java install umockdev)
  set_tests_properties(java.installed_example PROPERTIES LABELS "java;install;umockdev"
                       TIMEOUT 600 ENVIRONMENT TMPDIR=${tmpdir} FIXTURES_REQUIRED ${fixture})
endif()

# Java bindings (included by the top-level CMakeLists.txt after cmake/Platform.cmake).
#
# Option:
#   DARARUDUV_WITH_JAVA  ON by default when a JDK with the JNI headers is found. ON compiles the
#                        native methods of the org.dararuduv classes (travik/java/) into
#                        dararuduv and builds java/: the jar dararuduv.jar (installed under
#                        <prefix>/share/java), the Java example and the JUnit tests.
#
# The JNI headers are a private include path of the library: no public header includes jni.h,
# and the headers generated from the Java classes (javac -h) let the compiler check every
# native function against its Java declaration.

find_package(Java 11 COMPONENTS Development QUIET)
find_package(JNI QUIET)
set(travik_java_found OFF)
if(Java_Development_FOUND AND JAVA_INCLUDE_PATH AND JAVA_INCLUDE_PATH2)
  set(travik_java_found ON)
endif()
option(DARARUDUV_WITH_JAVA "Build the Java bindings (needs a JDK with the JNI headers)"
       ${travik_java_found})

if(DARARUDUV_WITH_JAVA)
  if(NOT travik_java_found)
    message(FATAL_ERROR
      "DARARUDUV_WITH_JAVA is ON but no JDK with the JNI headers was found. Install one "
      "(scripts/install-deps) or configure with -DDARARUDUV_WITH_JAVA=OFF.")
  endif()
  # The native methods themselves are listed in travik/java/CMakeLists.txt.
  target_include_directories(dararuduv_objects PRIVATE ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
  # The jar, its generated JNI headers (target dararuduv_jni_headers), example and tests.
  add_subdirectory(${PROJECT_SOURCE_DIR}/java ${PROJECT_BINARY_DIR}/java)
  target_link_libraries(dararuduv_objects PRIVATE dararuduv_jni_headers)
endif()
message(STATUS "dararuduv: Java bindings ${DARARUDUV_WITH_JAVA}")

# Sanitizer and fuzzing builds (included by the top-level CMakeLists.txt before any target).
#
# Options:
#   DARARUDUV_SANITIZE       "" (default), "address,undefined" or "thread": every target of the
#                            tree (library, tests, tools) is compiled and linked with these
#                            sanitizers, and the first report ends the process
#                            (-fno-sanitize-recover). scripts/test-sanitizers builds and runs both.
#   DARARUDUV_BUILD_FUZZERS  OFF (default). ON builds the libFuzzer targets of fuzz/; this needs
#                            clang (CMAKE_CXX_COMPILER=clang++). The whole tree is then compiled
#                            with coverage for libFuzzer and with ASan+UBSan (unless
#                            DARARUDUV_SANITIZE says otherwise). scripts/fuzz builds and runs them.
#
# The GCC runtimes of the sanitizers are shared libraries that must come first among the loaded
# objects. The umockdev tests run under a launcher that preloads umockdev's library; in a
# sanitized build that launcher (UMOCKDEV_WRAPPER, see cmake/Umockdev.cmake) is replaced
# by a generated one, <build>/sanitizer-bin/umockdev-wrapper, that preloads the sanitizer runtime
# first and umockdev's library after it. Programs that run umockdev-wrapper themselves (the
# demo's simulated mouse) find it first on the PATH that scripts/test-sanitizers sets.

set(DARARUDUV_SANITIZE "" CACHE STRING
    "Sanitizers for the whole tree: empty, address,undefined or thread")
option(DARARUDUV_BUILD_FUZZERS "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)

set(travik_sanitizers ${DARARUDUV_SANITIZE})
if(DARARUDUV_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DARARUDUV_BUILD_FUZZERS needs clang: configure with "
                        "-DCMAKE_CXX_COMPILER=clang++ (found ${CMAKE_CXX_COMPILER_ID})")
  endif()
  if(NOT travik_sanitizers)
    set(travik_sanitizers address,undefined)
  endif()
endif()

if(travik_sanitizers)
  string(REPLACE "," ";" sanitizer_list "${travik_sanitizers}")
  foreach(sanitizer IN LISTS sanitizer_list)
    if(NOT sanitizer MATCHES "^(address|undefined|thread|leak)$")
      message(FATAL_ERROR "DARARUDUV_SANITIZE: unknown sanitizer '${sanitizer}' "
                          "(use address,undefined or thread)")
    endif()
  endforeach()
  if("thread" IN_LIST sanitizer_list AND ("address" IN_LIST sanitizer_list OR
                                          "leak" IN_LIST sanitizer_list))
    message(FATAL_ERROR "DARARUDUV_SANITIZE: thread cannot be combined with address or leak")
  endif()

  set(sanitize_flags -fsanitize=${travik_sanitizers} -fno-sanitize-recover=all
                     -fno-omit-frame-pointer)
  if("undefined" IN_LIST sanitizer_list)
    # Not part of "undefined": a float-to-int conversion of a value out of the int range
    # (infinity, NaN) is undefined behaviour too, and a hostile URI can produce one. IEEE
    # division by zero is left out on purpose: the library relies on it (a display of zero
    # millimetres has an infinite resolution).
    list(APPEND sanitize_flags -fsanitize=float-cast-overflow)
  endif()
  add_compile_options(${sanitize_flags})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis sees through the instrumentation badly and warns of values "maybe
    # used uninitialized" that the plain build proves initialised (std::optional members).
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(${sanitize_flags})
  if(DARARUDUV_BUILD_FUZZERS)
    # Coverage feedback for libFuzzer in the library too; only the fuzz targets link the
    # libFuzzer driver itself (-fsanitize=fuzzer, in fuzz/CMakeLists.txt).
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()

  # The runtime to preload ahead of umockdev's library: GCC links it as a shared library.
  set(travik_sanitizer_runtime)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    if("address" IN_LIST sanitizer_list)
      set(runtime_name libasan.so)
    elseif("thread" IN_LIST sanitizer_list)
      set(runtime_name libtsan.so)
    elseif("leak" IN_LIST sanitizer_list)
      set(runtime_name liblsan.so)
    else()
      set(runtime_name libubsan.so)
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_name}
                    OUTPUT_VARIABLE runtime_file OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(runtime_file AND IS_ABSOLUTE "${runtime_file}")
      get_filename_component(travik_sanitizer_runtime "${runtime_file}" REALPATH)
    endif()
  endif()
  # Written whether or not umockdev is installed (it only sets the preload list):
  # cmake/Umockdev.cmake, included next, finds umockdev and keeps this launcher.
  set(preload libumockdev-preload.so.0)
  if(travik_sanitizer_runtime)
    set(preload ${travik_sanitizer_runtime}:${preload})
  endif()
  # Written to a staging folder, then copied with execute permission (file(COPY) sets it).
  set(staging ${PROJECT_BINARY_DIR}/CMakeFiles/sanitizer-wrapper)
  set(wrapper ${PROJECT_BINARY_DIR}/sanitizer-bin/umockdev-wrapper)
  file(WRITE ${staging}/umockdev-wrapper
    "#!/bin/sh\n"
    "# Generated by cmake/Sanitizers.cmake: umockdev-wrapper, with the sanitizer runtime first.\n"
    "exec env LD_PRELOAD=${preload}:$LD_PRELOAD \"$@\"\n")
  file(COPY ${staging}/umockdev-wrapper DESTINATION ${PROJECT_BINARY_DIR}/sanitizer-bin
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
  set(UMOCKDEV_WRAPPER ${wrapper} CACHE FILEPATH "umockdev launcher (sanitized build)" FORCE)
endif()

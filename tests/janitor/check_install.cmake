# Installs the build tree into a scratch prefix, checks the installed headers, then builds and
# runs the consumer program against it twice: through pkg-config and through
# find_package(dararuduv).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckScriptHelpers.cmake)

install_into_scratch_prefix(${BUILD_DIR} ${WORK_DIR})

# The installed headers are exactly the public headers of this build and the umbrella header
# (so no xorg*.h in a build without X11).
include(${HEADERS_FILE})
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/include ${prefix}/include/travik/*.h)
set(expected_headers ${TRAVIK_PUBLIC_HEADERS} travik/travik.h)
list(SORT installed_headers)
list(SORT expected_headers)
if(NOT installed_headers STREQUAL expected_headers)
  message(FATAL_ERROR "installed headers\n  ${installed_headers}\n"
                      "differ from the public headers of this build\n  ${expected_headers}")
endif()

# The udev rule lies beside the data, as shipped, and nothing activates it: no rules directory
# of udev's is written.
set(rule share/dararuduv/udev/70-dararuduv-pointer.rules)
if(NOT EXISTS ${prefix}/${rule})
  message(FATAL_ERROR "installed tree lacks ${rule}")
endif()
file(GLOB_RECURSE udev_rules RELATIVE ${prefix} ${prefix}/*.rules)
if(NOT udev_rules STREQUAL rule)
  message(FATAL_ERROR "installed udev rules: ${udev_rules}; expected only ${rule}")
endif()

foreach(path lib/dararuduv.so.1 lib/dararuduv.so include/travik/travik.h
             include/travik/foundation/URI.h lib/pkgconfig/dararuduv.pc
             lib/cmake/dararuduv/dararuduvConfig.cmake)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "installed tree lacks ${path}")
  endif()
endforeach()

# pkg-config
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(${PKG_CONFIG} --cflags --libs dararuduv)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 ${CONSUMER_DIR}/consumer.cpp ${flags} -o ${WORK_DIR}/consumer-pkgconfig)
run(${WORK_DIR}/consumer-pkgconfig)
message(STATUS "pkg-config consumer: ${last_output}")

# find_package
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer-build -G ${CMAKE_GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer-build)
run(${WORK_DIR}/consumer-build/consumer)
message(STATUS "find_package consumer: ${last_output}")

# Installs the build tree into a scratch prefix and runs the installed Java example from it, on
# an emulated machine holding one USB mouse: the jar must find the installed library (relative
# to itself), list the mouse through the device manager, and make a transfer function.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/CheckScriptHelpers.cmake)

install_into_scratch_prefix(${BUILD_DIR} ${WORK_DIR})
foreach(path ${JAR_DIR}/dararuduv.jar ${JAR_DIR}/dararuduv-example.jar ${LIB_DIR}/dararuduv.so.1)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "installed tree lacks ${path}")
  endif()
endforeach()

# The build tree must not be what the installed jar loads.
run(${UMOCKDEV_RUN} -d ${FIXTURE} -- ${JAVA} -jar ${prefix}/${JAR_DIR}/dararuduv-example.jar
    --device dummy:?cpi=800 --function constant:?cdgain=2 --seconds 0)
message(STATUS "installed example:\n${last_output}")
foreach(expected
    "library: ${prefix}/${LIB_DIR}/dararuduv.so.1"
    "1 device(s) attached"
    "input:/dev/input/event5 [vend:0x1234, prod:0xab - Mouse]"
    "device:   dummy:?cpi=800"
    "function: constant:?cdgain=2")
  string(FIND "${last_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed example did not print '${expected}'")
  endif()
endforeach()

# Cuts the program PROGRAM out of README (the fenced block after the line
# "<!-- guide-program: PROGRAM ..."), builds it in WORK_DIR and runs it with a dummy device for
# 0 seconds: it must build without a warning, run, and print the device and its function.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckScriptHelpers.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

file(READ ${README} text)
string(FIND "${text}" "<!-- guide-program: ${PROGRAM} " marker)
if(marker EQUAL -1)
  message(FATAL_ERROR "README.md has no program marked guide-program: ${PROGRAM}")
endif()
string(SUBSTRING "${text}" ${marker} -1 rest)
string(FIND "${rest}" "```" fence)
string(SUBSTRING "${rest}" ${fence} -1 rest)
string(FIND "${rest}" "\n" line_end)
math(EXPR body_start "${line_end} + 1")
string(SUBSTRING "${rest}" ${body_start} -1 rest)
string(FIND "${rest}" "\n```" fence_end)
if(fence_end EQUAL -1)
  message(FATAL_ERROR "the block of ${PROGRAM} in README.md does not end")
endif()
math(EXPR body_length "${fence_end} + 1")
string(SUBSTRING "${rest}" 0 ${body_length} program)
file(WRITE ${WORK_DIR}/${PROGRAM} "${program}")

set(device "dummy:?cpi=800")
if(PROGRAM MATCHES "\\.cpp$")
  get_filename_component(library_dir ${LIBRARY} DIRECTORY)
  run(${CXX} -std=c++17 -Wall -Wextra -Werror -I${INCLUDE_DIR} -I${GENERATED_INCLUDE_DIR}
      ${WORK_DIR}/${PROGRAM}
      ${LIBRARY} -Wl,-rpath,${library_dir} -pthread -o ${WORK_DIR}/program)
  run(${WORK_DIR}/program ${device} 0)
elseif(PROGRAM MATCHES "\\.py$")
  # In a clean environment, with warnings as errors: nothing but PYTHONPATH finds the package.
  run(env -i PATH=/usr/bin:/bin PYTHONPATH=${PYTHONPATH} ${PYTHON} -W error -s
      ${WORK_DIR}/${PROGRAM} ${device} 0)
else()
  get_filename_component(class ${PROGRAM} NAME_WE)
  run(${JAVAC} -Xlint:all -Werror -cp ${JAR} -d ${WORK_DIR} ${WORK_DIR}/${PROGRAM})
  run(${JAVA} -Xcheck:jni -cp ${JAR}:${WORK_DIR} ${class} ${device} 0)
endif()

string(FIND "${last_output}" "${device} through sigmoid:" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} printed:\n${last_output}\n${last_error}")
endif()
message(STATUS "${PROGRAM}: ${last_output}")

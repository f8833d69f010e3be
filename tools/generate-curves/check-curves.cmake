# Regenerates the curve data into WORK with GENERATOR and compares it with EXPECTED (the
# committed data/travik-zembra): the same files for the generated directories, byte for byte.
#   cmake -DGENERATOR=... -DEXPECTED=... -DWORK=... -P check-curves.cmake

foreach(var GENERATOR EXPECTED WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-curves: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENERATOR} ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check-curves: ${GENERATOR} failed (${status})")
endif()

set(problems)
file(GLOB_RECURSE generated RELATIVE ${WORK} ${WORK}/*)
foreach(rel IN LISTS generated)
  if(NOT EXISTS ${EXPECTED}/${rel})
    list(APPEND problems "missing from the committed data: ${rel}")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${rel} ${EXPECTED}/${rel}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND problems "differs from the generator's output: ${rel}")
  endif()
endforeach()

# Files in the generated directories that the generator no longer writes.
foreach(rel IN LISTS generated)
  get_filename_component(dir ${rel} DIRECTORY)
  list(APPEND dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES dirs)
foreach(dir IN LISTS dirs)
  file(GLOB committed RELATIVE ${EXPECTED} ${EXPECTED}/${dir}/*)
  foreach(rel IN LISTS committed)
    if(NOT IS_DIRECTORY ${EXPECTED}/${rel} AND NOT EXISTS ${WORK}/${rel})
      list(APPEND problems "not written by the generator (stale?): ${rel}")
    endif()
  endforeach()
endforeach()

list(LENGTH generated count)
if(count EQUAL 0)
  list(APPEND problems "the generator wrote no files")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "check-curves: the committed curve data is out of date:\n  ${text}\n"
                      "Rebuild and run the target regenerate-curves, then commit the result.")
endif()
message(STATUS "check-curves: ${count} files match")

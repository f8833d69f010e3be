# Writes a tool's manual page: the roff source its hidden --man prints, into OUTPUT.
# cmake -DTOOL=<program> -DOUTPUT=<file> -P write-manual-page.cmake
execute_process(COMMAND ${TOOL} --man
  OUTPUT_VARIABLE page
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR page STREQUAL "")
  message(FATAL_ERROR "${TOOL} --man failed (status ${status}): ${errors}")
endif()
file(WRITE ${OUTPUT} "${page}")

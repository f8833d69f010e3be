# Installs the build tree into a scratch prefix and runs the tools from there: each finds the
# library in <prefix>/lib, the curve data in <prefix>/include/travik-zembra, and the demo its
# simulated mouse in <prefix>/share/dararuduv; each tool's manual page is in
# <prefix>/share/man/man1.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckScriptHelpers.cmake)

function(expect text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected '${what}' in:\n${text}")
  endif()
endfunction()

install_into_scratch_prefix(${BUILD_DIR} ${WORK_DIR})
set(tools dararuduv-list dararuduv-monitor dararuduv-plot dararuduv-replay)
if(WITH_DEMO)
  list(APPEND tools dararuduv-demo)
  foreach(file simulated-mouse.umockdev simulated-mouse.path)
    if(NOT EXISTS ${prefix}/share/dararuduv/${file})
      message(FATAL_ERROR "installed tree lacks share/dararuduv/${file}")
    endif()
  endforeach()
endif()
foreach(tool IN LISTS tools)
  run(${prefix}/bin/${tool} --help)
  expect("${last_output}" "${tool} - ")
  run(${prefix}/bin/${tool} --version)
  expect("${last_output}" "${tool} (dararuduv) ")
  # The manual page, as the tool's --man writes it.
  set(page ${prefix}/share/man/man1/${tool}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "installed tree lacks share/man/man1/${tool}.1")
  endif()
  file(READ ${page} installed_page)
  run(${prefix}/bin/${tool} --man)
  if(NOT installed_page STREQUAL last_output)
    message(FATAL_ERROR "share/man/man1/${tool}.1 differs from ${tool} --man")
  endif()
endforeach()

# The plot of a recorded curve reads the installed data; naive:?cdgain=3 gives 3 pixels per count.
run(${prefix}/bin/dararuduv-plot --csv --max-counts 5 naive:?cdgain=3 windows:?slider=0&epp=1)
expect("${last_output}" "\n5,")
expect("${last_output}" ",15,")
run(${prefix}/bin/dararuduv-plot -o ${WORK_DIR}/plot.svg sigmoid: osx:?setting=1)
file(READ ${WORK_DIR}/plot.svg svg)
string(REGEX MATCHALL "class=\"curve\"" curves "${svg}")
list(LENGTH curves curve_count)
if(NOT curve_count EQUAL 2)
  message(FATAL_ERROR "the installed plot has ${curve_count} curves, not 2")
endif()

run(${prefix}/bin/dararuduv-monitor --device dummy: --display dummy:?ppi=100 --function sigmoid:
    --duration 0)
expect("${last_output}" "summary: 0 reports")

if(WITH_DEMO)
  set(ENV{DISPLAY} "")
  run(${prefix}/bin/dararuduv-demo --simulate naive:)
  expect("${last_output}" "Simulated mouse: input:/dev/input/event20")
  expect("${last_output}" "(dx 1340, dy -10)")
endif()
message(STATUS "installed tools ran from ${prefix}/bin")

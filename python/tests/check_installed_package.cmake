# Installs the build tree into a scratch prefix and uses the installed package from it in a clean
# environment: the package must sit in <prefix>/lib/python3/dist-packages, its extension must
# load the installed library (through its run-time path, not the build tree's), and the README's
# Python program must run (check_guide_program.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckScriptHelpers.cmake)

install_into_scratch_prefix(${BUILD_DIR} ${WORK_DIR})
set(site ${prefix}/${PACKAGE_DIR})
foreach(path __init__.py __init__.pyi py.typed)
  if(NOT EXISTS ${site}/dararuduv/${path})
    message(FATAL_ERROR "installed tree lacks ${PACKAGE_DIR}/dararuduv/${path}")
  endif()
endforeach()

set(clean env -i PATH=/usr/bin:/bin PYTHONPATH=${site} ${PYTHON} -s)
run(${clean} -c "import dararuduv, dararuduv._native as n
print('module:', n.__file__)
for line in open('/proc/self/maps'):
    if 'dararuduv.so' in line:
        print('library:', line.split()[-1])
        break")
message(STATUS "installed package:\n${last_output}")
foreach(expected "module: ${site}/dararuduv/_native" "library: ${prefix}/${LIB_DIR}/dararuduv.so.1")
  string(FIND "${last_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed package did not print '${expected}':\n${last_output}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -DREADME=${README} -DPROGRAM=pointer.py -DWORK_DIR=${WORK_DIR}/guide
    -DPYTHON=${PYTHON} -DPYTHONPATH=${site} -P ${GUIDE_CHECK})
message(STATUS "${last_output}")

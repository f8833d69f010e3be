# Python bindings (included by the top-level CMakeLists.txt after cmake/Java.cmake).
#
# Option:
#   DARARUDUV_WITH_PYTHON  ON by default when Python 3 with its headers and numpy, and pybind11's
#                          CMake package, are found. ON builds the extension dararuduv._native
#                          (travik/python) and the package dararuduv (python/), laid out in
#                          <build>/lib/python3/dist-packages as it is installed under <prefix>,
#                          with the package's tests (python/tests, label "python").
#
# Configure with -DPython3_EXECUTABLE=/usr/bin/python3 (the scripts do) so that the extension is
# built for Debian's interpreter, the one with python3-numpy and python3-pytest, and not for a
# python3 that comes first on PATH. The extension is a module of its own that links the shared
# library: the library's exports do not change.

find_package(Python3 3.8 COMPONENTS Interpreter Development NumPy QUIET)
set(travik_python_found OFF)
if(Python3_FOUND AND Python3_NumPy_FOUND)
  find_package(pybind11 CONFIG QUIET)
  if(pybind11_FOUND)
    set(travik_python_found ON)
  endif()
endif()
option(DARARUDUV_WITH_PYTHON
       "Build the Python bindings (needs python3-dev, python3-numpy and python3-pybind11)"
       ${travik_python_found})

if(DARARUDUV_WITH_PYTHON AND NOT travik_python_found)
  message(FATAL_ERROR
    "DARARUDUV_WITH_PYTHON is ON but Python 3 with its headers and numpy, or pybind11, was not "
    "found (interpreter: '${Python3_EXECUTABLE}'). Install them (scripts/install-deps), pass "
    "-DPython3_EXECUTABLE=/usr/bin/python3, or configure with -DDARARUDUV_WITH_PYTHON=OFF.")
endif()
# Where the package lives, relative to the prefix and to the build tree: Debian's layout.
set(TRAVIK_PYTHON_INSTALL_DIR lib/python3/dist-packages)
set(TRAVIK_PYTHON_BUILD_DIR ${PROJECT_BINARY_DIR}/${TRAVIK_PYTHON_INSTALL_DIR})
message(STATUS "dararuduv: Python bindings ${DARARUDUV_WITH_PYTHON}")

# Platform parts of the library. Shared code never tests for a platform: this file decides
# which platform files (linux*, xorg*) are compiled, and what they link against.
#
# Options:
#   DARARUDUV_WITH_X11  X11 display, X pointer acceleration and X input device properties.

option(DARARUDUV_WITH_X11 "Build the X11 parts (xorg* files)" ON)

# Linux input (udev, evdev, mouse nodes): cmake/Linux.cmake.
if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/Linux.cmake)
  include(${CMAKE_SOURCE_DIR}/cmake/Linux.cmake)
endif()

# X11 (xorg* files), under DARARUDUV_WITH_X11: cmake/X11.cmake.
if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/X11.cmake)
  include(${CMAKE_SOURCE_DIR}/cmake/X11.cmake)
endif()

# Platform parts of the library. Shared code never tests for a platform: the folders' lists
# (travik/<folder>/CMakeLists.txt) name the platform files, and this file decides which kinds a
# build compiles (cmake/Sources.cmake reads the result) and what they link against.
#
# Options:
#   DARARUDUV_WITH_X11      X11 display, X pointer acceleration and X input device properties.
#   DARARUDUV_WITH_WAYLAND  The display of a Wayland session (default ON when wayland-client is
#                           found; cmake/Wayland.cmake).
#   DARARUDUV_WITH_GIO      GNOME's pointer settings for "system:" (cmake/Gio.cmake; ON when
#                           found).

option(DARARUDUV_WITH_X11 "Build the X11 parts (xorg* files)" ON)

# Linux input (udev, evdev, mouse nodes): cmake/Linux.cmake.
include(${PROJECT_SOURCE_DIR}/cmake/Linux.cmake)

# X11 (xorg* files), under DARARUDUV_WITH_X11: cmake/X11.cmake.
include(${PROJECT_SOURCE_DIR}/cmake/X11.cmake)

# Wayland (wayland* files), under DARARUDUV_WITH_WAYLAND: cmake/Wayland.cmake.
include(${PROJECT_SOURCE_DIR}/cmake/Wayland.cmake)

# GIO (GSettings), under DARARUDUV_WITH_GIO: cmake/Gio.cmake.
include(${PROJECT_SOURCE_DIR}/cmake/Gio.cmake)

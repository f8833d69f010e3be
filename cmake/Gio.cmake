# GIO parts of the library (included by cmake/Platform.cmake): the "system" function reads
# GNOME's pointer settings (GSettings) through GIO.
#
# DARARUDUV_WITH_GIO ON:  the files each folder lists as GIO_SOURCES (linux*.cpp) are compiled
#                         into dararuduv, which links gio-2.0 privately (no public header
#                         includes it).
# DARARUDUV_WITH_GIO OFF: the folders' NO_GIO_SOURCES (noGio*.cpp) stand in for them: GNOME's
#                         settings are then never found, and "system:" under a GNOME Wayland
#                         session runs libinput's defaults.
# The option defaults to ON when pkg-config finds gio-2.0 (Debian's libglib2.0-dev).
#
# Sets TRAVIK_HAVE_GIO (ON/OFF) for the source lists and the test rules.

pkg_check_modules(GIO QUIET IMPORTED_TARGET gio-2.0)
option(DARARUDUV_WITH_GIO "Read GNOME's pointer settings through GIO" ${GIO_FOUND})
if(DARARUDUV_WITH_GIO)
  if(NOT GIO_FOUND)
    message(FATAL_ERROR "DARARUDUV_WITH_GIO is ON but gio-2.0 was not found. Install "
                        "libglib2.0-dev (scripts/install-deps) or configure with "
                        "-DDARARUDUV_WITH_GIO=OFF.")
  endif()
  target_link_libraries(dararuduv_objects PUBLIC PkgConfig::GIO)
  set(TRAVIK_HAVE_GIO ON)
else()
  set(TRAVIK_HAVE_GIO OFF)
endif()
message(STATUS "dararuduv: GIO parts ${TRAVIK_HAVE_GIO}")

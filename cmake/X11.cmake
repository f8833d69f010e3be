# X11 parts of the library (included by cmake/Platform.cmake).
#
# DARARUDUV_WITH_X11 ON:  the files each folder lists as X11_SOURCES (xorg*.cpp) are compiled
#                         into dararuduv, which links libX11, libXi (X input extension) and
#                         libXrandr privately; the X11_HEADERS (xorg*.h) are public and
#                         installed, and the umbrella header includes them.
# DARARUDUV_WITH_X11 OFF: the folders' NO_X11_SOURCES (noX*.cpp) implement the X11 hooks of
#                         their private hook headers instead (each X scheme is then unsupported,
#                         each X start-up step does nothing), and no xorg*.h is installed.
#
# The xorg*.h headers include no X11 header (travik/foundation/xorgDisplay.h declares the Xlib
# connection type).
#
# Sets TRAVIK_HAVE_X11 (ON/OFF) for the source lists and the test rules.

if(DARARUDUV_WITH_X11)
  find_package(X11)
  set(x11_missing)
  foreach(part X11 X11_Xi X11_Xrandr)
    if(NOT ${part}_FOUND)
      list(APPEND x11_missing ${part})
    endif()
  endforeach()
  if(x11_missing)
    message(FATAL_ERROR
      "DARARUDUV_WITH_X11 is ON but these X11 development files were not found: ${x11_missing}. "
      "Install them (scripts/install-deps) or configure with -DDARARUDUV_WITH_X11=OFF.")
  endif()
  target_link_libraries(dararuduv_objects PUBLIC X11::X11 X11::Xi X11::Xrandr)
  set(TRAVIK_HAVE_X11 ON)
else()
  set(TRAVIK_HAVE_X11 OFF)
endif()
message(STATUS "dararuduv: X11 parts ${TRAVIK_HAVE_X11}")

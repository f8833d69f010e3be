# X11 parts of the library (included by cmake/Platform.cmake).
#
# DARARUDUV_WITH_X11 ON:  every travik/<folder>/xorg*.cpp is compiled into dararuduv, which links
#                         libX11, libXi (X input extension) and libXrandr privately.
# DARARUDUV_WITH_X11 OFF: the xorg*.cpp files are left out; the files named linuxNoX*.cpp and
#                         noX*.cpp stand in for the few X operations that the rest of the library
#                         calls in every build (each does nothing or reports the X11 part
#                         missing).
#
# Either way the xorg*.h headers are public (collected with the other headers by the top level):
# they include no X11 header, and the umbrella header includes them.
#
# Sets TRAVIK_HAVE_X11 (ON/OFF) for the test rules: xorg* tests are registered only when ON.

set(TRAVIK_X11_SOURCES)
set(TRAVIK_NO_X11_SOURCES)
foreach(folder IN LISTS TRAVIK_FOLDERS)
  file(GLOB x11_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/travik/${folder}/xorg*.cpp)
  file(GLOB no_x11_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/travik/${folder}/linuxNoX*.cpp
       ${CMAKE_SOURCE_DIR}/travik/${folder}/noX*.cpp)
  list(APPEND TRAVIK_X11_SOURCES ${x11_sources})
  list(APPEND TRAVIK_NO_X11_SOURCES ${no_x11_sources})
endforeach()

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
  target_sources(dararuduv PRIVATE ${TRAVIK_X11_SOURCES})
  target_link_libraries(dararuduv PRIVATE X11::X11 X11::Xi X11::Xrandr)
  set(TRAVIK_HAVE_X11 ON)
else()
  target_sources(dararuduv PRIVATE ${TRAVIK_NO_X11_SOURCES})
  set(TRAVIK_HAVE_X11 OFF)
endif()
message(STATUS "dararuduv: X11 parts ${TRAVIK_HAVE_X11}")

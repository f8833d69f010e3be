# Wayland parts of the library (included by cmake/Platform.cmake).
#
# DARARUDUV_WITH_WAYLAND ON:  the files each folder lists as WAYLAND_SOURCES (wayland*.cpp) are
#                             compiled into dararuduv, which links libwayland-client privately;
#                             the WAYLAND_HEADERS (wayland*.h) are public and installed.
# DARARUDUV_WITH_WAYLAND OFF: the folders' NO_WAYLAND_SOURCES (noWayland*.cpp) implement the
#                             Wayland hooks of their private hook headers instead (the "wayland"
#                             display scheme is then unsupported).
# The default is ON when pkg-config finds wayland-client.
#
# The xdg-output protocol (logical position, size and name of an output) is not part of the core
# protocol: its client header and private glue code are generated into the build tree with
# wayland-scanner (pkg-config module wayland-scanner) from the XML file of wayland-protocols, and
# never kept in the source tree. "private-code" gives the interface tables hidden visibility, so
# they are not exported by the library.
#
# The wayland*.h headers include no Wayland header.
#
# Sets TRAVIK_HAVE_WAYLAND (ON/OFF) for the source lists and the test rules.

pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
option(DARARUDUV_WITH_WAYLAND "Build the Wayland parts (wayland* files)" ${WAYLAND_CLIENT_FOUND})

if(DARARUDUV_WITH_WAYLAND)
  pkg_check_modules(WAYLAND_SCANNER QUIET wayland-scanner)
  pkg_check_modules(WAYLAND_PROTOCOLS QUIET wayland-protocols)
  set(wayland_missing)
  if(NOT WAYLAND_CLIENT_FOUND)
    list(APPEND wayland_missing "wayland-client (libwayland-dev)")
  endif()
  if(NOT WAYLAND_SCANNER_FOUND)
    list(APPEND wayland_missing "wayland-scanner (libwayland-bin)")
  endif()
  if(NOT WAYLAND_PROTOCOLS_FOUND)
    list(APPEND wayland_missing "wayland-protocols")
  endif()
  if(wayland_missing)
    message(FATAL_ERROR
      "DARARUDUV_WITH_WAYLAND is ON but these pkg-config modules were not found: "
      "${wayland_missing}. Install them (scripts/install-deps) or configure with "
      "-DDARARUDUV_WITH_WAYLAND=OFF.")
  endif()
  pkg_get_variable(WAYLAND_SCANNER_EXECUTABLE wayland-scanner wayland_scanner)
  pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
  set(xdg_output_xml ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml)
  if(NOT EXISTS ${xdg_output_xml})
    message(FATAL_ERROR "wayland-protocols has no ${xdg_output_xml}: install Debian's "
                        "wayland-protocols or configure with -DDARARUDUV_WITH_WAYLAND=OFF.")
  endif()

  # The generated glue is C.
  enable_language(C)
  set(wayland_generated ${PROJECT_BINARY_DIR}/generated/wayland)
  set(xdg_output_header ${wayland_generated}/xdg-output-unstable-v1-client-protocol.h)
  set(xdg_output_code ${wayland_generated}/xdg-output-unstable-v1-protocol.c)
  add_custom_command(OUTPUT ${xdg_output_header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${wayland_generated}
    COMMAND ${WAYLAND_SCANNER_EXECUTABLE} client-header ${xdg_output_xml} ${xdg_output_header}
    DEPENDS ${xdg_output_xml}
    COMMENT "Generating the xdg-output client header")
  add_custom_command(OUTPUT ${xdg_output_code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${wayland_generated}
    COMMAND ${WAYLAND_SCANNER_EXECUTABLE} private-code ${xdg_output_xml} ${xdg_output_code}
    DEPENDS ${xdg_output_xml}
    COMMENT "Generating the xdg-output protocol code")
  target_sources(dararuduv_objects PRIVATE ${xdg_output_header} ${xdg_output_code})
  target_include_directories(dararuduv_objects PRIVATE ${wayland_generated})
  target_link_libraries(dararuduv_objects PUBLIC PkgConfig::WAYLAND_CLIENT)
  set(TRAVIK_HAVE_WAYLAND ON)
else()
  set(TRAVIK_HAVE_WAYLAND OFF)
endif()
message(STATUS "dararuduv: Wayland parts ${TRAVIK_HAVE_WAYLAND}")

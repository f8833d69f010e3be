# The library's sources and public headers (included by the top-level CMakeLists.txt after the
# platform parts). Each folder of travik/ names its files in its own CMakeLists.txt with one
# travik_folder() call; nothing is found by globbing or by a file name pattern.
#
# travik_folder(
#   SOURCES <file>...         shared code, compiled in every build
#   HEADERS <file>...         public headers of every build
#   LINUX_SOURCES <file>...   linux*.cpp: the Linux input parts, compiled in every build (the
#                             library runs on Linux only; cmake/Linux.cmake links libudev)
#   LINUX_HEADERS <file>...   linux*.h: public headers of the Linux parts
#   X11_SOURCES <file>...     xorg*.cpp: compiled only with DARARUDUV_WITH_X11
#   X11_HEADERS <file>...     xorg*.h: public and installed only with DARARUDUV_WITH_X11
#   NO_X11_SOURCES <file>...  noX*.cpp / null*.cpp: the stand-ins that implement the folder's
#                             X11 hooks (its *Private.h hook header) in builds without X11
#   WAYLAND_SOURCES <file>...     wayland*.cpp: compiled only with DARARUDUV_WITH_WAYLAND
#   WAYLAND_HEADERS <file>...     wayland*.h: public and installed only with DARARUDUV_WITH_WAYLAND
#   NO_WAYLAND_SOURCES <file>...  noWayland*.cpp: the stand-ins of the folder's Wayland hooks in
#                                 builds without Wayland
#   GIO_SOURCES <file>...     linux*.cpp using GIO: compiled only with DARARUDUV_WITH_GIO
#   NO_GIO_SOURCES <file>...  noGio*.cpp: their stand-ins in builds without GIO
#   PRIVATE_HEADERS <file>... *Private.h: internal, never installed)
# File names are relative to the folder. A folder's private hook header declares what its
# platform files implement; shared code includes only that header.
#
# The results, read by the install rules and the janitorial tests:
#   global property TRAVIK_PUBLIC_HEADERS        public headers of this build (absolute paths)
#   global property TRAVIK_LISTED_HEADERS        every header some travik_folder() names, in any
#                                                build (absolute paths)
#   <build>/include/travik/travik.h              the umbrella header
#                                                (travik_generate_umbrella_header)
#   <build>/TravikHeaders.cmake                  both lists and the umbrella's path, relative to
#                                                the source tree, for the check scripts

function(travik_folder)
  set(lists SOURCES HEADERS LINUX_SOURCES LINUX_HEADERS X11_SOURCES X11_HEADERS NO_X11_SOURCES
            WAYLAND_SOURCES WAYLAND_HEADERS NO_WAYLAND_SOURCES GIO_SOURCES NO_GIO_SOURCES
            PRIVATE_HEADERS)
  cmake_parse_arguments(arg "" "" "${lists}" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "travik_folder in ${CMAKE_CURRENT_SOURCE_DIR}: unknown arguments "
                        "${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(sources ${arg_SOURCES} ${arg_LINUX_SOURCES})
  set(headers ${arg_HEADERS} ${arg_LINUX_HEADERS})
  if(TRAVIK_HAVE_X11)
    list(APPEND sources ${arg_X11_SOURCES})
    list(APPEND headers ${arg_X11_HEADERS})
  else()
    list(APPEND sources ${arg_NO_X11_SOURCES})
  endif()
  if(TRAVIK_HAVE_WAYLAND)
    list(APPEND sources ${arg_WAYLAND_SOURCES})
    list(APPEND headers ${arg_WAYLAND_HEADERS})
  else()
    list(APPEND sources ${arg_NO_WAYLAND_SOURCES})
  endif()
  if(TRAVIK_HAVE_GIO)
    list(APPEND sources ${arg_GIO_SOURCES})
  else()
    list(APPEND sources ${arg_NO_GIO_SOURCES})
  endif()
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM headers PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(listed ${arg_HEADERS} ${arg_LINUX_HEADERS} ${arg_X11_HEADERS} ${arg_WAYLAND_HEADERS}
             ${arg_PRIVATE_HEADERS})
  list(TRANSFORM listed PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  foreach(file IN LISTS sources listed)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "travik_folder in ${CMAKE_CURRENT_SOURCE_DIR}: no file ${file}")
    endif()
  endforeach()
  target_sources(dararuduv_objects PRIVATE ${sources})
  set_property(GLOBAL APPEND PROPERTY TRAVIK_PUBLIC_HEADERS ${headers})
  set_property(GLOBAL APPEND PROPERTY TRAVIK_LISTED_HEADERS ${listed})
endfunction()

# Writes <build>/include/travik/travik.h, which includes every public header of this build in
# the folders' order, and <build>/TravikHeaders.cmake. The umbrella is rewritten only when its
# text changes, so a new configuration does not rebuild what includes it.
function(travik_generate_umbrella_header)
  get_property(headers GLOBAL PROPERTY TRAVIK_PUBLIC_HEADERS)
  get_property(listed GLOBAL PROPERTY TRAVIK_LISTED_HEADERS)
  set(includes "")
  set(relative_headers)
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
    string(APPEND includes "#include \"${rel}\"\n")
    list(APPEND relative_headers ${rel})
  endforeach()
  set(relative_listed)
  foreach(header IN LISTS listed)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
    list(APPEND relative_listed ${rel})
  endforeach()
  set(umbrella ${PROJECT_BINARY_DIR}/include/travik/travik.h)
  file(CONFIGURE OUTPUT ${umbrella} @ONLY CONTENT
"// Umbrella header: includes every public header of the library as this build installs it (the
// X11 headers xorg*.h only in builds with X11, the wayland*.h only with Wayland). Generated by cmake/Sources.cmake from the
// folders' lists of public headers (travik/<folder>/CMakeLists.txt): edit those, not this file.
#ifndef TRAVIK_TRAVIK_H
#define TRAVIK_TRAVIK_H

@includes@
#endif
")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/TravikHeaders.cmake @ONLY CONTENT
"# Generated by cmake/Sources.cmake: the public headers of this build and every listed header,
# relative to the source tree, and the generated umbrella header.
set(TRAVIK_PUBLIC_HEADERS \"@relative_headers@\")
set(TRAVIK_LISTED_HEADERS \"@relative_listed@\")
set(TRAVIK_UMBRELLA_HEADER \"@umbrella@\")
")
  set(TRAVIK_UMBRELLA_HEADER ${umbrella} PARENT_SCOPE)
  set(TRAVIK_PUBLIC_HEADERS ${headers} PARENT_SCOPE)
endfunction()

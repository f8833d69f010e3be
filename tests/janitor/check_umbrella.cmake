# Fails when the generated umbrella header <build>/include/travik/travik.h does not include
# exactly the public headers of this build (each once, and no xorg*.h without X11), or when a
# header under travik/ is named by no folder's list (travik/<folder>/CMakeLists.txt), or a
# listed header is missing. HEADERS_FILE is <build>/TravikHeaders.cmake (cmake/Sources.cmake).
include(${HEADERS_FILE})

cmake_minimum_required(VERSION 3.21)

file(STRINGS ${TRAVIK_UMBRELLA_HEADER} include_lines REGEX "^#include ")
set(included)
foreach(line IN LISTS include_lines)
  if(line MATCHES "^#include \"([^\"]+)\"$")
    list(APPEND included ${CMAKE_MATCH_1})
  else()
    message(FATAL_ERROR "${TRAVIK_UMBRELLA_HEADER}: unexpected line '${line}'")
  endif()
endforeach()
if(NOT included STREQUAL TRAVIK_PUBLIC_HEADERS)
  message(FATAL_ERROR "${TRAVIK_UMBRELLA_HEADER} includes\n  ${included}\n"
                      "instead of the public headers of this build\n  ${TRAVIK_PUBLIC_HEADERS}")
endif()

file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/travik/*.h)
set(unlisted)
foreach(header IN LISTS headers)
  if(NOT header IN_LIST TRAVIK_LISTED_HEADERS)
    list(APPEND unlisted ${header})
  endif()
endforeach()
if(unlisted)
  message(FATAL_ERROR "headers that no travik_folder() list names (add each to HEADERS, "
                      "LINUX_HEADERS, X11_HEADERS or PRIVATE_HEADERS of its folder's "
                      "CMakeLists.txt): ${unlisted}")
endif()
foreach(header IN LISTS TRAVIK_LISTED_HEADERS)
  if(NOT EXISTS ${SOURCE_DIR}/${header})
    message(FATAL_ERROR "listed header ${header} does not exist")
  endif()
  if(header MATCHES "Private\\.h$" AND header IN_LIST TRAVIK_PUBLIC_HEADERS)
    message(FATAL_ERROR "${header} is private by its name but listed as public")
  endif()
endforeach()
list(LENGTH included count)
message(STATUS "umbrella header includes the ${count} public headers of this build; "
               "every header of travik/ is listed")

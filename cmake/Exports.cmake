# The library's exported symbols (included by the top-level CMakeLists.txt after the source
# lists): the linker version script cmake/dararuduv.map exports the namespace travik, less its
# internal namespace travik::detail, and the Java native functions Java_org_dararuduv_*, and
# keeps everything else local. The janitorial test janitor.exported_symbols
# (tests/janitor/check_exports.cmake) compares the result with tests/janitor/exported-symbols.txt;
# the target dararuduv-update-exported-symbols rewrites that list from the built library.
set(TRAVIK_EXPORT_MAP ${PROJECT_SOURCE_DIR}/cmake/dararuduv.map)
target_link_options(dararuduv PRIVATE "LINKER:--version-script=${TRAVIK_EXPORT_MAP}")
set_property(TARGET dararuduv APPEND PROPERTY LINK_DEPENDS ${TRAVIK_EXPORT_MAP})

# What decides which weak symbols the library defines (see check_exports.cmake).
set(travik_export_sanitize "${travik_sanitizers}")
if(NOT travik_export_sanitize)
  set(travik_export_sanitize none)
endif()
string(JOIN " " TRAVIK_EXPORT_CONFIGURATION ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}
  "${CMAKE_BUILD_TYPE}" x11=${TRAVIK_HAVE_X11} java=${DARARUDUV_WITH_JAVA}
  sanitize=${travik_export_sanitize})
set(TRAVIK_EXPORT_CHECK
    ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:dararuduv>
    -DLIST=${PROJECT_SOURCE_DIR}/tests/janitor/exported-symbols.txt
    -DHEADERS_FILE=${PROJECT_BINARY_DIR}/TravikHeaders.cmake -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    "-DCONFIGURATION=${TRAVIK_EXPORT_CONFIGURATION}")
add_custom_target(dararuduv-update-exported-symbols
  COMMAND ${TRAVIK_EXPORT_CHECK} -DMODE=update
          -P ${PROJECT_SOURCE_DIR}/tests/janitor/check_exports.cmake
  DEPENDS dararuduv
  COMMENT "Writing tests/janitor/exported-symbols.txt from the built library"
  VERBATIM)

# The library's exported symbols (included by the top-level CMakeLists.txt after the platform
# and Java parts): the linker version script cmake/dararuduv.map exports the namespace travik
# and the Java native functions Java_org_dararuduv_*, and keeps everything else local. The
# janitorial test janitor.exported_symbols checks the result.
set(TRAVIK_EXPORT_MAP ${CMAKE_SOURCE_DIR}/cmake/dararuduv.map)
target_link_options(dararuduv PRIVATE "LINKER:--version-script=${TRAVIK_EXPORT_MAP}")
set_property(TARGET dararuduv APPEND PROPERTY LINK_DEPENDS ${TRAVIK_EXPORT_MAP})

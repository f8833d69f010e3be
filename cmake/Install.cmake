# Installation: library, headers with their folders, the data directory, a pkg-config file and
# a CMake package giving the imported target dararuduv::dararuduv.
include(CMakePackageConfigHelpers)

install(TARGETS dararuduv EXPORT dararuduvTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The public headers of this build (cmake/Sources.cmake: the xorg*.h only with X11) and the
# generated umbrella header.
foreach(header IN LISTS TRAVIK_PUBLIC_HEADERS)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
  get_filename_component(dir ${rel} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir})
endforeach()
install(FILES ${TRAVIK_UMBRELLA_HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/travik)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/travik-zembra DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(TRAVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dararuduv)
install(EXPORT dararuduvTargets NAMESPACE dararuduv:: DESTINATION ${TRAVIK_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dararuduvConfig.cmake.in
  ${PROJECT_BINARY_DIR}/dararuduvConfig.cmake INSTALL_DESTINATION ${TRAVIK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dararuduvConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dararuduvConfig.cmake
              ${PROJECT_BINARY_DIR}/dararuduvConfigVersion.cmake
        DESTINATION ${TRAVIK_CMAKE_DIR})

# The library file has no "lib" prefix, so "-ldararuduv" would not find it: Libs names the file.
# The prefix is found relative to the .pc file, so "cmake --install --prefix P" works for any P.
file(RELATIVE_PATH TRAVIK_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TRAVIK_PC_TO_PREFIX "${TRAVIK_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/dararuduv.pc.in ${PROJECT_BINARY_DIR}/dararuduv.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dararuduv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The opt-in udev rule that gives the local session's user access to the pointer nodes; never
# activated by the install (README, "Permissions").
install(FILES ${PROJECT_SOURCE_DIR}/data/udev/70-dararuduv-pointer.rules
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dararuduv/udev)

# Linux input parts of the library (included by cmake/Platform.cmake): udev discovery, the
# evdev and mouse-node readers and the Linux system device.
#
# Every travik/<folder>/linux*.cpp is compiled into dararuduv, except the linuxNoX*.cpp stand-ins,
# which cmake/X11.cmake chooses. libudev is found through pkg-config and linked privately: no
# public header includes it. linuxZevozozuDevice.h and linuxZevozozuDeviceManager.h are public
# (they forward-declare the udev types) and are collected with the other headers by the top
# level; the linux*Private.h headers stay internal.

find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)

set(TRAVIK_LINUX_SOURCES)
foreach(folder IN LISTS TRAVIK_FOLDERS)
  file(GLOB linux_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/travik/${folder}/linux*.cpp)
  list(FILTER linux_sources EXCLUDE REGEX "/linuxNoX[^/]*$")
  list(APPEND TRAVIK_LINUX_SOURCES ${linux_sources})
endforeach()

target_sources(dararuduv PRIVATE ${TRAVIK_LINUX_SOURCES})
target_link_libraries(dararuduv PRIVATE PkgConfig::LIBUDEV)

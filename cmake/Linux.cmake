# Linux input parts of the library (included by cmake/Platform.cmake): udev discovery, the
# evdev and mouse-node readers and the Linux system device.
#
# The library runs on Linux only, so the files a folder lists as LINUX_SOURCES (the linux*.cpp
# files) are compiled in every build. libudev is found through pkg-config and linked privately:
# no public header includes it. linuxZevozozuDevice.h and linuxZevozozuDeviceManager.h are
# public (they forward-declare the udev types); the linux*Private.h headers stay internal.

find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)

target_link_libraries(dararuduv_objects PUBLIC PkgConfig::LIBUDEV)

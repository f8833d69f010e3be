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

# The replay: device reads recording files (YAML) with libyaml, linked privately like libudev.
# The device is part of every build (no build without it), so a missing libyaml stops the
# configuration here rather than leaving a scheme that cannot work.
pkg_check_modules(LIBYAML QUIET IMPORTED_TARGET yaml-0.1)
if(NOT LIBYAML_FOUND)
  message(FATAL_ERROR "libyaml (pkg-config module yaml-0.1) was not found: the replay: device "
                      "reads recordings with it. Install Debian's libyaml-dev "
                      "(scripts/install-deps does) and configure again.")
endif()
target_link_libraries(dararuduv_objects PUBLIC PkgConfig::LIBYAML)

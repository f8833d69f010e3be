// linuxUdevShim: what a real udev client (libudev, and libinput on top of it) needs of the
// emulated machine beyond umockdev. The executable interposes fopen, fopen64, fstat and fstat64,
// ahead of umockdev's preload library and the C library, to which every call passes on
// unchanged unless said otherwise here:
// - opens of udev's database (/run/udev/data/...) go to the same path under the testbed
//   (UMOCKDEV_DIR), where linuxTestbed::enterInUdevDatabase writes the entries; a device
//   without one reads as not initialised, as on a real machine before udev has seen it;
// - fstat of a descriptor of an identified node reports that node's character device number:
//   umockdev's nodes are terminals, and a reader that compares the number of the descriptor it
//   opened with the udev device's (libinput does) would see a terminal instead.
//
// The interposers work only when the executable links the object library dararuduv_udev_shim
// and exports its symbols (support/emulation/CMakeLists.txt, dararuduv_add_udev_shim);
// installed() tells. Any thread.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXUDEVSHIM_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXUDEVSHIM_H

#include <string>

namespace travik {
namespace emulation {

class linuxTestbed;

class linuxUdevShim {
public:
    // Whether the process's fstat is this shim's (the executable exports it).
    static bool installed();

    // From now on fstat of any descriptor of node ("/dev/input/event5", an emulated node of
    // the testbed) reports the character device number that stat(node) reports. Throws
    // std::runtime_error naming the node when it is not emulated.
    static void identify(const linuxTestbed& testbed, const std::string& node);
};

}  // namespace emulation
}  // namespace travik

#endif

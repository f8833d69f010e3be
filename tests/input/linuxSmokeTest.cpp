/*
 * Plugs an emulated mouse, opens it through an "any:" device, checks that two reports reach the
 * callback, then plugs three more nodes and prints the manager's list.
 */
#include <memory>
#include "linuxTestbed.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/input/ZevozozuDeviceManager.h"
#include <linux/input.h>
using namespace travik; using namespace travik::test;
class Smoke : public LinuxInputTest {};
TEST_F(Smoke, Basic) {
  plugAndWait("usb-mouse", "input:/dev/input/event5");
  for (auto& u : attachedURIs()) std::cerr << "attached " << u << "\n";
  // Created after the plug, since the next line expects an active device without waiting.
  std::unique_ptr<ZevozozuDevice> d(ZevozozuDevice::create("any:"));
  EXPECT_TRUE(d->isActive());
  std::cerr << d->getURI(true,false) << " " << d->getVendor() << " " << d->getProduct() << "\n";
  ReportLog log; d->setZevozozuCallback(ReportLog::callback, &log);
  // One write, two frames, each closed by SYN_REPORT: (3, -2), then (1, 0).
  testbed().write("/dev/input/event5", evdevBytes({{EV_REL, REL_X, 3}, {EV_REL, REL_Y, -2}, {EV_SYN, SYN_REPORT, 0}, {EV_REL, REL_X, 1}, {EV_SYN, SYN_REPORT, 0}}));
  ASSERT_TRUE(log.waitForCount(2));
  for (auto& r : log.reports()) std::cerr << r.timestamp << " " << r.dx << " " << r.dy << " " << r.buttons << "\n";
  plugAndWait("ps2-touchpad", "input:/dev/input/mouse8");
  plugAndWait("mice", "input:/dev/input/mice");
  plugAndWait("ps2-mouse", "input:/dev/input/event9");
  // Only printed: wrong descriptors here would not fail the test.
  for (auto& x : ZevozozuDeviceManager::get()->getDescriptors()) std::cerr << x.uri << " " << x.vendor << "|" << x.product << " " << x.vendorID << ":" << x.productID << "\n";
}

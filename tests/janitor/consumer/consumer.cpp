// A program built against an installed tree: it must compile with the umbrella header, link
// against dararuduv.so.1 and run a conversion from counts to pixels.
#include "travik/travik.h"

#include <iostream>
#include <memory>

int main() {
  std::unique_ptr<travik::ZevozozuDevice> input(
      travik::ZevozozuDevice::create("dummy:?cpi=400&hz=125"));
  std::unique_ptr<travik::DisplayDevice> output(travik::DisplayDevice::create("dummy:?ppi=96"));
  std::unique_ptr<travik::TransferFunction> gain(
      travik::TransferFunction::create("constant:?cdgain=1", input.get(), output.get()));
  double dx = 0, dy = 0;
  gain->applyd(400, -400, &dx, &dy, travik::TimeStamp::undef);
  std::cout << gain->getURI(true) << " " << dx << " " << dy << std::endl;
  // One inch of device motion at gain 1 is one inch (96 pixels) of pointer motion.
  return (dx == 96.0 && dy == -96.0) ? 0 : 1;
}

// _dararuduv_machine: the machine emulated by umockdev for the Python tests, as the Java tests
// drive it (java/src/test/native): the shared testbed of support/emulation, the fixtures of
// tests/fixtures/devices and their facts, motion written into their nodes. The interpreter must
// run under umockdev-wrapper, and start() must come before anything starts the device manager.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "linuxAttachedDevices.h"
#include "linuxEvdevFrames.h"
#include "linuxFixtureCatalogue.h"
#include "linuxTestbed.h"

namespace py = pybind11;
using travik::emulation::linuxAttachedDevices;
using travik::emulation::linuxEvdevFrames;
using travik::emulation::linuxFixture;
using travik::emulation::linuxFixtureCatalogue;
using travik::emulation::linuxFixtureQuery;
using travik::emulation::linuxTestbed;

namespace {

const linuxFixture& fixtureNamed(const std::string& name) {
    return linuxFixtureCatalogue::devices().find(name);
}

// Plugs (attached true) or unplugs the fixture and waits, the GIL released (the manager's
// listeners may need it), until the manager has seen it.
bool attach(const std::string& name, bool attached) {
    const linuxFixture& fixture = fixtureNamed(name);
    py::gil_scoped_release released;
    if (attached) linuxTestbed::shared().plug(fixture);
    else linuxTestbed::shared().unplug(fixture);
    return linuxAttachedDevices::waitFor(fixture.uri(), attached);
}

// "key=value" facts a fixture must have, "!key=value" ones it must not.
std::vector<std::string> fixtures(const std::vector<std::string>& facts) {
    linuxFixtureQuery query;
    for (std::string fact : facts) {
        const bool excluded = !fact.empty() && fact[0] == '!';
        if (excluded) fact.erase(0, 1);
        const std::size_t equals = fact.find('=');
        if (equals == std::string::npos)
            throw py::value_error("fixtures: \"" + fact + "\" is not key=value");
        if (excluded) query.exclude(fact.substr(0, equals), fact.substr(equals + 1));
        else query.require(fact.substr(0, equals), fact.substr(equals + 1));
    }
    std::vector<std::string> names;
    for (const linuxFixture* fixture : linuxFixtureCatalogue::devices().select(query))
        names.push_back(fixture->name());
    return names;
}

// Writes reports (REL_X dx, REL_Y dy, SYN_REPORT each) into the fixture's node, one every
// intervalMicroseconds on a fixed schedule (a late write does not delay the next ones), as a
// mouse at that rate would.
void writeReports(const linuxFixture& fixture, const std::vector<std::pair<int, int>>& reports,
                  int intervalMicroseconds) {
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::microseconds interval(intervalMicroseconds);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i > 0 && intervalMicroseconds > 0) std::this_thread::sleep_until(start + interval * i);
        linuxTestbed::shared().write(
            fixture.node(),
            linuxEvdevFrames::bytes({linuxEvdevFrames::relX(reports[i].first),
                                     linuxEvdevFrames::relY(reports[i].second),
                                     linuxEvdevFrames::syn()}));
    }
}

void move(const std::string& name, const std::vector<std::pair<int, int>>& reports,
          int intervalMicroseconds) {
    const linuxFixture& fixture = fixtureNamed(name);
    py::gil_scoped_release released;
    writeReports(fixture, reports, intervalMicroseconds);
}

// move() on a thread of its own that is no Python thread (it never takes the GIL) and runs
// until the process ends: reports go on arriving while the interpreter finalizes.
void moveForever(const std::string& name, int dx, int dy, int intervalMicroseconds) {
    const linuxFixture& fixture = fixtureNamed(name);
    std::thread([&fixture, dx, dy, intervalMicroseconds] {
        const std::vector<std::pair<int, int>> burst(100, {dx, dy});
        for (;;) writeReports(fixture, burst, intervalMicroseconds);
    }).detach();
}

}  // namespace

PYBIND11_MODULE(_dararuduv_machine, module) {
    module.def("start", [] { linuxTestbed::shared(); });
    module.def("fixtures", &fixtures, py::arg("facts"));
    module.def("fact", [](const std::string& name, const std::string& key) {
        return fixtureNamed(name).fact(key);
    });
    module.def("plug", [](const std::string& name) { return attach(name, true); });
    module.def("unplug", [](const std::string& name) { return attach(name, false); });
    module.def("unplug_all", [] {
        py::gil_scoped_release released;
        return linuxAttachedDevices::unplugAll(linuxTestbed::shared());
    });
    module.def("move", &move, py::arg("fixture"), py::arg("reports"),
               py::arg("interval_us") = 0);
    module.def("move_forever", &moveForever, py::arg("fixture"), py::arg("dx"), py::arg("dy"),
               py::arg("interval_us"));
    module.def("attached_uris", [] {
        py::gil_scoped_release released;
        return linuxAttachedDevices::uris();
    });
}

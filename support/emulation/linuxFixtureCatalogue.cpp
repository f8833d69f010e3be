/*
 * Loads a folder of fixtures once, sorts them by name and hands out references and pointers into
 * that one vector. Selection runs a query over the vector in order, so results keep the name
 * order, and first() is the front of what select() returns. The results stay valid as long as the
 * catalogue they came from lives.
 */
#include "linuxFixtureCatalogue.h"

#include <dirent.h>

#include <algorithm>
#include <stdexcept>

namespace travik {
namespace emulation {

// If loading throws, the static stays uninitialised and the next call tries again.
const linuxFixtureCatalogue& linuxFixtureCatalogue::devices() {
    // Never destroyed: tests read it from their static initialisers and threads.
    static const linuxFixtureCatalogue* catalogue =
        new linuxFixtureCatalogue(DARARUDUV_DEVICE_FIXTURES);
    return *catalogue;
}

linuxFixtureCatalogue::linuxFixtureCatalogue(const std::string& folder) : folder_(folder) {
    DIR* directory = opendir(folder.c_str());
    if (!directory) throw std::runtime_error("linuxFixtureCatalogue: cannot read " + folder);
    std::vector<std::string> files;
    const std::string suffix = ".umockdev";
    while (const dirent* entry = readdir(directory)) {
        const std::string file = entry->d_name;
        // Strictly longer, so that a file named just ".umockdev", which has no fixture name, is
        // passed over.
        if (file.size() > suffix.size() &&
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
            files.push_back(file);
        }
    }
    closedir(directory);
    // Loading starts after closedir(), so a fixture that throws does not leave the directory open.
    for (const std::string& file : files)
        fixtures.push_back(linuxFixture::load(folder + "/" + file, true));
    // By name, not by file name: "usb-mouse" before "usb-mouse-other-vendor", whose file name
    // sorts first ('-' before '.').
    std::sort(fixtures.begin(), fixtures.end(), [](const linuxFixture& a, const linuxFixture& b) {
        return a.name() < b.name();
    });
}

const linuxFixture& linuxFixtureCatalogue::find(const std::string& name) const {
    for (const linuxFixture& fixture : fixtures)
        if (fixture.name() == name) return fixture;
    throw std::runtime_error("linuxFixtureCatalogue: no fixture \"" + name + "\" in " + folder_);
}

std::vector<const linuxFixture*> linuxFixtureCatalogue::select(
    const linuxFixtureQuery& query) const {
    std::vector<const linuxFixture*> chosen;
    for (const linuxFixture& fixture : fixtures)
        if (query.matches(fixture)) chosen.push_back(&fixture);
    return chosen;
}

const linuxFixture& linuxFixtureCatalogue::first(const linuxFixtureQuery& query) const {
    const std::vector<const linuxFixture*> chosen = select(query);
    // Checked first because front() of an empty vector is undefined. The reference returned below
    // points into fixtures, not into the local vector, so it outlives this call.
    if (chosen.empty())
        throw std::runtime_error("linuxFixtureCatalogue: no fixture in " + folder_ + " has " +
                                 query.text());
    return *chosen.front();
}

}  // namespace emulation
}  // namespace travik

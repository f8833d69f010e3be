// linuxFixtureCatalogue: the fixtures of a folder (every <name>.umockdev with its
// <name>.fixture), and the selection of those a test runs over.
//
// devices() is the catalogue of the project's device fixtures (tests/fixtures/devices),
// loaded once; it throws std::runtime_error, naming the file, when a fixture there cannot be
// read or lacks its facts. Const operations from any thread.

#ifndef DARARUDUV_SUPPORT_EMULATION_LINUXFIXTURECATALOGUE_H
#define DARARUDUV_SUPPORT_EMULATION_LINUXFIXTURECATALOGUE_H

#include <string>
#include <vector>

#include "linuxFixture.h"
#include "linuxFixtureQuery.h"

namespace travik {
namespace emulation {

class linuxFixtureCatalogue {
public:
    // The project's device fixtures.
    static const linuxFixtureCatalogue& devices();

    // Every fixture of folder, in name order.
    explicit linuxFixtureCatalogue(const std::string& folder);

    const std::string& folder() const { return folder_; }
    // In name order.
    const std::vector<linuxFixture>& all() const { return fixtures; }
    // The fixture of that name; throws std::runtime_error naming it when there is none.
    const linuxFixture& find(const std::string& name) const;
    // The fixtures that match, in name order (none when nothing fits).
    std::vector<const linuxFixture*> select(const linuxFixtureQuery& query) const;
    // The first of select(query); throws std::runtime_error naming the query when nothing
    // fits.
    const linuxFixture& first(const linuxFixtureQuery& query) const;

private:
    std::string folder_;
    std::vector<linuxFixture> fixtures;
};

}  // namespace emulation
}  // namespace travik

#endif

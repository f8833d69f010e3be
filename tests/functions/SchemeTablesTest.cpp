// The factories' scheme tables (FunctionSchemes.h, DeviceSchemes.h, DisplaySchemes.h) against
// what the factories do and what the README says: the README's table "Schemes and keys" is the
// tables rendered row by row (on a difference this test prints the rows to paste), the
// function table keeps the dispatch order and the listing of schemes() stays as it was, and
// each key's documented default is the value the made object writes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "travik/foundation/SchemeInfo.h"
#include "travik/foundation/URI.h"
#include "travik/functions/FunctionSchemes.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/DeviceSchemes.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/input/ZevozozuDevice.h"
#include "travik/output/DisplayDevice.h"
#include "travik/output/DisplaySchemes.h"
#include "travik/output/DummyDisplayDevice.h"

using namespace travik;

namespace {

std::string quotedKey(const KeyInfo& key) {
    std::string cell = "\"" + key.name + "\"";
    if (!key.aliases.empty()) {
        cell += " (";
        for (std::size_t i = 0; i < key.aliases.size(); ++i)
            cell += (i ? ", \"" : "\"") + key.aliases[i] + "\"";
        cell += ")";
    }
    return cell;
}

// "| a | b |", with an empty cell written "| |".
std::string row(const std::vector<std::string>& cells) {
    std::string text = "|";
    for (const std::string& cell : cells) text += cell.empty() ? " |" : " " + cell + " |";
    return text;
}

// A scheme's row, then one row per key.
void renderRows(const std::string& factory, const std::vector<SchemeInfo>& schemes,
                std::vector<std::string>* rows) {
    for (const SchemeInfo& scheme : schemes) {
        rows->push_back(row({factory, "`" + scheme.form + "`", "", "", "", "", scheme.meaning}));
        for (const KeyInfo& key : scheme.keys) {
            rows->push_back(row({"", "", quotedKey(key), keyTypeName(key.type), key.range,
                                 key.defaultValue, key.meaning}));
        }
    }
}

std::vector<std::string> renderedTable() {
    std::vector<std::string> rows = {"| Factory | Scheme | Key | Type | Range | Default | Meaning |",
                                     "|---|---|---|---|---|---|---|"};
    renderRows("device", zevozozuDeviceSchemes(), &rows);
    renderRows("display", displayDeviceSchemes(), &rows);
    renderRows("function", functionSchemes(), &rows);
    return rows;
}

// The rows of the first table after the heading "## Schemes and keys".
std::vector<std::string> readmeTable() {
    std::ifstream in(TRAVIK_TEST_SOURCE_DIR "/README.md");
    std::vector<std::string> rows;
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = line == "## Schemes and keys";
            continue;
        }
        if (!inSection) continue;
        if (line.rfind("|", 0) == 0) rows.push_back(line);
        else if (!rows.empty()) break;
    }
    return rows;
}

std::vector<std::string> names(const std::vector<SchemeInfo>& schemes) {
    std::vector<std::string> result;
    for (const SchemeInfo& scheme : schemes) result.push_back(scheme.name);
    return result;
}

}  // namespace

TEST(SchemeTablesTest, TheReadmeTableIsTheSchemeTables) {
    const std::vector<std::string> expected = renderedTable();
    const std::vector<std::string> readme = readmeTable();
    ASSERT_FALSE(readme.empty()) << "README.md has no table under \"## Schemes and keys\"";
    std::ostringstream paste;
    for (const std::string& row : expected) paste << row << "\n";
    EXPECT_EQ(readme, expected) << "README.md differs from the scheme tables; its table should "
                                   "read:\n"
                                << paste.str();
}

TEST(SchemeTablesTest, FactoriesDispatchInTheTablesOrder) {
    EXPECT_EQ(names(functionSchemes()),
              (std::vector<std::string>{"system", "osx", "windows", "xorg", "interp", "subpixel",
                                        "constant", "naive", "sigmoid", "libinput", "composition"}));
    EXPECT_EQ(names(zevozozuDeviceSchemes()), (std::vector<std::string>{"any", "input", "replay", "dummy"}));
    EXPECT_EQ(names(displayDeviceSchemes()),
              (std::vector<std::string>{"any", "xorgdisplay", "wayland", "dummy"}));
    // TransferFunction::schemes() is not derived from the table: TransferFunctionTest holds it
    // to its own order and names.
}

TEST(SchemeTablesTest, RecordsAreComplete) {
    const std::vector<std::string> knownNeeds = {"", "X11", "Wayland", "X11 or Wayland",
                                                 "input devices"};
    for (const auto* table : {&zevozozuDeviceSchemes(), &displayDeviceSchemes(), &functionSchemes()}) {
        for (const SchemeInfo& scheme : *table) {
            SCOPED_TRACE(scheme.name);
            EXPECT_EQ(scheme.form.rfind(scheme.name + ":", 0), 0u) << scheme.form;
            EXPECT_FALSE(scheme.meaning.empty());
            EXPECT_NE(std::find(knownNeeds.begin(), knownNeeds.end(), scheme.needs),
                      knownNeeds.end())
                << scheme.needs;
            for (const KeyInfo& key : scheme.keys) {
                EXPECT_FALSE(key.name.empty());
                EXPECT_FALSE(key.defaultValue.empty()) << key.name;
                EXPECT_FALSE(key.meaning.empty()) << key.name;
                EXPECT_STRNE(keyTypeName(key.type), "?") << key.name;
            }
        }
    }
    // A rewriting scheme names a scheme that the factory makes.
    for (const SchemeInfo& scheme : functionSchemes()) {
        if (scheme.becomes.empty()) continue;
        const std::vector<std::string> all = names(functionSchemes());
        EXPECT_NE(std::find(all.begin(), all.end(), scheme.becomes), all.end()) << scheme.name;
    }
}

TEST(SchemeTablesTest, EveryNameOfAnOpaquePartMakesAFunctionThatKeepsIt) {
    DummyZevozozuDevice mouse{URI("dummy:")};
    DummyDisplayDevice screen{URI("dummy:?ppi=96")};
    for (const SchemeInfo& scheme : functionSchemes()) {
        for (const std::string& name : scheme.names) {
            const std::string text = scheme.name + ":" + name;
            std::unique_ptr<TransferFunction> f(TransferFunction::create(text, &mouse, &screen));
            EXPECT_EQ(f->getURI(false).opaque, name) << text;
        }
    }
}

TEST(SchemeTablesTest, DocumentedDefaultsAreTheValuesWrittenBack) {
    // Each key whose default is a plain value and that the expanded URI of a function made
    // without arguments writes must be written with that value (booleans in any of the
    // spellings that read back alike). Keys the object does not write (a default such as
    // "computed", or a key of the factory rather than of the object) are skipped.
    DummyZevozozuDevice mouse{URI("dummy:")};
    DummyDisplayDevice screen{URI("dummy:")};
    std::size_t compared = 0;
    auto check = [&](const SchemeInfo& scheme, const URI& expanded) {
        for (const KeyInfo& key : scheme.keys) {
            std::string written;
            if (!URI::getQueryArg(expanded.query, key.name, &written)) continue;
            // A default in words ("recorded") is no value to compare.
            const bool numeric = key.type != KeyType::Bool && key.type != KeyType::Text;
            if (numeric && key.defaultValue.find_first_not_of("0123456789.-") != std::string::npos)
                continue;
            SCOPED_TRACE(scheme.name + " " + key.name + "=" + written);
            if (key.type == KeyType::Bool) {
                bool documented = false, value = false;
                std::string query = "k=" + key.defaultValue;
                ASSERT_TRUE(URI::getQueryArg(query, "k", &documented));
                URI::getQueryArg(expanded.query, key.name, &value);
                EXPECT_EQ(value, documented);
            } else if (key.type == KeyType::Text) {
                EXPECT_EQ(written, key.defaultValue);
            } else {
                EXPECT_EQ(std::stod(written), std::stod(key.defaultValue));
            }
            ++compared;
        }
    };
    for (const SchemeInfo& scheme : functionSchemes()) {
        if (!scheme.becomes.empty() || scheme.name == "subpixel" || scheme.name == "interp")
            continue;  // no object of their own, or one that cannot be made without arguments
        std::unique_ptr<TransferFunction> f(
            TransferFunction::create(scheme.name + ":", &mouse, &screen));
        check(scheme, f->getURI(true));
    }
    for (const SchemeInfo& scheme : zevozozuDeviceSchemes()) {
        if (!scheme.needs.empty()) continue;
        // A replay needs its recording.
        const std::string uri =
            scheme.name == "replay"
                ? "replay:" TRAVIK_TEST_FIXTURES "/recordings/plain-two-frames.yml"
                : scheme.name + ":";
        std::unique_ptr<ZevozozuDevice> device(ZevozozuDevice::create(uri));
        check(scheme, device->getURI(true, false));
    }
    for (const SchemeInfo& scheme : displayDeviceSchemes()) {
        if (!scheme.needs.empty()) continue;
        std::unique_ptr<DisplayDevice> display(DisplayDevice::create(scheme.name + ":"));
        check(scheme, display->getURI(true));
    }
    EXPECT_GE(compared, 20u);
}

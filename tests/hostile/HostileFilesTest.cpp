// Hostile data files: interpolation directories and tables (truncated, binary, negative, huge
// or unreadable "max-counts", missing keys, numbers out of range), composition chain files
// (blank, binary, endless nesting), dictionary files with names that are no names, and special
// files in the place of any of them (directories, FIFOs, devices, files over the size cap). Each is
// loaded as the headers say -- usable object, warning on the standard error stream, or the
// documented exception -- and never crashes; scripts/test-sanitizers runs this suite under
// ASan+UBSan. The files are written to a fresh directory per test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "travik/foundation/ConfigDict.h"
#include "travik/functions/Composition.h"
#include "travik/functions/Interpolation.h"
#include "travik/functions/TransferFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

using namespace travik;

namespace {

std::string binaryGarbage(std::size_t size) {
    std::string bytes;
    unsigned state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 16);
    }
    return bytes;
}

// Runs action, which must not throw, on a thread of its own and waits for it a few seconds.
// If it is still running (blocked in open() on a FIFO without a writer), the test fails, and
// opening and closing the FIFO's write end releases it, so a regression fails instead of
// hanging the suite.
void promptly(const std::string& path, const std::function<void()>& action) {
    std::future<void> done = std::async(std::launch::async, action);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "still blocked after 5 s on " << path;
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) close(writer);
    }
    try {
        done.get();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "threw " << error.what();
    }
}

class HostileFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "dararuduv-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        directory = pattern;
        testing::internal::CaptureStderr();
    }
    void TearDown() override {
        warnings = testing::internal::GetCapturedStderr();
        std::filesystem::remove_all(directory);
    }

    std::string write(const std::string& name, const std::string& content) {
        const std::string path = directory + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // What was written to the standard error stream so far (capture goes on).
    std::string stderrSoFar() {
        const std::string text = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return text;
    }

    std::string directory;
    std::string warnings;
    DummyZevozozuDevice mouse{URI("dummy:?cpi=400&hz=125")};
    DummyDisplayDevice screen{URI("dummy:?ppi=96")};
};

TEST_F(HostileFilesTest, TablesAreBuiltOrRefusedWithAWarning) {
    struct Case {
        std::string name;
        std::string table;
        std::size_t entries;     // of the gain table
        double pixelsAtFour;     // applyd of a report of 4 counts
        const char* warning;     // part of the expected warning, or null for none
    };
    const std::string cut = "max-counts: 4\n1: 2\n3: 9\n4: 1";  // the worked example, cut in "16"
    const std::vector<Case> cases = {
        {"truncated in a value", cut, 5, 1.0, nullptr},
        {"truncated in a key", "max-counts: 4\n1: 2\n3", 5, 0.0, nullptr},
        {"truncated in max-counts", "max-co", 1, 0.0, nullptr},
        {"binary", binaryGarbage(4096), 1, 0.0, nullptr},
        {"negative", "max-counts: -5\n1: 2", 1, 0.0, "max-counts -5"},
        {"huge", "max-counts: 2147483647\n1: 2", 1, 0.0, "max-counts 2147483647"},
        {"beyond int", "max-counts: 99999999999999999999\n1: 2", 1, 0.0, "max-counts 9999"},
        {"one past the limit", "max-counts: 1000001\n1: 2", 1, 0.0, "max-counts 1000001"},
        {"at the limit", "max-counts: 1000000\n1: 4\n1000001: 4000000", 1000001, 16.0, nullptr},
        {"hexadecimal (a stream reads 0)", "max-counts: 0x10\n1: 3", 1, 12.0, nullptr},
        {"no max-counts", "1: 3\n2: 8", 1, 12.0, nullptr},
        {"no entries", "max-counts: 5", 6, 0.0, nullptr},
        {"out of range and unreadable numbers",
         "max-counts: 4\n1: nan\n2: 1e39\n3: -3.4e38\n4: inf\n5: -1e39", 5, 0.0, nullptr},
        {"NUL bytes and carriage returns",
         std::string("max-counts: 4\r\n4: 8\0junk\r\n1: 2\r", 31), 5, 8.0, nullptr},
    };
    URI uri("interp:" + directory);  // an empty directory: no config.dict
    Interpolation function(uri, &mouse, &screen);
    stderrSoFar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        function.loadTableStr(c.table);
        const std::string said = stderrSoFar();
        EXPECT_EQ(function.tableSize(), c.entries);
        double x = -1, y = -1;
        function.applyd(4, 0, &x, &y, TimeStamp::undef);
        if (c.name != "out of range and unreadable numbers") {
            EXPECT_NEAR(x, c.pixelsAtFour, 1e-4);
        }
        if (c.warning) {
            EXPECT_NE(said.find(c.warning), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        // Reports of every size through the integer path too.
        for (int counts : {0, 1, 3, 4, 5, 1000, 1000001, 2147483647, -2147483647 - 1}) {
            int px, py;
            function.applyi(counts, 1 - counts % 2, &px, &py, TimeStamp::undef);
            function.applyd(counts, 1, &x, &y, TimeStamp::undef);
        }
    }
}

TEST_F(HostileFilesTest, DirectoriesWithBrokenConfigurationsStayUsable) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> files;  // relative name -> content
        std::string query;
        double pixelsAtTwo;  // applyd of a report of 2 counts
        const char* warning;
    };
    const std::string square = "max-counts: 2\n1: 1\n2: 4";  // gain 2 at 2 counts
    const std::vector<Case> cases = {
        {"no config.dict", {{"square.dat", square}}, "f=square", 0.0,
         "Unable to open the interpolation file "},
        {"binary config.dict", {{"config.dict", binaryGarbage(2048)}, {"square.dat", square}}, "",
         0.0, "Unable to open the interpolation data from "},
        {"config.dict without keys", {{"config.dict", ""}, {"square.dat", square}}, "f=square", 4.0,
         nullptr},
        {"lists of unequal lengths with empty pieces",
         {{"config.dict", "functions: ,,square\nfunction-aliases: a,,b,c,d\ndefault-function: b"},
          {"square.dat", square}},
         "", 4.0, nullptr},
        {"default function missing too",
         {{"config.dict", "default-function: nothing"}, {"square.dat", square}}, "f=absent", 0.0,
         "Unable to open the interpolation data from "},
        {"a name reaching out of the directory", {{"config.dict", ""}, {"square.dat", square}},
         "f=..%2F..%2F..%2F..%2F..%2F..%2Fetc%2Fpasswd", 0.0,
         "Unable to open the interpolation data from "},
        {"recording devices of resolution 0 and NaN",
         {{"config.dict", "dararuduv-input: dummy:?cpi=0\ndararuduv-output: dummy:?ppi=nan\n"
                          "default-function: square"},
          {"square.dat", square}},
         "normalize=1", -1.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        for (const auto& file : c.files) write(file.first, file.second);
        URI uri("interp:" + directory + (c.query.empty() ? "" : "?" + c.query));
        Interpolation function(uri, &mouse, &screen);
        const std::string said = stderrSoFar();
        double x = -1, y = -1;
        function.applyd(2, 0, &x, &y, TimeStamp::undef);
        if (c.pixelsAtTwo >= 0) {
            EXPECT_NEAR(x, c.pixelsAtTwo, 1e-6);
        }
        if (c.warning) {
            EXPECT_NE(said.find(c.warning), std::string::npos) << said;
        }
        int px, py;
        function.applyi(2147483647, 1, &px, &py, TimeStamp::undef);
    }
}

TEST_F(HostileFilesTest, AFunctionNameWithANulByteOpensNoOtherTable) {
    // "f=wide%00" would name wide.dat once the C library stopped reading at the NUL byte. It
    // names no file: the default table (gain 0 here) is taken instead.
    write("config.dict", "default-function: zero");
    write("wide.dat", "max-counts: 1\n1: 50");
    write("zero.dat", "max-counts: 1");
    // Without the NUL the name does reach wide.dat: the directory is right.
    URI plain("interp:" + directory + "?f=wide");
    Interpolation reference(plain, &mouse, &screen);
    double x = 0, y = 0;
    reference.applyd(1, 0, &x, &y, TimeStamp::undef);
    ASSERT_DOUBLE_EQ(x, 50.0);

    URI withNul("interp:" + directory + "?f=wide.dat%00");
    Interpolation function(withNul, &mouse, &screen);
    function.applyd(1, 0, &x, &y, TimeStamp::undef);
    EXPECT_DOUBLE_EQ(x, 0.0);
    EXPECT_NE(stderrSoFar().find("Unable to open the interpolation data from "), std::string::npos);
}

TEST_F(HostileFilesTest, ChainFilesAreBuiltOrRefusedByName) {
    struct Case {
        std::string name;
        std::string content;
        std::size_t functions;  // when accepted
        const char* refusal;    // start of the message, or null when accepted
    };
    const std::vector<Case> cases = {
        {"empty", "", 0, nullptr},
        {"only line feeds", "\n\n\n", 0, nullptr},
        {"a carriage return is a line of its own", "\r\n", 0, "Unsupported function: \r"},
        {"a very long line", std::string(100000, 'k') + "\nconstant:", 0, "Unsupported function: "},
        {"binary", binaryGarbage(4096), 0, "Unsupported function: "},
        {"a NUL byte inside a line", std::string("constant:?cdgain=2\0junk\nnaive:", 30), 2, nullptr},
        {"empty nested chain", "composition:\nconstant:", 2, nullptr},
        {"a missing nested chain", "composition:" + directory + "/none", 0,
         "Composition: unable to open file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write("chain.txt", c.content);
        try {
            std::unique_ptr<TransferFunction> chain(
                TransferFunction::create("composition:" + file, &mouse, &screen));
            EXPECT_EQ(c.refusal, nullptr);
            // 'composition:/s1/s2...': one scheme per function of the chain.
            const std::string path = chain->getURI(false).path;
            EXPECT_EQ(static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')),
                      c.functions);
            int px = 7, py = 7;
            chain->applyi(3, -3, &px, &py, TimeStamp::undef);
        } catch (const std::runtime_error& error) {
            ASSERT_NE(c.refusal, nullptr) << error.what();
            EXPECT_EQ(std::string(error.what()).rfind(c.refusal, 0), 0u) << error.what();
        }
    }
}

TEST_F(HostileFilesTest, ChainFilesThatNameThemselvesAreRefusedInsteadOfOverflowingTheStack) {
    // Directly, and through a second file; before, each recursed until the stack overflowed.
    const std::string self = directory + "/self.txt";
    write("self.txt", "constant:\ncomposition:" + self + "\n");
    write("a.txt", "composition:" + directory + "/b.txt");
    write("b.txt", "naive:\ncomposition:" + directory + "/a.txt");
    for (const std::string& file : {self, directory + "/a.txt"}) {
        SCOPED_TRACE(file);
        try {
            std::unique_ptr<TransferFunction> chain(
                TransferFunction::create("composition:" + file, &mouse, &screen));
            ADD_FAILURE() << "a chain that names itself was built";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Composition: chain files nested too deeply: ", 0),
                      0u)
                << error.what();
        }
    }
    // The refusal leaves nothing behind: the next composition on this thread nests as deep as
    // the limit allows. Files 0 ... maxChainDepth - 1, each naming the next, the last empty.
    for (int level = 0; level < Composition::maxChainDepth; ++level) {
        const std::string next = directory + "/level" + std::to_string(level + 1) + ".txt";
        write("level" + std::to_string(level) + ".txt",
              level + 1 < Composition::maxChainDepth ? "composition:" + next : "constant:");
    }
    std::unique_ptr<TransferFunction> deepest(
        TransferFunction::create("composition:" + directory + "/level0.txt", &mouse, &screen));
    int px = 0, py = 0;
    deepest->applyi(10, 0, &px, &py, TimeStamp::undef);
    EXPECT_EQ(px, 9);  // constant gain 4 at 400 cpi on 96 ppi: 0.96 pixels per count
    // One level more is refused.
    write("top.txt", "composition:" + directory + "/level0.txt");
    EXPECT_THROW(TransferFunction::create("composition:" + directory + "/top.txt", &mouse, &screen),
                 std::runtime_error);
}

TEST_F(HostileFilesTest, SpecialFilesAreRefusedUnreadWhereverTheyAreNamed) {
    // Each kind of file stands in turn as a chain file, as a config.dict, as a table and as a
    // dictionary, and is refused like a missing file, promptly and without being read: before,
    // a directory threw std::ios_base::failure from the dictionary and made an empty chain,
    // a FIFO blocked construction for ever, and /dev/zero was read until std::bad_alloc.
    const off_t capBytes = off_t(64) << 20;  // documented in ConfigDict.h and Composition.h
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;  // creates the special file at a path
        std::string reason;  // in the chain file's refusal
    };
    const std::vector<Case> cases = {
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); },
         "not a regular file"},
        {"a FIFO without a writer",
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"/dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"a file one byte over the cap",
         [&](const std::string& p) {
             std::ofstream{p};
             ASSERT_EQ(truncate(p.c_str(), capBytes + 1), 0);  // sparse: takes no space
         },
         "larger than 67108864 bytes"},
    };
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    const std::string square = "max-counts: 2\n1: 1\n2: 4";  // gain 2 at 2 counts
    const auto pixelsAtTwo = [this](const std::string& text) {
        URI uri(text);
        Interpolation function(uri, &mouse, &screen);
        double x = -1, y = -1;
        function.applyd(2, 0, &x, &y, TimeStamp::undef);
        return x;
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sub = std::to_string(index++);  // a directory of its own per case
        const std::string base = directory + "/" + sub;
        std::filesystem::create_directories(base + "/as-config");
        std::filesystem::create_directories(base + "/as-table");

        const std::string chainFile = base + "/chain.txt";
        c.make(chainFile);
        promptly(chainFile, [&] {
            try {
                std::unique_ptr<TransferFunction> chain(
                    TransferFunction::create("composition:" + chainFile, &mouse, &screen));
                ADD_FAILURE() << "a chain of " << chain->getURI(false).path << " was built";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "Composition: unable to open file " +
                                                         chainFile + " (" + c.reason + ")");
            }
        });

        const std::string config = base + "/as-config/config.dict";
        c.make(config);
        stderrSoFar();
        promptly(config, [&] { EXPECT_EQ(pixelsAtTwo("interp:" + base + "/as-config"), 0.0); });
        EXPECT_NE(stderrSoFar().find("Unable to open the interpolation file " + config),
                  std::string::npos);

        // The table requested is refused and the default one loaded, as for a missing table.
        const std::string table = base + "/as-table/special.dat";
        c.make(table);
        write(sub + "/as-table/config.dict", "default-function: square");
        write(sub + "/as-table/square.dat", square);
        promptly(table, [&] {
            EXPECT_NEAR(pixelsAtTwo("interp:" + base + "/as-table?f=special"), 4.0, 1e-6);
        });
        const std::string said = stderrSoFar();
        EXPECT_NE(said.find("Unable to open the interpolation data from " + table),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("Loaded the default function from"), std::string::npos) << said;

        promptly(config, [&] {
            ConfigDict dict;
            dict.load("kept: yes");
            EXPECT_FALSE(dict.loadFrom(config));
            EXPECT_EQ(dict.get<std::string>("kept"), "yes");
        });
        EXPECT_EQ(stderrSoFar(), "");
    }
}

TEST_F(HostileFilesTest, ATableOfTheLargestSizeStillLoadsFromItsFile) {
    // The size cap leaves room for a table of maxTableCounts entries (about 20 MB here).
    std::string table = "max-counts: " + std::to_string(Interpolation::maxTableCounts) + "\n";
    for (int counts = 1; counts <= Interpolation::maxTableCounts; ++counts)
        table += std::to_string(counts) + ": " + std::to_string(counts * 2.5) + "\n";
    ASSERT_GT(table.size(), 20000000u);
    write("config.dict", "default-function: large");
    write("large.dat", table);
    URI uri("interp:" + directory);
    Interpolation function(uri, &mouse, &screen);
    EXPECT_EQ(stderrSoFar(), "");
    EXPECT_EQ(function.tableSize(), std::size_t(Interpolation::maxTableCounts) + 1);
    double x = 0, y = 0;
    function.applyd(999999, 0, &x, &y, TimeStamp::undef);
    EXPECT_NEAR(x, 999999 * 2.5, 0.5);
}

TEST_F(HostileFilesTest, FileNamesWithANulByteNameNoFile) {
    // The part before the NUL byte is a real chain file and a real dictionary: neither is read,
    // and a dictionary is not written over it.
    const std::string chain = write("chain.txt", "constant:");
    const std::string nul("\0.ignored", 9);
    try {
        std::unique_ptr<TransferFunction> function(
            TransferFunction::create("composition:" + chain + nul, &mouse, &screen));
        ADD_FAILURE() << "the chain file before the NUL byte was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Composition: unable to open file ", 0), 0u);
    }

    const std::string dictFile = write("values.dict", "kept: yes");
    ConfigDict dict;
    dict.load("a: 1");
    EXPECT_FALSE(dict.loadFrom(dictFile + nul));
    EXPECT_EQ(dict.get<std::string>("a"), "1");  // the content stays
    EXPECT_EQ(dict.get<std::string>("kept"), "");
    dict.saveAs(dictFile + nul);
    dict.exportToJSON(dictFile + nul);
    ConfigDict reread;
    ASSERT_TRUE(reread.loadFrom(dictFile));
    EXPECT_EQ(reread.get<std::string>("kept"), "yes");  // not written over
}

TEST_F(HostileFilesTest, DictionariesLoadAnyBytes) {
    ConfigDict dict;
    const std::string garbage = binaryGarbage(65536);
    EXPECT_TRUE(dict.load(garbage));
    const std::string file = write("garbage.dict", garbage);
    ConfigDict fromFile;
    EXPECT_TRUE(fromFile.loadFrom(file));
    EXPECT_EQ(fromFile.dump(), dict.dump());
    // Every reading separator set, even empty ones.
    EXPECT_TRUE(dict.load(garbage, "", "", ""));
    EXPECT_TRUE(dict.load(garbage, garbage.substr(0, 7), garbage.substr(7, 3), garbage.substr(10, 2)));
    dict.saveAs(directory + "/out.dict");
    dict.exportToJSON(directory + "/out.json");
}

}  // namespace

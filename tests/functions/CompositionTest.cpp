#include "travik/functions/Composition.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "travik/foundation/TimeStamp.h"
#include "travik/foundation/URI.h"
#include "travik/functions/NaiveConstantFunction.h"
#include "travik/input/DummyZevozozuDevice.h"
#include "travik/output/DummyDisplayDevice.h"

namespace travik {
namespace {

std::string fixture(const std::string& name) {
    return std::string(TRAVIK_TEST_FIXTURES) + "/functions/" + name;
}

// A 400 counts-per-inch device at 125 Hz and a 96 pixels-per-inch display:
// 'constant:?cdgain=2' gives 0.48 pixels per count.
class CompositionTest : public ::testing::Test {
protected:
    CompositionTest() : mouse(URI("dummy:")), display(URI("dummy:?ppi=96")) {}

    std::unique_ptr<Composition> make(const std::string& text) {
        URI uri(text);
        return std::unique_ptr<Composition>(new Composition(uri, &mouse, &display));
    }

    DummyZevozozuDevice mouse;
    DummyDisplayDevice display;
};

TEST_F(CompositionTest, ReadsChainFiles) {
    struct Case {
        const char* file;
        const char* schemes;
        int dx, dy;
        double x, y;
    };
    const Case cases[] = {
        // constant first: 1.44 -> 1 -> 0.5 (naive first would give 0.48).
        {"chain_two.txt", "/constant/naive", 3, 0, 0.5, 0.0},
        // Carriage returns stay in the lines; the numbers still read.
        {"chain_crlf.txt", "/naive/naive", 3, -3, 3.0, -3.0},
        // The last line counts without a final line feed: 3, -3 then 1.5, -1.5.
        {"chain_no_final_newline.txt", "/naive/naive", 1, -1, 1.5, -1.5},
        // Only empty lines: an empty chain, the identity.
        {"chain_blank.txt", "", 3, -7, 3.0, -7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto chain = make("composition:" + fixture(c.file));
        EXPECT_EQ(chain->getURI(false).path, c.schemes);
        double x = -1, y = -1;
        chain->applyd(c.dx, c.dy, &x, &y, TimeStamp::undef);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
}

TEST_F(CompositionTest, FileNameComesFromTheOpaquePartFirst) {
    URI uri;
    uri.scheme = "composition";
    uri.opaque = fixture("chain_two.txt");
    uri.path = fixture("no-such-chain.txt");
    Composition chain(uri, &mouse, &display);
    EXPECT_EQ(chain.size(), 2u);

    // Through the factory, with the file in the path.
    std::unique_ptr<TransferFunction> made(
        TransferFunction::create("composition:" + fixture("chain_two.txt"), &mouse, &display));
    ASSERT_NE(dynamic_cast<Composition*>(made.get()), nullptr);
    EXPECT_EQ(made->getURI().asString(), "composition:/constant/naive");
}

TEST_F(CompositionTest, ConstructionErrors) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"composition:" + fixture("no-such-chain.txt"),
         "Composition: unable to open file " + fixture("no-such-chain.txt")},
        {"composition:" + fixture("chain_bad_line.txt"), "Unsupported function: bogus:?x=1"},
        // An empty line of a CRLF file is a lone carriage return, not empty.
        {"composition:" + fixture("chain_crlf_blank_line.txt"), "Unsupported function: \r"},
        // A directory opens, and reading it used to give an empty chain.
        {"composition:" + fixture(""),
         "Composition: unable to open file " + fixture("") + " (not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            make(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Chain files written for one test into a fresh directory, removed at the end.
class ChainBudgetTest : public CompositionTest {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "dararuduv-chains-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // Files <prefix>0 ... <prefix>(levels - 1): each names the next one twice, the last holds
    // two naive: lines, so building <prefix>0 makes 2^(levels + 1) - 2 functions. The first
    // file ends with extraLines more naive: lines. Returns the first file.
    std::string fanOut(const std::string& prefix, int levels, int extraLines) {
        for (int level = levels - 1; level >= 0; --level) {
            const std::string next = "composition:" + name(prefix, level + 1) + "\n";
            std::string content = level + 1 < levels ? next + next : "naive:\nnaive:\n";
            if (level == 0)
                for (int i = 0; i < extraLines; ++i) content += "naive:\n";
            std::ofstream(name(prefix, level)) << content;
        }
        return name(prefix, 0);
    }
    std::string lines(const std::string& file, const std::string& line, int count) {
        std::ofstream out(directory + "/" + file);
        for (int i = 0; i < count; ++i) out << line << "\n";
        return directory + "/" + file;
    }
    std::string name(const std::string& prefix, int level) const {
        return directory + "/" + prefix + std::to_string(level) + ".txt";
    }

    std::string directory;
};

TEST_F(ChainBudgetTest, AChainBuildsAtMostMaxChainFunctions) {
    ASSERT_EQ(Composition::maxChainFunctions, 4096);
    struct Case {
        std::string name;
        std::string file;
        std::size_t topLevelFunctions;  // 0: refused
    };
    // A subpixel: line makes two functions, the wrapper and its inner one.
    const std::string subpixel = "subpixel:?cardinality=100&widgetSize=100&transFunc=naive%3A";
    const std::vector<Case> cases = {
        // 2^14 - 2 functions; a file naming the next twice, 20 deep, took seconds and
        // hundreds of megabytes, 32 deep never finished.
        {"fan-out 13 deep", fanOut("deep", 13, 0), 0},
        // As deep as chains nest: 2^32 functions if nothing stopped the walk, and the check of
        // the URI, which reads every line the build would, must stop as early as the build.
        {"fan-out as deep as chains nest", fanOut("deepest", Composition::maxChainDepth - 1, 0),
         0},
        // 2^12 - 2 nested, plus 2 lines: the bound exactly, after a refusal on this thread.
        {"fan-out at the bound", fanOut("bound", 11, 2), 4},
        {"fan-out one past the bound", fanOut("past", 11, 3), 0},
        {"plain lines at the bound", lines("plain.txt", "naive:", 4096), 4096},
        {"subpixel lines at the bound", lines("subpixel.txt", subpixel, 2048), 2048},
        {"subpixel lines one past", lines("subpixel-past.txt", subpixel, 2049), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        try {
            auto chain = make("composition:" + c.file);
            EXPECT_NE(c.topLevelFunctions, 0u) << "built";
            EXPECT_EQ(chain->size(), c.topLevelFunctions);
            int px = 0, py = 0;
            chain->applyi(1, 0, &px, &py, TimeStamp::undef);
            EXPECT_EQ(px, 1);  // naive: has a gain of 1
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(c.topLevelFunctions, 0u) << e.what();
            EXPECT_EQ(std::string(e.what()),
                      "Composition: chain builds more than 4096 functions: " + c.file);
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  10.0);
    }
}

TEST_F(ChainBudgetTest, EachThreadAndEachTopLevelChainHasItsOwnBound) {
    // Two chains at the bound, built at the same time on two threads, and then a chain whose
    // lines each name one of them: every composition: line made after construction is a
    // top-level chain of its own.
    const std::string bound = fanOut("bound", 11, 2);
    std::vector<std::thread> threads;
    std::vector<std::size_t> sizes(2, 0);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                sizes[i] = make("composition:" + bound)->size();
            } catch (const std::exception&) {
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(sizes, std::vector<std::size_t>(2, 4));

    auto chain = make("composition:");
    chain->appendFunction("composition:" + bound);
    chain->appendFunction("composition:" + bound);
    EXPECT_EQ(chain->size(), 2u);
    // Named from a file instead, the two are one chain of 2 + 2 * 4096 functions.
    const std::string twice = lines("twice.txt", "composition:" + bound, 2);
    EXPECT_THROW(make("composition:" + twice), std::runtime_error);
}

// The double path hands whole counts to every stage but the last.
TEST_F(CompositionTest, StagesTruncateInTheDoublePath) {
    struct Case {
        const char* first;
        const char* second;
        int dx, dy;
        double x, y;   // applyd
        int px, py;    // applyi
    };
    const Case cases[] = {
        {"naive:?cdgain=0.5", "naive:?cdgain=3", 3, -3, 3.0, -3.0, 3, -3},
        // 2.5 becomes 2, not 2.5: 6, not 7.5.
        {"naive:?cdgain=0.5", "naive:?cdgain=3", 5, -5, 6.0, -6.0, 6, -6},
        // The last stage is not rounded.
        {"naive:?cdgain=3", "naive:?cdgain=0.5", 1, -1, 1.5, -1.5, 1, -1},
        {"naive:?cdgain=0.4", "naive:?cdgain=10", 2, -2, 0.0, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        auto chain = make("composition:");
        chain->appendFunction(std::string(c.first));
        chain->appendFunction(std::string(c.second));
        double x = -1, y = -1;
        chain->applyd(c.dx, c.dy, &x, &y, TimeStamp::undef);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        int px = -1, py = -1;
        chain->applyi(c.dx, c.dy, &px, &py, TimeStamp::undef);
        EXPECT_EQ(px, c.px);
        EXPECT_EQ(py, c.py);
    }
}

// The README's example, on dararuduv-plot's default devices (800 cpi, 110 ppi): each
// 'constant:?cdgain=2' stage gives 0.275 pixels per count, and the second stage takes the
// first one's whole pixels as its counts. The chain moves 0.275 pixels per 4 counts or so,
// a gain that steps around 0.5; one 'constant:?cdgain=4' gives 0.55 pixels per count.
TEST(CompositionStagesTest, AStageTakesThePreviousStagesWholePixelsAsCounts) {
    DummyZevozozuDevice mouse(URI("dummy:?cpi=800"));
    DummyDisplayDevice display(URI("dummy:?ppi=110"));
    URI uri("composition:");
    Composition chain(uri, &mouse, &display);
    chain.appendFunction(std::string("constant:?cdgain=2"));
    chain.appendFunction(std::string("constant:?cdgain=2"));
    const std::unique_ptr<TransferFunction> four(
        TransferFunction::create("constant:?cdgain=4", &mouse, &display));
    struct Case {
        int counts;
        double chainPixels;  // 0.275 per whole pixel of the first stage
    };
    const Case cases[] = {{3, 0.0}, {4, 0.275}, {7, 0.275}, {8, 0.55}, {11, 0.825}, {24, 1.65}};
    for (const Case& c : cases) {
        double x = -1, y = -1;
        chain.applyd(c.counts, 0, &x, &y, TimeStamp::undef);
        EXPECT_NEAR(x, c.chainPixels, 1e-9) << c.counts << " counts";
        four->applyd(c.counts, 0, &x, &y, TimeStamp::undef);
        EXPECT_NEAR(x, 0.55 * c.counts, 1e-9) << c.counts << " counts";
    }
}

// Stage outputs that no int can hold become the nearest int, NaN becomes 0.
TEST_F(CompositionTest, OutOfRangeStageOutputsSaturate) {
    struct Case {
        const char* first;
        const char* secondInput;
    };
    const Case cases[] = {
        {"naive:?cdgain=inf", "   2147483647 -2147483648\n"},
        {"naive:?cdgain=1e10", "   2147483647 -2147483648\n"},
        {"naive:?cdgain=nan", "   0 0\n"},
        {"naive:?cdgain=1000", "   1000 -1000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        auto chain = make("composition:?debugLevel=1");
        chain->appendFunction(std::string(c.first));
        chain->appendFunction(std::string("naive:?cdgain=1"));
        double x, y;
        testing::internal::CaptureStderr();
        chain->applyd(1, -1, &x, &y, TimeStamp::undef);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("Composition: naive:?cdgain=1\n") + c.secondInput),
                  std::string::npos)
            << err;
    }
}

TEST_F(CompositionTest, EmptyChainIsTheIdentity) {
    auto chain = make("composition:");
    EXPECT_EQ(chain->size(), 0u);
    int px = 0, py = 0;
    chain->applyi(3, -7, &px, &py, TimeStamp::undef);
    EXPECT_EQ(px, 3);
    EXPECT_EQ(py, -7);
    double x = 0, y = 0;
    chain->applyd(-4, 9, &x, &y, TimeStamp::undef);
    EXPECT_EQ(x, -4.0);
    EXPECT_EQ(y, 9.0);
    EXPECT_EQ(chain->getURI(true).asString(), "composition:");
}

TEST_F(CompositionTest, PrependAndAppendInAllForms) {
    auto chain = make("composition:");
    chain->appendFunction(std::string("naive:?cdgain=3"));
    URI sigmoid("sigmoid:");
    chain->appendFunction(sigmoid);
    URI uri("naive:");
    chain->appendFunction(new NaiveConstantFunction(uri, &mouse, &display));
    chain->prependFunction(std::string("constant:"));
    URI naive("naive:?cdgain=0.5");
    chain->prependFunction(naive);
    chain->prependFunction(TransferFunction::create("sigmoid:", &mouse, &display));
    chain->appendFunction(static_cast<TransferFunction*>(nullptr));
    chain->prependFunction(static_cast<TransferFunction*>(nullptr));
    EXPECT_EQ(chain->size(), 6u);
    EXPECT_EQ(chain->getURI(false).asString(), "composition:/sigmoid/naive/constant/naive/sigmoid/naive");
    EXPECT_EQ(chain->getURI(true), chain->getURI(false));

    // Order of application: 0.5 first, then 3 (3 first would give 4.5).
    auto pair = make("composition:");
    pair->appendFunction(std::string("naive:?cdgain=3"));
    pair->prependFunction(std::string("naive:?cdgain=0.5"));
    double x, y;
    pair->applyd(3, -3, &x, &y, TimeStamp::undef);
    EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_DOUBLE_EQ(y, -3.0);
}

TEST_F(CompositionTest, FactoryErrorsLeaveTheChainUnchanged) {
    auto chain = make("composition:");
    chain->appendFunction(std::string("naive:?cdgain=3"));
    URI bad("Constant:");
    EXPECT_THROW(chain->appendFunction(bad), std::runtime_error);
    EXPECT_THROW(chain->prependFunction(std::string("bogus:")), std::runtime_error);
    EXPECT_THROW(chain->appendFunction(std::string("")), std::runtime_error);
    EXPECT_EQ(chain->size(), 1u);
    EXPECT_EQ(chain->getURI().asString(), "composition:/naive");
}

TEST_F(CompositionTest, ClearStateReachesEveryFunction) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "not cleared");
        auto chain = make("composition:");
        chain->appendFunction(std::string("naive:?cdgain=1"));
        chain->appendFunction(std::string("constant:?cdgain=1"));  // 0.24 per count
        int px = -1, py = -1;
        for (int i = 0; i < 4; ++i) chain->applyi(1, 0, &px, &py, TimeStamp::undef);
        EXPECT_EQ(px, 0);  // remainder 0.96
        if (clear) chain->clearState();
        chain->applyi(1, 0, &px, &py, TimeStamp::undef);
        EXPECT_EQ(px, clear ? 0 : 1);
    }
}

TEST_F(CompositionTest, TimeStampReachesTheFunctions) {
    // A sub-pixel stage depends on the time between events.
    auto chain = make("composition:");
    chain->appendFunction(std::string(
        "subpixel:?cardinality=1000&widgetSize=200&transFunc=constant%3A%3Fcdgain%3D4"));
    const TimeStamp::nanotime start = 1500000000000000000LL;
    double x, y;
    chain->applyd(1, 0, &x, &y, start);
    EXPECT_NEAR(x, 0.2, 1e-6);
    chain->applyd(1, 0, &x, &y, start + 8 * TimeStamp::one_millisecond);
    EXPECT_NEAR(x, 0.9295708, 1e-6);
}

TEST_F(CompositionTest, Diagnostics) {
    testing::internal::CaptureStderr();
    auto fromFile = make("composition:" + fixture("chain_two.txt") + "?debugLevel=1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Composition::Composition: creating constant:?cdgain=2\n"
              "Composition::Composition: creating naive:?cdgain=0.5\n");

    auto one = make("composition:?debugLevel=1");
    one->appendFunction(std::string("naive:?cdgain=0.5"));
    int px, py;
    testing::internal::CaptureStderr();
    one->applyi(3, -3, &px, &py, TimeStamp::undef);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Composition: naive:?cdgain=0.5\n   3 -3\n   1 -1\n\n");

    one->appendFunction(std::string("naive:?cdgain=3"));
    double x, y;
    testing::internal::CaptureStderr();
    one->applyd(3, -3, &x, &y, TimeStamp::undef);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Composition: naive:?cdgain=0.5\n   3 -3\n   1.5 -1.5\n"
              "Composition: naive:?cdgain=3\n   1 -1\n   3 -3\n\n");

    auto silent = make("composition:");
    silent->appendFunction(std::string("naive:?cdgain=0.5"));
    testing::internal::CaptureStderr();
    silent->applyd(3, -3, &x, &y, TimeStamp::undef);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace travik

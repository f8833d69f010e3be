/*
 * Checks the file, path, text and number helpers of travik against real files and tables of worked
 * cases. Tests that need files build a small tree in a TempDir, first asserting that its path is
 * not empty, then call the helpers with paths inside it. The directory search tests depend on the
 * order in which candidates are tried, so their trees hold competing matches. The table loops
 * mostly name the current case with SCOPED_TRACE, so that a failed expectation can be traced to
 * its row.
 */
#include "travik/foundation/FileUtils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh directory under the system temporary directory, removed with
// everything in it at the end of the test.
class TempDir {
public:
    // mkdtemp overwrites the trailing XXXXXX in place, which is why it gets a pointer into a
    // mutable string. If it fails, path_ stays empty. A constructor cannot use the ASSERT macros,
    // so the tests check path() themselves before they touch the file system.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "fileutils-test-XXXXXX").string();
        if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
    }
    // An empty path_ means no directory was made, so there is nothing to remove. The error_code
    // overload reports a failed removal through its argument, where the other overload would throw
    // out of a destructor.
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    // Joins as plain text and returns a std::string, so the result can be compared directly with
    // the strings the helpers return. A c_str() taken from the temporary lasts only until the end
    // of the full expression.
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// The stream closes when it goes out of scope, so the content has been flushed before a test reads
// the file back. Binary mode keeps the byte count equal to content.size().
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

}  // namespace

TEST(FileUtilsTest, FileExistsAndSize) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    writeFile(dir / "five", "12345");
    writeFile(dir / "empty", "");
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "five", dir / "link");
    // The target "gone" is never created. The table expects this link to count as not existing,
    // whereas "link" takes the existence and size of its target.
    fs::create_symlink(dir / "gone", dir / "dangling");

    struct Case {
        const char* name;
        bool exists;
        int64_t size;
    };
    // Size 0 is expected both for an empty file and for a missing one, so only the existence check
    // tells these apart.
    const Case cases[] = {
        {"five", true, 5},     {"empty", true, 0},     {"link", true, 5},
        {"dangling", false, 0}, {"missing", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        EXPECT_EQ(travik::fileExists(path.c_str()), c.exists);
        EXPECT_EQ(travik::getFileSize(path.c_str()), c.size);
    }
    EXPECT_TRUE(travik::fileExists((dir / "sub").c_str()));
}

TEST(FileUtilsTest, ReadFromFileReadsExactlyTheAskedBytes) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir / "data";
    writeFile(path, "abcdef");

    char buffer[16];
    // The filler shows where the read stops: after 6 bytes, the seventh must still be '#', so
    // neither an extra byte nor a terminator was written.
    std::memset(buffer, '#', sizeof buffer);
    travik::readFromFile(path.c_str(), buffer, 6);
    EXPECT_EQ(std::string(buffer, 7), "abcdef#");

    std::memset(buffer, '#', sizeof buffer);
    travik::readFromFile(path.c_str(), buffer, 3);
    EXPECT_EQ(std::string(buffer, 4), "abc#");

    // A zero-byte read must succeed quietly. It stands outside any try block, so an exception here
    // fails the test.
    travik::readFromFile(path.c_str(), buffer, 0);

    struct Case {
        std::string path;
        unsigned int size;
        std::string message;
    };
    // The first row asks for 7 bytes of a 6-byte file: a short read is an error, not a partial
    // success.
    const Case failures[] = {
        {path, 7, "can't read from " + path + " (readFromFile)"},
        {dir / "missing", 1, "can't open " + (dir / "missing") + " (readFromFile)"},
        // A directory opens but cannot be read.
        {dir.path(), 1, "can't read from " + dir.path() + " (readFromFile)"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.message);
        try {
            travik::readFromFile(c.path.c_str(), buffer, c.size);
            // Records a failure without throwing, so the catch below is not entered and the
            // remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(FileUtilsTest, TravikDirExistsWantsADirectory) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    fs::create_directories(dir / "yes/travik-zembra");
    fs::create_directories(dir / "no");
    // The right name with the wrong type: a mere existence check would accept this entry.
    writeFile(dir / "no/travik-zembra", "a file, not a directory");
    EXPECT_TRUE(travik::travikDirExists((dir / "yes").c_str()));
    EXPECT_FALSE(travik::travikDirExists((dir / "no").c_str()));
    EXPECT_FALSE(travik::travikDirExists((dir / "missing").c_str()));
}

TEST(FileUtilsTest, UpwardSearchPrefersIncludeAndNearerLevels) {
    // The module sits at <tmp>/a/b/c/lib/x.so; each case names the
    // directories (relative to <tmp>) that hold "travik-zembra".
    struct Case {
        std::vector<std::string> dataDirs;
        std::string expected;  // relative to <tmp>; "-" for not found
    };
    // Each level tries its "include" subdirectory before the directory itself, and both before the
    // parent. With "a/b/c/include" and "a/b/c/lib" present, the search starts in lib, finds no
    // lib/include, and accepts lib before it ever reaches a/b/c.
    const Case cases[] = {
        {{"a/b/c/lib/include", "a/b/c/lib"}, "a/b/c/lib/include"},
        {{"a/b/c/lib"}, "a/b/c/lib"},
        {{"a/b/c/include", "a/b/c/lib"}, "a/b/c/lib"},
        {{"a/b/c/include", "a/b/c"}, "a/b/c/include"},
        {{"a/b/c", "a/b/include"}, "a/b/c"},
        {{"a/include"}, "a/include"},
        {{"a"}, "a"},
        {{}, "-"},
    };
    for (const Case& c : cases) {
        // A new tree for each case, since directories left from an earlier row could win the
        // search.
        TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        SCOPED_TRACE(c.expected);
        fs::create_directories(dir / "a/b/c/lib");
        writeFile(dir / "a/b/c/lib/x.so", "");
        // The slash operator binds tighter than +, so the suffix is appended to the full path of
        // d.
        for (const std::string& d : c.dataDirs) fs::create_directories(dir / d + "/travik-zembra");
        const std::string found = travik::findTravikDirUpwards(dir / "a/b/c/lib/x.so");
        if (c.expected == "-") {
            // Nothing in the tree: whatever lies above the temporary
            // directory decides, but never something inside the tree.
            EXPECT_EQ(found.find(dir.path() + "/"), std::string::npos) << found;
        } else {
            EXPECT_EQ(found, dir / c.expected);
        }
    }
}

TEST(FileUtilsTest, UpwardSearchClimbsAtMostTenLevels) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Ten directories below <tmp>: level 1 is l1/.../l10, level 10 is l1.
    std::string deep = dir.path();
    for (int i = 1; i <= 10; ++i) deep += "/l" + std::to_string(i);
    fs::create_directories(deep);
    const std::string module = deep + "/x.so";

    fs::create_directories(dir / "travik-zembra");  // level 11: out of reach
    EXPECT_EQ(travik::findTravikDirUpwards(module), "");

    fs::create_directories(dir / "l1/include/travik-zembra");  // level 10
    EXPECT_EQ(travik::findTravikDirUpwards(module), dir / "l1/include");
    // The include directory would win over l1 itself, so it must go before the last candidate of
    // level 10 can be tested.
    fs::remove_all(dir / "l1/include");
    fs::create_directories(dir / "l1/travik-zembra");
    EXPECT_EQ(travik::findTravikDirUpwards(module), dir / "l1");
}

TEST(FileUtilsTest, UpwardSearchStopsAtTheRootAndWithoutSlash) {
    EXPECT_EQ(travik::findTravikDirUpwards(""), "");
    EXPECT_EQ(travik::findTravikDirUpwards("x.so"), "");
    // At the root the candidates are "/include" and "" (the root itself,
    // whose text before the last "/" is empty).
    const std::string atRoot = travik::findTravikDirUpwards("/x.so");
    // A match at the root and no match at all both give "", so only "/include" has to be probed to
    // know the expected result on this machine.
    EXPECT_EQ(atRoot, travik::travikDirExists("/include") ? "/include" : "");

    // A relative module path climbs as far as it has components.
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    fs::create_directories(dir / "lib/include/travik-zembra");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working directory belongs to the whole process. The two searches below use EXPECT, which
    // lets a failure continue to the chdir that restores it before dir is removed.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(travik::findTravikDirUpwards("lib/x.so"), "lib/include");
    // lib/sub does not exist. The climb works on the text of the path, so it still passes from
    // lib/sub up to lib.
    EXPECT_EQ(travik::findTravikDirUpwards("lib/sub/x.so"), "lib/include");
    EXPECT_EQ(chdir(previous), 0);
}

TEST(FileUtilsTest, ModulePathIsTheLibraryFile) {
    char path[PATH_MAX];
    ASSERT_TRUE(travik::getModulePath(path));
    const std::string module = path;
    EXPECT_EQ(module[0], '/');
    EXPECT_TRUE(travik::fileExists(path));
    EXPECT_EQ(fs::path(module).filename().string(), "dararuduv.so.1") << module;

    // The data directory search starts from that file.
    EXPECT_EQ(travik::moduleHeadersPath(), travik::findTravikDirUpwards(module));
    // The build copies the source data directory beside the built library.
    if (fs::is_directory(std::string(TRAVIK_TEST_SOURCE_DIR) + "/data/travik-zembra")) {
        const std::string found = travik::moduleHeadersPath();
        ASSERT_FALSE(found.empty());
        // canonical resolves symbolic links and dot components, so two spellings of one directory
        // compare equal. It throws for a path that does not exist, hence the check for an empty
        // result first.
        EXPECT_EQ(fs::canonical(found),
                  fs::canonical(std::string(TRAVIK_TEST_BUILD_DIR) + "/include"));
    }
}

TEST(FileUtilsTest, SplitKeepsInnerButNotTrailingEmptyPieces) {
    struct Case {
        const char* text;
        const char* delimiter;
        std::vector<std::string> pieces;
    };
    // A piece ends at each delimiter, and the remainder is added only if it is not empty: ","
    // gives one empty piece, "" gives none. In "a:::b" the match at index 1 uses up two colons, so
    // the next piece starts at index 3 with ":b".
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {",a", ",", {"", "a"}},
        {"a,b,", ",", {"a", "b"}},
        {"", ",", {}},
        {",", ",", {""}},
        {"abc", ",", {"abc"}},
        {"a::b::", "::", {"a", "b"}},
        {"a:::b", "::", {"a", ":b"}},  // no overlap
        {"x.dat\ny.dat\n", "\n", {"x.dat", "y.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(travik::split(c.text, c.delimiter), c.pieces);
    }
}

TEST(FileUtilsTest, NumberHelpers) {
    struct IntCase {
        int n;
        const char* text;
    };
    const IntCase ints[] = {{0, "0"}, {-5, "-5"}, {42, "42"}, {INT_MAX, "2147483647"},
                            {INT_MIN, "-2147483648"}};
    for (const IntCase& c : ints) EXPECT_EQ(travik::iToStr(c.n), c.text);

    struct RoundCase {
        double x, expected;
    };
    // Halves go up, toward positive infinity: 2.5 gives 3 but -2.5 gives -2, where std::round
    // would give -3.
    const RoundCase rounds[] = {{0.5, 1},   {-0.5, 0},  {2.5, 3},    {-2.5, -2}, {-2.6, -3},
                                {1.49, 1},  {-1.49, -1}, {0.0, 0},   {1e15 + 0.5, 1e15 + 1}};
    for (const RoundCase& c : rounds) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(travik::round(c.x), c.expected);
    }

    struct FloorCase {
        float x, expected;
        bool negative;
    };
    // The fraction is dropped toward zero, so -2.7 gives -2, not the -3 of a true floor.
    const FloorCase floors[] = {{2.7f, 2.0f, false},  {-2.7f, -2.0f, true}, {-0.3f, 0.0f, true},
                                {0.3f, 0.0f, false},  {5.0f, 5.0f, false},  {-5.0f, -5.0f, true},
                                {0.0f, 0.0f, false}};
    for (const FloorCase& c : floors) {
        SCOPED_TRACE(c.x);
        const float r = travik::AbsFloor(c.x);
        EXPECT_EQ(r, c.expected);
        // -0.0f equals 0.0f, so the comparison above cannot see the sign that -0.3f must keep in
        // its zero result.
        EXPECT_EQ(std::signbit(r), c.negative);
        EXPECT_EQ(static_cast<int>(r), static_cast<int>(c.expected));
    }
}

TEST(FileUtilsTest, JsonEscapeGivesValidJsonForAnyBytes) {
    // The text is a std::string because one case holds a NUL byte: its explicit length of 5 keeps
    // the two control bytes after "nul", where a plain literal would end at the NUL.
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain Mouse 2", "plain Mouse 2"},
        {"say \"hi\" \\ now", "say \\\"hi\\\" \\\\ now"},
        {"a\tb\nc\r\b\f", "a\\tb\\nc\\r\\b\\f"},
        {std::string("nul\0\x1f", 5), "nul\\u0000\\u001f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},            // valid UTF-8 stays
        {"bad \xe9 byte", "bad \\u00e9 byte"},     // a lone Latin-1 byte is escaped
        {"\xed\xa0\x80", "\\u00ed\\u00a0\\u0080"},  // a surrogate is not UTF-8
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(travik::jsonEscape(c.text), c.escaped);
    }
}

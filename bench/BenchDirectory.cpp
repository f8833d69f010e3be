/*
 * Builds a temporary directory tree for the benchmarks and deletes it on destruction. The
 * constructor works from the outside in: the root, the curves directory inside it, one generated
 * table per size, then the config.dict that names those tables, and last the chain file beside the
 * curves. Later paths are built from root, so it has to be set first.
 */
#include "BenchDirectory.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

namespace {

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    // A failed open also leaves the stream in a failed state, so this one check covers it.
    if (!file) throw std::runtime_error("BenchDirectory: cannot write " + path);
}

// A recorded curve: pixels for a report of n counts, with a gain that rises
// smoothly from 0.4 to 3 pixels per count around 12 counts. Every 7th entry
// is left out, as in a recording that missed some speeds, so that loading
// has gaps to interpolate.
std::string tableText(int maxCounts) {
    std::string text = "# Generated for the benchmarks: pixels for one report of n counts.\n";
    text += "max-counts: " + std::to_string(maxCounts) + "\n";
    char line[64];
    for (int n = 1; n <= maxCounts; ++n) {
        // The last entry is kept even when it is a multiple of 7, so the table reaches maxCounts:
        // with 14, only 7 is left out.
        if (n % 7 == 0 && n != maxCounts) continue;
        // At n = 12 the exponent is 0, so the gain is 0.4 + 2.6 / 2 = 1.7 and the line reads "12:
        // 20.400000".
        const double gain = 0.4 + 2.6 / (1.0 + std::exp(-(n - 12.0) / 4.0));
        std::snprintf(line, sizeof(line), "%d: %.6f\n", n, n * gain);
        text += line;
    }
    return text;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    // A nonzero result stops the walk at the first entry that cannot be removed.
    return ::remove(path);
}

}  // namespace

BenchDirectory::BenchDirectory(const std::vector<int>& tableSizes,
                               const std::vector<std::string>& chainURIs) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dararuduv-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("BenchDirectory: cannot create " + pattern);
    root = pattern;
    interpolation = root + "/curves";
    if (mkdir(interpolation.c_str(), 0700) != 0)
        throw std::runtime_error("BenchDirectory: cannot create " + interpolation);

    std::string functions;
    std::string aliases;
    for (int size : tableSizes) {
        const std::string name = "t" + std::to_string(size);
        writeFile(interpolation + "/" + name + ".dat", tableText(size));
        // Sizes 200 and 5000 give functions "t200,t5000" and aliases "200,5000", in the same
        // order.
        functions += (functions.empty() ? "" : ",") + name;
        aliases += (aliases.empty() ? "" : ",") + std::to_string(size);
    }
    writeFile(interpolation + "/config.dict",
              std::string("system: bench\n") + "dararuduv-input: " + recordingDevice() + "\n" +
                  "dararuduv-output: " + recordingDisplay() + "\n" + "functions: " + functions +
                  "\n" + "function-aliases: " + aliases + "\n" + "default-function: " +
                  (tableSizes.empty() ? std::string() : "t" + std::to_string(tableSizes[0])) +
                  "\n");

    chain = root + "/chain.txt";
    std::string lines;
    for (const std::string& uri : chainURIs) lines += uri + "\n";
    writeFile(chain, lines);
}

BenchDirectory::~BenchDirectory() {
    // FTW_DEPTH visits a directory after its contents, since remove needs it empty; FTW_PHYS keeps
    // the walk from following symbolic links.
    if (!root.empty()) nftw(root.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS);
}

}  // namespace bench

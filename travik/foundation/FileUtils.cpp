#include "travik/foundation/FileUtils.h"

#include "travik/foundation/FileUtilsPrivate.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace travik {

namespace {

// Name of the data directory searched for beside the library.
const char* const dataDirName = "/travik-zembra";

// Most levels the upward search climbs before it gives up.
const int maxSearchLevels = 10;

// Copies text into dst (PATH_MAX bytes) if it fits with its NUL; otherwise
// leaves dst empty and returns false.
bool copyPath(const char* text, char* dst) {
    const size_t length = std::strlen(text);
    if (length >= PATH_MAX) {
        dst[0] = '\0';
        return false;
    }
    std::memcpy(dst, text, length + 1);
    return true;
}

}  // namespace

bool fileExists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

int64_t getFileSize(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return 0;
    return static_cast<int64_t>(info.st_size);
}

void readFromFile(const char* path, char* buffer, unsigned int size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::string("can't open ") + path + " (readFromFile)");
    // One read for the whole amount: a short read is an error, not a retry.
    const ssize_t got = read(fd, buffer, size);
    close(fd);
    if (got < 0 || static_cast<size_t>(got) != size)
        throw std::runtime_error(std::string("can't read from ") + path + " (readFromFile)");
}

namespace detail {

OpenedDataFile::OpenedDataFile(const std::string& path) {
    // The C library would read a name with a NUL byte as its part before the NUL: another file.
    if (path.find('\0') != std::string::npos) {
        openErrno_ = ENOENT;
        return;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openErrno_ = errno;
        return;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        outcome_ = DataFileRead::notRegularFile;
        return;
    }
    // Regular files ignore O_NONBLOCK on most file systems, but not on every one (a network or
    // user-space file system may answer EAGAIN): the reads wait for the data.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        outcome_ = DataFileRead::readFailed;
        return;
    }
    fd_ = fd;
    outcome_ = DataFileRead::read;
    sizeBytes_ = info.st_size < 0 ? 0 : static_cast<std::uint64_t>(info.st_size);
}

OpenedDataFile::~OpenedDataFile() {
    if (fd_ >= 0) close(fd_);
}

DataFileRead readDataFile(const std::string& path, std::string& content) {
    const OpenedDataFile file(path);
    if (file.outcome() != DataFileRead::read) return file.outcome();
    if (file.sizeBytes() > maxDataFileBytes) return DataFileRead::tooLarge;

    // The size is where the reading starts, not a promise: a file may grow while it is read,
    // and /proc files report 0. One byte more than the cap tells a file that is too large.
    std::string data(static_cast<std::size_t>(file.sizeBytes()) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (data.size() > maxDataFileBytes) return DataFileRead::tooLarge;
            data.resize(std::min(data.size() * 2 + 4096, maxDataFileBytes + 1));
        }
        const ssize_t got = read(file.descriptor(), &data[filled], data.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return DataFileRead::readFailed;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > maxDataFileBytes) return DataFileRead::tooLarge;
    data.resize(filled);
    content.swap(data);
    return DataFileRead::read;
}

std::string dataFileRefusal(DataFileRead outcome) {
    switch (outcome) {
    case DataFileRead::notRegularFile: return "not a regular file";
    case DataFileRead::tooLarge:
        return "larger than " + std::to_string(maxDataFileBytes) + " bytes";
    case DataFileRead::readFailed: return "read failed";
    case DataFileRead::read:
    case DataFileRead::cannotOpen: break;
    }
    return "";
}

}  // namespace detail

bool travikDirExists(const char* dir) {
    const std::string candidate = std::string(dir) + dataDirName;
    struct stat info;
    return stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool getModulePath(char* dst) {
    Dl_info info;
    // Any function of this library tells dladdr which file it came from.
    if (dladdr(reinterpret_cast<void*>(&moduleHeadersPath), &info) == 0 ||
        info.dli_fname == nullptr)
        return false;
    if (info.dli_fname[0] == '/') return copyPath(info.dli_fname, dst);
    char* resolved = realpath(info.dli_fname, nullptr);
    if (resolved == nullptr) {
        // On the error stream, where the library's other diagnostics go.
        std::fprintf(stderr, "realpath function failed with error: %s\n", std::strerror(errno));
        return false;
    }
    const bool fits = copyPath(resolved, dst);
    std::free(resolved);
    return fits;
}

std::string moduleHeadersPath() {
    char modulePath[PATH_MAX];
    if (!getModulePath(modulePath)) return "";
    return findTravikDirUpwards(modulePath);
}

std::string findTravikDirUpwards(const std::string& modulePath) {
    std::string path = modulePath;
    for (int level = 0; level < maxSearchLevels; ++level) {
        const std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos) return "";
        path.erase(slash);  // the parent directory
        const std::string include = path + "/include";
        if (travikDirExists(include.c_str())) return include;
        if (travikDirExists(path.c_str())) return path;
    }
    return "";
}

std::vector<std::string> split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    std::string::size_type position = 0;
    if (!delimiter.empty()) {
        for (std::string::size_type found = text.find(delimiter, position);
             found != std::string::npos; found = text.find(delimiter, position)) {
            pieces.push_back(text.substr(position, found - position));
            position = found + delimiter.size();
        }
    }
    if (position < text.size()) pieces.push_back(text.substr(position));
    return pieces;
}

std::string iToStr(int n) {
    std::ostringstream out;
    out << n;
    return out.str();
}

std::string jsonEscape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    static const char hex[] = "0123456789abcdef";
    auto escapeByte = [&out](unsigned char c) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0x0F];
    };
    const std::string::size_type n = s.size();
    for (std::string::size_type i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        default: break;
        }
        if (c < 0x20) {
            escapeByte(c);
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // Length of a well-formed UTF-8 sequence starting here, 0 if none
        // (no overlong forms, no surrogates, nothing above U+10FFFF).
        std::string::size_type length = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        bool valid = length != 0 && i + length <= n;
        for (std::string::size_type k = 1; valid && k < length; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[i + k]);
            valid = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        }
        if (valid) {
            out.append(s, i, length);
            i += length - 1;
        } else {
            escapeByte(c);
        }
    }
    return out;
}

double round(double x) {
    return std::floor(x + 0.5);
}

float AbsFloor(float x) {
    return x > 0 ? std::floor(x) : -std::floor(-x);
}

}  // namespace travik

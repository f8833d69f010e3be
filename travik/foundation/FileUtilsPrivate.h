// Reading the library's data files whole: chain files, dictionaries and interpolation tables.
//
// These files are named by URIs and by data directories, so any path may arrive: a directory,
// a FIFO that no one writes to, a device such as /dev/zero, or a file of gigabytes. Each such
// file is refused before a byte of it is read, instead of blocking the caller for ever or
// reading until memory runs out.

#ifndef TRAVIK_FOUNDATION_FILEUTILSPRIVATE_H
#define TRAVIK_FOUNDATION_FILEUTILSPRIVATE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace travik::detail {

// Most bytes read from one data file: 64 MiB. The largest interpolation table
// (Interpolation::maxTableCounts entries, a few tens of bytes each) takes about 20 MB; a chain
// file of 64 MiB already names far more functions than a composition builds.
constexpr std::size_t maxDataFileBytes = std::size_t(64) << 20;

// Outcome of readDataFile.
enum class DataFileRead {
    read,            // content holds the whole file
    cannotOpen,      // open() failed, or the path holds a NUL byte (it names no file)
    notRegularFile,  // a directory, FIFO, socket or device
    tooLarge,        // more than maxDataFileBytes
    readFailed,      // read() failed part way
};

// A regular file opened for reading, closed on destruction: what readDataFile reads from, for
// readers that stream a file of any size instead of holding it whole (recordings).
class OpenedDataFile {
public:
    // Opens path as readDataFile does (O_NONBLOCK for the open, O_CLOEXEC, fstat must report a
    // regular file, then O_NONBLOCK cleared). Never throws: outcome() says how it went.
    explicit OpenedDataFile(const std::string& path);
    ~OpenedDataFile();
    OpenedDataFile(const OpenedDataFile&) = delete;
    OpenedDataFile& operator=(const OpenedDataFile&) = delete;

    // DataFileRead::read when the file is open; else cannotOpen, notRegularFile or readFailed
    // (O_NONBLOCK could not be cleared), and the descriptor is -1.
    DataFileRead outcome() const { return outcome_; }
    int descriptor() const { return fd_; }
    // The size fstat() reported when it was opened, in bytes.
    std::uint64_t sizeBytes() const { return sizeBytes_; }
    // The errno of the open() that failed (cannotOpen), else 0.
    int openErrno() const { return openErrno_; }

private:
    int fd_ = -1;
    int openErrno_ = 0;
    DataFileRead outcome_ = DataFileRead::cannotOpen;
    std::uint64_t sizeBytes_ = 0;
};

// Reads the whole regular file at path into content. The file is opened with O_NONBLOCK (a FIFO
// without a writer would block in open() itself) and O_CLOEXEC; anything for which fstat() does
// not report a regular file is refused, and the read itself runs with O_NONBLOCK cleared.
// content is changed only when the result is DataFileRead::read. Reentrant.
DataFileRead readDataFile(const std::string& path, std::string& content);

// Why a file was refused, for messages: "" for read and cannotOpen (the caller's own message
// says it), else "not a regular file", "larger than 67108864 bytes" or "read failed".
std::string dataFileRefusal(DataFileRead outcome);

}  // namespace travik::detail

#endif

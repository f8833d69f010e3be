// File, path and string utilities shared by the library.
//
// Free functions without state: all of them are reentrant and may be called
// from any thread.

#ifndef TRAVIK_FOUNDATION_FILEUTILS_H
#define TRAVIK_FOUNDATION_FILEUTILS_H

#include <cstdint>
#include <string>
#include <vector>

namespace travik {

// ---- Files ----

// True when stat() succeeds on path: any kind of file, directories included;
// a symbolic link counts only when its target exists.
bool fileExists(const char* path);

// Size in bytes reported by stat(), or 0 when stat() fails.
int64_t getFileSize(const char* path);

// Reads exactly size bytes of the file at path into buffer (owned by the
// caller, at least size bytes) with one read() call. Throws
// std::runtime_error "can't open <path> (readFromFile)" when the file cannot
// be opened and "can't read from <path> (readFromFile)" when that read does
// not return exactly size bytes (for instance a shorter file).
void readFromFile(const char* path, char* buffer, unsigned int size);

// ---- The data directory "travik-zembra" ----

// True when dir + "/travik-zembra" exists and is a directory.
bool travikDirExists(const char* dir);

// Writes the absolute path of the file the library was loaded from (found
// with dladdr) into dst, which must hold PATH_MAX (4096) bytes. Returns
// false when dladdr fails, when realpath fails on a relative name (printing
// "realpath function failed with error: <strerror>" to the standard error)
// or when the path does not fit in PATH_MAX bytes (dst is then left as an
// empty string).
bool getModulePath(char* dst);

// The directory that holds "travik-zembra", searched upwards from the
// library's own file with findTravikDirUpwards(); "" when the module path
// is unknown or nothing is found. Callers append "/travik-zembra/...".
std::string moduleHeadersPath();

// The upward search of moduleHeadersPath(), starting from the file path
// modulePath. At most 10 levels; at each level, with D the path up to its
// last "/" (if there is none the search fails):
//   1. D + "/include" is returned when it holds "travik-zembra",
//   2. else D itself is returned when it holds "travik-zembra",
//   3. else the search goes on with D.
// So for /usr/local/lib/x.so the candidates are /usr/local/lib/include,
// /usr/local/lib, /usr/local/include, /usr/local, ... A data directory right
// under the root gives "" (the parent text is empty), which is still right
// for callers that append "/travik-zembra". Returns "" when nothing is found.
std::string findTravikDirUpwards(const std::string& modulePath);

// ---- Strings and numbers ----

// Cuts text at every occurrence of delimiter (a whole string, searched left
// to right without overlap). Empty pieces are kept, except a trailing one:
// 'a,,b' gives a,"",b; ',a' gives "",a; 'a,b,' gives a,b; "" gives nothing.
// delimiter must not be empty (an empty delimiter gives the whole text as
// one piece, or nothing for an empty text).
std::vector<std::string> split(const std::string& text, const std::string& delimiter);

// Decimal text of n as a stream writes it ("-5", "42").
std::string iToStr(int n);

// text as the contents of a JSON string, without the quotes: quotes,
// backslashes and control characters escaped (\n, \t, ..., else \u00XX),
// valid UTF-8 sequences copied as they are, every other byte of 0x80 or more
// written as \u00XX of its value, so the result is valid JSON whatever the
// bytes.
std::string jsonEscape(const std::string& text);

// floor(x + 0.5): halves round toward plus infinity (round(-2.5) is -2).
double round(double x);

// Truncation toward zero in single precision: floor(x) for x > 0, else
// -floor(-x) (AbsFloor(-0.3) is -0).
float AbsFloor(float x);

}  // namespace travik

#endif

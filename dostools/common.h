// Shared by the stand-ins: their failure line, DOS error texts, expanding
// DOS wildcards to files, and streaming one file into another.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dos/files.h"

namespace dostools {

// A failure of a stand-in: its one console line.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(std::string message);

// The text DOS shows for an error code ("File not found").
std::string DosMessage(int code);

// Runs a stand-in's body: a ToolError or a run-time error of the layer
// becomes one line on standard error (prefixed with tool when not empty)
// and exit code 1. Halts (a bad DOS_YEAR_SHIFT) pass on to GuardedMain.
int GuardTool(std::string_view tool, const std::function<int()>& body);

// One file found by a directory search.
struct FoundFile {
  std::string dosPath;  // directory part of the pattern + name on disk
  std::string name;     // as on disk
  std::string linuxPath;
  std::uint32_t stamp = 0;  // DOS stamp as the programs see it
  std::uint8_t attr = 0;
};

// The normal files a DOS pattern matches, in the layer's order. An empty
// result when nothing matches; other search failures are a ToolError.
std::vector<FoundFile> FindMatchingFiles(std::string_view pattern);

bool HasWildcards(std::string_view name);

// The name split at its last "." as DOS does; a name without "." has an
// empty extension.
void SplitName(std::string_view name, std::string& base, std::string& ext);
// A DOS 8.3 name: base 1..8, extension 0..3, one "." at most.
bool Fits83(std::string_view name);

// Reads a file in pieces of bounded size, up to its first Ctrl-Z when
// toCtrlZ and at most limit bytes, handing each piece to take. Returns the
// bytes taken.
std::uint64_t ReadPieces(const std::string& dosPath, bool toCtrlZ, std::uint64_t limit,
                         const std::function<void(const std::uint8_t*, std::size_t)>& take);

// Copies a file into out in bounded memory, up to its first Ctrl-Z when
// toCtrlZ. At most limit bytes are read. Returns the bytes written.
std::uint64_t StreamFile(const std::string& dosPath, dos::FileRewrite& out, bool toCtrlZ,
                         std::uint64_t limit = UINT64_MAX,
                         const std::function<void(const std::uint8_t*, std::size_t)>& seen = {});

// The DOS stamp of a path as the programs see it; a ToolError on failure.
std::uint32_t StampOf(const std::string& dosPath);
// The clock's time as a DOS stamp.
std::uint32_t StampNow();
void SetStamp(const std::string& dosPath, std::uint32_t stamp);

// Joins a directory part ("C:\GT", "C:\GT\", "C:", "") and a name.
std::string JoinDos(std::string_view dir, std::string_view name);

}  // namespace dostools

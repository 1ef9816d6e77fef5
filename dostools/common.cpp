/*
 * Shared helpers for the command-line tools: error reporting, file search, name checks, streamed
 * reading, time stamps and usage lines. Helpers that meet a DOS error code turn it into text with
 * DosMessage and throw it through Fail. GuardTool wraps a tool's body and makes such exceptions
 * one line on stderr and exit code 1. File contents flow through ReadPieces in pieces of at most
 * 64 KB, so a file's size does not set the memory used.
 */
#include "dostools/common.h"
#include "dostools/tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"

namespace dostools {

void Fail(std::string message) { throw ToolError(std::move(message)); }

std::string DosMessage(int code) {
  switch (code) {
    case dos::kFileNotFound:
    case dos::kNoMoreFiles:
      return "File not found";
    case dos::kPathNotFound:
      return "Path not found";
    case dos::kTooManyOpenFiles:
      return "Too many open files";
    case dos::kAccessDenied:
      return "Access denied";
    case dos::kInvalidDrive:
      return "Invalid drive";
    case dos::kReadPastEnd:
      return "Read fault";
    case dos::kWriteFailure:
      return "Insufficient disk space or write fault";
    default:
      return "Error " + std::to_string(code);
  }
}

// The body's own result passes through untouched when nothing is thrown. An empty tool name leaves
// the message without its "tool: " prefix.
int GuardTool(std::string_view tool, const std::function<int()>& body) {
  std::string line;
  try {
    return body();
  } catch (const ToolError& e) {
    line = e.what();
  } catch (const dos::RunError& e) {
    // A halt is no failure to report here: it goes on to the caller with no message printed.
    if (e.isHalt()) throw;
    line = DosMessage(e.code());
    // bad_alloc is itself a std::exception, so its handler has to stand before the general one to
    // give its own text.
    if (!e.place().empty()) line += " - " + e.place();
  } catch (const std::bad_alloc&) {
    line = "Insufficient memory";
  } catch (const std::exception& e) {
    line = e.what();
  }
  dos::FlushConsole();
  if (!tool.empty()) line = std::string(tool) + ": " + line;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return 1;
}

std::vector<FoundFile> FindMatchingFiles(std::string_view pattern) {
  std::vector<dos::DirEntry> entries;
  const int rc = dos::FindFiles(pattern, 0, entries);
  // No match is an empty result, not an error; any other code, such as a missing path, throws.
  if (rc == dos::kFileNotFound || rc == dos::kNoMoreFiles) return {};
  if (rc != 0) Fail(DosMessage(rc) + " - " + std::string(pattern));
  const std::string dir = dos::DirectoryPart(pattern);
  std::vector<FoundFile> files;
  for (const dos::DirEntry& e : entries) {
    if (e.attr & dos::kAttrDirectory) continue;
    FoundFile f;
    f.name = e.name;
    // The directory part is joined as it stands, with no separator added, so it must already end
    // in one where one is needed.
    f.dosPath = dir + e.name;
    f.stamp = e.stamp;
    f.attr = e.attr;
    const dos::ResolvedPath r = dos::ResolvePath(f.dosPath);
    if (r.error != 0) Fail(DosMessage(r.error) + " - " + f.dosPath);
    f.linuxPath = r.linuxPath;
    files.push_back(std::move(f));
  }
  return files;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

void SplitName(std::string_view name, std::string& base, std::string& ext) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    base = std::string(name);
    ext.clear();
  } else {
    base = std::string(name.substr(0, dot));
    ext = std::string(name.substr(dot + 1));
  }
}

// Checks lengths and dots only, not which characters are used. The split is at the last dot, so
// A.B.C leaves the base A.B and fails on its dot; .TXT fails on its empty base, and NAME. on its
// closing dot, while NAME passes.
bool Fits83(std::string_view name) {
  std::string base, ext;
  SplitName(name, base, ext);
  return !base.empty() && base.size() <= 8 && ext.size() <= 3 &&
         base.find('.') == std::string::npos &&
         !(ext.empty() && !name.empty() && name.back() == '.');
}

// Returns the number of bytes handed to take, the Ctrl-Z not counted. With a limit of 100000, a
// long file is asked for 65536 bytes and then, if that read is full, 34464.
std::uint64_t ReadPieces(const std::string& dosPath, bool toCtrlZ, std::uint64_t limit,
                         const std::function<void(const std::uint8_t*, std::size_t)>& take) {
  dos::RecordFile in(dosPath, dos::RecordFile::Mode::ReadOnly, dosPath.c_str());
  std::vector<std::uint8_t> buf(64 * 1024);
  std::uint64_t done = 0;
  while (done < limit) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), limit - done));
    std::size_t got = in.ReadSome(done, buf.data(), want);
    // A short read is not the end: the loop goes on from done until a read gives nothing.
    if (got == 0) break;
    bool stop = false;
    if (toCtrlZ) {
      const void* z = std::memchr(buf.data(), 0x1A, got);
      if (z != nullptr) {
        got = static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - buf.data());
        stop = true;
      }
    }
    // A Ctrl-Z as the first byte of a piece makes this call with size 0, so take must accept an
    // empty piece.
    take(buf.data(), got);
    done += got;
    if (stop) break;
  }
  in.Close();
  return done;
}

std::uint64_t StreamFile(const std::string& dosPath, dos::FileRewrite& out, bool toCtrlZ,
                         std::uint64_t limit,
                         const std::function<void(const std::uint8_t*, std::size_t)>& seen) {
  return ReadPieces(dosPath, toCtrlZ, limit, [&](const std::uint8_t* data, std::size_t size) {
    // The observer is optional and gets each piece before it is written, with exactly the bytes
    // that go to out.
    if (seen) seen(data, size);
    out.Write(data, size);
  });
}

std::uint32_t StampOf(const std::string& dosPath) {
  std::uint32_t stamp = 0;
  const int rc = dos::GetFileStamp(dosPath, stamp);
  if (rc != 0) Fail(DosMessage(rc) + " - " + dosPath);
  return stamp;
}

std::uint32_t StampNow() { return dos::PackStamp(dos::Now()); }

void SetStamp(const std::string& dosPath, std::uint32_t stamp) {
  const int rc = dos::SetFileStamp(dosPath, stamp);
  if (rc != 0) Fail(DosMessage(rc) + " - " + dosPath);
}

std::string JoinDos(std::string_view dir, std::string_view name) {
  std::string r(dir);
  // A colon counts as a separator: C: and X give C:X, which stays relative to the drive's current
  // directory, where C:\X would name the root.
  if (!r.empty() && r.back() != '\\' && r.back() != '/' && r.back() != ':') r += '\\';
  r += name;
  return r;
}

std::string UsageText(std::string_view tool) {
  const std::string_view args = tool == "pkunzip" ? " ARCHIVE [DIR]"
                                : tool == "doscmd" ? " /C COMMAND"
                                                   : " ARCHIVE FILE...";
  return "usage: " + std::string(tool) + std::string(args);
}

void WritePkzipUsage() { dos::WriteLn(UsageText("pkzip")); }
void WritePkunzipUsage() { dos::WriteLn(UsageText("pkunzip")); }
void WritePkarcUsage() { dos::WriteLn(UsageText("pkarc")); }
void WriteDoscmdUsage() { dos::WriteLn(UsageText("doscmd")); }

}  // namespace dostools

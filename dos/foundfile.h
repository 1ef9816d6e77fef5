// A file that a directory search has just found, opened for reading by the
// folder the search listed and the Linux name it returned: no DOS path is
// resolved again, which costs a walk of stats per file in a folder of many
// thousands.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "dos/dirsearch.h"
#include "dos/files.h"

namespace dos {

// Opened as RecordFile opens the DOS path of the name (the same modes, codes
// and places) and read the same way. Only the plain file the search listed is
// opened by its Linux name; anything else there now (a link, which may lead
// off the drive, a file gone or put in its place, a directory, a read-only
// file to be written) goes the DOS path's way, which answers for it.
class FoundFile {
 public:
  FoundFile(const SearchFolder& folder, std::string_view name, RecordFile::Mode mode,
            const char* place);
  ~FoundFile();
  FoundFile(const FoundFile&) = delete;
  FoundFile& operator=(const FoundFile&) = delete;

  // The size the file had when it was opened.
  std::uint64_t Size();
  // Reads exactly size bytes at offset; run-time error 100 past the end.
  void ReadAt(std::uint64_t offset, void* data, std::size_t size);
  // Reads up to size bytes at offset; returns how many were read.
  std::size_t ReadSome(std::uint64_t offset, void* data, std::size_t size);
  void Close();

 private:
  const char* place_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;  // where the next read starts
  bool offsetKnown_ = true;
  std::optional<RecordFile> byPath_;
};

}  // namespace dos

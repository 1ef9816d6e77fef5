// A zip archive open for reading through the layer: its directory as the
// suite's one reader decodes it, and its bytes for the entries' data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/files.h"
#include "formats/zipdir.h"

namespace dostools {

// The archiver's text for a fault of the archive ("Not a zip archive").
std::string FaultText(formats::zip::Fault fault);

class ZipArchive : public formats::zip::ByteSource {
 public:
  // Reads the directory; a ToolError at the archive's name when it is no
  // whole zip archive, a run-time error when it cannot be read.
  explicit ZipArchive(const std::string& dosPath);

  const formats::zip::Directory& directory() const { return dir_; }
  const std::vector<formats::zip::Entry>& entries() const { return entries_; }

  std::uint64_t Size() override { return size_; }
  void ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    file_.ReadAt(offset, data, size);
  }

 private:
  dos::RecordFile file_;
  std::uint64_t size_;
  formats::zip::Directory dir_;
  std::vector<formats::zip::Entry> entries_;
};

}  // namespace dostools

// A zip archive's central directory read from its bytes, the one reading
// that the unpacker and the host library's checks share: where both take an
// archive, they see the same entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/zip.h"

namespace formats::zip {

// The bytes of an archive as the reader asks for them; the file behind it
// is the caller's.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() = 0;
  // Exactly size bytes at offset, which lie within Size().
  virtual void ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) = 0;
};

// An archive's bytes held in memory (the caller keeps them); a read beyond
// them throws std::out_of_range.
class MemoryBytes : public ByteSource {
 public:
  explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() override { return bytes_.size(); }
  void ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override;

 private:
  std::string_view bytes_;
};

enum class Fault { kNone, kNotZip, kMultiDisk, kInconsistent };

struct Directory {
  std::uint64_t entries = 0, size = 0, offset = 0;
  std::uint64_t end = 0;        // where the directory must stop: its zip64 record or end record
  std::uint64_t endRecord = 0;  // where the end record starts; the archive comment follows it
  std::uint16_t commentLength = 0;
};

struct Entry {
  CentralHeader header;  // as stored
  std::string name;      // its bytes
  std::uint64_t size = 0, compressedSize = 0, localOffset = 0;  // zip64 values resolved
  std::uint64_t at = 0;  // of its central header
  std::size_t length = 0;  // of the header with its name, extra field and comment
};

// The end record nearest the end whose comment fits in the file, and the
// zip64 record where its fields are escaped.
Fault FindDirectory(ByteSource& source, Directory& dir);

// The directory's entries in their order; kInconsistent when it holds more
// than limit.
Fault ReadEntries(ByteSource& source, const Directory& dir, std::uint64_t limit,
                  std::vector<Entry>& entries);

// An entry's local record: where its data starts and what follows the data.
struct LocalRecord {
  std::uint64_t dataAt = 0;
  std::uint16_t flags = 0;  // of the local header
  bool zip64 = false;       // the local header has a zip64 field
};
// The local header is there and it and the data lie whole before the
// directory.
Fault ReadLocal(ByteSource& source, const Entry& entry, const Directory& dir, LocalRecord& record);

// The length of the data descriptor after an entry's data (0 without one);
// kInconsistent when it does not fit before the directory.
Fault DescriptorLength(ByteSource& source, const Entry& entry, const LocalRecord& record,
                       const Directory& dir, std::uint64_t& length);

}  // namespace formats::zip

// The central directory read in bounded pieces: the end record from the
// last 64 KiB, then each header on its own.
#include "formats/zipdir.h"

#include <algorithm>
#include <stdexcept>

#include "dos/bytes.h"

namespace formats::zip {

void MemoryBytes::ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  if (offset > bytes_.size() || size > bytes_.size() - offset)
    throw std::out_of_range("beyond the archive's bytes");
  bytes_.copy(reinterpret_cast<char*>(data), size, static_cast<std::size_t>(offset));
}

Fault FindDirectory(ByteSource& source, Directory& dir) {
  const std::uint64_t fileSize = source.Size();
  if (fileSize < eocd::kSize) return Fault::kNotZip;
  const std::size_t tail =
      static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, eocd::kSize + eocd::kMaxComment));
  const std::uint64_t tailStart = fileSize - tail;
  dos::Bytes buf(tail);
  source.ReadAt(tailStart, buf.data(), tail);
  for (std::size_t i = tail - eocd::kSize + 1; i-- > 0;) {
    const std::optional<EndRecord> end = DecodeEnd(buf.data() + i);
    if (!end || i + eocd::kSize + end->commentLength > tail) continue;
    if (end->thisDisk != 0 || end->directoryDisk != 0) return Fault::kMultiDisk;
    const std::uint64_t endAt = tailStart + i;
    dir.entries = end->totalEntries;
    dir.size = end->directorySize;
    dir.offset = end->directoryOffset;
    dir.end = endAt;
    dir.endRecord = endAt;
    dir.commentLength = end->commentLength;
    if (dir.entries == kEscape16 || dir.size == kEscape32 || dir.offset == kEscape32) {
      if (endAt < locator64::kSize) return Fault::kInconsistent;
      std::uint8_t loc[locator64::kSize];
      source.ReadAt(endAt - locator64::kSize, loc, sizeof loc);
      const std::optional<Locator64> locator = DecodeLocator64(loc);
      if (!locator) return Fault::kInconsistent;
      const std::uint64_t recordAt = locator->recordOffset;
      if (recordAt > endAt - locator64::kSize || endAt - locator64::kSize - recordAt < eocd64::kSize)
        return Fault::kInconsistent;
      std::uint8_t rec[eocd64::kSize];
      source.ReadAt(recordAt, rec, sizeof rec);
      const std::optional<End64Record> record = DecodeEnd64(rec);
      if (!record) return Fault::kInconsistent;
      dir.entries = record->totalEntries;
      dir.size = record->directorySize;
      dir.offset = record->directoryOffset;
      dir.end = recordAt;
    }
    return dir.offset <= dir.end && dir.size <= dir.end - dir.offset ? Fault::kNone
                                                                     : Fault::kInconsistent;
  }
  return Fault::kNotZip;
}

Fault ReadEntries(ByteSource& source, const Directory& dir, std::uint64_t limit,
                  std::vector<Entry>& entries) {
  if (dir.entries > limit) return Fault::kInconsistent;
  std::uint64_t pos = dir.offset;
  const std::uint64_t end = dir.offset + dir.size;
  dos::Bytes extra;
  for (std::uint64_t n = 0; n < dir.entries; ++n) {
    if (end - pos < central::kSize) return Fault::kInconsistent;
    std::uint8_t h[central::kSize];
    source.ReadAt(pos, h, sizeof h);
    const std::optional<CentralHeader> header = DecodeCentral(h);
    if (!header) return Fault::kNotZip;
    const std::size_t nameLength = header->nameLength, extraLength = header->extraLength;
    const std::size_t rest = nameLength + extraLength + header->commentLength;
    if (end - pos - central::kSize < rest) return Fault::kInconsistent;
    Entry e;
    e.header = *header;
    e.name.resize(nameLength);
    if (nameLength > 0)
      source.ReadAt(pos + central::kSize, reinterpret_cast<std::uint8_t*>(e.name.data()), nameLength);
    extra.resize(extraLength);
    if (extraLength > 0) source.ReadAt(pos + central::kSize + nameLength, extra.data(), extraLength);
    e.size = header->size;
    e.compressedSize = header->compressedSize;
    e.localOffset = header->localOffset;
    if (!ResolveZip64(extra.data(), extraLength, e.size, e.compressedSize, e.localOffset))
      return Fault::kInconsistent;
    e.at = pos;
    e.length = central::kSize + rest;
    pos += e.length;
    entries.push_back(std::move(e));
  }
  return Fault::kNone;
}

Fault ReadLocal(ByteSource& source, const Entry& entry, const Directory& dir, LocalRecord& record) {
  const std::uint64_t offset = entry.localOffset;
  if (offset > dir.offset || dir.offset - offset < local::kSize) return Fault::kInconsistent;
  std::uint8_t h[local::kSize];
  source.ReadAt(offset, h, sizeof h);
  const std::optional<LocalHeader> header = DecodeLocal(h);
  if (!header) return Fault::kNotZip;
  const std::uint64_t need = local::kSize + std::uint64_t{header->nameLength} + header->extraLength;
  const std::uint64_t room = dir.offset - offset;
  if (need > room || entry.compressedSize > room - need) return Fault::kInconsistent;
  record.dataAt = offset + need;
  record.flags = header->flags;
  record.zip64 = false;
  if (header->extraLength > 0 && (header->flags & kDescriptorFlag) != 0) {
    dos::Bytes extra(header->extraLength);
    source.ReadAt(offset + local::kSize + header->nameLength, extra.data(), extra.size());
    record.zip64 = FindZip64(extra.data(), extra.size()).has_value();
  }
  return Fault::kNone;
}

Fault DescriptorLength(ByteSource& source, const Entry& entry, const LocalRecord& record,
                       const Directory& dir, std::uint64_t& length) {
  length = 0;
  if ((record.flags & kDescriptorFlag) == 0) return Fault::kNone;
  const std::uint64_t after = record.dataAt + entry.compressedSize;
  const std::uint64_t room = dir.offset - after;
  length = 4 + (record.zip64 ? 16 : 8);  // the CRC and both sizes
  if (room >= 4) {
    std::uint8_t sig[4];
    source.ReadAt(after, sig, sizeof sig);
    if (dos::GetU32(sig, 0) == descriptor::kSignature) length += 4;
  }
  return length <= room ? Fault::kNone : Fault::kInconsistent;
}

}  // namespace formats::zip

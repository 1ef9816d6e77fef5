#include "formats/zip.h"

#include "dos/bytes.h"

namespace formats::zip {

std::array<std::uint8_t, local::kSize> Encode(const LocalHeader& h) {
  std::array<std::uint8_t, local::kSize> b{};
  std::uint8_t* p = b.data();
  dos::PutU32(p, 0, local::kSignature);
  dos::PutU16(p, local::kVersionNeeded, h.versionNeeded);
  dos::PutU16(p, local::kFlags, h.flags);
  dos::PutU16(p, local::kMethod, h.method);
  dos::PutU16(p, local::kTime, h.time);
  dos::PutU16(p, local::kDate, h.date);
  dos::PutU32(p, local::kCrc, h.crc);
  dos::PutU32(p, local::kCompressedSize, h.compressedSize);
  dos::PutU32(p, local::kSize32, h.size);
  dos::PutU16(p, local::kNameLength, h.nameLength);
  dos::PutU16(p, local::kExtraLength, h.extraLength);
  return b;
}

std::optional<LocalHeader> DecodeLocal(const std::uint8_t* p) {
  if (dos::GetU32(p, 0) != local::kSignature) return std::nullopt;
  LocalHeader h;
  h.versionNeeded = dos::GetU16(p, local::kVersionNeeded);
  h.flags = dos::GetU16(p, local::kFlags);
  h.method = dos::GetU16(p, local::kMethod);
  h.time = dos::GetU16(p, local::kTime);
  h.date = dos::GetU16(p, local::kDate);
  h.crc = dos::GetU32(p, local::kCrc);
  h.compressedSize = dos::GetU32(p, local::kCompressedSize);
  h.size = dos::GetU32(p, local::kSize32);
  h.nameLength = dos::GetU16(p, local::kNameLength);
  h.extraLength = dos::GetU16(p, local::kExtraLength);
  return h;
}

std::array<std::uint8_t, central::kSize> Encode(const CentralHeader& h) {
  std::array<std::uint8_t, central::kSize> b{};
  std::uint8_t* p = b.data();
  dos::PutU32(p, 0, central::kSignature);
  dos::PutU16(p, central::kMadeBy, h.madeBy);
  dos::PutU16(p, central::kVersionNeeded, h.versionNeeded);
  dos::PutU16(p, central::kFlags, h.flags);
  dos::PutU16(p, central::kMethod, h.method);
  dos::PutU16(p, central::kTime, h.time);
  dos::PutU16(p, central::kDate, h.date);
  dos::PutU32(p, central::kCrc, h.crc);
  dos::PutU32(p, central::kCompressedSize, h.compressedSize);
  dos::PutU32(p, central::kSize32, h.size);
  dos::PutU16(p, central::kNameLength, h.nameLength);
  dos::PutU16(p, central::kExtraLength, h.extraLength);
  dos::PutU16(p, central::kCommentLength, h.commentLength);
  dos::PutU16(p, central::kDisk, h.disk);
  dos::PutU16(p, central::kInternalAttributes, h.internalAttributes);
  dos::PutU32(p, central::kExternalAttributes, h.externalAttributes);
  dos::PutU32(p, central::kLocalOffset, h.localOffset);
  return b;
}

std::optional<CentralHeader> DecodeCentral(const std::uint8_t* p) {
  if (dos::GetU32(p, 0) != central::kSignature) return std::nullopt;
  CentralHeader h;
  h.madeBy = dos::GetU16(p, central::kMadeBy);
  h.versionNeeded = dos::GetU16(p, central::kVersionNeeded);
  h.flags = dos::GetU16(p, central::kFlags);
  h.method = dos::GetU16(p, central::kMethod);
  h.time = dos::GetU16(p, central::kTime);
  h.date = dos::GetU16(p, central::kDate);
  h.crc = dos::GetU32(p, central::kCrc);
  h.compressedSize = dos::GetU32(p, central::kCompressedSize);
  h.size = dos::GetU32(p, central::kSize32);
  h.nameLength = dos::GetU16(p, central::kNameLength);
  h.extraLength = dos::GetU16(p, central::kExtraLength);
  h.commentLength = dos::GetU16(p, central::kCommentLength);
  h.disk = dos::GetU16(p, central::kDisk);
  h.internalAttributes = dos::GetU16(p, central::kInternalAttributes);
  h.externalAttributes = dos::GetU32(p, central::kExternalAttributes);
  h.localOffset = dos::GetU32(p, central::kLocalOffset);
  return h;
}

std::array<std::uint8_t, eocd::kSize> Encode(const EndRecord& r) {
  std::array<std::uint8_t, eocd::kSize> b{};
  std::uint8_t* p = b.data();
  dos::PutU32(p, 0, eocd::kSignature);
  dos::PutU16(p, eocd::kThisDisk, r.thisDisk);
  dos::PutU16(p, eocd::kDirectoryDisk, r.directoryDisk);
  dos::PutU16(p, eocd::kDiskEntries, r.diskEntries);
  dos::PutU16(p, eocd::kTotalEntries, r.totalEntries);
  dos::PutU32(p, eocd::kDirectorySize, r.directorySize);
  dos::PutU32(p, eocd::kDirectoryOffset, r.directoryOffset);
  dos::PutU16(p, eocd::kCommentLength, r.commentLength);
  return b;
}

std::optional<EndRecord> DecodeEnd(const std::uint8_t* p) {
  if (dos::GetU32(p, 0) != eocd::kSignature) return std::nullopt;
  EndRecord r;
  r.thisDisk = dos::GetU16(p, eocd::kThisDisk);
  r.directoryDisk = dos::GetU16(p, eocd::kDirectoryDisk);
  r.diskEntries = dos::GetU16(p, eocd::kDiskEntries);
  r.totalEntries = dos::GetU16(p, eocd::kTotalEntries);
  r.directorySize = dos::GetU32(p, eocd::kDirectorySize);
  r.directoryOffset = dos::GetU32(p, eocd::kDirectoryOffset);
  r.commentLength = dos::GetU16(p, eocd::kCommentLength);
  return r;
}

std::array<std::uint8_t, eocd64::kSize> Encode(const End64Record& r) {
  std::array<std::uint8_t, eocd64::kSize> b{};
  std::uint8_t* p = b.data();
  dos::PutU32(p, 0, eocd64::kSignature);
  PutU64(p, eocd64::kRecordSize, eocd64::kSize - eocd64::kMadeBy);
  dos::PutU16(p, eocd64::kMadeBy, r.madeBy);
  dos::PutU16(p, eocd64::kVersionNeeded, r.versionNeeded);
  dos::PutU32(p, eocd64::kThisDisk, r.thisDisk);
  dos::PutU32(p, eocd64::kDirectoryDisk, r.directoryDisk);
  PutU64(p, eocd64::kDiskEntries, r.diskEntries);
  PutU64(p, eocd64::kTotalEntries, r.totalEntries);
  PutU64(p, eocd64::kDirectorySize, r.directorySize);
  PutU64(p, eocd64::kDirectoryOffset, r.directoryOffset);
  return b;
}

std::optional<End64Record> DecodeEnd64(const std::uint8_t* p) {
  if (dos::GetU32(p, 0) != eocd64::kSignature) return std::nullopt;
  End64Record r;
  r.madeBy = dos::GetU16(p, eocd64::kMadeBy);
  r.versionNeeded = dos::GetU16(p, eocd64::kVersionNeeded);
  r.thisDisk = dos::GetU32(p, eocd64::kThisDisk);
  r.directoryDisk = dos::GetU32(p, eocd64::kDirectoryDisk);
  r.diskEntries = GetU64(p, eocd64::kDiskEntries);
  r.totalEntries = GetU64(p, eocd64::kTotalEntries);
  r.directorySize = GetU64(p, eocd64::kDirectorySize);
  r.directoryOffset = GetU64(p, eocd64::kDirectoryOffset);
  return r;
}

std::array<std::uint8_t, locator64::kSize> Encode(const Locator64& l) {
  std::array<std::uint8_t, locator64::kSize> b{};
  std::uint8_t* p = b.data();
  dos::PutU32(p, 0, locator64::kSignature);
  dos::PutU32(p, locator64::kRecordDisk, l.recordDisk);
  PutU64(p, locator64::kRecordOffset, l.recordOffset);
  dos::PutU32(p, locator64::kTotalDisks, l.totalDisks);
  return b;
}

std::optional<Locator64> DecodeLocator64(const std::uint8_t* p) {
  if (dos::GetU32(p, 0) != locator64::kSignature) return std::nullopt;
  Locator64 l;
  l.recordDisk = dos::GetU32(p, locator64::kRecordDisk);
  l.recordOffset = GetU64(p, locator64::kRecordOffset);
  l.totalDisks = dos::GetU32(p, locator64::kTotalDisks);
  return l;
}

std::string Zip64Extra(std::initializer_list<std::uint64_t> values) {
  std::string field(4 + 8 * values.size(), '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(field.data());
  dos::PutU16(p, 0, kZip64ExtraId);
  dos::PutU16(p, 2, static_cast<std::uint16_t>(8 * values.size()));
  std::size_t at = 4;
  for (std::uint64_t v : values) {
    PutU64(p, at, v);
    at += 8;
  }
  return field;
}

bool ResolveZip64(const std::uint8_t* extra, std::size_t extraLength, std::uint64_t& size,
                  std::uint64_t& compressed, std::uint64_t& offset) {
  for (std::size_t pos = 0; pos + 4 <= extraLength;) {
    const std::uint16_t id = dos::GetU16(extra, pos);
    const std::size_t length = dos::GetU16(extra, pos + 2);
    if (pos + 4 + length > extraLength) return false;
    if (id == kZip64ExtraId) {
      std::size_t at = pos + 4;
      const std::size_t end = at + length;
      for (std::uint64_t* field : {&size, &compressed, &offset}) {
        if (*field != kEscape32) continue;
        if (at + 8 > end) return false;
        *field = GetU64(extra, at);
        at += 8;
      }
      return true;
    }
    pos += 4 + length;
  }
  return size != kEscape32 && compressed != kEscape32 && offset != kEscape32;
}

std::optional<std::size_t> FindZip64(const std::uint8_t* extra, std::size_t extraLength) {
  for (std::size_t pos = 0; pos + 4 <= extraLength;) {
    const std::size_t length = dos::GetU16(extra, pos + 2);
    if (pos + 4 + length > extraLength) return std::nullopt;
    if (dos::GetU16(extra, pos) == kZip64ExtraId) return pos;
    pos += 4 + length;
  }
  return std::nullopt;
}

}  // namespace formats::zip

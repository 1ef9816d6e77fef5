/*
 * Builds the records of a zip archive as byte strings: local headers, central headers and the end
 * records, with zip64 fields where a value does not fit 32 bits. It touches no file; the caller
 * writes the strings and passes in the offsets where they land. MoveCentralHeader instead edits a
 * header that is already encoded, for an entry whose local header has moved.
 */
#include "dostools/zipwrite.h"

#include <optional>

#include "dos/bytes.h"
#include "formats/zip.h"

namespace dostools {
namespace {

namespace zip = formats::zip;

// Version 6.3 on DOS: what the archives pkzip made so far said of themselves.
constexpr std::uint16_t kMadeBy = 63 | (zip::kSystemDos << 8);
// Versions count in tenths: 2.0 for deflate, 4.5 for zip64.
constexpr std::uint16_t kNeedsDeflate = 20;
constexpr std::uint16_t kNeedsZip64 = 45;

// The escape value itself counts as big, since a reader that finds 0xFFFFFFFF looks for the value
// in the zip64 field.
bool Big(std::uint64_t v) { return v >= zip::kEscape32; }

std::uint32_t Field32(std::uint64_t v) {
  return Big(v) ? zip::kEscape32 : static_cast<std::uint32_t>(v);
}

std::string Bytes(const std::uint8_t* p, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

bool NeedsZip64(std::uint64_t size, std::uint64_t packed, std::uint64_t offset) {
  return Big(size) || Big(packed) || Big(offset);
}

std::string LocalHeaderOf(const NewEntry& e) {
  const bool bigSizes = Big(e.size) || Big(e.packed);
  // Forcing serves a header written before the sizes are known: the extra field then has its 20
  // bytes from the start, and the final header can take the same place.
  const bool zip64 = e.forceZip64 || bigSizes;
  // In a local header the zip64 field holds both sizes, and both 32-bit
  // fields are escaped once either needs it.
  const std::string extra = zip64 ? zip::Zip64Extra({e.size, e.packed}) : std::string();
  zip::LocalHeader h;
  h.versionNeeded = zip64 ? kNeedsZip64 : kNeedsDeflate;
  h.flags = e.flags;
  h.method = zip::kMethodDeflated;
  h.time = e.time;
  h.date = e.date;
  h.crc = e.crc;
  // When zip64 is merely forced, the real sizes stay here beside the extra field.
  h.compressedSize = bigSizes ? zip::kEscape32 : static_cast<std::uint32_t>(e.packed);
  h.size = bigSizes ? zip::kEscape32 : static_cast<std::uint32_t>(e.size);
  h.nameLength = static_cast<std::uint16_t>(e.name.size());
  h.extraLength = static_cast<std::uint16_t>(extra.size());
  const auto fixed = zip::Encode(h);
  return Bytes(fixed.data(), fixed.size()) + e.name + extra;
}

std::string CentralHeaderOf(const NewEntry& e, std::uint64_t offset) {
  const bool zip64 = NeedsZip64(e.size, e.packed, offset);
  std::string extra;
  if (zip64) {
    // Unlike the local header, this one lists just the values that are escaped, in the order size,
    // packed size, offset. Zip64Extra puts a 4-byte head before its value; substr drops it so that
    // one head can serve them all.
    if (Big(e.size)) extra += zip::Zip64Extra({e.size}).substr(4);
    if (Big(e.packed)) extra += zip::Zip64Extra({e.packed}).substr(4);
    if (Big(offset)) extra += zip::Zip64Extra({offset}).substr(4);
    std::uint8_t head[4];
    dos::PutU16(head, 0, zip::kZip64ExtraId);
    // Taken before the head is added, because the length counts the values alone: 24 when all
    // three are big.
    dos::PutU16(head, 2, static_cast<std::uint16_t>(extra.size()));
    extra = Bytes(head, 4) + extra;
  }
  zip::CentralHeader h;
  h.madeBy = kMadeBy;
  // A forced entry asks for 4.5 even without a zip64 field here, to agree with its local header.
  h.versionNeeded = zip64 || e.forceZip64 ? kNeedsZip64 : kNeedsDeflate;
  h.flags = e.flags;
  h.method = zip::kMethodDeflated;
  h.time = e.time;
  h.date = e.date;
  h.crc = e.crc;
  h.compressedSize = Field32(e.packed);
  h.size = Field32(e.size);
  h.nameLength = static_cast<std::uint16_t>(e.name.size());
  h.extraLength = static_cast<std::uint16_t>(extra.size());
  h.externalAttributes = e.attributes;
  h.localOffset = Field32(offset);
  const auto fixed = zip::Encode(h);
  return Bytes(fixed.data(), fixed.size()) + e.name + extra;
}

// The string must hold a whole central header, as its lengths are not checked against it. On false
// it is unchanged; on success it may have grown by 8 or 12 bytes.
bool MoveCentralHeader(std::string& header, std::uint64_t offset) {
  auto* p = reinterpret_cast<std::uint8_t*>(header.data());
  const std::size_t nameLength = dos::GetU16(p, zip::central::kNameLength);
  const std::size_t extraLength = dos::GetU16(p, zip::central::kExtraLength);
  const std::size_t extraAt = zip::central::kSize + nameLength;
  const bool escaped = dos::GetU32(p, zip::central::kLocalOffset) == zip::kEscape32;
  if (!escaped && !Big(offset)) {
    dos::PutU32(p, zip::central::kLocalOffset, static_cast<std::uint32_t>(offset));
    return true;
  }
  // The offset's place in the zip64 field: after the sizes that are escaped.
  std::size_t before = 0;
  if (dos::GetU32(p, zip::central::kSize32) == zip::kEscape32) before += 8;
  if (dos::GetU32(p, zip::central::kCompressedSize) == zip::kEscape32) before += 8;
  // The position is relative to the extra area and points at the field's head: its length is at
  // +2, its values start at +4.
  const std::optional<std::size_t> field = zip::FindZip64(p + extraAt, extraLength);
  // An escaped offset stays in the zip64 field even if the new one, say 40, would fit 32 bits, so
  // the header keeps its length.
  if (escaped) {
    if (!field || before + 8 > dos::GetU16(p, extraAt + *field + 2)) return false;
    zip::PutU64(p, extraAt + *field + 4 + before, offset);
    return true;
  }
  // An existing field grows by one value of 8 bytes, a new one needs its head as well; the sum
  // must still fit the 16-bit length.
  if (extraLength + (field ? 8 : 12) > zip::kEscape16) return false;
  std::string value = zip::Zip64Extra({offset});
  std::size_t at = extraAt + extraLength;
  // A field of 8 bytes that holds the escaped size becomes 16 long, and the offset goes in right
  // behind that size. Without a field, a complete one is appended to the extra area.
  if (field) {
    const std::size_t length = dos::GetU16(p, extraAt + *field + 2);
    if (before > length) return false;
    dos::PutU16(p, extraAt + *field + 2, static_cast<std::uint16_t>(length + 8));
    at = extraAt + *field + 4 + before;
    value = value.substr(4);
  }
  // These writes must come before the insert, which may move the string's bytes and leave p
  // dangling.
  dos::PutU16(p, zip::central::kExtraLength, static_cast<std::uint16_t>(extraLength + value.size()));
  dos::PutU32(p, zip::central::kLocalOffset, zip::kEscape32);
  header.insert(at, value);
  return true;
}

std::string EndRecordsOf(std::uint64_t entries, std::uint64_t directoryOffset,
                         std::uint64_t directorySize, bool zip64, std::string_view comment) {
  std::string out;
  if (zip64 || entries >= zip::kEscape16 || Big(directoryOffset) || Big(directorySize)) {
    zip::End64Record r;
    r.madeBy = kNeedsZip64;
    r.versionNeeded = kNeedsZip64;
    r.diskEntries = r.totalEntries = entries;
    r.directorySize = directorySize;
    r.directoryOffset = directoryOffset;
    const auto record = zip::Encode(r);
    zip::Locator64 l;
    // The zip64 record is expected directly behind the directory: offset 4358238 and size 116 put
    // it at 4358354. The caller must write nothing in between.
    l.recordOffset = directoryOffset + directorySize;
    l.totalDisks = 1;
    const auto locator = zip::Encode(l);
    out += Bytes(record.data(), record.size()) + Bytes(locator.data(), locator.size());
  }
  zip::EndRecord e;
  // Each field is escaped on its own, so a forced zip64 record leaves small values readable here;
  // 65535 entries already count as escaped and bring the record with them.
  e.diskEntries = e.totalEntries =
      entries >= zip::kEscape16 ? zip::kEscape16 : static_cast<std::uint16_t>(entries);
  e.directorySize = Field32(directorySize);
  e.directoryOffset = Field32(directoryOffset);
  // The field has 16 bits, so the comment must not exceed 65535 bytes.
  e.commentLength = static_cast<std::uint16_t>(comment.size());
  const auto end = zip::Encode(e);
  return out + Bytes(end.data(), end.size()) + std::string(comment);
}

}  // namespace dostools

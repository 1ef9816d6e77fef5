// The report data file (AG*.rrr national, AG*.lll local) that a board sends
// to its collectors: three coded items, the node records, the echo count,
// the echo records and the send records, back to back, no header or gap.
// Collecting hubs check files against this layout, so it is binding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/bytes.h"

namespace linkstat::report {

// A coded item: an int32 followed by its code byte.
inline constexpr std::size_t kItemValue = 0;
inline constexpr std::size_t kItemCode = 4;
inline constexpr std::size_t kItemSize = 5;
static_assert(kItemCode + 1 == kItemSize);

inline constexpr std::uint8_t kCodeStamp = 3;    // value: DOS packed date and time
inline constexpr std::uint8_t kCodeBoard = 4;    // value: the board's own net/node key
inline constexpr std::uint8_t kCodeCount = 255;  // value: number of records that follow

// Offsets of the leading items.
inline constexpr std::size_t kStampItem = 0;
inline constexpr std::size_t kBoardItem = 5;
inline constexpr std::size_t kNodeCountItem = 10;
inline constexpr std::size_t kNodeRecords = 15;

// Node record.
inline constexpr std::size_t kNodeKey = 0;      // int32 net/node key, or a source marker
inline constexpr std::size_t kNodeDays = 4;     // byte: connect days this week, 0..8
inline constexpr std::size_t kNodeSources = 5;  // int16: echoes fed by the node
inline constexpr std::size_t kNodeSends = 7;    // int16: send records of the node
inline constexpr std::size_t kNodeRecordSize = 9;
static_assert(kNodeSends + 2 == kNodeRecordSize);

// Echo record.
inline constexpr std::size_t kEchoNumber = 0;  // int32 group * 1000 + number
inline constexpr std::size_t kEchoStatus = 4;  // byte: age of its first bag, or kNoBag
inline constexpr std::size_t kEchoRecordSize = 5;
static_assert(kEchoStatus + 1 == kEchoRecordSize);
inline constexpr std::uint8_t kNoBag = 254;

// Send record: int16, 1-based position of the sent echo among the echo records.
inline constexpr std::size_t kSendRecordSize = 2;

struct CodedItem {
  std::int32_t value = 0;
  std::uint8_t code = 0;
};

struct NodeRecord {
  std::int32_t key = 0;
  std::uint8_t days = 0;
  std::int16_t sources = 0;
  std::int16_t sends = 0;
};

struct EchoRecord {
  std::int32_t echo = 0;
  std::uint8_t status = kNoBag;
};

// Grows out by n bytes and gives where they start. Records are encoded in
// place: g++ 12 at -O3 takes a range insert into a fresh vector for an
// overflow.
inline std::uint8_t* AppendRoom(dos::Bytes& out, std::size_t n) {
  out.resize(out.size() + n);
  return out.data() + out.size() - n;
}

inline void AppendItem(dos::Bytes& out, const CodedItem& item) {
  std::uint8_t* b = AppendRoom(out, kItemSize);
  dos::PutI32(b, kItemValue, item.value);
  dos::PutU8(b, kItemCode, item.code);
}
inline CodedItem DecodeItem(const std::uint8_t* p) {
  return {dos::GetI32(p, kItemValue), dos::GetU8(p, kItemCode)};
}

inline void AppendNodeRecord(dos::Bytes& out, const NodeRecord& r) {
  std::uint8_t* b = AppendRoom(out, kNodeRecordSize);
  dos::PutI32(b, kNodeKey, r.key);
  dos::PutU8(b, kNodeDays, r.days);
  dos::PutI16(b, kNodeSources, r.sources);
  dos::PutI16(b, kNodeSends, r.sends);
}
inline NodeRecord DecodeNodeRecord(const std::uint8_t* p) {
  return {dos::GetI32(p, kNodeKey), dos::GetU8(p, kNodeDays), dos::GetI16(p, kNodeSources),
          dos::GetI16(p, kNodeSends)};
}

inline void AppendEchoRecord(dos::Bytes& out, const EchoRecord& r) {
  std::uint8_t* b = AppendRoom(out, kEchoRecordSize);
  dos::PutI32(b, kEchoNumber, r.echo);
  dos::PutU8(b, kEchoStatus, r.status);
}
inline EchoRecord DecodeEchoRecord(const std::uint8_t* p) {
  return {dos::GetI32(p, kEchoNumber), dos::GetU8(p, kEchoStatus)};
}

inline void AppendSendRecord(dos::Bytes& out, std::int16_t echoPosition) {
  std::uint8_t* b = AppendRoom(out, kSendRecordSize);
  dos::PutI16(b, 0, echoPosition);
}

// The exact size of a whole file with n nodes, e echoes and s sends.
inline constexpr std::int64_t ReportFileSize(std::int64_t n, std::int64_t e, std::int64_t s) {
  return static_cast<std::int64_t>(kNodeRecords) + static_cast<std::int64_t>(kNodeRecordSize) * n +
         static_cast<std::int64_t>(kItemSize) + static_cast<std::int64_t>(kEchoRecordSize) * e +
         static_cast<std::int64_t>(kSendRecordSize) * s;
}
static_assert(ReportFileSize(3, 4, 5) == 77);
static_assert(ReportFileSize(0, 0, 0) == 20);

}  // namespace linkstat::report

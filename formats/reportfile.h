// The report data file (AG*.rrr national, AG*.lll local) that a board sends
// to its collectors: three coded items, the node records, the echo count,
// the echo records and the send records, back to back, no header or gap.
// Collecting hubs check files against this layout, so it is binding.
//
// Two readers stand side by side: the strict decode that agview and agmap
// show files through, and the hub's check by which zqpurge keeps or deletes
// them. They differ on purpose; formats/tests/reportfile_cases_test.cpp
// holds every case with both verdicts and why.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dos/bytes.h"

namespace formats::report {

// A coded item: an int32 followed by its code byte.
inline constexpr std::size_t kItemValue = 0;
inline constexpr std::size_t kItemCode = 4;
inline constexpr std::size_t kItemSize = 5;
static_assert(kItemCode + 1 == kItemSize);

inline constexpr std::uint8_t kCodeStamp = 3;    // value: DOS packed date and time; the file's type
inline constexpr std::uint8_t kCodeBoard = 4;    // value: the board's own net/node key
inline constexpr std::uint8_t kCodeCount = 255;  // value: number of records that follow

// Offsets of the leading items.
inline constexpr std::size_t kStampItem = 0;
inline constexpr std::size_t kBoardItem = kStampItem + kItemSize;
inline constexpr std::size_t kNodeCountItem = kBoardItem + kItemSize;
inline constexpr std::size_t kNodeRecords = kNodeCountItem + kItemSize;
static_assert(kNodeRecords == 15);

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

// Keys that stand where a node record's net/node key would: the count of
// echoes with no known source, and of echoes the reporting board sponsors.
inline constexpr std::int32_t kNoSourceKey = 9999999;
inline constexpr std::int32_t kSponsoredKey = 8888888;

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

// --- the strict decode ------------------------------------------------------

// Far beyond any file a board writes (999 nodes, 999 echoes, 3000 sends);
// the programs that show files refuse anything larger before they read it.
inline constexpr std::uint64_t kLargestReportFile = 1u << 20;

struct ReportContents {
  std::uint32_t stamp = 0;  // DOS packed date and time of writing
  std::int32_t board = 0;   // the reporting board's net/node key
  std::vector<NodeRecord> nodes;
  std::vector<EchoRecord> echoes;
  std::vector<std::int16_t> sends;  // echo positions (1-based), grouped by node
};

// Decodes a whole file as the writer writes it; on damage returns false
// with the reason in error. Never reads past the bytes it is given.
bool DecodeReportFile(std::span<const std::uint8_t> bytes, ReportContents& contents,
                      std::string& error);

// The source key of each echo record, in their order: the echoes come
// sorted by source and each node record counts the echoes it feeds.
// DecodeReportFile has checked that the counts add up.
std::vector<std::int32_t> EchoSources(const ReportContents& contents);

// --- the hub's check ----------------------------------------------------------

// The node records the hub reads at most: its count is a 16-bit signed loop
// bound.
inline constexpr std::int64_t kHubMostNodeRecords = 32767;
// The most of a file the hub's check reads: the items and at most
// kHubMostNodeRecords node records.
inline constexpr std::size_t kHubMostRead =
    kNodeRecords + kNodeRecordSize * static_cast<std::size_t>(kHubMostNodeRecords) + kItemSize;

struct HubVerdict {
  enum class Kind {
    Whole,      // kept
    Bad,        // deleted
    CutInItem,  // ends one to four bytes into an item: a read past its end
  };
  // Why a file is bad, where the hub says so on the console.
  enum class Reason { None, FirstSignature, FirstSectionShort, SecondSignature };
  Kind kind = Kind::Bad;
  Reason reason = Reason::None;
  // False only when the file ends inside its first item: no type was read,
  // so the hub stops before it shows one.
  bool typeRead = false;
  std::uint8_t type = 0;  // the type byte; 0 for an empty file, which has none
};

// The hub's check of a file of size bytes, of which head holds the first
// min(size, kHubMostRead). It checks only the codes and that the size is
// the one the counts give; it never reads past head.
HubVerdict CheckHubReport(std::span<const std::uint8_t> head, std::uint64_t size);

// The names under which report files lie on a collecting hub, in the order
// the hub checks them: the old ZQ names first, national before local.
inline constexpr std::array<const char*, 4> kHubPatterns = {"zq??????.rrr", "ag??????.rrr",
                                                            "zq??????.lll", "ag??????.lll"};

// --- numbers as the programs print them ---------------------------------------

// A net/node key as the suite prints it ("012/045"), an echo number
// ("E01/001"); a value outside their fields is shown as the number it is.
std::string NodeNumberText(std::int32_t key);
std::string EchoNumberText(std::int32_t echo);

}  // namespace formats::report

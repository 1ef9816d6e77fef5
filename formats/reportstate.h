// linkstat's records: ReportState, the only record of linkstdb.bin
// (13423 bytes) in the host's home directory, and the report day's restart
// record linkstdb.day beside it (13429 bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dos/bytes.h"
#include "dos/table.h"

namespace formats {

// Keys that stand for an echo's source where a NetNode key would.
inline constexpr std::int32_t NoSource = 9999999;       // no source known; dropped entry
inline constexpr std::int32_t SponsoredHere = 8888888;  // the net/node 8888/888: this board

inline constexpr std::size_t kStateTableSize = 1000;
using KeyTable = dos::FixedTable<std::int32_t, kStateTableSize>;
using DayTable = dos::FixedTable<std::uint8_t, kStateTableSize>;

struct ReportState {
  std::uint8_t currentFormat = 0;  // 1 = current layout; 0 = previous, converted on load
  std::uint8_t initialised = 0;
  std::uint8_t seedPending = 0;  // 1 = seed the echo table from the F bags
  std::int16_t lastRunDay = 0;   // NetMailDay of the last R or U
  bool messageOnError = false;   // fatal errors and the summary go to the sysop area too
  std::string routingFile;       // capacity 100
  std::string logIdentity;       // capacity 100: gtnet.log's second line at the last scan
  std::string logResumeLine;     // capacity 100: last log line handed to CountConnect
  std::string formatVersion;     // capacity 96: "1"
  std::int16_t localNet = 0;     // 0 = no local report
  std::int16_t localNode = 0;
  std::array<std::uint8_t, 4> reserved{};  // kept as read
  std::int16_t echoCount = 0;              // entries used in echoes/echoSources
  std::int16_t nodeCount = 0;              // entries used in nodes/nodeDays
  std::int16_t nationalNet = 0;
  std::int16_t nationalNode = 0;
  char netmailDrive = 'C';  // drive of \mailin and \mailout, as typed
  // The boards of the week: NetNode keys, 1..nodeCount.
  KeyTable nodes{"ReportState.nodes", 0};
  // One per node: bit (d mod 8) set when the node connected on run day d.
  DayTable nodeDays{"ReportState.nodeDays", 0};
  // The echoes carried: EchoNumbers, 1..echoCount.
  KeyTable echoes{"ReportState.echoes", 0};
  // One per echo: source NetNode key, NoSource or SponsoredHere.
  KeyTable echoSources{"ReportState.echoSources", NoSource};
};

namespace state {
inline constexpr std::size_t kCurrentFormat = 0;
inline constexpr std::size_t kInitialised = 1;
inline constexpr std::size_t kSeedPending = 2;
inline constexpr std::size_t kLastRunDay = 3;
inline constexpr std::size_t kMessageOnError = 5;
inline constexpr std::size_t kRoutingFile = 6;
inline constexpr std::size_t kRoutingFileCapacity = 100;
inline constexpr std::size_t kLogIdentity = 107;
inline constexpr std::size_t kLogIdentityCapacity = 100;
inline constexpr std::size_t kLogResumeLine = 208;
inline constexpr std::size_t kLogResumeLineCapacity = 100;
inline constexpr std::size_t kFormatVersion = 309;
inline constexpr std::size_t kFormatVersionCapacity = 96;
inline constexpr std::size_t kLocalNet = 406;
inline constexpr std::size_t kLocalNode = 408;
inline constexpr std::size_t kReserved = 410;
inline constexpr std::size_t kEchoCount = 414;
inline constexpr std::size_t kNodeCount = 416;
inline constexpr std::size_t kNationalNet = 418;
inline constexpr std::size_t kNationalNode = 420;
inline constexpr std::size_t kNetmailDrive = 422;
inline constexpr std::size_t kNodes = 423;
inline constexpr std::size_t kNodeDays = 4423;
inline constexpr std::size_t kEchoes = 5423;
inline constexpr std::size_t kEchoSources = 9423;
inline constexpr std::size_t kSize = 13423;
static_assert(kRoutingFile + 1 + kRoutingFileCapacity == kLogIdentity);
static_assert(kLogIdentity + 1 + kLogIdentityCapacity == kLogResumeLine);
static_assert(kLogResumeLine + 1 + kLogResumeLineCapacity == kFormatVersion);
static_assert(kFormatVersion + 1 + kFormatVersionCapacity == kLocalNet);
static_assert(kNodes + 4 * kStateTableSize == kNodeDays);
static_assert(kNodeDays + kStateTableSize == kEchoes);
static_assert(kEchoes + 4 * kStateTableSize == kEchoSources);
static_assert(kEchoSources + 4 * kStateTableSize == kSize);
}  // namespace state

// The record's bytes, field by field; text bytes after a text's length are 0.
dos::Bytes EncodeReportState(const ReportState& s);
// Fills s from a record of state::kSize bytes (text lengths clamped).
void DecodeReportState(const std::uint8_t* record, ReportState& s);

// The restart record of a report day: the day, where the summary was to
// go, and the ReportState the day started from, as its bytes.
struct ReportDayRecord {
  std::int16_t day = 0;           // NetMailDay of the report day
  std::int32_t summaryMark = -1;  // message.ctl records before the summary; -1 before
  dos::Bytes state;               // state::kSize bytes (fewer are padded with 0)
};

namespace reportday {
inline constexpr std::size_t kDay = 0;
inline constexpr std::size_t kSummaryMark = 2;
inline constexpr std::size_t kState = 6;
inline constexpr std::size_t kSize = kState + state::kSize;
static_assert(kSize == 13429);
}  // namespace reportday

dos::Bytes EncodeReportDay(const ReportDayRecord& r);
// Nothing for bytes of another size.
std::optional<ReportDayRecord> DecodeReportDay(const dos::Bytes& bytes);

}  // namespace formats

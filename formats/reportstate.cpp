/*
 * Turns the two linkstat records into their fixed byte layouts and back. Each field has its own
 * named offset, so the order of the statements does not matter, but a change on the encoding side
 * needs the same offset and width on the decoding side. The restart record carries the state as
 * plain bytes, so a state goes through EncodeReportState before it is put there and through
 * DecodeReportState after it is taken out.
 */
#include "formats/reportstate.h"

#include <algorithm>

namespace formats {

namespace {

// Writes all 1000 entries, used or not, because what follows a table sits at a fixed offset: the
// last entry of nodes starts at 423 + 4 * 999 = 4419 and ends where nodeDays begins, at 4423.
void PutKeys(std::uint8_t* p, std::size_t off, const KeyTable& t) {
  for (std::size_t i = 0; i < kStateTableSize; ++i) dos::PutI32(p, off + 4 * i, t.data()[i]);
}

void GetKeys(const std::uint8_t* p, std::size_t off, KeyTable& t) {
  for (std::size_t i = 0; i < kStateTableSize; ++i) t.data()[i] = dos::GetI32(p, off + 4 * i);
}

}  // namespace

dos::Bytes EncodeReportState(const ReportState& s) {
  using namespace state;
  dos::Bytes b(kSize, 0);
  std::uint8_t* p = b.data();
  dos::PutU8(p, kCurrentFormat, s.currentFormat);
  dos::PutU8(p, kInitialised, s.initialised);
  dos::PutU8(p, kSeedPending, s.seedPending);
  dos::PutI16(p, kLastRunDay, s.lastRunDay);
  dos::PutU8(p, kMessageOnError, s.messageOnError ? 1 : 0);
  // A text takes a length byte plus its full capacity, however short it is: 6 + 1 + 100 = 107,
  // where the next one starts.
  dos::PutLengthText(p, kRoutingFile, kRoutingFileCapacity, s.routingFile);
  dos::PutLengthText(p, kLogIdentity, kLogIdentityCapacity, s.logIdentity);
  dos::PutLengthText(p, kLogResumeLine, kLogResumeLineCapacity, s.logResumeLine);
  dos::PutLengthText(p, kFormatVersion, kFormatVersionCapacity, s.formatVersion);
  dos::PutI16(p, kLocalNet, s.localNet);
  dos::PutI16(p, kLocalNode, s.localNode);
  for (std::size_t i = 0; i < s.reserved.size(); ++i) dos::PutU8(p, kReserved + i, s.reserved[i]);
  dos::PutI16(p, kEchoCount, s.echoCount);
  dos::PutI16(p, kNodeCount, s.nodeCount);
  dos::PutI16(p, kNationalNet, s.nationalNet);
  dos::PutI16(p, kNationalNode, s.nationalNode);
  dos::PutU8(p, kNetmailDrive, static_cast<std::uint8_t>(s.netmailDrive));
  PutKeys(p, kNodes, s.nodes);
  for (std::size_t i = 0; i < kStateTableSize; ++i)
    dos::PutU8(p, kNodeDays + i, s.nodeDays.data()[i]);
  PutKeys(p, kEchoes, s.echoes);
  PutKeys(p, kEchoSources, s.echoSources);
  return b;
}

// The pointer carries no size, so the caller must have checked that state::kSize bytes are there.
// All fields of s are overwritten; nothing of its earlier content stays.
void DecodeReportState(const std::uint8_t* p, ReportState& s) {
  using namespace state;
  s.currentFormat = dos::GetU8(p, kCurrentFormat);
  s.initialised = dos::GetU8(p, kInitialised);
  s.seedPending = dos::GetU8(p, kSeedPending);
  s.lastRunDay = dos::GetI16(p, kLastRunDay);
  // Any nonzero byte reads as true and true is written as 1, so a stored 2 becomes 1 after a load
  // and save.
  s.messageOnError = dos::GetU8(p, kMessageOnError) != 0;
  s.routingFile = dos::GetLengthText(p, kRoutingFile, kRoutingFileCapacity);
  s.logIdentity = dos::GetLengthText(p, kLogIdentity, kLogIdentityCapacity);
  s.logResumeLine = dos::GetLengthText(p, kLogResumeLine, kLogResumeLineCapacity);
  s.formatVersion = dos::GetLengthText(p, kFormatVersion, kFormatVersionCapacity);
  s.localNet = dos::GetI16(p, kLocalNet);
  s.localNode = dos::GetI16(p, kLocalNode);
  for (std::size_t i = 0; i < s.reserved.size(); ++i) s.reserved[i] = dos::GetU8(p, kReserved + i);
  s.echoCount = dos::GetI16(p, kEchoCount);
  s.nodeCount = dos::GetI16(p, kNodeCount);
  s.nationalNet = dos::GetI16(p, kNationalNet);
  s.nationalNode = dos::GetI16(p, kNationalNode);
  s.netmailDrive = static_cast<char>(dos::GetU8(p, kNetmailDrive));
  GetKeys(p, kNodes, s.nodes);
  for (std::size_t i = 0; i < kStateTableSize; ++i)
    s.nodeDays.data()[i] = dos::GetU8(p, kNodeDays + i);
  GetKeys(p, kEchoes, s.echoes);
  GetKeys(p, kEchoSources, s.echoSources);
}

dos::Bytes EncodeReportDay(const ReportDayRecord& r) {
  dos::Bytes b(reportday::kSize, 0);
  dos::PutI16(b.data(), reportday::kDay, r.day);
  dos::PutI32(b.data(), reportday::kSummaryMark, r.summaryMark);
  // The smaller size bounds the copy: a short state leaves the zeros of the fill after it, and a
  // long one is cut before it could run past b.
  std::copy_n(r.state.begin(), std::min(r.state.size(), state::kSize),
              b.begin() + reportday::kState);
  return b;
}

std::optional<ReportDayRecord> DecodeReportDay(const dos::Bytes& bytes) {
  // The exact size makes the fixed offsets readable and leaves 13429 - 6 = 13423 bytes for the
  // state, as many as DecodeReportState reads.
  if (bytes.size() != reportday::kSize) return std::nullopt;
  ReportDayRecord r;
  r.day = dos::GetI16(bytes.data(), reportday::kDay);
  r.summaryMark = dos::GetI32(bytes.data(), reportday::kSummaryMark);
  r.state.assign(bytes.begin() + reportday::kState, bytes.end());
  return r;
}

}  // namespace formats

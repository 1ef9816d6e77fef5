/*
 * Copies the five fields of a consolidation entry to and from fixed offsets in a 10-byte record,
 * without range checks, so the marker value 9999 passes through like any other number.
 */
#include "formats/consolidation.h"

#include "dos/bytes.h"

namespace formats {

ConsolidationRecord EncodeConsolidationEntry(const ConsolidationEntry& e) {
  ConsolidationRecord r{};
  dos::PutI16(r.data(), consol::kNet, e.net);
  dos::PutI16(r.data(), consol::kNode, e.node);
  dos::PutI16(r.data(), consol::kEchoGroup, e.echoGroup);
  dos::PutI16(r.data(), consol::kEchoIndex, e.echoIndex);
  dos::PutI16(r.data(), consol::kEchoDay, e.echoDay);
  return r;
}

// Only a pointer arrives, so the caller must supply 10 readable bytes.
ConsolidationEntry DecodeConsolidationEntry(const std::uint8_t* record) {
  ConsolidationEntry e;
  e.net = dos::GetI16(record, consol::kNet);
  e.node = dos::GetI16(record, consol::kNode);
  e.echoGroup = dos::GetI16(record, consol::kEchoGroup);
  e.echoIndex = dos::GetI16(record, consol::kEchoIndex);
  e.echoDay = dos::GetI16(record, consol::kEchoDay);
  return e;
}

}  // namespace formats

// ReportState: linkstat's persistent record, the only record of
// linkstdb.bin (13423 bytes) in the host's home directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/bytes.h"
#include "dos/table.h"
#include "formats/reportstate.h"

namespace linkstat {

struct LinkRun;

// The record, its tables and its layout stand in formats/; linkstat knows
// them by these names.
using formats::DayTable;
using formats::DecodeReportState;
using formats::EncodeReportState;
using formats::KeyTable;
using formats::kStateTableSize;
using formats::NoSource;
using formats::ReportState;
using formats::SponsoredHere;
namespace state = formats::state;

// The national report collector used when none is given: 100/100.
inline constexpr std::int32_t DefaultNationalCollector = 100100;
inline constexpr std::int16_t kDefaultNationalNet = DefaultNationalCollector / 1000;
inline constexpr std::int16_t kDefaultNationalNode = DefaultNationalCollector % 1000;

// The defaults of a fresh install; the mail drive is GtPath's drive.
void InitReportState(ReportState& s);
// nodeCount 0, every nodes and nodeDays position 0.
void ClearNodeTable(ReportState& s);
// A record of the previous layout (currentFormat 0) brought to the current
// one, with its console lines.
void ConvertReportState(ReportState& s);

// GtPath + "linkstdb.bin".
std::string ReportStatePath();
// Reads linkstdb.bin into run.state, converting an old record; the missing
// file stops the run (FatalStop). Counts outside 0..1000 are run-time
// error 201.
void LoadReportState(LinkRun& run);
// Takes the lock on linkstdb.bin for the rest of the run (none when the
// file is missing: the load or the install reports that); a lock not had
// in time is run-time error 5 at place.
void LockReportState(LinkRun& run, const char* place = "LoadReportState");
// Rewrites linkstdb.bin whole; a stop half way leaves the previous file.
void SaveReportState(LinkRun& run);

}  // namespace linkstat

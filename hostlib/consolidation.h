// The host's bag consolidation control file gconsol.ctl (and linkstat's
// backup gconsol.bbk): which echoes go into the G bag of which linked board.
// The program's one ConsolidationTable is loaded, edited in memory and
// written back whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/bytes.h"
#include "dos/table.h"
#include "formats/consolidation.h"

namespace host {

// The entry and its layout stand in formats/; the table's users know them
// by these names too.
using formats::ConsolidationEntry;
using formats::ConsolidationRecord;
namespace consol = formats::consol;
using formats::DecodeConsolidationEntry;
using formats::EncodeConsolidationEntry;
using formats::kDeletedNode;
using formats::kHeldDay;

inline constexpr std::size_t kConsolidationCapacity = 3000;

using ConsolidationBlock = dos::FixedTable<ConsolidationEntry, kConsolidationCapacity>;

struct ConsolidationTable {
  ConsolidationBlock entries{"ConsolidationTable"};
  // linkstat's backup copy; SaveConsolidation's work area.
  ConsolidationBlock spare{"ConsolidationTable"};
  std::int16_t count = 0;  // entries used, those marked deleted included
  std::string consolidationPath = "\\mailout\\gconsol.ctl";
  std::string backupPath = ":\\gt_e_dir.all\\lnkhold\\gconsol.bbk";  // drive letter goes first
  // The whole file as the last load read it (a trailing piece included), so
  // that a save can tell whether another program changed it meanwhile.
  dos::Bytes loaded;
};

// The program's one table.
ConsolidationTable& Consolidation();

// Empties both blocks and restores the initial paths; once at program start.
void InitConsolidationTable();
// consolidationPath into entries 1..count. Halts with exit code 1 when the
// file is missing or holds more than 3000 entries.
void LoadConsolidation();
// The bytes SaveConsolidation writes: the entries not marked deleted, in
// table order.
dos::Bytes ConsolidationSaveBytes();
// True when consolidationPath no longer holds the bytes the last load read
// (or is gone). Read under the file's lock, this tells a save that it would
// undo another program's change.
bool ConsolidationChangedSinceLoad();
// Rewrites consolidationPath with the entries not marked deleted, in table
// order. The old file stays intact if the save fails part way.
void SaveConsolidation();
// backupPath into spare; returns the number of entries read. Halts like
// LoadConsolidation.
std::int16_t LoadConsolidationBackup();
// Makes the backup directories under GtPath's drive and rewrites backupPath
// with entries 1..count, unless it holds those bytes already.
void SaveConsolidationBackup();

// Reads the digits at 1-based position pos (16-bit, wrapping), -1 when there
// are none, and moves pos past them and one separator.
void ReadNumberField(std::string_view text, std::int16_t& pos, std::int16_t& result);

// The console form of an entry: 123/045<-E01/002 on 1395
std::string EntryDisplayText(const ConsolidationEntry& e);

}  // namespace host

// The F bags in \mailin: the inventory of the run, the echo table kept in
// line with it, and the sends of the consolidation file.
#pragma once

#include <cstdint>
#include <string_view>

#include "linkstat/run.h"

namespace linkstat {

// Fills the F-bag table from netmailDrive:\mailin\f*.e*; no bag at all is a
// FatalStop. Sets RunSummary[3].
void TakeFBagInventory(LinkRun& run);
// One bag by the texts of its name; malformed, out-of-range or stale bags
// are passed over.
void AddFBag(LinkRun& run, std::string_view groupText, std::string_view numberText,
             std::string_view dayText);
// A sponsored echo counts as present with a fresh bag.
void MarkSponsored(LinkRun& run, std::int16_t group, std::int16_t number);
// Echoes without an F bag leave the echo table (the last echo fills the gap).
void PruneEchoes(LinkRun& run);
// F-bag echoes missing from the echo table join it without a source.
void AddNewEchoes(LinkRun& run);
// sendTo/sendEcho from the consolidation table loaded in this run.
void BuildSendTable(LinkRun& run);
// The receiving boards of the sends join the node table.
void AddSendNodes(LinkRun& run);

}  // namespace linkstat

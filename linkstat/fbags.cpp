/*
 * Turns the names of the F bags in \mailin into a table of echo keys and ages, then brings the
 * saved echo table and the run's sends into line with it. An echo's key is group * 1000 + number
 * throughout. The bag table in LinkRun has to be complete, sponsored echoes included, before
 * PruneEchoes, AddNewEchoes and BuildSendTable look echoes up in it. AddSendNodes then works from
 * the sends that BuildSendTable kept.
 */
#include "linkstat/fbags.h"

#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/text.h"
#include "hostlib/consolidation.h"
#include "hostlib/helpers.h"
#include "linkstat/keyindex.h"
#include "linkstat/numtext.h"

namespace linkstat {

namespace {

constexpr int kLimit = 999;

// The entry is stored before the count is tested, so the tables need a place for number 1000, the
// one that stops the run; 999 entries pass.
void AddFBagEntry(LinkRun& run, std::int32_t echo, std::uint8_t age, std::string_view stopText) {
  ++run.fbagCount;
  run.fbagEchoes(run.fbagCount) = echo;
  run.fbagAges(run.fbagCount) = age;
  if (run.fbagCount > kLimit) {
    dos::WriteLn(" sorry, the program can only handle " + std::to_string(kLimit) + " echos ");
    FatalStop(run, stopText);
  }
}

// The F bags' echoes, for the passes that look up every echo or send.
KeyIndex FBagEchoIndex(const LinkRun& run) {
  KeyIndex index;
  for (int i = 1; i <= run.fbagCount; ++i) index.Add(run.fbagEchoes(i), i);
  return index;
}

}  // namespace

void TakeFBagInventory(LinkRun& run) {
  const char drive = run.state.netmailDrive;
  std::vector<dos::DirEntry> found;
  const int rc = dos::CheckSearch(
      dos::FindFiles(std::string(1, drive) + ":\\mailin\\f*.e*", dos::kAttrAnyFile, found,
                     dos::FindDetail::Names),
      "TakeFBagInventory");
  // Only an empty or failed search stops the run here. Bags found but passed over by AddFBag can
  // still leave the count at 0.
  if (rc != 0 || found.empty()) {
    dos::WriteLn(" no f files found in mailin, or mailin not found ");
    dos::WriteLn(" if you are running mail on another drive, run C to fix it ");
    FatalStop(run, std::string(" No F bags found in mailin on drive ") + drive);
  }
  // F1234056.E07 gives group 07, number 056 and day 1234, hence echo 7056.
  for (const dos::DirEntry& entry : found)
    AddFBag(run, dos::Copy(entry.name, 11, 2), dos::Copy(entry.name, 6, 3),
            dos::Copy(entry.name, 2, 4));
  if (!run.quietMode) dos::WriteLn(" found " + std::to_string(run.fbagCount) + " F bags ");
  run.RunSummary(kSummaryFBags) = run.fbagCount;
}

void AddFBag(LinkRun& run, std::string_view groupText, std::string_view numberText,
             std::string_view dayText) {
  long group = 0, number = 0, day = 0;
  if (!TextToNumber(groupText, group) || !TextToNumber(numberText, number) ||
      !TextToNumber(dayText, day))
    return;
  if (group < 0 || group >= 100 || number < 0 || number >= 1000 || day <= 0 || day >= 9999) return;
  // Ages -2 to 29 are kept. With Today at 1234, day 1236 gives -2 and is stored as 0, because the
  // age field is unsigned; day 1204 gives 30 and is passed over.
  const long age = run.Today - day;
  if (age <= -3 || age >= 30) return;
  AddFBagEntry(run, static_cast<std::int32_t>(group * 1000 + number),
               static_cast<std::uint8_t>(age < 0 ? 0 : age),
               " more than 1000 echos   (how do you do it ?? sheezz )");
}

void MarkSponsored(LinkRun& run, std::int16_t group, std::int16_t number) {
  const std::int32_t echo = group * 1000 + number;
  bool present = false;
  // The loop runs to the end because an echo may have several bags, and each of them must get age
  // 0.
  for (int i = 1; i <= run.fbagCount; ++i) {
    if (run.fbagEchoes(i) == echo) {
      run.fbagAges(i) = 0;
      present = true;
    }
  }
  if (!present) AddFBagEntry(run, echo, 0, " more that 1000 echos (WOW !!!) ");
}

void PruneEchoes(LinkRun& run) {
  ReportState& s = run.state;
  const KeyIndex bags = FBagEchoIndex(run);
  int i = 1;
  while (i <= s.echoCount) {
    if (bags.Contains(s.echoes(i))) {
      ++i;
      continue;
    }
    // The index i stays where it is, since the echo moved in from the end has not been tested yet.
    // Its source moves with it because both tables share positions. At the last position the copy
    // is onto itself and the clearing does the work.
    s.echoes(i) = s.echoes(s.echoCount);
    s.echoSources(i) = s.echoSources(s.echoCount);
    s.echoes(s.echoCount) = 0;
    s.echoSources(s.echoCount) = NoSource;
    --s.echoCount;
  }
}

void AddNewEchoes(LinkRun& run) {
  ReportState& s = run.state;
  KeyIndex known;
  for (int i = 1; i <= s.echoCount; ++i) known.Add(s.echoes(i), i);
  for (int i = 1; i <= run.fbagCount; ++i) {
    const std::int32_t echo = run.fbagEchoes(i);
    if (known.Contains(echo)) continue;
    ++s.echoCount;
    s.echoes(s.echoCount) = echo;
    s.echoSources(s.echoCount) = NoSource;
    if (s.echoCount > kLimit) {
      dos::WriteLn(" sorry, the program will only handle " + std::to_string(kLimit + 1) +
                   " echos ");
      dos::WriteLn(" program halted ");
      FatalStop(run, " to many echos, 1000 is the max. ");
    }
    // A second bag of the same echo now finds it known, so the echo joins only once.
    known.Add(echo, s.echoCount);
  }
}

void BuildSendTable(LinkRun& run) {
  const host::ConsolidationTable& table = host::Consolidation();
  const KeyIndex bags = FBagEchoIndex(run);
  for (int i = 1; i <= table.count; ++i) {
    const host::ConsolidationEntry& e = table.entries(i);
    run.sendTo(i) = host::NetNodeKey(e.net, e.node);
    run.sendEcho(i) = e.echoGroup * 1000 + e.echoIndex;
    // A refused send is blanked, not removed, so position i still matches entry i of the
    // consolidation table.
    if (!bags.Contains(run.sendEcho(i)) || e.echoDay > 9998) {
      run.sendTo(i) = NoSource;
      run.sendEcho(i) = NoSource;
    }
  }
  run.sendCount = table.count;
}

void AddSendNodes(LinkRun& run) {
  ReportState& s = run.state;
  int added = 0;
  std::int32_t last = -1;
  for (int i = 1; i <= run.sendCount; ++i) {
    const std::int32_t to = run.sendTo(i);
    // Remembering the previous board spares a search of the node table when consecutive sends go
    // to the same one.
    if (to == NoSource || to == last) continue;
    bool known = false;
    for (int k = 1; k <= s.nodeCount && !known; ++k) known = s.nodes(k) == to;
    if (!known) {
      ++added;
      ++s.nodeCount;
      s.nodes(s.nodeCount) = to;
      // No day bits: the board is listed for its sends, without a connect counted.
      s.nodeDays(s.nodeCount) = 0;
      if (s.nodeCount >= 1000) {
        dos::WriteLn(" sorry, the program can only handle " + std::to_string(kLimit) +
                     " connects ");
        FatalStop(run, " more than 1000 connects  ( boy are you busy !!! ) ");
      }
    }
    last = to;
  }
  if (!run.quietMode)
    dos::WriteLn(" found " + std::to_string(added) + " more net/nodes in gconsol.ctl ");
}

}  // namespace linkstat

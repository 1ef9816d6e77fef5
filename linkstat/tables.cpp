/*
 * Prepares the node, echo and send tables for a report. PrepareReport gives each echo its bag age,
 * adds missing sources to the nodes, sorts nodes and echoes by the same keys, and then lets
 * CountPerNode match them with the sends in a single walk. That walk depends on both sorts and on
 * every source being among the nodes. NationalFilter later removes echoes in place, which shifts
 * positions, so counts and sendList taken before it no longer fit and CountPerNode has to run
 * again.
 */
#include "linkstat/tables.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "dos/console.h"
#include "linkstat/reportformat.h"

namespace linkstat {

namespace {

// First position of each echo, so that a walk over 3000 sends or 999
// echoes stays linear; the result is that of a search from position 1.
using FirstPositions = std::unordered_map<std::int32_t, std::int16_t>;

FirstPositions FirstEchoPositions(const ReportState& s) {
  FirstPositions first;
  // emplace leaves an existing key alone, so a repeated echo keeps its lowest position.
  for (std::int16_t i = 1; i <= s.echoCount; ++i) first.emplace(s.echoes(i), i);
  return first;
}

FirstPositions FirstFBagPositions(const LinkRun& run) {
  FirstPositions first;
  for (std::int16_t i = 1; i <= run.fbagCount; ++i) first.emplace(run.fbagEchoes(i), i);
  return first;
}

[[noreturn]] void EchoMissing(LinkRun& run, std::int32_t echo) {
  std::string number = std::to_string(echo);
  while (number.size() < 6) number.insert(0, 1, ' ');
  dos::WriteLn(" internal table error in linkstat at echo pointer find. ");
  dos::WriteLn(" looking for echo " + number);
  FatalStop(run, " internal error in linkstat @ e_ptr(s) ");
}

// The exchange sort of positions 1..count whose order of equal keys the
// report files show; a library sort would order them differently.
template <typename Greater, typename Exchange>
void ExchangeSort(std::int16_t count, Greater greater, Exchange exchange) {
  // Equal keys are not exchanged with each other, yet their order can change: 2a, 2b, 1 becomes 1,
  // 2b, 2a, because the exchange of 2a with 1 carries 2a past 2b. With a count of 0 or 1 nothing
  // happens.
  for (std::int16_t i = 1; i < count; ++i)
    for (std::int16_t j = i; j <= count; ++j)
      if (greater(i, j)) exchange(i, j);
}

}  // namespace

void SetEchoStatus(LinkRun& run, ReportTables& t) {
  const FirstPositions bags = FirstFBagPositions(run);
  ReportState& s = run.state;
  for (std::int16_t i = 1; i <= s.echoCount; ++i) {
    auto found = bags.find(s.echoes(i));
    // With several bags for one echo, the age is that of the first in the table.
    t.echoStatus(i) = found == bags.end() ? report::kNoBag : run.fbagAges(found->second);
  }
}

void AddSourceNodes(LinkRun& run) {
  ReportState& s = run.state;
  std::unordered_set<std::int32_t> known;
  for (std::int16_t k = 1; k <= s.nodeCount; ++k) known.insert(s.nodes(k));
  for (std::int16_t i = 1; i <= s.echoCount; ++i) {
    // A source of 0 is turned into NoSource first, so that it does not become a node with key 0.
    // NoSource and SponsoredHere themselves are added like boards and sort behind a key such as
    // 100100.
    if (s.echoSources(i) == 0) s.echoSources(i) = NoSource;
    const std::int32_t source = s.echoSources(i);
    if (known.count(source) != 0) continue;
    ++s.nodeCount;
    // Tested before the write: a 998th node is still stored, while a 999th stops the run.
    if (s.nodeCount > 998) {
      dos::WriteLn(" sorry, the program will only handle 1000 nodes ");
      dos::WriteLn(" program halted ");
      FatalStop(run, " the program can only handle 1000 connects per week");
    }
    s.nodes(s.nodeCount) = source;
    // A node added only as a source has no connect days.
    s.nodeDays(s.nodeCount) = 0;
    known.insert(source);
  }
}

void SortNodes(LinkRun& run) {
  ReportState& s = run.state;
  ExchangeSort(
      s.nodeCount, [&](std::int16_t i, std::int16_t j) { return s.nodes(i) > s.nodes(j); },
      [&](std::int16_t i, std::int16_t j) {
        std::swap(s.nodes(i), s.nodes(j));
        // nodeDays belongs to its node by position alone, so it must move along with the key.
        std::swap(s.nodeDays(i), s.nodeDays(j));
      });
}

void SortEchoesBySource(LinkRun& run, ReportTables& t) {
  ReportState& s = run.state;
  ExchangeSort(
      s.echoCount,
      [&](std::int16_t i, std::int16_t j) { return s.echoSources(i) > s.echoSources(j); },
      [&](std::int16_t i, std::int16_t j) {
        std::swap(s.echoes(i), s.echoes(j));
        std::swap(s.echoSources(i), s.echoSources(j));
        std::swap(t.echoStatus(i), t.echoStatus(j));
      });
}

// Searches from position 1 on each call and returns only when the echo is found; otherwise the run
// stops in EchoMissing.
std::int16_t EchoPosition(LinkRun& run, std::int32_t echo) {
  const ReportState& s = run.state;
  for (std::int16_t i = 1; i <= s.echoCount; ++i)
    if (s.echoes(i) == echo) return i;
  EchoMissing(run, echo);
}

// Both e and n only move forward over the nodes, so each echo and send is passed once. Each board
// in sendTo must be in nodes and in the same ascending order, or the walk stays at that send and
// later nodes get none. withNoSourceCount adds to noSourceCount, so a repeated call should pass
// false to keep echoes from being counted twice.
void CountPerNode(LinkRun& run, ReportTables& t, bool withNoSourceCount) {
  ReportState& s = run.state;
  if (withNoSourceCount)
    for (std::int16_t i = 1; i <= s.echoCount; ++i)
      if (s.echoSources(i) == NoSource) ++run.noSourceCount;

  const FirstPositions positions = FirstEchoPositions(s);
  t.sendListCount = 0;
  std::int16_t e = 0;  // last echo counted, in source order
  std::int16_t n = 0;  // last send examined, in gconsol.ctl order
  for (std::int16_t k = 1; k <= s.nodeCount; ++k) {
    const std::int32_t board = s.nodes(k);
    t.nodeSourceCount(k) = 0;
    while (e + 1 <= s.echoCount && s.echoSources(e + 1) == board) {
      ++e;
      ++t.nodeSourceCount(k);
    }
    t.nodeSendCount(k) = 0;
    bool matching = true;
    while (n < run.sendCount && matching) {
      ++n;
      if (run.sendTo(n) == NoSource) continue;
      matching = run.sendTo(n) == board;
      if (!matching) {
        // With sends to 100100, NoSource and 120007, node 100100 takes the first, skips the second
        // and steps back from the third, which node 120007 then picks up.
        --n;  // the next node starts with this send
        break;
      }
      ++t.sendListCount;
      ++t.nodeSendCount(k);
      // Tested before sendList is written, so the index stays inside the table.
      if (t.sendListCount >= static_cast<std::int16_t>(kSendListCapacity)) {
        dos::WriteLn(" out of echo send table space, can only handle 3000 ");
        FatalStop(run, " to many sends in gconsol.ctl. Pgm can only handle 3000");
      }
      auto found = positions.find(run.sendEcho(n));
      // EchoMissing does not return, so found is valid below.
      if (found == positions.end()) EchoMissing(run, run.sendEcho(n));
      t.sendList(t.sendListCount) = found->second;
    }
  }
}

void PrepareReport(LinkRun& run, ReportTables& t) {
  SetEchoStatus(run, t);
  AddSourceNodes(run);
  SortNodes(run);
  SortEchoesBySource(run, t);
  CountPerNode(run, t, true);
  if (run.sponsorCount > 0) {
    dos::WriteLn(" you sponsor " + std::to_string(run.sponsorCount) + " echo(s)");
    run.RunSummary(kSummarySponsored) = run.sponsorCount;
  }
  if (run.noSourceCount > 0) {
    dos::WriteLn(" you have " + std::to_string(run.noSourceCount) + " echos with no source listed");
    run.RunSummary(kSummaryNoSource) = run.noSourceCount;
  }
}

bool InNationalReport(std::int32_t echo) {
  // Echoes 11000 to 99999 are left out, except 30000 to 30999: 10999, 30500 and 100000 are in,
  // 11000 and 31000 are out.
  const bool outside = echo > 10999 && echo <= 99999 && !(echo >= 30000 && echo <= 30999);
  return !outside;
}

void NationalFilter(LinkRun& run, ReportTables& t) {
  ReportState& s = run.state;
  // One stable pass gives the order that shifting each removed echo out does.
  std::int16_t kept = 0;
  // kept never passes i, so no entry is overwritten before it is read: 5, 12000, 30500 becomes 5,
  // 30500, and position 3 is cleared below.
  for (std::int16_t i = 1; i <= s.echoCount; ++i) {
    if (!InNationalReport(s.echoes(i))) continue;
    ++kept;
    if (kept != i) {
      s.echoes(kept) = s.echoes(i);
      s.echoSources(kept) = s.echoSources(i);
      t.echoStatus(kept) = t.echoStatus(i);
    }
  }
  for (std::int16_t i = kept + 1; i <= s.echoCount; ++i) {
    s.echoes(i) = 0;
    s.echoSources(i) = NoSource;
  }
  s.echoCount = kept;
  // Sends of removed echoes must be dropped too, or CountPerNode would look for an echo no longer
  // in the table and stop the run.
  for (std::int16_t i = 1; i <= run.sendCount; ++i)
    if (!InNationalReport(run.sendEcho(i))) run.sendTo(i) = NoSource;
}

}  // namespace linkstat

// The F-bag, report table and change notice steps: the cases whose exact
// results a report or a linked board sees, and the lookups that stand in for
// linear searches, checked against the plain linear procedure on random
// tables (duplicate keys, files out of net/node order, first-match rules).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dos/testing/fakes.h"
#include "dos/text.h"
#include "fakes.h"
#include "hostlib/consolidation.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "hostlib/lists.h"
#include "hostlib/messages.h"
#include "linkstat/fbags.h"
#include "linkstat/notices.h"
#include "linkstat/reportformat.h"
#include "linkstat/tables.h"

namespace linkstat::testing {
namespace {

using Entry = host::ConsolidationEntry;
using Keys = std::vector<std::int32_t>;

std::string Pad3(int v) { return host::PadNumber(v, 3); }
std::string Pad2(int v) { return host::PadNumber(v, 2); }

// ---- a plain model of the tables, 0-based, searched linearly as written

struct Model {
  // The vectors of one table run in parallel: nodes with nodeDays, echoes with sources and later
  // status, bagEchoes with bagAges. A step that moves or removes an entry has to do it in each of
  // them, or days, sources and ages end up with the wrong key.
  Keys nodes;
  std::vector<std::uint8_t> nodeDays;
  Keys echoes, sources;
  Keys bagEchoes;
  std::vector<std::uint8_t> bagAges;
  // An entry that is left out stays as a row with NoSource, so row i still belongs to
  // consolidation entry i.
  Keys sendTo, sendEcho;  // one per consolidation entry

  // Report tables.
  std::vector<std::uint8_t> status;
  // sendList holds 1-based echo positions, the sends of the first node, then those of the second,
  // and so on; sendCount says how many belong to each node. Sorting or filtering the echoes makes
  // it stale, so the counting has to run again afterwards.
  std::vector<std::int16_t> sourceCount, sendCount, sendList;
  int noSourceCount = 0;
  bool stopped = false;
  // Grows from step to step and is compared with the whole console output, so the steps here have
  // to run in the order in which the program prints.
  std::string console;
};

// Gives the lowest index, or -1 for an echo without a bag. With bags {1001, 1002, 1001} echo 1001
// gives 0, and so the age of the first of its two bags counts.
int RefFirstBag(const Model& m, std::int32_t echo) {
  for (std::size_t k = 0; k < m.bagEchoes.size(); ++k)
    if (m.bagEchoes[k] == echo) return static_cast<int>(k);
  return -1;
}

// Unlike RefFirstBag this gives a 1-based position with 0 for none, because the result goes into
// sendList, which is compared with the program's 1-based table.
int RefEchoPosition(const Model& m, std::int32_t echo) {
  for (std::size_t i = 0; i < m.echoes.size(); ++i)
    if (m.echoes[i] == echo) return static_cast<int>(i) + 1;
  return 0;
}

void RefSetEchoStatus(Model& m) {
  // kNoBag stays where no bag is found. The sort by source comes later and carries the status
  // along with its echo.
  m.status.assign(m.echoes.size(), report::kNoBag);
  for (std::size_t i = 0; i < m.echoes.size(); ++i) {
    const int k = RefFirstBag(m, m.echoes[i]);
    if (k >= 0) m.status[i] = m.bagAges[static_cast<std::size_t>(k)];
  }
}

void RefAddSourceNodes(Model& m) {
  for (std::size_t i = 0; i < m.echoes.size(); ++i) {
    // Done before the search, so echoes with source 0 and echoes with NoSource share one node.
    // NoSource thereby becomes a node key itself, and the counting has a node under which to pass
    // those echoes.
    if (m.sources[i] == 0) m.sources[i] = NoSource;
    bool among = false;
    // The search covers nodes added by earlier echoes, so a source used by five echoes is added
    // once, with 0 days.
    for (std::int32_t n : m.nodes) among = among || n == m.sources[i];
    if (!among) {
      m.nodes.push_back(m.sources[i]);
      m.nodeDays.push_back(0);
    }
  }
}

void RefSortNodes(Model& m) {
  const std::size_t n = m.nodes.size();
  // An exchange sort that leaves equal keys in no simple order: 2a, 2b, 1 becomes 1, 2b, 2a, since
  // the 1 trades places with 2a. Days differ between equal keys, so a stable sort would not give
  // the same table. Writing i + 1 < n keeps the loop out of an empty table, where n - 1 would
  // wrap.
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i; j < n; ++j)
      if (m.nodes[i] > m.nodes[j]) {
        std::swap(m.nodes[i], m.nodes[j]);
        std::swap(m.nodeDays[i], m.nodeDays[j]);
      }
}

void RefSortEchoes(Model& m) {
  const std::size_t n = m.echoes.size();
  // The same exchange as for the nodes, with the source as the key. Many echoes share a source, so
  // the order the swaps leave among them shows in the echo table and in the positions in sendList.
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i; j < n; ++j)
      if (m.sources[i] > m.sources[j]) {
        std::swap(m.echoes[i], m.echoes[j]);
        std::swap(m.sources[i], m.sources[j]);
        std::swap(m.status[i], m.status[j]);
      }
}

// The two merges step by step: e and s are 1-based, 0 before the first.
void RefCountPerNode(Model& m, bool withNoSourceCount) {
  // Added to and not reset, which is why the count after the national filter leaves it out: the
  // number found before the filter has to stand.
  if (withNoSourceCount)
    for (std::int32_t src : m.sources)
      if (src == NoSource) ++m.noSourceCount;
  m.sendList.clear();
  m.sourceCount.assign(m.nodes.size(), 0);
  m.sendCount.assign(m.nodes.size(), 0);
  const int echoCount = static_cast<int>(m.echoes.size());
  const int count = static_cast<int>(m.sendTo.size());
  // Neither index goes back when the next node is taken, so the nodes must be in ascending order
  // and the echoes sorted by source. If a node key stands twice, its first row takes all the
  // matching echoes and sends, and the second gets 0.
  int e = 0, s = 0;
  for (std::size_t k = 0; k < m.nodes.size(); ++k) {
    const std::int32_t b = m.nodes[k];
    for (;;) {
      ++e;
      if (e <= echoCount && m.sources[static_cast<std::size_t>(e - 1)] == b) {
        ++m.sourceCount[k];
        continue;
      }
      // The echo that did not match is given back, to be the first one tested against the next
      // node.
      --e;
      break;
    }
    bool matching = true;
    // A send that matches no node holds up everything behind it. With nodes 6002 and 50001 and
    // sends to 50001 and then 6002, node 6002 meets 50001 and gets 0; node 50001 takes its send,
    // and the last one is never counted.
    while (s < count && matching) {
      ++s;
      const std::int32_t to = m.sendTo[static_cast<std::size_t>(s - 1)];
      // Rows left out are used up without ending the run, as matching is still true here. A gap
      // between two sends to one board therefore does not cut its count short.
      if (to == NoSource) continue;
      matching = to == b;
      if (matching) {
        ++m.sendCount[k];
        const int position = RefEchoPosition(m, m.sendEcho[static_cast<std::size_t>(s - 1)]);
        // A send whose echo is not in the table ends the procedure at once, with the counts of
        // later nodes still 0. The number is filled to six places, so 42042 is printed with one
        // blank before it.
        if (position == 0) {
          std::string number = std::to_string(m.sendEcho[static_cast<std::size_t>(s - 1)]);
          while (number.size() < 6) number.insert(0, 1, ' ');
          m.console += " internal table error in linkstat at echo pointer find. \n"
                       " looking for echo " +
                       number + "\n";
          m.stopped = true;
          return;
        }
        m.sendList.push_back(static_cast<std::int16_t>(position));
      } else {
        --s;
      }
    }
  }
}

bool RefOutsideNational(std::int32_t echo) {
  // The edges are 10999 in and 11000 out, 29999 out and 30000 in, 30999 in and 31000 out, 99999
  // out and 100000 in. kEchoPool holds each of these numbers.
  return echo > 10999 && echo <= 99999 && !(echo >= 30000 && echo <= 30999);
}

// Each echo outside shifts every later one down; the next is examined in place.
void RefNationalFilter(Model& m) {
  std::size_t i = 0;
  while (i < m.echoes.size()) {
    if (!RefOutsideNational(m.echoes[i])) {
      ++i;
      continue;
    }
    // Moving the later rows down keeps the order by source, which the count after the filter
    // relies on. Filling the hole with the last row, as RefPruneEchoes does, would break it.
    for (std::size_t j = i; j + 1 < m.echoes.size(); ++j) {
      m.echoes[j] = m.echoes[j + 1];
      m.sources[j] = m.sources[j + 1];
      m.status[j] = m.status[j + 1];
    }
    m.echoes.pop_back();
    m.sources.pop_back();
    m.status.pop_back();
  }
  // The echoes of these sends have just left the table. With NoSource as the addressee the count
  // skips them; otherwise it would look for the echo, find position 0 and stop.
  for (std::size_t k = 0; k < m.sendTo.size(); ++k)
    if (RefOutsideNational(m.sendEcho[k])) m.sendTo[k] = NoSource;
}

void RefPruneEchoes(Model& m) {
  std::size_t i = 0;
  while (i < m.echoes.size()) {
    if (RefFirstBag(m, m.echoes[i]) >= 0) {
      ++i;
      continue;
    }
    // The last row fills the hole and i stays, because the row moved in has not been tested yet.
    // From {A, B, C} with no bag for A comes {C, B}. If the row is itself the last, it is copied
    // onto itself and then dropped.
    m.echoes[i] = m.echoes.back();
    m.sources[i] = m.sources.back();
    m.echoes.pop_back();
    m.sources.pop_back();
  }
}

void RefAddNewEchoes(Model& m) {
  for (std::int32_t echo : m.bagEchoes) {
    bool among = false;
    // The search includes the echoes just added, so two bags of one new echo add a single row. New
    // rows follow in the order of the bags and have no source yet.
    for (std::int32_t e : m.echoes) among = among || e == echo;
    if (!among) {
      m.echoes.push_back(echo);
      m.sources.push_back(NoSource);
    }
  }
}

void RefBuildSendTable(Model& m, const std::vector<Entry>& consol) {
  m.sendTo.clear();
  m.sendEcho.clear();
  for (const Entry& e : consol) {
    std::int32_t to = e.net * 1000 + e.node, echo = e.echoGroup * 1000 + e.echoIndex;
    // Day 9998 still counts as a send, 9999 does not. Addressee and echo are both blanked, yet the
    // row is pushed, so sendCount equals the number of consolidation entries.
    if (RefFirstBag(m, echo) < 0 || e.echoDay > 9998) to = echo = NoSource;
    m.sendTo.push_back(to);
    m.sendEcho.push_back(echo);
  }
}

void RefAddSendNodes(Model& m) {
  int n = 0;
  std::int32_t last = -1;
  for (std::int32_t to : m.sendTo) {
    // The test against last saves a search for a run of sends to one board; that board is among
    // the nodes by then, so the result is the same without it.
    if (to == NoSource || to == last) continue;
    bool among = false;
    for (std::int32_t k : m.nodes) among = among || k == to;
    if (!among) {
      ++n;
      m.nodes.push_back(to);
      m.nodeDays.push_back(0);
    }
    last = to;
  }
  // Printed with 0 as well, when no board was new.
  m.console += " found " + std::to_string(n) + " more net/nodes in gconsol.ctl \n";
}

// ---- random tables over small pools, so that keys repeat

const std::int32_t kEchoPool[] = {1001, 1002, 1003, 2005, 5,     10999, 11000,
                                  20001, 29999, 30000, 30999, 31000, 99999, 100000};
// 77077 is kept out of this pool so that the callers can use it for a source or an addressee that
// RandomModel never puts among the nodes.
const std::int32_t kNodePool[] = {1002, 6002, 12034, 50001, 99001, 5, 0};

template <typename T, std::size_t N>
T Pick(std::mt19937& rng, const T (&pool)[N]) {
  return pool[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}
int Between(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

Model RandomModel(std::mt19937& rng) {
  Model m;
  const int nodes = Between(rng, 0, 6);
  for (int i = 0; i < nodes; ++i) {
    std::int32_t key = Pick(rng, kNodePool);
    // Node keys repeat only now and then, as no step adds a known one.
    if (std::find(m.nodes.begin(), m.nodes.end(), key) != m.nodes.end() && Between(rng, 0, 3) != 0)
      continue;
    m.nodes.push_back(key);
    m.nodeDays.push_back(static_cast<std::uint8_t>(Between(rng, 0, 255)));
  }
  const int bags = Between(rng, 0, 14);
  for (int i = 0; i < bags; ++i) {
    m.bagEchoes.push_back(Pick(rng, kEchoPool));
    m.bagAges.push_back(static_cast<std::uint8_t>(Between(rng, 0, 29)));
  }
  // At most 16, a limit that the check for cleared rows in the report test relies on; raise both
  // together.
  const int echoes = Between(rng, 0, 16);
  for (int i = 0; i < echoes; ++i) {
    m.echoes.push_back(Pick(rng, kEchoPool));
    switch (Between(rng, 0, 5)) {
      case 0:
        m.sources.push_back(0);
        break;
      case 1:
        m.sources.push_back(NoSource);
        break;
      case 2:
        m.sources.push_back(SponsoredHere);
        break;
      case 3:
        m.sources.push_back(77077);  // a source not yet among the nodes
        break;
      default:
        m.sources.push_back(Pick(rng, kNodePool));
    }
  }
  return m;
}

// Sends grouped by board as gconsol.ctl holds them, or now and then not.
void RandomSends(std::mt19937& rng, Model& m, bool missingEcho) {
  const int sends = Between(rng, 0, 20);
  std::vector<std::pair<std::int32_t, std::int32_t>> list;
  for (int i = 0; i < sends; ++i) {
    if (m.echoes.empty() || Between(rng, 0, 4) == 0) {
      list.emplace_back(NoSource, NoSource);
      continue;
    }
    std::int32_t to = Between(rng, 0, 5) == 0 ? 77077 : Pick(rng, kNodePool);
    // Drawn from the model's own echoes, so each send can be found unless the caller asks for a
    // missing one.
    std::int32_t echo = m.echoes[static_cast<std::size_t>(
        Between(rng, 0, static_cast<int>(m.echoes.size()) - 1))];
    list.emplace_back(to, echo);
  }
  // One list in four stays unsorted, to show that sends behind an out-of-order board are left
  // uncounted by the program just as in RefCountPerNode.
  if (Between(rng, 0, 3) != 0)
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  // 42042 is in no pool, so no table holds it. A NoSource addressee is replaced by 6002 here,
  // because such a row would be skipped before its echo is looked up.
  if (missingEcho && !list.empty()) list[0] = {list[0].first == NoSource ? 6002 : list[0].first, 42042};
  for (auto [to, echo] : list) {
    m.sendTo.push_back(to);
    m.sendEcho.push_back(echo);
  }
}

std::vector<Entry> RandomConsolidation(std::mt19937& rng) {
  std::vector<Entry> v;
  const int n = Between(rng, 0, 16);
  // 9998 and 9999 lie on the two sides of the limit that decides whether an entry is sent or held.
  const std::int16_t days[] = {0, 1400, 1434, 9998, 9999, 12000};
  for (int i = 0; i < n; ++i) {
    const std::int32_t echo = Pick(rng, kEchoPool);
    v.push_back({static_cast<std::int16_t>(Between(rng, 1, 4)),
                 static_cast<std::int16_t>(Between(rng, 1, 3)),
                 static_cast<std::int16_t>(echo / 1000), static_cast<std::int16_t>(echo % 1000),
                 Pick(rng, days)});
  }
  if (Between(rng, 0, 3) != 0)
    std::stable_sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) {
      return std::tie(a.net, a.node, a.echoGroup, a.echoIndex) <
             std::tie(b.net, b.node, b.echoGroup, b.echoIndex);
    });
  return v;
}

class AuditTables : public LinkstatTest {
 protected:
  void SetUp() override {
    LinkstatTest::SetUp();
    SetDate(1990, 12, 5);  // net mail day 1434
  }

  void Load(const Model& m) {
    ReportState& s = run.state;
    // Clears what the last seed left, as the tests load hundreds of models into one fixture and
    // then check that rows behind the count are empty.
    InitReportState(s);
    s.nodeCount = static_cast<std::int16_t>(m.nodes.size());
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
      // The model counts from 0 and the program's tables from 1, hence i + 1 here and in each of
      // the loops below.
      s.nodes(static_cast<long long>(i + 1)) = m.nodes[i];
      s.nodeDays(static_cast<long long>(i + 1)) = m.nodeDays[i];
    }
    s.echoCount = static_cast<std::int16_t>(m.echoes.size());
    for (std::size_t i = 0; i < m.echoes.size(); ++i) {
      s.echoes(static_cast<long long>(i + 1)) = m.echoes[i];
      s.echoSources(static_cast<long long>(i + 1)) = m.sources[i];
    }
    run.fbagCount = static_cast<std::int16_t>(m.bagEchoes.size());
    for (std::size_t i = 0; i < m.bagEchoes.size(); ++i) {
      run.fbagEchoes(static_cast<long long>(i + 1)) = m.bagEchoes[i];
      run.fbagAges(static_cast<long long>(i + 1)) = m.bagAges[i];
    }
    run.sendCount = static_cast<std::int16_t>(m.sendTo.size());
    for (std::size_t i = 0; i < m.sendTo.size(); ++i) {
      run.sendTo(static_cast<long long>(i + 1)) = m.sendTo[i];
      run.sendEcho(static_cast<long long>(i + 1)) = m.sendEcho[i];
    }
    run.noSourceCount = 0;
    console_->output.clear();
  }
  void LoadConsolidation(const std::vector<Entry>& v) {
    host::ConsolidationTable& t = host::Consolidation();
    t.count = static_cast<std::int16_t>(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) t.entries(static_cast<long long>(i + 1)) = v[i];
  }

  Keys Nodes() const {
    Keys v;
    for (int i = 1; i <= run.state.nodeCount; ++i) v.push_back(run.state.nodes(i));
    return v;
  }
  std::vector<std::uint8_t> NodeDays() const {
    std::vector<std::uint8_t> v;
    for (int i = 1; i <= run.state.nodeCount; ++i) v.push_back(run.state.nodeDays(i));
    return v;
  }
  Keys Echoes() const {
    Keys v;
    for (int i = 1; i <= run.state.echoCount; ++i) v.push_back(run.state.echoes(i));
    return v;
  }
  Keys Sources() const {
    Keys v;
    for (int i = 1; i <= run.state.echoCount; ++i) v.push_back(run.state.echoSources(i));
    return v;
  }

  // The report tables against the model's, after the same steps.
  void ExpectTables(const Model& m, const ReportTables& t, int seed) {
    EXPECT_EQ(Nodes(), m.nodes) << seed;
    EXPECT_EQ(NodeDays(), m.nodeDays) << seed;
    EXPECT_EQ(Echoes(), m.echoes) << seed;
    EXPECT_EQ(Sources(), m.sources) << seed;
    // The report tables are copied out up to the program's own counts. A count that is wrong then
    // shows as a vector of another length and not as a read beyond the table.
    std::vector<std::uint8_t> status;
    std::vector<std::int16_t> sourceCount, sendCount, sendList;
    for (int i = 1; i <= run.state.echoCount; ++i) status.push_back(t.echoStatus(i));
    for (int k = 1; k <= run.state.nodeCount; ++k) {
      sourceCount.push_back(t.nodeSourceCount(k));
      sendCount.push_back(t.nodeSendCount(k));
    }
    for (int i = 1; i <= t.sendListCount; ++i) sendList.push_back(t.sendList(i));
    EXPECT_EQ(status, m.status) << seed;
    EXPECT_EQ(sourceCount, m.sourceCount) << seed;
    EXPECT_EQ(sendCount, m.sendCount) << seed;
    EXPECT_EQ(sendList, m.sendList) << seed;
    EXPECT_EQ(run.noSourceCount, m.noSourceCount) << seed;
  }
};

// ---- Part of the report: the preparation and the national filter

TEST_F(AuditTables, ReportTablesAsTheLinearProcedureGivesThem) {
  for (int seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    Model m = RandomModel(rng);
    RandomSends(rng, m, false);
    Load(m);
    ReportTables t;
    PrepareReport(run, t);

    // The order matters: the sources must be among the nodes before these are sorted, and both
    // tables must be sorted before the merges in RefCountPerNode can work.
    RefSetEchoStatus(m);
    RefAddSourceNodes(m);
    RefSortNodes(m);
    RefSortEchoes(m);
    RefCountPerNode(m, true);
    if (m.noSourceCount > 0)
      m.console += " you have " + std::to_string(m.noSourceCount) + " echos with no source listed\n";
    ExpectTables(m, t, seed);
    EXPECT_EQ(console_->output, m.console) << seed;

    NationalFilter(run, t);
    // The filter moves echoes and blanks sends, so the counts and positions made by PrepareReport
    // no longer fit and are made again, without touching the number of echoes that have no source.
    CountPerNode(run, t, false);
    RefNationalFilter(m);
    RefCountPerNode(m, false);
    ExpectTables(m, t, seed);
    // Rows freed by the filter must be empty again and not keep the echoes that were shifted down.
    for (int i = run.state.echoCount + 1; i <= 16; ++i) {
      EXPECT_EQ(run.state.echoes(i), 0) << seed;
      EXPECT_EQ(run.state.echoSources(i), NoSource) << seed;
    }
  }
}

TEST_F(AuditTables, SentEchoMissingStopsAsTheLinearSearchDoes) {
  for (int seed = 1; seed <= 100; ++seed) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    Model m = RandomModel(rng);
    RandomSends(rng, m, true);
    Load(m);
    ReportTables t;
    const int code = dos::testing::ErrorCodeOf([&] { PrepareReport(run, t); });
    RefSetEchoStatus(m);
    RefAddSourceNodes(m);
    RefSortNodes(m);
    RefSortEchoes(m);
    RefCountPerNode(m, true);
    // A missing echo does not stop each seed: the merge has to reach the send, which needs its
    // board among the nodes and nothing in front holding it up. The model decides which of the two
    // outcomes is right.
    EXPECT_EQ(code, m.stopped ? 1 : 0) << seed;
    if (m.stopped) {
      EXPECT_EQ(console_->output.substr(0, m.console.size() + 1), m.console + "\n") << seed;
    }
  }
}

// ---- the echo table upkeep and the sends

TEST_F(AuditTables, UpkeepAndSendsAsTheLinearProcedureGivesThem) {
  for (int seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    Model m = RandomModel(rng);
    const std::vector<Entry> consol = RandomConsolidation(rng);
    Load(m);
    LoadConsolidation(consol);
    // Bags and consolidation entries feed the send table, and the send table feeds the nodes, so
    // those two go in this order. Pruning before adding leaves the old echoes that have a bag,
    // followed by the new ones.
    BuildSendTable(run);
    AddSendNodes(run);
    PruneEchoes(run);
    AddNewEchoes(run);

    RefBuildSendTable(m, consol);
    RefAddSendNodes(m);
    RefPruneEchoes(m);
    RefAddNewEchoes(m);
    ASSERT_EQ(run.sendCount, static_cast<std::int16_t>(m.sendTo.size())) << seed;
    for (std::size_t i = 0; i < m.sendTo.size(); ++i) {
      EXPECT_EQ(run.sendTo(static_cast<long long>(i + 1)), m.sendTo[i]) << seed;
      EXPECT_EQ(run.sendEcho(static_cast<long long>(i + 1)), m.sendEcho[i]) << seed;
    }
    EXPECT_EQ(Nodes(), m.nodes) << seed;
    EXPECT_EQ(NodeDays(), m.nodeDays) << seed;
    EXPECT_EQ(Echoes(), m.echoes) << seed;
    EXPECT_EQ(Sources(), m.sources) << seed;
    EXPECT_EQ(console_->output, m.console) << seed;
    // 30 is the most the table could reach, 16 echoes and 14 bags, so the rows emptied by pruning
    // lie within the check.
    for (int i = run.state.echoCount + 1; i <= 30; ++i) {
      EXPECT_EQ(run.state.echoes(i), 0) << seed;
      EXPECT_EQ(run.state.echoSources(i), NoSource) << seed;
    }
  }
}

// Each name as the inventory splits it, with Today 1434.
TEST_F(AuditTables, FBagNames) {
  struct Case {
    const char* name;
    bool kept;
    std::int32_t echo;
    int age;
  };
  // The age is 1434 less the day in the name: F1430 gives 4, F1405 gives 29, and F1404 would give
  // 30 and is dropped. A day up to two ahead, 1436, counts as age 0; 1437 is dropped. In the echo
  // number a blank in front passes, " 12" is 12, while one behind, "12 ", does not.
  const Case cases[] = {
      {"F1430123.E01", true, 1123, 4},  {"F1433123.E01", true, 1123, 1},  {"F1434123.E01", true, 1123, 0},
      {"F1436123.E01", true, 1123, 0},  {"F1435123.E01", true, 1123, 0},  {"F1437123.E01", false, 0, 0},
      {"F1405123.E01", true, 1123, 29}, {"F1404123.E01", false, 0, 0},     {"FABCD123.E01", false, 0, 0},
      {"F1434123.EXY", false, 0, 0},     {"F1434ABC.E01", false, 0, 0},     {"F0000123.E01", false, 0, 0},
      {"F9999123.E01", false, 0, 0},     {"F1434-12.E01", false, 0, 0},     {"F1434 12.E01", true, 1012, 0},
      {"F1434+12.E01", true, 1012, 0},  {"F143412 .E01", false, 0, 0},     {"F1434123.E-1", false, 0, 0},
      {"F1434123.E 1", true, 1123, 0},  {"F1434123.E1", true, 1123, 0},   {"F1434123.E", false, 0, 0},
      {"F1434123", false, 0, 0},         {"F1434.E01", false, 0, 0},        {"F 143123.E01", false, 0, 0},
      {"F+143123.E01", false, 0, 0},     {"F-001123.E01", false, 0, 0},     {"F1434999.E99", true, 99999, 0},
      {"F1434000.E00", true, 0, 0},
  };
  for (const Case& c : cases) {
    run.fbagCount = 0;
    const std::string name = c.name;
    // In F1430123.E01 the day 1430 starts at character 2, the number 123 at 6 and the group 01 at
    // 11, counted from 1. They are handed over in the order group, number, day.
    AddFBag(run, dos::Copy(name, 11, 2), dos::Copy(name, 6, 3), dos::Copy(name, 2, 4));
    if (!c.kept) {
      EXPECT_EQ(run.fbagCount, 0) << c.name;
      continue;
    }
    ASSERT_EQ(run.fbagCount, 1) << c.name;
    EXPECT_EQ(run.fbagEchoes(1), c.echo) << c.name;
    EXPECT_EQ(run.fbagAges(1), c.age) << c.name;
  }
  EXPECT_EQ(console_->output, "");
}

// The age of an echo is that of its first bag, wherever else it lies.
TEST_F(AuditTables, TwoBagsOfOneEchoAndTheReportAge) {
  AddBags({"F1430123.E01", "F1433123.E01"});
  TakeFBagInventory(run);
  ASSERT_EQ(run.fbagCount, 2);
  EXPECT_EQ(run.fbagAges(1), 4);
  EXPECT_EQ(run.fbagAges(2), 1);
  run.state.echoCount = 1;
  run.state.echoes(1) = 1123;
  ReportTables t;
  SetEchoStatus(run, t);
  // The bags are 4 and 1 days old, and the echo shows 4: the first bag decides, even though a
  // newer one is there.
  EXPECT_EQ(t.echoStatus(1), 4);
}

// A board gets E01/001 and E01/002, both with bags; the sorting of the
// echoes by source moves them, and the send list follows.
TEST_F(AuditTables, SendListHoldsThePositionsAfterSorting) {
  Model m;
  m.nodes = {6002, 50001};
  m.nodeDays = {1, 2};
  m.echoes = {1001, 1002};
  m.sources = {50001, 6002};
  m.bagEchoes = {1001, 1002};
  m.bagAges = {0, 3};
  m.sendTo = {6002, 6002};
  m.sendEcho = {1001, 1002};
  Load(m);
  ReportTables t;
  PrepareReport(run, t);
  // By source, 6002 comes before 50001, so echo 1002 moves to position 1 and 1001 to position 2.
  // The sends name 1001 and then 1002, which gives the list 2, 1; positions taken before the sort
  // would give 1, 2.
  EXPECT_EQ(Echoes(), (Keys{1002, 1001}));
  EXPECT_EQ(t.nodeSendCount(1), 2);
  EXPECT_EQ(t.nodeSendCount(2), 0);
  ASSERT_EQ(t.sendListCount, 2);
  EXPECT_EQ(t.sendList(1), 2);
  EXPECT_EQ(t.sendList(2), 1);
}

// ---- change notices

// FindRemovals and FindAdditions step by step, 1-based as written.
struct RefNotice {
  // A 1-based index into the new list when added is true and into the old list otherwise. The test
  // sets it to 0 once the notice has gone into a message.
  int entry;
  bool added;
};

std::vector<RefNotice> RefCompare(const std::vector<Entry>& now, const std::vector<Entry>& old,
                                  std::string& console) {
  auto held = [](const Entry& e) { return e.echoDay >= 9999; };
  // The day is left out, so an entry whose day moves from 1430 to 1433 is still the same and
  // causes no notice.
  auto same = [](const Entry& x, const Entry& y) {
    return x.net == y.net && x.node == y.node && x.echoGroup == y.echoGroup &&
           x.echoIndex == y.echoIndex;
  };
  auto line = [&](const Entry& e, bool added) {
    console += Pad3(e.net) + "/" + Pad3(e.node) + (added ? " add E" : " del E") +
               Pad2(e.echoGroup) + "/" + Pad3(e.echoIndex) + "\n";
  };
  const int a = static_cast<int>(now.size()), b = static_cast<int>(old.size());
  auto cur = [&](int k) -> const Entry& { return now[static_cast<std::size_t>(k - 1)]; };
  auto bak = [&](int k) -> const Entry& { return old[static_cast<std::size_t>(k - 1)]; };
  std::vector<RefNotice> list;

  // j follows i through the new list and stands at the last place matched. An old entry that is
  // held or gone uses up no place, so j steps back for it, though not below 0.
  int j = 0;
  for (int i = 1; i <= b; ++i) {
    j = j + 1;
    if (held(bak(i))) {
      j = std::max(j - 1, 0);
      continue;
    }
    auto matches = [&](int k) { return k >= 1 && k <= a && same(cur(k), bak(i)) && !held(cur(k)); };
    if (matches(j)) continue;
    int k = j, found = 0;
    do {
      if (matches(k)) {
        found = k;
        break;
      }
      // The lists are taken as sorted by net: once the new list shows a higher net, this is the
      // last place tried. The search does not look behind j either, so in an unsorted list an
      // entry can be reported as removed although it is still there.
      const bool giveUp = k >= 1 && k <= a && cur(k).net > bak(i).net;
      k = k + 1;
      if (giveUp) break;
    } while (k <= a);
    if (found != 0) {
      j = found;
    } else {
      list.push_back({i, false});
      line(bak(i), false);
      j = std::max(j - 1, 0);
    }
  }

  int m = 0;
  for (int i = 1; i <= a; ++i) {
    m = m + 1;
    auto matches = [&](int k) {
      // An old entry on hold matches a new one only if that is on hold too. Coming back from hold
      // therefore finds no match and counts as an addition, while going on hold matches here and
      // has been reported as a removal by the first pass.
      return k >= 1 && k <= b && same(cur(i), bak(k)) && (!held(bak(k)) || held(cur(i)));
    };
    if (matches(m)) continue;
    int k = m, found = 0;
    do {
      if (matches(k)) {
        found = k;
        break;
      }
      const bool giveUp = k >= 1 && k <= b && bak(k).net > cur(i).net;
      k = k + 1;
      if (giveUp) break;
    } while (k <= b);
    if (found != 0) {
      m = found;
    } else {
      // An entry that is new and on hold gets no notice, but m still steps back, as it has no
      // partner in the old list.
      if (!held(cur(i))) {
        list.push_back({i, true});
        line(cur(i), true);
      }
      m = std::max(m - 1, 0);
    }
  }
  return list;
}

std::string Encode(const std::vector<Entry>& v) {
  std::string bytes;
  for (const Entry& e : v) {
    const host::ConsolidationRecord r = host::EncodeConsolidationEntry(e);
    bytes.append(r.begin(), r.end());
  }
  return bytes;
}

struct SentMessage {
  std::string to;
  int net = 0, node = 0;
  std::string text;  // after the SOM line and its "  ", CR LF kept
  bool operator==(const SentMessage&) const = default;
};

std::ostream& operator<<(std::ostream& o, const SentMessage& m) {
  return o << m.net << "/" << m.node << " to [" << m.to << "]\n" << m.text;
}

class AuditNotices : public AuditTables {
 protected:
  void SetUp() override {
    AuditTables::SetUp();
    host::Consolidation().consolidationPath = "C:\\mailout\\gconsol.ctl";
    host::Consolidation().backupPath = "C:\\gt_e_dir.all\\lnkhold\\gconsol.bbk";
    host::Host().netMailPath = "C:\\GT\\NETMAIL\\";
    drives_.MakeDir('C', "mailout");
  }
  // A net mail area whose next message is number 1.
  void FreshArea() {
    // Removing the old area makes the message numbers start again, so that Sent sees the messages
    // of one run alone.
    std::filesystem::remove_all(drives_.Path('C', "GT/NETMAIL"));
    drives_.MakeDir('C', "GT/NETMAIL/GTMSGS");
    host::MessageHeader first;
    first.number = 1;
    const host::MessageRecord r = host::EncodeMessageHeader(first);
    WriteFile("GT/NETMAIL/message.ctl", std::string(r.begin(), r.end()));
  }
  // The messages after the area's first record.
  std::vector<SentMessage> Sent() const {
    std::vector<SentMessage> out;
    const std::string ctl = ReadFile("GT/NETMAIL/message.ctl");
    std::string texts;
    for (int f = 1; Exists("GT/NETMAIL/GTMSGS/" + host::PadNumber(f, 5) + ".MES"); ++f)
      texts += ReadFile("GT/NETMAIL/GTMSGS/" + host::PadNumber(f, 5) + ".MES");
    // Control-Z is taken out of the joined files first, so that a mark at the end of one file
    // cannot end up in the body of a message.
    texts.erase(std::remove(texts.begin(), texts.end(), '\x1A'), texts.end());
    std::vector<std::string> bodies;
    for (std::size_t pos = texts.find("\x18SOM"); pos != std::string::npos;) {
      const std::size_t next = texts.find("\x18SOM", pos + 1);
      std::string chunk = texts.substr(pos, next == std::string::npos ? next : next - pos);
      chunk.erase(0, chunk.find('\n') + 1);
      // One line of two blanks is taken off. The text built by Message begins with such a line
      // too, and that one has to stay, so the removal is not repeated.
      if (chunk.compare(0, 4, "  \r\n") == 0) chunk.erase(0, 4);
      bodies.push_back(chunk);
      pos = next;
    }
    // Starts behind the first record, which FreshArea wrote. Headers and bodies are paired by
    // their order; a header without a body keeps an empty text, which then fails the comparison.
    for (std::size_t off = host::msghdr::kSize, i = 0; off + host::msghdr::kSize <= ctl.size();
         off += host::msghdr::kSize, ++i) {
      const host::MessageHeader h =
          host::DecodeMessageHeader(reinterpret_cast<const std::uint8_t*>(ctl.data() + off));
      SentMessage m;
      m.to = h.to;
      m.net = h.destNet;
      m.node = h.destNode;
      if (i < bodies.size()) m.text = bodies[i];
      out.push_back(m);
    }
    return out;
  }
  void Bags(const Keys& echoes, const std::vector<int>& ages) {
    run.fbagCount = static_cast<std::int16_t>(echoes.size());
    for (std::size_t i = 0; i < echoes.size(); ++i) {
      run.fbagEchoes(static_cast<long long>(i + 1)) = echoes[i];
      run.fbagAges(static_cast<long long>(i + 1)) = static_cast<std::uint8_t>(ages[i]);
    }
  }
  std::string Block(const Entry& e, bool added) const {
    std::string b = " E" + Pad2(e.echoGroup) + "/" + Pad3(e.echoIndex) + "  not in echolist.bbs " +
                    (added ? " is in your G bag " : " is not in your G bag ") + "\r\n" +
                    "         echolist status is Not on the echo list\r\n";
    const std::int32_t echo = e.echoGroup * 1000 + e.echoIndex;
    int age = -1;
    // Runs backward and lets each match overwrite the last, so the age left at the end is that of
    // the echo's first bag. It stays -1 when there is no bag.
    for (int i = run.fbagCount; i >= 1; --i)
      if (run.fbagEchoes(i) == echo) age = run.fbagAges(i);
    b += age >= 0 ? "         Last bag on this system is " + std::to_string(age) + " days old\r\n"
                  : std::string("         There have not been any bags for this echo on this "
                                "system in 30 days\r\n");
    return b + "\r\n";
  }
  static std::string Message(const std::string& blocks) {
    // The date 12/5/90 near the end is the one set in AuditTables::SetUp; change the two together.
    return "  \r\nHi ! \r\n    \r\n"
           "This message is being sent to you to let you know that a change has \r\n"
           "been made in the g-bag you get from this board.\r\n   \r\n" +
           blocks +
           "  \r\n This message generated by :. \r\n  \r\n"
           "    Linkstat.exe version x.03 beta  12/5/90\r\n  \r\n";
  }
  std::string SysopOf(std::int16_t net, std::int16_t node) const {
    // Asks the program's own lookup, so the random test shows that each message goes to the name
    // found there. That the first line of a board wins is checked by the last test in this file.
    return host::LookupNodeSysop(host::NetNodeKey(net, node));
  }
};

TEST_F(AuditNotices, NoticesAndMessagesAsTheLinearProcedureGivesThem) {
  // The first of two lines of one board names its sysop.
  WriteFile("GT/nodelist.bbs", std::string("001/001") + std::string(54, ' ') + "First One         \r\n" +
                                   "001/001" + std::string(54, ' ') + "Second One        \r\n" +
                                   "003/002" + std::string(54, ' ') + "Short\r\n" +
                                   "004/003 too short for a name\r\n");
  const Keys bagPool = {1001, 1002, 1003, 2005, 30000, 99999};
  for (int seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed + 1000));
    std::vector<Entry> old = RandomConsolidation(rng);
    std::vector<Entry> now;
    // Each entry is a copy, so a changed day does not reach old. Of ten entries about one is
    // dropped, one goes on hold, one gets day 1434 and one is doubled. Day 1434 brings a held
    // entry back and otherwise causes no notice.
    for (Entry e : old) {
      const int r = Between(rng, 0, 9);
      if (r == 0) continue;  // dropped
      if (r == 1) e.echoDay = 9999;
      if (r == 2) e.echoDay = 1434;
      now.push_back(e);
      if (r == 3) now.push_back(e);  // twice in a row
    }
    for (const Entry& e : RandomConsolidation(rng))
      if (Between(rng, 0, 2) == 0) now.push_back(e);
    // Sorted by board alone, which leaves the echoes within a board in any order. One list in
    // three stays unsorted and tries the searches that give up early.
    if (Between(rng, 0, 2) != 0)
      std::stable_sort(now.begin(), now.end(), [](const Entry& x, const Entry& y) {
        return std::tie(x.net, x.node) < std::tie(y.net, y.node);
      });
    Keys echoes;
    std::vector<int> ages;
    for (int i = Between(rng, 0, 8); i > 0; --i) {
      echoes.push_back(bagPool[static_cast<std::size_t>(Between(rng, 0, 5))]);
      ages.push_back(Between(rng, 0, 29));
    }
    Bags(echoes, ages);
    FreshArea();
    WriteFile("mailout/gconsol.ctl", Encode(now));
    WriteFile("gt_e_dir.all/lnkhold/gconsol.bbk", Encode(old));
    console_->output.clear();
    SendChangeNotices(run);

    std::string console;
    std::vector<RefNotice> list = RefCompare(now, old, console);
    std::vector<SentMessage> expected;
    auto entryOf = [&](const RefNotice& n) -> const Entry& {
      return n.added ? now[static_cast<std::size_t>(n.entry - 1)]
                     : old[static_cast<std::size_t>(n.entry - 1)];
    };
    // The first notice not yet used opens a message, and all later ones for the same board join
    // it, so each board gets one message. RefCompare lists removals first, and the blocks of a
    // message keep that order.
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].entry == 0) continue;
      const Entry first = entryOf(list[i]);
      std::string blocks = Block(first, list[i].added);
      list[i].entry = 0;
      for (std::size_t k = i + 1; k < list.size(); ++k) {
        if (list[k].entry == 0) continue;
        const Entry& later = entryOf(list[k]);
        if (later.net != first.net || later.node != first.node) continue;
        blocks += Block(later, list[k].added);
        list[k].entry = 0;
      }
      console += " sending message to " + Pad3(first.net) + "/" + Pad3(first.node) + "\n";
      expected.push_back({SysopOf(first.net, first.node), first.net, first.node, Message(blocks)});
    }
    EXPECT_EQ(console_->output, console) << seed;
    EXPECT_EQ(Sent(), expected) << seed;
    // The new list must have become the backup, so the next run would compare against it and not
    // report the same changes again.
    EXPECT_EQ(ReadFile("gt_e_dir.all/lnkhold/gconsol.bbk"), Encode(now)) << seed;
  }
}

TEST_F(AuditNotices, Cases) {
  struct Case {
    const char* name;
    bool backup;
    std::vector<Entry> old, now;
    const char* lines;
    std::vector<std::vector<std::pair<Entry, bool>>> messages;  // blocks per message
  };
  const Entry a{12, 34, 1, 123, 1430}, b{12, 34, 2, 5, 1430};
  const Entry n1{7, 8, 1, 1, 0}, n2{7, 8, 1, 2, 0}, n3{7, 8, 2, 5, 0};
  Entry aHeld = a;
  aHeld.echoDay = 9999;
  Entry aLater = a;
  aLater.echoDay = 1433;
  // In the second exchange of E01/123 for E02/005 neither pass finds a partner: the old entry is
  // removed, the new one added, and both go into one message. Without a backup nothing is
  // reported, even though both entries are new.
  const Case cases[] = {
      {"no backup yet", false, {}, {a, b}, "", {}},
      {"backup and file equal", true, {a, b}, {a, b}, "", {}},
      {"gains E01/123, loses E02/005",
       true,
       {b},
       {a},
       "012/034 del E02/005\n012/034 add E01/123\n sending message to 012/034\n",
       {{{b, false}, {a, true}}}},
      {"goes on hold", true, {a}, {aHeld}, "012/034 del E01/123\n sending message to 012/034\n",
       {{{a, false}}}},
      {"back from hold", true, {aHeld}, {a}, "012/034 add E01/123\n sending message to 012/034\n",
       {{{a, true}}}},
      {"day between two numbers", true, {a}, {aLater}, "", {}},
      {"held on both sides", true, {aHeld}, {aHeld}, "", {}},
      {"new and held already", true, {}, {aHeld}, "", {}},
      {"new board with three echoes",
       true,
       {a},
       {n1, n2, n3, a},
       "007/008 add E01/001\n007/008 add E01/002\n007/008 add E02/005\n"
       " sending message to 007/008\n",
       {{{n1, true}, {n2, true}, {n3, true}}}},
      {"two boards, one message each",
       true,
       {n1, a},
       {n2, b},
       "007/008 del E01/001\n012/034 del E01/123\n007/008 add E01/002\n012/034 add E02/005\n"
       " sending message to 007/008\n sending message to 012/034\n",
       {{{n1, false}, {n2, true}}, {{a, false}, {b, true}}}},
  };
  for (const Case& c : cases) {
    // E01/123's only bag is the last of the table; E02/005 has none.
    Bags({1001, 1002, 1123}, {3, 4, 6});
    FreshArea();
    // Takes the backup and its folder away. In the case without a backup nothing puts them back
    // before the run, yet the backup is expected to be there afterwards.
    std::filesystem::remove_all(drives_.Path('C', "gt_e_dir.all"));
    WriteFile("mailout/gconsol.ctl", Encode(c.now));
    // A trailing piece of a record shows that the backup is written anew.
    if (c.backup) WriteFile("gt_e_dir.all/lnkhold/gconsol.bbk", Encode(c.old) + "xyz");
    console_->output.clear();
    SendChangeNotices(run);
    EXPECT_EQ(console_->output, c.lines) << c.name;
    std::vector<SentMessage> expected;
    for (const auto& blocks : c.messages) {
      std::string text;
      for (const auto& [e, added] : blocks) text += Block(e, added);
      // This test writes no nodelist.bbs, and the messages are then expected to be addressed to
      // Sysop.
      expected.push_back({"Sysop", blocks[0].first.net, blocks[0].first.node, Message(text)});
    }
    EXPECT_EQ(Sent(), expected) << c.name;
    EXPECT_EQ(ReadFile("gt_e_dir.all/lnkhold/gconsol.bbk"), Encode(c.now)) << c.name;
  }
  // The last bag's age stands in the message.
  EXPECT_NE(Block(a, true).find("Last bag on this system is 6 days old"), std::string::npos);
}

// The addressee is the sysop of the board's first line in nodelist.bbs.
TEST_F(AuditNotices, TheFirstNodelistLineNamesTheAddressee) {
  // The board takes 7 characters and 54 blanks follow, so the name starts at character 62 and
  // fills 18. The addressee below is expected with its trailing blanks.
  WriteFile("GT/nodelist.bbs", "012/034" + std::string(54, ' ') + "First Name        \r\n" +
                                   "012/034" + std::string(54, ' ') + "Second Name       \r\n");
  const Entry a{12, 34, 1, 123, 1430};
  FreshArea();
  WriteFile("mailout/gconsol.ctl", Encode({a}));
  // An empty backup is not the same as none: compared with a list of no entries the new one is an
  // addition and gets its message, while without the file nothing would be sent.
  WriteFile("gt_e_dir.all/lnkhold/gconsol.bbk", "");
  SendChangeNotices(run);
  const std::vector<SentMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, "First Name        ");
  EXPECT_EQ(sent[0].net, 12);
  EXPECT_EQ(sent[0].node, 34);
}

}  // namespace
}  // namespace linkstat::testing

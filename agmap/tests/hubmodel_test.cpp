// The hub's model built from report records: boards, links, echo flows,
// sources, and the flags for no source and old bags.
#include "agmap/hubmodel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using agmap::FileKind;
namespace rf = formats::report;
constexpr std::int32_t kNoSource = rf::kNoSourceKey, kSponsored = rf::kSponsoredKey;

struct Echo {
  std::int32_t echo;
  std::uint8_t status;
  std::int32_t source;
};
struct Sent {
  std::int32_t to;
  std::vector<std::int32_t> echoes;
};

// Records as linkstat lays them out: echoes sorted by source, one node
// record per source and per receiving board, connect days given per board.
rf::ReportContents Report(std::int32_t board, std::uint32_t stamp, std::vector<Echo> echoes,
                          const std::vector<Sent>& sends = {},
                          const std::map<std::int32_t, int>& days = {}) {
  std::stable_sort(echoes.begin(), echoes.end(),
                   [](const Echo& a, const Echo& b) { return a.source < b.source; });
  std::map<std::int32_t, rf::NodeRecord> nodes;
  for (const auto& [k, d] : days) nodes[k] = {k, static_cast<std::uint8_t>(d), 0, 0};
  for (const Echo& e : echoes) {
    nodes[e.source].key = e.source;
    ++nodes[e.source].sources;
  }
  for (const Sent& s : sends) {
    nodes[s.to].key = s.to;
    nodes[s.to].sends = static_cast<std::int16_t>(s.echoes.size());
  }
  rf::ReportContents c;
  c.board = board;
  c.stamp = stamp;
  for (const auto& [k, n] : nodes) c.nodes.push_back(n);
  for (const Echo& e : echoes) c.echoes.push_back({e.echo, e.status});
  for (const auto& [k, n] : nodes)
    for (const Sent& s : sends)
      if (s.to == k)
        for (std::int32_t echo : s.echoes)
          for (std::size_t i = 0; i < echoes.size(); ++i)
            if (echoes[i].echo == echo) c.sends.push_back(static_cast<std::int16_t>(i + 1));
  return c;
}

const agmap::EchoRow* FindEcho(const agmap::HubView& v, std::int32_t echo) {
  for (const auto& e : v.echoes)
    if (e.echo == echo) return &e;
  return nullptr;
}
const agmap::BoardRow* FindBoard(const agmap::HubView& v, std::int32_t board) {
  for (const auto& b : v.boards)
    if (b.board == board) return &b;
  return nullptr;
}
const agmap::Link* FindLink(const agmap::HubView& v, std::int32_t a, std::int32_t b) {
  for (const auto& l : v.links)
    if (l.a == a && l.b == b) return &l;
  return nullptr;
}

// 001/001 sponsors E01/001 and sends it to 001/002 and 001/003; 001/002
// feeds E02/002 back; 001/003 keeps E01/001's bags 9 days and lists E03/003
// without a source; 001/002 relays E04/004 that it gets from 009/009, which
// sent no report.
agmap::HubModel SmallNet() {
  agmap::HubModel m;
  agmap::AddReport(m,
                   Report(1001, 100, {{1001, 1, kSponsored}, {2002, 2, 1002}},
                          {{1002, {1001}}, {1003, {1001}}}, {{1002, 5}, {1003, 2}}),
                   "C:\\AG001001.RRR", FileKind::National);
  agmap::AddReport(m,
                   Report(1002, 200, {{1001, 0, 1001}, {2002, 0, kSponsored}, {4004, 3, 9009}},
                          {{1001, {2002}}}, {{1001, 4}}),
                   "C:\\AG001002.RRR", FileKind::National);
  agmap::AddReport(m, Report(1003, 150, {{1001, 9, 1001}, {3003, rf::kNoBag, kNoSource}}),
                   "C:\\AG001003.LLL", FileKind::Local);
  return m;
}

TEST(HubModel, BoardsCountFilesAndDates) {
  agmap::HubModel m = SmallNet();
  EXPECT_EQ(m.nationalFiles, 2);
  EXPECT_EQ(m.localFiles, 1);
  EXPECT_EQ(m.newestStamp, 200u);
  EXPECT_EQ(m.oldestStamp, 100u);
  agmap::HubView v = agmap::BuildView(m);
  ASSERT_EQ(v.boards.size(), 3u);
  const agmap::BoardRow* a = FindBoard(v, 1001);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->links, 2);
  EXPECT_EQ(a->connectDays, 7);
  EXPECT_EQ(a->echoes, 2);
  EXPECT_EQ(a->fed, 1);
  EXPECT_EQ(a->sends, 2);
  EXPECT_EQ(a->sponsored, 1);
  EXPECT_EQ(a->noSource, 0);
  EXPECT_EQ(a->staleEchoes, 0);
  const agmap::BoardRow* c = FindBoard(v, 1003);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->noSource, 1);
  EXPECT_EQ(c->staleEchoes, 1);
  EXPECT_EQ(c->links, 0);  // named only as a source, no connect
  EXPECT_EQ(v.otherBoards, std::vector<std::int32_t>{9009});
}

TEST(HubModel, LinksCarryDaysAndFlowsBothWays) {
  agmap::HubView v = agmap::BuildView(SmallNet());
  const agmap::Link* ab = FindLink(v, 1001, 1002);
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(ab->days, 5);  // the larger of 5 and 4
  EXPECT_EQ(ab->toB, (std::set<std::int32_t>{1001}));
  EXPECT_EQ(ab->toA, (std::set<std::int32_t>{2002}));
  EXPECT_FALSE(ab->stale);
  const agmap::Link* ac = FindLink(v, 1001, 1003);
  ASSERT_NE(ac, nullptr);
  EXPECT_EQ(ac->days, 2);
  EXPECT_EQ(ac->toB, (std::set<std::int32_t>{1001}));
  EXPECT_TRUE(ac->toA.empty());
  EXPECT_TRUE(ac->stale);  // 001/003's bags of E01/001 from 001/001 are 9 days old
  const agmap::Link* outside = FindLink(v, 1002, 9009);
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->days, 0);
  EXPECT_EQ(outside->toA, (std::set<std::int32_t>{4004}));
  EXPECT_EQ(FindLink(v, 1002, 1003), nullptr);
}

TEST(HubModel, EchoSourcesAndFlags) {
  agmap::HubView v = agmap::BuildView(SmallNet());
  struct Case {
    std::int32_t echo;
    std::set<std::int32_t> sources;
    std::size_t carriers;
    bool noSource, stale;
  };
  const Case cases[] = {
      {1001, {1001}, 3, false, true},   // sponsored; relays are not sources
      {2002, {1002}, 2, false, false},  // sponsored by the board that feeds it
      {3003, {}, 1, true, false},       // no board names a source
      {4004, {9009}, 1, false, false},  // fed from a board that sent no report
  };
  ASSERT_EQ(v.echoes.size(), 4u);
  for (const Case& c : cases) {
    const agmap::EchoRow* e = FindEcho(v, c.echo);
    ASSERT_NE(e, nullptr) << c.echo;
    EXPECT_EQ(e->sources, c.sources) << c.echo;
    EXPECT_EQ(e->carriers.size(), c.carriers) << c.echo;
    EXPECT_EQ(e->noSource, c.noSource) << c.echo;
    EXPECT_EQ(e->stale, c.stale) << c.echo;
  }
}

TEST(HubModel, EchoFedInACircleHasNoSource) {
  agmap::HubModel m;
  agmap::AddReport(m, Report(1001, 1, {{5005, 0, 1002}}), "A", FileKind::National);
  agmap::AddReport(m, Report(1002, 1, {{5005, 0, 1001}}), "B", FileKind::National);
  agmap::HubView v = agmap::BuildView(m);
  ASSERT_EQ(v.echoes.size(), 1u);
  EXPECT_TRUE(v.echoes[0].noSource);
}

TEST(HubModel, StaleMeansOlderThanAWeek) {
  EXPECT_FALSE(agmap::IsStale(0));
  EXPECT_FALSE(agmap::IsStale(7));
  EXPECT_TRUE(agmap::IsStale(8));
  EXPECT_TRUE(agmap::IsStale(29));
  EXPECT_FALSE(agmap::IsStale(rf::kNoBag));
}

// A board's newest file stands for it; at the same stamp the one with more
// echoes (the local file) wins; every whole file counts.
TEST(HubModel, NewestFileStandsForTheBoard) {
  agmap::HubModel m;
  agmap::AddReport(m, Report(1001, 50, {{1001, 0, kSponsored}}), "OLD.RRR", FileKind::National);
  agmap::AddReport(m, Report(1001, 60, {{1001, 0, kSponsored}}), "NEW.RRR", FileKind::National);
  agmap::AddReport(m, Report(1001, 40, {{1001, 0, kSponsored}, {2001, 0, kSponsored}}),
                   "OLDER.LLL", FileKind::Local);
  EXPECT_EQ(m.boards.at(1001).file, "NEW.RRR");
  agmap::AddReport(m, Report(1001, 60, {{1001, 0, kSponsored}, {11001, 0, kSponsored}}),
                   "SAME.LLL", FileKind::Local);
  EXPECT_EQ(m.boards.at(1001).file, "SAME.LLL");
  EXPECT_EQ(m.nationalFiles, 2);
  EXPECT_EQ(m.localFiles, 2);
  EXPECT_EQ(m.boards.size(), 1u);
  EXPECT_EQ(m.oldestStamp, 40u);
}

TEST(HubModel, KindFollowsTheExtension) {
  EXPECT_EQ(agmap::KindOfName("AG012045.LLL"), FileKind::Local);
  EXPECT_EQ(agmap::KindOfName("zq012045.lll"), FileKind::Local);
  EXPECT_EQ(agmap::KindOfName("AG012045.rrr"), FileKind::National);
  EXPECT_EQ(agmap::KindOfName("REPORT"), FileKind::National);
}

// Markers and the board itself never become links or boards of the map.
TEST(HubModel, MarkersAndSelfAreNoLinks) {
  agmap::HubModel m;
  agmap::AddReport(m,
                   Report(1001, 1, {{1001, 0, kSponsored}, {2002, 0, kNoSource}}, {{1001, {1001}}},
                          {{1001, 3}}),
                   "A", FileKind::National);
  agmap::HubView v = agmap::BuildView(m);
  EXPECT_TRUE(v.links.empty());
  EXPECT_TRUE(v.otherBoards.empty());
}

}  // namespace

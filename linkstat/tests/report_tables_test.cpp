/*
 * Checks how a run's node, echo, bag and send tables become the report tables and the encoded
 * report, and how the consolidation table compared with its backup becomes add and delete notices.
 * Tables are filled directly in a LinkRun, passed to PrepareReport or a single table function, and
 * the results read back from ReportTables. A send is stored as the position of its echo, so
 * sorting and filtering have to come before CountPerNode builds the send list. Keys are built on
 * thousands: 12034 is board 012/034 and 1001 is echo E01/001. Stops are caught as error codes and
 * matched with the captured console text.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "dos/error.h"
#include "dos/testing/fakes.h"
#include "hostlib/consolidation.h"
#include "hostlib/hostconfig.h"
#include "linkstat/notices.h"
#include "linkstat/reportfile.h"
#include "linkstat/reportformat.h"
#include "linkstat/tables.h"

namespace linkstat {
namespace {

class ReportTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host configuration and the consolidation table are reached through accessor functions
    // and outlive the fixture, so both are set up anew here; otherwise values from one test could
    // reach the next.
    host::ResetHostConfig();
    host::Host().boardNet = 123;
    host::Host().boardNode = 45;
    host::InitConsolidationTable();
  }
  // Appends after the current count, so repeated calls extend the table. The count is raised
  // before the write because the first entry belongs at position 1.
  void Nodes(std::initializer_list<std::int32_t> keys) {
    for (std::int32_t k : keys) {
      ++run.state.nodeCount;
      run.state.nodes(run.state.nodeCount) = k;
    }
  }
  // Pairs go in as given, neither sorted nor checked, so a test can supply unsorted sources or a
  // source of 0.
  void Echoes(std::initializer_list<std::pair<std::int32_t, std::int32_t>> echoAndSource) {
    for (auto [e, s] : echoAndSource) {
      ++run.state.echoCount;
      run.state.echoes(run.state.echoCount) = e;
      run.state.echoSources(run.state.echoCount) = s;
    }
  }
  // One echo may be given several bags, and their order matters because the first match sets the
  // status.
  void Bags(std::initializer_list<std::pair<std::int32_t, std::uint8_t>> echoAndAge) {
    for (auto [e, a] : echoAndAge) {
      ++run.fbagCount;
      run.fbagEchoes(run.fbagCount) = e;
      run.fbagAges(run.fbagCount) = a;
    }
  }
  // The receiving board comes first in these pairs, whereas Echoes takes its board second.
  void Sends(std::initializer_list<std::pair<std::int32_t, std::int32_t>> toAndEcho) {
    for (auto [to, e] : toAndEcho) {
      ++run.sendCount;
      run.sendTo(run.sendCount) = to;
      run.sendEcho(run.sendCount) = e;
    }
  }
  std::vector<std::int32_t> NodeKeys() const {
    std::vector<std::int32_t> v;
    for (int i = 1; i <= run.state.nodeCount; ++i) v.push_back(run.state.nodes(i));
    return v;
  }
  std::vector<std::int32_t> EchoNumbers() const {
    std::vector<std::int32_t> v;
    for (int i = 1; i <= run.state.echoCount; ++i) v.push_back(run.state.echoes(i));
    return v;
  }
  // Declared ahead of run, so the console exists before the run is built and is destroyed after
  // it.
  dos::testing::FakeConsole console;
  LinkRun run;
  ReportTables t;
};

TEST_F(ReportTablesTest, SourcesBecomeNodesSortedAfterEveryBoard) {
  Nodes({12034, 1002});
  Echoes({{1001, 12034}, {1002, NoSource}, {1003, 12034}, {1004, SponsoredHere}});
  PrepareReport(run, t);
  // Source 12034 occurs twice but is already a node, so it adds none. The two special sources are
  // added and sort last because their keys, 8888888 and 9999999, exceed those of the boards.
  EXPECT_EQ(NodeKeys(), (std::vector<std::int32_t>{1002, 12034, SponsoredHere, NoSource}));
  std::vector<std::int16_t> sources;
  for (int k = 1; k <= 4; ++k) sources.push_back(t.nodeSourceCount(k));
  EXPECT_EQ(sources, (std::vector<std::int16_t>{0, 2, 1, 1}));
  EXPECT_EQ(console.output, " you have 1 echos with no source listed\n");
  EXPECT_EQ(run.RunSummary(kSummaryNoSource), 1);
}

TEST_F(ReportTablesTest, SourceZeroCountsAsNoSource) {
  Echoes({{1001, 0}});
  PrepareReport(run, t);
  // The 0 is rewritten in the echo table itself, so later steps have one value to recognise, and
  // NoSource gets a node of its own.
  EXPECT_EQ(run.state.echoSources(1), NoSource);
  EXPECT_EQ(NodeKeys(), (std::vector<std::int32_t>{NoSource}));
}

// Echoes of equal source keep the order the exchange sort leaves them in;
// the report files show that order, so a stable sort would change them.
TEST_F(ReportTablesTest, EchoesOfOneSourceInExchangeSortOrder) {
  // With sources 5, 3, 5, 3, the first pass swaps 1001 and 1002. The second pass leaves the equal
  // 5s alone, then swaps 1001 with 1004, giving 1002, 1004, 1003, 1001. A stable sort would put
  // 1001 before 1003.
  Echoes({{1001, 5}, {1002, 3}, {1003, 5}, {1004, 3}});
  Bags({{1001, 1}, {1002, 2}, {1003, 3}, {1004, 4}});
  SetEchoStatus(run, t);
  SortEchoesBySource(run, t);
  EXPECT_EQ(EchoNumbers(), (std::vector<std::int32_t>{1002, 1004, 1003, 1001}));
  // Statuses are held by position, so the sort has to move them along with their echoes: 1002
  // keeps its age 2 at the front and 1001 its age 1 at the end.
  EXPECT_EQ(t.echoStatus(1), 2);
  EXPECT_EQ(t.echoStatus(4), 1);
}

TEST_F(ReportTablesTest, StatusIsAgeOfFirstBagOr254) {
  Echoes({{1123, NoSource}, {2005, NoSource}});
  // The later bag is younger, yet age 4 stands: the first match in table order wins, not the
  // lowest age.
  Bags({{1123, 4}, {1123, 1}});
  SetEchoStatus(run, t);
  EXPECT_EQ(t.echoStatus(1), 4);
  EXPECT_EQ(t.echoStatus(2), report::kNoBag);
}

TEST_F(ReportTablesTest, SendsGroupedByNodeWithSortedEchoPositions) {
  Nodes({6002, 1002});
  Echoes({{1002, 6002}, {1001, NoSource}});
  // Grouped by board but not yet in board order; PrepareReport has to bring the sends into line
  // with the sorted nodes. The NoSource pair adds nothing to the send list.
  Sends({{1002, 1001}, {1002, 1002}, {NoSource, NoSource}, {6002, 1001}});
  PrepareReport(run, t);
  // nodes 1002, 6002, NoSource; echoes E01/002 (6002), E01/001 (none)
  EXPECT_EQ(t.nodeSendCount(1), 2);
  EXPECT_EQ(t.nodeSendCount(2), 1);
  EXPECT_EQ(t.nodeSendCount(3), 0);
  ASSERT_EQ(t.sendListCount, 3);
  // The list holds positions in the sorted echo table, not echo numbers. E01/001 was entered
  // second and still stands second, after E01/002 with its lower source, so board 1002 gets 2, 1
  // and board 6002 gets 2.
  EXPECT_EQ(t.sendList(1), 2);
  EXPECT_EQ(t.sendList(2), 1);
  EXPECT_EQ(t.sendList(3), 2);
}

// A gconsol.ctl out of net/node order loses the sends the merge cannot
// place, but the counts still add up to the send list.
TEST_F(ReportTablesTest, SendsOutOfOrderAreDroppedNotMiscounted) {
  Nodes({1002, 6002});
  Echoes({{1001, 1002}});
  Sends({{6002, 1001}, {1002, 1001}});
  PrepareReport(run, t);
  // The node counts divide the flat send list into runs, one per node, so a sum that differs from
  // the list length would give sends to the wrong board.
  EXPECT_EQ(t.nodeSendCount(1) + t.nodeSendCount(2), t.sendListCount);
  EXPECT_EQ(t.sendListCount, 1);
}

TEST_F(ReportTablesTest, NationalFilterKeepsGroupsZeroToTenAndThirty) {
  struct Case {
    std::int32_t echo;
    bool kept;
  };
  // Both edges of the kept ranges are covered: 10999 passes and 11000 does not, 29999 fails and
  // 30000 passes, 30999 passes and 31000 does not.
  const Case cases[] = {{5, true},      {10999, true},  {30123, true},  {30000, true},
                        {30999, true},  {11000, false}, {29999, false}, {31000, false},
                        {99999, false}, {100000, true}};
  for (const Case& c : cases) EXPECT_EQ(InNationalReport(c.echo), c.kept) << c.echo;

  Nodes({6002});
  Echoes({{5, 6002}, {11000, 6002}, {10999, 6002}, {29999, 6002}, {30123, 6002}, {31000, 6002}});
  Bags({{5, 0}, {11000, 1}, {10999, 2}, {29999, 3}, {30123, 4}, {31000, 5}});
  Sends({{6002, 11000}, {6002, 30123}});
  PrepareReport(run, t);
  NationalFilter(run, t);
  // The filter closes the gaps in the echo table, so positions counted by PrepareReport are out of
  // date and have to be counted again. Echo 30123, for example, moves from position 5 to 3.
  CountPerNode(run, t, false);
  EXPECT_EQ(EchoNumbers(), (std::vector<std::int32_t>{5, 10999, 30123}));
  // The bag age 4 has moved down with echo 30123.
  EXPECT_EQ(t.echoStatus(3), 4);
  // A position freed by the filter is cleared, so no removed echo lingers just past the new count.
  EXPECT_EQ(run.state.echoes(4), 0);
  EXPECT_EQ(run.state.echoSources(4), NoSource);
  // The send of 11000 disappears together with its echo; the one left points to 30123 at its new
  // position.
  ASSERT_EQ(t.sendListCount, 1);
  EXPECT_EQ(t.sendList(1), 3);
}

TEST_F(ReportTablesTest, NationalFilterCanEmptyEverything) {
  Nodes({6002});
  Echoes({{20001, 6002}, {20002, NoSource}});
  Sends({{6002, 20001}});
  PrepareReport(run, t);
  NationalFilter(run, t);
  CountPerNode(run, t, false);
  EXPECT_EQ(run.state.echoCount, 0);
  EXPECT_EQ(t.sendListCount, 0);
  // Whichever nodes remain must show zero, not the counts PrepareReport gave them before the
  // filter ran.
  for (int k = 1; k <= run.state.nodeCount; ++k) {
    EXPECT_EQ(t.nodeSourceCount(k), 0);
    EXPECT_EQ(t.nodeSendCount(k), 0);
  }
}

TEST_F(ReportTablesTest, CapacitiesStopTheRun) {
  // The 999th node from the echo sources.
  for (int i = 1; i <= 998; ++i) Nodes({i});
  // The source is not among nodes 1 to 998, so it needs a new entry, and that entry is what stops
  // the run.
  Echoes({{1001, 500001}});
  EXPECT_EQ(dos::testing::ErrorCodeOf([&] { AddSourceNodes(run); }), 1);
  EXPECT_NE(
      console.output.find(" sorry, the program will only handle 1000 nodes \n program halted \n"),
      std::string::npos);

  // The 3000th send.
  LinkRun big;
  // A separate run with one board and one echo, so the lookups succeed and the length of the send
  // list is what causes the stop.
  big.state.nodeCount = 1;
  big.state.nodes(1) = 6002;
  big.state.echoCount = 1;
  big.state.echoes(1) = 1001;
  big.state.echoSources(1) = 6002;
  for (int i = 1; i <= 3000; ++i) {
    big.sendTo(i) = 6002;
    big.sendEcho(i) = 1001;
  }
  big.sendCount = 3000;
  console.output.clear();
  EXPECT_EQ(dos::testing::ErrorCodeOf([&] { CountPerNode(big, t, false); }), 1);
  // The stop comes as the list reaches 3000, with the last send already counted.
  EXPECT_EQ(t.sendListCount, 3000);
  EXPECT_EQ(console.output.substr(0, 54),
            " out of echo send table space, can only handle 3000 \n\n");

  // 2999 sends fit.
  big.sendCount = 2999;
  EXPECT_EQ(dos::testing::ErrorCodeOf([&] { CountPerNode(big, t, false); }), 0);
  // The same ReportTables is used again after the stop, so this also shows that CountPerNode
  // starts its list count afresh.
  EXPECT_EQ(t.sendListCount, 2999);
}

TEST_F(ReportTablesTest, SentEchoMissingFromTheEchoTable) {
  Nodes({6002});
  Sends({{6002, 1123}});
  // The send names a known board, but the echo table is empty. With no position to store,
  // CountPerNode stops instead of writing a wrong one.
  EXPECT_EQ(dos::testing::ErrorCodeOf([&] { CountPerNode(run, t, false); }), 1);
  EXPECT_EQ(
      console.output.substr(0, 83),
      " internal table error in linkstat at echo pointer find. \n looking for echo   1123\n\n");
}

// A state file whose counts run past the tables stops with 201, never
// reads or writes outside them.
TEST_F(ReportTablesTest, CountsBeyondTheTablesAreRangeErrors) {
  run.state.echoCount = 1001;
  EXPECT_EQ(dos::testing::ErrorCodeOf([&] { SetEchoStatus(run, t); }), dos::kRangeError);
  // Put back to a valid count so that the next error can come from nodeCount alone.
  run.state.echoCount = 0;
  run.state.nodeCount = 1001;
  EXPECT_EQ(dos::testing::ErrorCodeOf([&] { SortNodes(run); }), dos::kRangeError);
}

// The length adds up as four items of 5 bytes, three node records of 9, four echo records of 5 and
// five sends of 2: 20 + 27 + 20 + 10 = 77.
TEST_F(ReportTablesTest, ReportFileBytes) {
  // 3 nodes, 4 echoes, 5 sends: 77 bytes.
  Nodes({6002});
  run.state.nodeDays(1) = 0xFF;
  Echoes({{1001, 6002}, {1002, 6002}, {30001, NoSource}, {2005, SponsoredHere}});
  Bags({{1001, 3}, {1002, 0}, {2005, 0}});
  // Echoes are sorted by source to 1001, 1002, 2005, 30001, so these sends become positions 1, 2,
  // 4, 3, 1. The repeated 1001 is kept as a send of its own.
  Sends({{6002, 1001}, {6002, 1002}, {6002, 30001}, {6002, 2005}, {6002, 1001}});
  PrepareReport(run, t);
  const dos::Bytes b = EncodeReportFile(run, t, 0x3B916000);
  // Numbers are stored low byte first: 123045 is 0x0001E0A5 and so begins A5 E0 01.
  const std::vector<std::uint8_t> expected = {
      0x00, 0x60, 0x91, 0x3B, 3,                   // stamp
      0xA5, 0xE0, 0x01, 0x00, 4,                   // 123045
      3,    0,    0,    0,    255,                 // nodes
      0x72, 0x17, 0,    0,    8,   2, 0, 5, 0,     // 006/002: 8 days, 2 sources, 5 sends
      0x38, 0xA2, 0x87, 0,    0,   1, 0, 0, 0,     // SponsoredHere
      0x7F, 0x96, 0x98, 0,    0,   1, 0, 0, 0,     // NoSource
      4,    0,    0,    0,    255,                 // echoes
      0xE9, 0x03, 0,    0,    3,                   // E01/001, 3 days
      0xEA, 0x03, 0,    0,    0,                   // E01/002
      0xD5, 0x07, 0,    0,    0,                   // E02/005 sponsored
      0x31, 0x75, 0,    0,    254,                 // E30/001, no bag
      1,    0,    2,    0,    4,   0, 3, 0, 1, 0,  // sends
  };
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.end()), expected);
  EXPECT_EQ(b.size(), 77u);

  const ReportFileNames names = FormReportFileNames();
  EXPECT_EQ(names.local, "AG123045.lll");
  EXPECT_EQ(names.national, "AG123045.rrr");
  // The drive is changed after the names are formed: it belongs to the paths, not to the file
  // names.
  run.state.netmailDrive = 'D';
  EXPECT_EQ(ReportFilePath(run, names.national), "D:\\mailout\\fileout\\AG123045.rrr");
  EXPECT_EQ(BagName(run, 123, 45), "D:\\mailout\\B0001045.123");
}

// The two comparisons of gconsol.ctl against its backup.
class ChangeNoticeTest : public ReportTablesTest {
 protected:
  using E = host::ConsolidationEntry;
  // Loads the backup into spare and the current file into entries, then runs both comparisons,
  // removals first. Output and notices are cleared so one fixture can serve many cases. Rows from
  // an earlier case stay in the tables beyond a and b, so the comparisons must keep to the lengths
  // passed in.
  std::string Compare(std::initializer_list<E> backup, std::initializer_list<E> now) {
    host::ConsolidationTable& ct = host::Consolidation();
    std::int16_t b = 0, a = 0;
    for (const E& e : backup) ct.spare(++b) = e;
    for (const E& e : now) ct.entries(++a) = e;
    ct.count = a;
    console.output.clear();
    notices.count = 0;
    FindRemovals(run, notices, a, b);
    FindAdditions(run, notices, a, b);
    return console.output;
  }
  NoticeList notices;
};

// Entries read net, node, echo group, echo number, day. A day of 9999 means on hold and counts as
// not receiving the echo, so moving to or from 9999 gives a notice while a change between ordinary
// days does not.
TEST_F(ChangeNoticeTest, Cases) {
  struct Case {
    const char* name;
    std::initializer_list<E> backup, now;
    const char* lines;
  };
  const Case cases[] = {
      {"equal", {{1, 2, 1, 123, 50}, {6, 2, 2, 5, 51}}, {{1, 2, 1, 123, 50}, {6, 2, 2, 5, 51}}, ""},
      {"day moves", {{1, 2, 1, 123, 50}}, {{1, 2, 1, 123, 77}}, ""},
      {"gain and loss",
       {{123, 45, 2, 5, 10}},
       {{123, 45, 1, 123, 10}},
       "123/045 del E02/005\n123/045 add E01/123\n"},
      {"goes on hold", {{1, 2, 1, 123, 50}}, {{1, 2, 1, 123, 9999}}, "001/002 del E01/123\n"},
      {"back from hold", {{1, 2, 1, 123, 9999}}, {{1, 2, 1, 123, 50}}, "001/002 add E01/123\n"},
      {"held both sides", {{1, 2, 1, 123, 9999}}, {{1, 2, 1, 123, 9999}}, ""},
      {"new but held", {}, {{1, 2, 1, 123, 9999}}, ""},
      {"new board",
       {{1, 2, 1, 1, 5}},
       {{1, 2, 1, 1, 5}, {7, 8, 1, 1, 0}, {7, 8, 1, 2, 0}, {7, 8, 1, 3, 0}},
       "007/008 add E01/001\n007/008 add E01/002\n007/008 add E01/003\n"},
      {"board gone",
       {{1, 2, 1, 1, 5}, {3, 4, 1, 1, 5}},
       {{3, 4, 1, 1, 5}},
       "001/002 del E01/001\n"},
      {"empty now", {{1, 2, 1, 1, 5}}, {}, "001/002 del E01/001\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compare(c.backup, c.now), c.lines) << c.name;
}

TEST_F(ChangeNoticeTest, RemovalsComeFirstAndPointIntoTheirTables) {
  Compare({{1, 2, 1, 1, 5}, {1, 2, 1, 2, 5}}, {{1, 2, 1, 2, 5}, {1, 2, 1, 3, 5}});
  ASSERT_EQ(notices.count, 2);
  EXPECT_FALSE(notices.list(1).added);
  // The added flag says which table entry refers to: spare for a removal, entries for an addition.
  // Reading it against the other table would name the wrong echo.
  EXPECT_EQ(notices.list(1).entry, 1);  // backup position of E01/001
  EXPECT_TRUE(notices.list(2).added);
  EXPECT_EQ(notices.list(2).entry, 2);  // current position of E01/003
}

// A file out of net/node order gives spurious notices, but every lookup
// stays inside the tables.
TEST_F(ChangeNoticeTest, OutOfOrderFilesStayInsideTheTables) {
  std::string lines = Compare({{9, 1, 1, 1, 5}, {1, 1, 1, 1, 5}, {5, 1, 1, 1, 5}},
                              {{5, 1, 1, 1, 5}, {1, 1, 1, 1, 5}, {9, 1, 1, 1, 5}});
  EXPECT_FALSE(lines.empty());
}

TEST_F(ChangeNoticeTest, TheNoticeListHoldsThreeThousand) {
  host::ConsolidationTable& ct = host::Consolidation();
  // Splitting i into thousands and remainder gives distinct echoes in ascending order, from
  // E00/001 to E03/000, and the empty backup makes each one an addition.
  for (std::int16_t i = 1; i <= 3000; ++i)
    ct.entries(i) = {1, 2, static_cast<std::int16_t>(i / 1000), static_cast<std::int16_t>(i % 1000),
                     5};
  ct.count = 3000;
  EXPECT_EQ(dos::testing::ErrorCodeOf([&] { FindAdditions(run, notices, 3000, 0); }), 0);
  EXPECT_EQ(notices.count, 3000);
  console.output.clear();
  // E50/001 is not in the current table, so it is a removal. The list was not cleared and still
  // holds 3000, so this notice is the one too many.
  ct.spare(1) = {1, 2, 50, 1, 5};
  EXPECT_EQ(dos::testing::ErrorCodeOf([&] { FindRemovals(run, notices, 3000, 1); }), 1);
  EXPECT_EQ(console.output.substr(0, 60),
            " to many messages to send, I can only handle 3000 entries \n\n");
}

}  // namespace
}  // namespace linkstat

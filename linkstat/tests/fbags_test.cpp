// The F-bag inventory, the echo table upkeep and the consolidation sends.
#include "linkstat/fbags.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "hostlib/consolidation.h"

namespace linkstat::testing {
namespace {

// Checks the tables linkstat builds ahead of a report: the bags found in mailin, the echoes kept
// because of them, and the consolidation sends that have a bag behind them. The tests share the
// fixture's run object and its one-based tables: a helper fills the input, a step runs, then
// counts, slots and console text are compared. Boards and echoes are keyed as first number times
// 1000 plus second. BuildSendTable has to come before AddSendNodes, which takes its boards from
// the send table.
class FBags : public LinkstatTest {
 protected:
  void SetUp() override {
    LinkstatTest::SetUp();
    SetDate(1990, 12, 5);  // net mail day 1434
    ASSERT_EQ(run.Today, 1434);
  }
  void Echoes(std::initializer_list<std::pair<std::int32_t, std::int32_t>> list) {
    run.state.echoCount = 0;
    for (auto [echo, source] : list) {
      ++run.state.echoCount;
      run.state.echoes(run.state.echoCount) = echo;
      run.state.echoSources(run.state.echoCount) = source;
    }
  }
  void Bags(std::initializer_list<std::pair<std::int32_t, int>> list) {
    run.fbagCount = 0;
    for (auto [echo, age] : list) {
      ++run.fbagCount;
      run.fbagEchoes(run.fbagCount) = echo;
      run.fbagAges(run.fbagCount) = static_cast<std::uint8_t>(age);
    }
  }
  void Consolidation(std::initializer_list<host::ConsolidationEntry> list) {
    host::ConsolidationTable& t = host::Consolidation();
    t.count = 0;
    for (const auto& e : list) t.entries(++t.count) = e;
  }
};

TEST_F(FBags, InventoryTakesWellFormedFreshBagsInNameOrder) {
  // Day 1405 is age 29 and taken, day 1404 is age 30 and not. Ahead of today, F1436005.E02 still
  // counts, with age 0, and F1437005.E02 is dropped. Other names fail on their form, such as a
  // letter or dash where a digit belongs or a missing extension.
  AddBags({"F1430123.E01", "F1433123.E01", "F1436005.E02", "F1437005.E02", "F1404001.E03",
           "F1405001.E03", "FABCD123.E01", "F1434123.EXY", "F0000001.E01", "F9999001.E01",
           "F1434123", "F1434-12.E01", "F1434 12.E01", "f1434777.e99", "F1434.E1", "X1434123.E01"});
  WriteFile("mailin/F1434500.E04/inside", "");  // a directory of that name counts too
  TakeFBagInventory(run);
  // "F1434 12.E01" holds a blank, which no DOS name does: the search
  // never lists it.
  EXPECT_EQ(console_->output, " found 6 F bags \n");
  EXPECT_EQ(run.RunSummary(kSummaryFBags), 6);
  // F1405001.E03 gives 3 * 1000 + 1 = 3001 and 1434 - 1405 = 29. Two bags of echo 1123 stay two
  // entries, and the lower-case name sorts as if in upper case.
  const std::pair<std::int32_t, int> expected[] = {{3001, 29}, {1123, 4},  {1123, 1},
                                                   {4500, 0},  {99777, 0}, {2005, 0}};
  ASSERT_EQ(run.fbagCount, 6);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(run.fbagEchoes(i), expected[i - 1].first) << i;
    EXPECT_EQ(run.fbagAges(i), expected[i - 1].second) << i;
  }
}

TEST_F(FBags, InventoryIsQuietWhileSeeding) {
  AddBags({"F1430123.E01"});
  run.quietMode = true;
  TakeFBagInventory(run);
  EXPECT_EQ(console_->output, "");
  EXPECT_EQ(run.fbagCount, 1);
}

TEST_F(FBags, NoBagAtAllStops) {
  WriteFile("mailin/readme.txt", "");
  run.stateLoaded = true;
  EXPECT_EQ(Stops([&] { TakeFBagInventory(run); }), 1);
  EXPECT_EQ(console_->output.substr(0, 110),
            " no f files found in mailin, or mailin not found \n"
            " if you are running mail on another drive, run C to fix it \n");
}

TEST_F(FBags, MissingMailinOrDriveStops) {
  run.state.netmailDrive = 'Q';
  EXPECT_EQ(Stops([&] { TakeFBagInventory(run); }), 1);
  EXPECT_EQ(console_->output.find(" no f files found in mailin"), 0u);
}

TEST_F(FBags, OnlyMalformedBagsGiveAnEmptyTable) {
  // Both names pass for F bags in the search, so the run does not stop as it does when there are
  // none. One has no numeric day and the other is 434 days old, so neither is entered.
  AddBags({"FABCD123.E01", "F1000123.E01"});
  TakeFBagInventory(run);
  EXPECT_EQ(console_->output, " found 0 F bags \n");
}

TEST_F(FBags, ThousandthBagStops) {
  for (int i = 0; i < 999; ++i) AddFBag(run, "01", "123", "1434");
  EXPECT_EQ(run.fbagCount, 999);
  MakeSysopArea();
  run.stateLoaded = true;
  EXPECT_EQ(Stops([&] { AddFBag(run, "01", "123", "1434"); }), 1);
  EXPECT_EQ(console_->output.substr(0, 47), " sorry, the program can only handle 999 echos \n");
  // The fatal error box left its sysop message.
  EXPECT_EQ(ReadFile("GT/MSGS/message.ctl").size(), 256u);
  const std::string text = ReadFile("GT/MSGS/GTMSGS/00001.MES");
  EXPECT_NE(text.find(" more than 1000 echos   (how do you do it ?? sheezz )\r\n"),
            std::string::npos);
}

TEST_F(FBags, MarkSponsoredFreshensOrAddsTheEcho) {
  // Echo 1123 has two entries and both must drop to age 0. Echo 5010 has none, so the later call
  // appends one with age 0, as if a bag had come today.
  Bags({{1123, 5}, {2001, 3}, {1123, 9}});
  MarkSponsored(run, 1, 123);
  EXPECT_EQ(run.fbagCount, 3);
  EXPECT_EQ(run.fbagAges(1), 0);
  EXPECT_EQ(run.fbagAges(3), 0);
  EXPECT_EQ(run.fbagAges(2), 3);
  MarkSponsored(run, 5, 10);
  EXPECT_EQ(run.fbagCount, 4);
  EXPECT_EQ(run.fbagEchoes(4), 5010);
  EXPECT_EQ(run.fbagAges(4), 0);
}

TEST_F(FBags, PruneMovesTheLastEchoIntoTheGap) {
  // 1001 and 1003 have no bag, so 1002 ends in slot 1. Its source 12 must move with it, since the
  // arrays are matched by index alone.
  Echoes({{1001, 11}, {1002, 12}, {1003, 13}});
  Bags({{1002, 0}});
  PruneEchoes(run);
  EXPECT_EQ(run.state.echoCount, 1);
  EXPECT_EQ(run.state.echoes(1), 1002);
  EXPECT_EQ(run.state.echoSources(1), 12);
  // Freed slots return to 0 and NoSource, the values a fresh install stores, because the saved
  // record holds the whole table and not just its used part.
  EXPECT_EQ(run.state.echoes(2), 0);
  EXPECT_EQ(run.state.echoSources(2), NoSource);
  EXPECT_EQ(run.state.echoes(3), 0);
  EXPECT_EQ(run.state.echoSources(3), NoSource);
}

TEST_F(FBags, PruneKeepsTheOrderOfTheRest) {
  Echoes({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  Bags({{1, 0}, {3, 0}, {5, 0}, {4, 0}});
  PruneEchoes(run);
  ASSERT_EQ(run.state.echoCount, 4);
  // Echo 2 alone lacks a bag: the last echo, 5, fills slot 2 and the rest stay put, whatever the
  // order of the bags.
  const std::int32_t order[] = {1, 5, 3, 4};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(run.state.echoes(i), order[i - 1]);
  Bags({});
  PruneEchoes(run);
  EXPECT_EQ(run.state.echoCount, 0);
}

TEST_F(FBags, AddNewEchoesAppendsWithoutSource) {
  Echoes({{1002, 6002}});
  // 1003 has two bags but is appended once, and 1002 is already listed, so its source 6002 must
  // survive.
  Bags({{1003, 0}, {1002, 1}, {1003, 2}, {1004, 0}});
  AddNewEchoes(run);
  ASSERT_EQ(run.state.echoCount, 3);
  EXPECT_EQ(run.state.echoes(2), 1003);
  EXPECT_EQ(run.state.echoes(3), 1004);
  EXPECT_EQ(run.state.echoSources(1), 6002);
  EXPECT_EQ(run.state.echoSources(2), NoSource);
}

TEST_F(FBags, ThousandthEchoStops) {
  run.state.echoCount = 999;
  for (int i = 1; i <= 999; ++i) run.state.echoes(i) = i;
  Bags({{5000, 0}});
  EXPECT_EQ(Stops([&] { AddNewEchoes(run); }), 1);
  EXPECT_EQ(console_->output.substr(0, 66),
            " sorry, the program will only handle 1000 echos \n program halted \n");
}

TEST_F(FBags, SendsNeedAFreshBagAndNoHold) {
  Bags({{1001, 0}, {1002, 0}});
  // Day 9999 marks a hold, while 9998 and 0 are ordinary days. A refused entry still takes its
  // slot, filled with NoSource, so slot i of the send table always answers to entry i.
  Consolidation({{6, 2, 1, 1, 1400},
                 {6, 2, 1, 3, 1400},  // no bag
                 {7, 1, 1, 1, 9999},  // held
                 {7, 1, 1, 2, 9998},
                 {7, 1, 1, 2, 0}});
  BuildSendTable(run);
  EXPECT_EQ(run.sendCount, 5);
  const std::pair<std::int32_t, std::int32_t> expected[] = {
      {6002, 1001}, {NoSource, NoSource}, {NoSource, NoSource}, {7001, 1002}, {7001, 1002}};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(run.sendTo(i), expected[i - 1].first) << i;
    EXPECT_EQ(run.sendEcho(i), expected[i - 1].second) << i;
  }
}

TEST_F(FBags, SendNodesJoinTheNodeTableOnce) {
  Bags({{1001, 0}});
  run.state.nodeCount = 1;
  run.state.nodes(1) = 8001;
  run.state.nodeDays(1) = 4;
  // Six entries add two boards: 6/2 is listed twice, 7/1 has no bag for its echo, 8/1 is known
  // already and 9/9 is held. New boards start with no days, since a send is not a connect.
  Consolidation({{6, 2, 1, 1, 1},
                 {6, 2, 1, 1, 2},
                 {7, 1, 1, 5, 1},
                 {8, 1, 1, 1, 1},
                 {9, 9, 1, 1, 9999},
                 {10, 1, 1, 1, 3}});
  BuildSendTable(run);
  AddSendNodes(run);
  EXPECT_EQ(console_->output, " found 2 more net/nodes in gconsol.ctl \n");
  ASSERT_EQ(run.state.nodeCount, 3);
  EXPECT_EQ(run.state.nodes(2), 6002);
  EXPECT_EQ(run.state.nodes(3), 10001);
  EXPECT_EQ(run.state.nodeDays(1), 4);
  EXPECT_EQ(run.state.nodeDays(3), 0);
}

TEST_F(FBags, ThousandthNodeFromSendsStops) {
  Bags({{1001, 0}});
  run.state.nodeCount = 999;
  for (int i = 1; i <= 999; ++i) run.state.nodes(i) = 100000 + i;
  Consolidation({{6, 2, 1, 1, 1}});
  BuildSendTable(run);
  EXPECT_EQ(Stops([&] { AddSendNodes(run); }), 1);
  EXPECT_EQ(console_->output.substr(0, 50), " sorry, the program can only handle 999 connects \n");
}

}  // namespace
}  // namespace linkstat::testing

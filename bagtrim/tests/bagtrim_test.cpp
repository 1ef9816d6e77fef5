// bagtrim's menu and day answers, ordered insertion and listing pauses.
#include "bagtrim/bagtrim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bagtrim/edits.h"
#include "bagtrim/listings.h"
#include "dos/error.h"
#include "dos/testing/fakes.h"
#include "hostlib/consolidation.h"

namespace {

// The choice is the character code less 48, and for two characters ten times the first plus the
// second. "5 " gives 50 - 16 = 34, "1a" gives 10 + 49 = 59 and "/:" gives -10 + 10 = 0. Code 255
// counts as positive, 207, and an empty answer is -1.
TEST(MenuChoiceTest, ComputedFromCharacterCodes) {
  struct Case {
    std::string answer;
    int choice;
  };
  const Case cases[] = {
      {"", -1},   {"0", 0},  {"5", 5},      {"05", 5},  {"11", 11}, {"5 ", 34},
      {"1a", 59}, {"/:", 0}, {"\xff", 207}, {" ", -16}, {"99", 99},
  };
  for (const Case& c : cases) EXPECT_EQ(bagtrim::MenuChoice(c.answer), c.choice) << c.answer;
}

// A day answer is one word and the rest of its line is dropped; a word that
// is no number stops the run before anything is deleted or added.
TEST(DayAnswerTest, OneWholeNumberThenTheRestOfTheLineDiscarded) {
  struct Case {
    std::string input;
    int value;  // the day, or the run-time error's number
    bool stops;
  };
  // 32768 is a number out of range and gives 201, but the eleven nines do not pass as a number at
  // all and give 106. In "- 5" the blank ends the word, leaving a sign without digits.
  const Case cases[] = {
      {"8384\n", 8384, false},
      {"  -12  \n", -12, false},
      {"+7\n", 7, false},
      {"\t9999\n", 9999, false},
      {"8384 the day before yesterday\n", 8384, false},
      {"10\tdays\n", 10, false},
      {"32767\n", 32767, false},
      {"-32768\n", -32768, false},
      {"1300O\n", 106, true},
      {"12/5\n", 106, true},
      {"abc\n", 106, true},
      {"\n", 106, true},
      {"   \n", 106, true},
      {"- 5\n", 106, true},
      {"99999999999\n", 106, true},
      {"32768\n", 201, true},
      {"-32769 x\n", 201, true},
      {"", 100, true},
  };
  for (const Case& c : cases) {
    // A new console for each case, so input left by one cannot feed the next.
    dos::testing::FakeConsole console(c.input);
    int got = 0;
    bool stopped = false;
    try {
      got = bagtrim::ReadDayAnswer("AddEcho");
    } catch (const dos::RunError& e) {
      stopped = true;
      // The error number takes the place of the day, so one comparison below serves both outcomes.
      got = e.code();
      EXPECT_EQ(e.Report(), "Runtime error " + std::to_string(e.code()) + " at AddEcho.");
    }
    EXPECT_EQ(stopped, c.stops) << c.input;
    EXPECT_EQ(got, c.value) << c.input;
  }
}

// The table is shared by the whole process, so it is set up again before each test. Tests fill it
// directly, without a file, and console_ catches the text the functions write.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override { host::InitConsolidationTable(); }
  static void Fill(const std::vector<host::ConsolidationEntry>& es) {
    host::ConsolidationTable& t = host::Consolidation();
    t.count = 0;
    // Entries count from 1, so the count is raised first and then used as the index of the new
    // entry.
    for (const auto& e : es) t.entries(++t.count) = e;
  }
  // Deleted entries are included, and the text shows the day too, so a comparison catches entries
  // moved, lost or mixed up.
  static std::vector<std::string> Keys() {
    std::vector<std::string> r;
    const host::ConsolidationTable& t = host::Consolidation();
    for (std::int16_t i = 1; i <= t.count; ++i) r.push_back(host::EntryDisplayText(t.entries(i)));
    return r;
  }
  dos::testing::FakeConsole console_;
};

TEST_F(TableTest, InsertKeepsTheFileOrder) {
  using E = host::ConsolidationEntry;
  struct Case {
    const char* name;
    std::vector<E> before;
    E added;
    std::vector<std::string> after;
  };
  // Fields are net, node, group, index and day. The order goes by the first four: E01/500 stands
  // before E02/000 because the group decides before the index. In the last case an unsigned
  // comparison would take net -1 for 65535 and put net 0 in front of it.
  const Case cases[] = {
      {"empty table", {}, {1, 1, 1, 1, 5}, {"001/001<-E01/001 on    5"}},
      {"after all",
       {{1, 1, 1, 1, 0}},
       {2, 0, 0, 0, 7},
       {"001/001<-E01/001 on    0", "002/000<-E00/000 on    7"}},
      {"before the node's first echo",
       {{1, 1, 0, 5, 0}, {1, 2, 1, 1, 0}, {1, 2, 1, 9, 0}},
       {1, 2, 0, 999, 3},
       {"001/001<-E00/005 on    0", "001/002<-E00/999 on    3", "001/002<-E01/001 on    0",
        "001/002<-E01/009 on    0"}},
      {"between echoes, group first",
       {{1, 2, 1, 1, 0}, {1, 2, 2, 0, 0}},
       {1, 2, 1, 500, 3},
       {"001/002<-E01/001 on    0", "001/002<-E01/500 on    3", "001/002<-E02/000 on    0"}},
      {"new node within a net",
       {{3, 1, 1, 1, 0}, {3, 9, 1, 1, 0}},
       {3, 5, 1, 1, 1},
       {"003/001<-E01/001 on    0", "003/005<-E01/001 on    1", "003/009<-E01/001 on    0"}},
      {"deleted entries are passed over and move along",
       {{1, 1, 1, 1, 0}, {5, 9999, 1, 1, 0}, {7, 1, 1, 1, 0}},
       {6, 1, 1, 1, 2},
       {"001/001<-E01/001 on    0", "005/9999<-E01/001 on    0", "006/001<-E01/001 on    2",
        "007/001<-E01/001 on    0"}},
      {"negative fields compare signed",
       {{-1, 0, 0, 0, 0}, {4, 0, 0, 0, 0}},
       {0, 0, 0, 0, 9},
       {"0-1/000<-E00/000 on    0", "000/000<-E00/000 on    9", "004/000<-E00/000 on    0"}},
  };
  for (const Case& c : cases) {
    Fill(c.before);
    EXPECT_EQ(bagtrim::InsertEntry(c.added), bagtrim::AddResult::Added) << c.name;
    EXPECT_EQ(Keys(), c.after) << c.name;
  }
  EXPECT_EQ(console_.output, "");
}

TEST_F(TableTest, DuplicateRefusedButDeletedCopyIsNot) {
  Fill({{1, 1, 1, 1, 40}});
  // The day is not part of the comparison: 99 against 40 is still a duplicate, and the entry in
  // the table keeps its 40.
  EXPECT_EQ(bagtrim::InsertEntry({1, 1, 1, 1, 99}), bagtrim::AddResult::Duplicate);
  EXPECT_EQ(console_.output, "\n Not added --- it is currently in file \n\n");
  EXPECT_EQ(Keys(), std::vector<std::string>{"001/001<-E01/001 on   40"});

  host::Consolidation().entries(1).node = host::kDeletedNode;
  EXPECT_EQ(bagtrim::InsertEntry({1, 1, 1, 1, 99}), bagtrim::AddResult::Added);
  // The marked entry keeps its place beside the new one until a save drops it.
  EXPECT_EQ(host::Consolidation().count, 2);
}

TEST_F(TableTest, FullAt2999EntriesDeletedOnesIncluded) {
  std::vector<host::ConsolidationEntry> es;
  for (int i = 0; i < 2998; ++i) es.push_back({1, 1, 1, static_cast<std::int16_t>(i), 0});
  // One entry is marked deleted, but it still takes up room: only one addition fits.
  es[5].node = host::kDeletedNode;
  Fill(es);
  EXPECT_EQ(bagtrim::InsertEntry({2, 2, 2, 2, 2}), bagtrim::AddResult::Added);
  EXPECT_EQ(host::Consolidation().count, 2999);
  EXPECT_EQ(bagtrim::InsertEntry({2, 2, 2, 3, 2}), bagtrim::AddResult::Full);
  // The accepted addition wrote nothing, so the refusal is the only text.
  EXPECT_EQ(console_.output, " your control file is full, no more can be added to it \n");
  EXPECT_EQ(host::Consolidation().count, 2999);
}

TEST_F(TableTest, ListingPauses) {
  const std::string pause = "\n -- hit enter for more -- ";
  struct Case {
    int entries;
    int pauses;
  };
  // 90 entries leave 21 after the first pause, just enough for a second. 138 are two full screens,
  // with nothing left to pause for at the end.
  const Case cases[] = {{0, 0}, {20, 0}, {21, 1}, {69, 1}, {70, 1}, {90, 2}, {138, 2}};
  for (const Case& c : cases) {
    std::vector<host::ConsolidationEntry> es;
    for (int i = 0; i < c.entries; ++i) es.push_back({1, 1, 1, static_cast<std::int16_t>(i), 0});
    Fill(es);
    // The console is kept from case to case, so pauses of the case before would be counted again.
    console_.output.clear();
    bagtrim::ListEntries([](const host::ConsolidationEntry&) { return true; });
    int found = 0;
    for (auto p = console_.output.find(pause); p != std::string::npos;
         p = console_.output.find(pause, p + 1))
      ++found;
    EXPECT_EQ(found, c.pauses) << c.entries;
  }
}

TEST_F(TableTest, ListingLayoutThreeToALine) {
  // The third entry is deleted and takes up no column, so the fourth completes the first line.
  Fill({{1, 1, 1, 1, 1}, {1, 1, 1, 2, 2}, {1, 9999, 1, 3, 3}, {1, 1, 1, 4, 4}, {1, 1, 1, 5, 5}});
  bagtrim::ListEntries(
      [](const host::ConsolidationEntry& e) { return e.node != host::kDeletedNode; });
  EXPECT_EQ(console_.output,
            "001/001<-E01/001 on    1   001/001<-E01/002 on    2   001/001<-E01/004 on    4\n"
            "001/001<-E01/005 on    5   \n");
}

}  // namespace

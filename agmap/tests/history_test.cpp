// The weeks' history: its lines, the week of a file, one set of lines per
// week however many runs, and files that are damaged or not ours.
#include <gtest/gtest.h>

#include "agmap/history.h"
#include "dos/drives.h"
#include "dos/testing/fakes.h"

namespace {

// Packs a DOS date and time: years since 1980 from bit 25, month from bit 21, day from bit 16 and
// hour 10 from bit 11, with minutes and seconds zero. The year is cast to unsigned because 2100
// gives 120, which reaches the top bit.
std::uint32_t Stamp(int y, int m, int d) {
  return (static_cast<std::uint32_t>(y - 1980) << 25) | (static_cast<std::uint32_t>(m) << 21) |
         (static_cast<std::uint32_t>(d) << 16) | (10u << 11);
}

TEST(AgmapHistory, WeekIsTheMondayBefore) {
  struct Case {
    int y, m, d;
    const char* monday;
  };
  // A Monday is its own week's start, and Sunday the 20th still belongs to the 14th. The others
  // cross a year's end, a leap day (2012 and 2000), and the DOS epoch, whose first day was a
  // Tuesday. Month 0 is no date, so its digits come back unchanged.
  const Case cases[] = {
      {2009, 12, 17, "2009-12-14"}, {2009, 12, 14, "2009-12-14"}, {2009, 12, 20, "2009-12-14"},
      {2010, 1, 1, "2009-12-28"},   {2012, 3, 1, "2012-02-27"},   {1980, 1, 1, "1979-12-31"},
      {2000, 3, 3, "2000-02-28"},   {2100, 3, 3, "2100-03-01"},   {2009, 0, 5, "2009-00-05"},
  };
  for (const Case& c : cases) EXPECT_EQ(agmap::WeekOf(Stamp(c.y, c.m, c.d)), c.monday) << c.d;
}

TEST(AgmapHistory, LinesRoundTripAndDamagedOnesAreRefused) {
  agmap::WeekLine w;
  const std::string good = "2009-12-14,001/002,2009-12-17 10:00,10,2,31,1";
  ASSERT_TRUE(agmap::ParseWeekLine(good, w));
  EXPECT_EQ(w.week, "2009-12-14");
  // The board number is net times 1000 plus node, so 001/002 is 1002.
  EXPECT_EQ(w.board, 1002);
  EXPECT_EQ(w.connectDays, 10);
  EXPECT_EQ(w.oldBags, 1);
  EXPECT_EQ(agmap::WeekLineText(w), good);
  for (const char* bad : {
           "", "2009-12-14,001/002,2009-12-17 10:00,10,2,31",       // a field short
           "2009-12-14,001/002,2009-12-17 10:00,10,2,31,1,9",       // one too many
           "2009-12-1x,001/002,2009-12-17 10:00,10,2,31,1",         // week
           "2009-12-14,1/2,2009-12-17 10:00,10,2,31,1",             // board
           "2009-12-14,001/002,2009-12-17,10,2,31,1",               // date
           "2009-12-14,001/002,2009-12-17 10:00,-1,2,31,1",         // a count
           "2009-12-14,001/002,2009-12-17 10:00,10,2,9999999,1",    // a count too large
       })
    EXPECT_FALSE(agmap::ParseWeekLine(bad, w)) << bad;
}

// The counts not set here come out as zeros in the line's text, as the expected strings below
// show.
agmap::WeekLine Line(const char* week, std::int32_t board, int days) {
  agmap::WeekLine w;
  w.week = week;
  w.board = board;
  w.written = std::string(week) + " 10:00";
  w.connectDays = days;
  return w;
}

TEST(AgmapHistory, AWeekHoldsOneSetOfLinesHoweverManyRuns) {
  std::vector<agmap::WeekLine> h;
  // Board 1002 is given before 1001 on purpose: the merged history must come out sorted by board
  // within the week.
  h = agmap::MergeWeek(h, "2009-12-07", {Line("2009-12-07", 1002, 3), Line("2009-12-07", 1001, 4)});
  h = agmap::MergeWeek(h, "2009-12-14", {Line("2009-12-14", 1001, 5)});
  // A second run in the week stands for the week: its lines replace the first run's.
  h = agmap::MergeWeek(h, "2009-12-14", {Line("2009-12-14", 1001, 6), Line("2009-12-14", 1003, 1)});
  // Two lines of the first week and two of the second run; the 5 days of the first run on the 14th
  // are gone.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(agmap::WeekLineText(h[0]), "2009-12-07,001/001,2009-12-07 10:00,4,0,0,0");
  EXPECT_EQ(h[1].board, 1002);
  EXPECT_EQ(h[2].board, 1001);
  EXPECT_EQ(h[2].connectDays, 6);
  EXPECT_EQ(h[3].board, 1003);
  EXPECT_EQ(agmap::HistoryText({h[3]}),
            std::string(agmap::kHistoryHeader) + "\r\n2009-12-14,001/003,2009-12-14 10:00,1,0,0,0\r\n");

  // The oldest weeks go once more are kept.
  std::vector<agmap::WeekLine> many;
  // One line per week, so lines and weeks count alike. The loop makes kKeptWeeks + 3 weeks from
  // 2000 on and the merge adds 2099, four too many, so 2000 to 2003 drop out and 2004 leads.
  for (std::size_t i = 0; i < agmap::kKeptWeeks + 3; ++i) {
    char week[16];
    std::snprintf(week, sizeof week, "20%02zu-01-05", i);
    many.push_back(Line(week, 1001, 1));
  }
  many = agmap::MergeWeek(many, "2099-01-05", {Line("2099-01-05", 1001, 2)});
  ASSERT_EQ(many.size(), agmap::kKeptWeeks);
  EXPECT_EQ(many.front().week, "2004-01-05");
  EXPECT_EQ(many.back().week, "2099-01-05");
}

TEST(AgmapHistory, ReadingMissingDamagedAndForeignFiles) {
  dos::testing::ScratchDrives drives;
  dos::ResetDrives();
  const std::string header = std::string(agmap::kHistoryHeader) + "\r\n";
  // A history not yet written is reported as not found, with no lines.
  agmap::HistoryRead h = agmap::ReadHistory("C:\\AGMAP.CSV");
  EXPECT_FALSE(h.found);
  EXPECT_TRUE(h.lines.empty());

  // Only the garbage line counts as damaged: the blank line is passed over without being counted,
  // and the last line is read although it ends in a bare newline.
  drives.Write('C', "AGMAP.CSV",
               header + "2009-12-07,001/001,2009-12-10 10:00,4,1,3,0\r\ngarbage\r\n\r\n"
                        "2009-12-14,001/001,2009-12-17 10:00,5,1,3,0\n");
  h = agmap::ReadHistory("C:\\AGMAP.CSV");
  EXPECT_TRUE(h.found);
  EXPECT_FALSE(h.foreign);
  EXPECT_EQ(h.damaged, 1);
  ASSERT_EQ(h.lines.size(), 2u);
  EXPECT_EQ(h.lines[1].connectDays, 5);

  // Text that does not begin with the history's header is foreign, while an empty file is not.
  drives.Write('C', "AGMAP.CSV", "<!DOCTYPE html>\r\n<p>the page</p>\r\n");
  EXPECT_TRUE(agmap::ReadHistory("C:\\AGMAP.CSV").foreign);
  drives.Write('C', "AGMAP.CSV", "");
  EXPECT_FALSE(agmap::ReadHistory("C:\\AGMAP.CSV").foreign);
}

}  // namespace

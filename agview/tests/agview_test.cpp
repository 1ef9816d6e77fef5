/*
 * Checks the report decoder and the table formatter in one process, without a file on disk. The
 * first two tests build bytes with the Append helpers, decode them into a ReportContents and check
 * the formatted lines or the empty lists. The last one fills a ReportContents by hand and so
 * reaches the formatter alone.
 */
#include "agview/agview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace rf = formats::report;

// 2 nodes (012/034 fed 1 echo, sends 2; no source with 1 echo), 2 echoes,
// 2 sends; written 12/17/2009 10:00:00 by 012/045.
dos::Bytes SampleFile() {
  dos::Bytes b;
  // The packed DOS date and time: years since 1980 from bit 25, month from 21, day from 16, hour
  // from 11. Minutes and seconds stay 0.
  const std::uint32_t stamp = ((2009u - 1980u) << 25) | (12u << 21) | (17u << 16) | (10u << 11);
  rf::AppendItem(b, {static_cast<std::int32_t>(stamp), rf::kCodeStamp});
  rf::AppendItem(b, {12045, rf::kCodeBoard});
  rf::AppendItem(b, {2, rf::kCodeCount});
  rf::AppendNodeRecord(b, {12034, 3, 1, 2});
  rf::AppendNodeRecord(b, {9999999, 0, 1, 0});
  rf::AppendItem(b, {2, rf::kCodeCount});
  rf::AppendEchoRecord(b, {1123, 4});
  rf::AppendEchoRecord(b, {30007, rf::kNoBag});
  // A send names no node: it is a 1-based place in the echo list, and the nodes' send counts share
  // the sends out in order. Both belong to 012/034, so 2, 1 prints as E30/007 E01/123.
  rf::AppendSendRecord(b, 2);
  rf::AppendSendRecord(b, 1);
  return b;
}

TEST(AgviewDecode, WholeFileShowsEveryTable) {
  dos::Bytes b = SampleFile();
  // Three items of 5 bytes, two node records of 9, the echo count, two echo records of 5, two
  // sends of 2.
  ASSERT_EQ(b.size(), 15u + 18u + 5u + 10u + 4u);
  rf::ReportContents c;
  std::string error;
  ASSERT_TRUE(rf::DecodeReportFile(b, c, error)) << error;
  std::vector<std::string> expected = {
      " board 012/045, written 12/17/2009 10:00:00",
      "",
      " 2 nodes",
      "   net/node   days  sources  sends",
      "   012/034       3        1      2",
      "   no source     0        1      0",
      "",
      " 2 echoes",
      "    pos  echo     status",
      "      1  E01/123  oldest bag 4 days old",
      "      2  E30/007  no bag in 30 days",
      "",
      " 2 sends",
      "   012/034  : E30/007 E01/123",
  };
  EXPECT_EQ(agview::FormatReport(c), expected);
}

TEST(AgviewDecode, EmptyWeekIsTwentyBytes) {
  dos::Bytes b;
  rf::AppendItem(b, {0, rf::kCodeStamp});
  rf::AppendItem(b, {1002, rf::kCodeBoard});
  rf::AppendItem(b, {0, rf::kCodeCount});
  rf::AppendItem(b, {0, rf::kCodeCount});
  rf::ReportContents c;
  std::string error;
  ASSERT_TRUE(rf::DecodeReportFile(b, c, error)) << error;
  EXPECT_TRUE(c.nodes.empty());
  EXPECT_TRUE(c.echoes.empty());
  EXPECT_TRUE(c.sends.empty());
}

// The damaged files stand, with the hub's verdict beside the decode's, in
// formats/tests/reportfile_cases_test.cpp.

TEST(AgviewFormat, LongSendListsWrapAndMarkersHaveNames) {
  rf::ReportContents c;
  c.board = 1002;
  c.nodes.push_back({8888888, 0, 1, 0});
  // Its count of 9 claims all nine sends: eight fill the first line, the ninth wraps.
  c.nodes.push_back({5006, 1, 0, 9});
  for (int i = 1; i <= 9; ++i) c.echoes.push_back({i, 0});
  for (std::int16_t i = 1; i <= 9; ++i) c.sends.push_back(i);
  std::vector<std::string> lines = agview::FormatReport(c);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "   sponsored     0        1      0"),
            lines.end());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "   005/006  : E00/001 E00/002 E00/003 E00/004 E00/005 E00/006 E00/007 E00/008");
  EXPECT_EQ(lines.back(), "              E00/009");
}

}  // namespace

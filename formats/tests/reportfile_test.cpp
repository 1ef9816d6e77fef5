// The strict decode beyond the table of cases: the node records' source
// counts give each echo its source; and a span of bytes inside a larger
// buffer reads alike.
#include "formats/reportfile.h"

#include <gtest/gtest.h>

namespace {

namespace rf = formats::report;

// 006/002 feeds two echoes, the board sponsors one, one has no source.
dos::Bytes File(std::int16_t firstSources = 2) {
  dos::Bytes b;
  rf::AppendItem(b, {0, rf::kCodeStamp});
  rf::AppendItem(b, {12045, rf::kCodeBoard});
  rf::AppendItem(b, {3, rf::kCodeCount});
  rf::AppendNodeRecord(b, {6002, 2, firstSources, 1});
  rf::AppendNodeRecord(b, {rf::kSponsoredKey, 0, 1, 0});
  rf::AppendNodeRecord(b, {rf::kNoSourceKey, 0, 1, 0});
  rf::AppendItem(b, {4, rf::kCodeCount});
  for (std::int32_t echo : {1001, 1002, 5010, 2003}) rf::AppendEchoRecord(b, {echo, 0});
  rf::AppendSendRecord(b, 3);
  return b;
}

TEST(ReportReader, EachEchoHasTheSourceOfItsNodeRecord) {
  rf::ReportContents c;
  std::string error;
  ASSERT_TRUE(rf::DecodeReportFile(File(), c, error)) << error;
  EXPECT_EQ(rf::EchoSources(c),
            (std::vector<std::int32_t>{6002, 6002, rf::kSponsoredKey, rf::kNoSourceKey}));
}

TEST(ReportReader, SourceCountsMustAccountForTheEchoes) {
  struct Case {
    std::int16_t sources;
    const char* reason;
  };
  const Case cases[] = {
      {1, "the node records give sources for 3 echoes where the file has 4 echo records"},
      {3, "the node records give sources for 5 echoes where the file has 4 echo records"},
      {-1, "node record 1 has a negative source count"},
  };
  for (const Case& k : cases) {
    rf::ReportContents c;
    std::string error;
    EXPECT_FALSE(rf::DecodeReportFile(File(k.sources), c, error)) << k.sources;
    EXPECT_EQ(error, k.reason);
  }
}

TEST(ReportReader, ReadsASpanOfALargerBuffer) {
  dos::Bytes whole = File();
  dos::Bytes buffer = whole;
  buffer.insert(buffer.end(), {0xAA, 0xBB});
  rf::ReportContents c;
  std::string error;
  EXPECT_FALSE(rf::DecodeReportFile(buffer, c, error));
  ASSERT_TRUE(rf::DecodeReportFile(std::span(buffer).first(whole.size()), c, error)) << error;
  EXPECT_EQ(c.board, 12045);
  EXPECT_EQ(c.sends, std::vector<std::int16_t>{3});
}

}  // namespace

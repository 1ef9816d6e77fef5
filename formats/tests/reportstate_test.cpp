// linkstdb.bin's ReportState and the report day's restart record
// linkstdb.day against their bytes.
#include "formats/reportstate.h"

#include <gtest/gtest.h>

#include <string>

namespace formats {
namespace {

// The iterators give the length, so zero bytes stay in the string and substr can cut out a field
// for comparison.
std::string Bytes(const dos::Bytes& b) { return {b.begin(), b.end()}; }
// Builds the low byte first by hand, independent of the encoder under test. The masks keep the low
// 16 bits, so -3 gives FD FF.
std::string LE16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string LE32(long v) {
  return LE16(static_cast<int>(v & 0xFFFF)) + LE16(static_cast<int>((v >> 16) & 0xFFFF));
}

TEST(ReportState, EncodesEveryFieldAtItsOffset) {
  // The tables count from 1. Setting slots 1 and 1000 of the nodes pins both ends of that table,
  // and the slots left alone show their defaults: 0 for an echo, NoSource for its source.
  ReportState s;
  s.currentFormat = 1;
  s.initialised = 1;
  s.seedPending = 0;
  s.lastRunDay = 1434;
  s.messageOnError = true;
  s.routingFile = "routing.bbs";
  s.logIdentity = "GT network log \xE9";
  s.logResumeLine = "12/16 10:00:00  HOST  012/045";
  s.formatVersion = "1";
  s.localNet = 12;
  s.localNode = 34;
  s.reserved = {1, 2, 3, 4};
  s.echoCount = 2;
  s.nodeCount = 1;
  s.nationalNet = 300;
  s.nationalNode = 7;
  s.netmailDrive = 'd';
  s.nodes(1) = 12045;
  s.nodeDays(1) = 0x81;
  s.nodes(1000) = -2;
  s.echoes(1) = 1123;
  s.echoSources(1) = SponsoredHere;
  s.echoes(2) = 30999;
  s.echoSources(2) = 6002;

  const std::string b = Bytes(EncodeReportState(s));
  // The tables fill the tail: 423 + 4000 for nodes + 1000 for day bytes + 4000 for echoes + 4000
  // for sources = 13423. A wrong size must end the test here, because substr throws for an offset
  // past the end.
  ASSERT_EQ(b.size(), 13423u);
  struct Case {
    std::size_t offset;
    std::string bytes;
  };
  // A text is a length byte followed by room for its full capacity, so 6 + 1 + 100 = 107 starts
  // the next one, and 309 + 1 + 96 = 406 ends the shorter formatVersion. Two literals are split
  // after the length byte because a hex escape would swallow the digits behind it.
  const Case cases[] = {
      {0, std::string("\x01\x01\x00", 3)},
      {3, LE16(1434)},
      {5, "\x01"},
      {6, "\x0Brouting.bbs" + std::string(1, '\0')},  // nothing after the text
      {107, "\x10GT network log \xE9"},
      {208,
       "\x1D"
       "12/16 10:00:00  HOST  012/045"},
      {309,
       "\x01"
       "1"},
      {406, LE16(12) + LE16(34) + "\x01\x02\x03\x04"},
      {414, LE16(2) + LE16(1) + LE16(300) + LE16(7) + "d"},
      {423, LE32(12045)},
      {423 + 4 * 999, LE32(-2)},
      {4423, std::string("\x81\x00", 2)},
      {5423, LE32(1123) + LE32(30999) + LE32(0)},
      {9423, LE32(SponsoredHere) + LE32(6002) + LE32(NoSource)},
      {13419, LE32(NoSource)},
  };
  for (const Case& c : cases) EXPECT_EQ(b.substr(c.offset, c.bytes.size()), c.bytes) << c.offset;
}

TEST(ReportState, DecodeGivesBackWhatEncodeWrote) {
  ReportState s;
  s.lastRunDay = -2;
  s.logResumeLine = std::string(100, 'x');
  s.reserved = {9, 8, 7, 6};
  s.echoCount = 1000;
  s.echoes(1000) = 99999;
  s.echoSources(1000) = 1;
  s.nodeDays(1000) = 0xFF;
  s.netmailDrive = '\xC8';
  const dos::Bytes b = EncodeReportState(s);
  ReportState back;
  DecodeReportState(b.data(), back);
  // Encoding the decoded state again compares every stored byte at once; the direct checks below
  // catch a value that both directions would lose alike.
  EXPECT_EQ(EncodeReportState(back), b);
  EXPECT_EQ(back.logResumeLine, std::string(100, 'x'));
  EXPECT_EQ(back.echoes(1000), 99999);
}

TEST(ReportState, DecodeClampsTextLengthToCapacity) {
  dos::Bytes b = EncodeReportState(ReportState{});
  // Taken as it stands, this length would run from 310 to 510, through the counts and into the
  // node table.
  b[state::kFormatVersion] = 200;  // formatVersion claims 200 characters of 96
  ReportState back;
  DecodeReportState(b.data(), back);
  EXPECT_EQ(back.formatVersion.size(), 96u);
}

TEST(ReportDay, BytesOfKnownRecords) {
  ReportState s;
  s.lastRunDay = 1434;
  const dos::Bytes state = EncodeReportState(s);
  struct Case {
    const char* name;
    ReportDayRecord record;
    std::string head;  // the six bytes before the state
    dos::Bytes state;  // as it is stored
  };
  // An empty state is stored as state::kSize zeros and reads back as those zeros, not as empty, so
  // the expected state stands apart from the record's own.
  const Case cases[] = {
      {"before the summary", {1434, -1, state}, LE16(1434) + LE32(-1), state},
      {"summary mark set", {1434, 51, state}, LE16(1434) + LE32(51), state},
      {"no start kept yet", {-3, 0, {}}, LE16(-3) + LE32(0), dos::Bytes(state::kSize, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dos::Bytes b = EncodeReportDay(c.record);
    // Two bytes of day, four of summary mark and 13423 of state.
    ASSERT_EQ(b.size(), 13429u);
    EXPECT_EQ(Bytes(b).substr(0, 6), c.head);
    EXPECT_EQ(dos::Bytes(b.begin() + reportday::kState, b.end()), c.state);
    const std::optional<ReportDayRecord> back = DecodeReportDay(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->day, c.record.day);
    EXPECT_EQ(back->summaryMark, c.record.summaryMark);
    EXPECT_EQ(back->state, c.state);
  }
}

TEST(ReportDay, OnlyAWholeRecordDecodes) {
  // One byte less or more is refused, and so is a bare state without the six bytes before it;
  // zeros of the right length pass below.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{6}, reportday::kSize - 1, reportday::kSize + 1, state::kSize})
    EXPECT_FALSE(DecodeReportDay(dos::Bytes(size, 0))) << size;
  EXPECT_TRUE(DecodeReportDay(dos::Bytes(reportday::kSize, 0)));
}

}  // namespace
}  // namespace formats

// Report data files on a scratch drive C:, and the archiver chosen for a bag.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dos/error.h"
#include "hostlib/hostconfig.h"
#include "linkstat/reportfile.h"
#include "linkstat/tests/fakes.h"

namespace linkstat {
namespace {

class ReportFilesTest : public testing::LinkstatTest {
 protected:
  void SetUp() override {
    LinkstatTest::SetUp();
    host::Host().boardNet = 12;
    host::Host().boardNode = 45;
    run.state.netmailDrive = 'C';
  }
};

TEST_F(ReportFilesTest, EmptyWeekIsTwentyBytesStampedNow) {
  WriteFile("mailout/fileout/keep.txt", "x");
  clock_.Set(2009, 12, 16, 10, 7, 31);
  ReportTables t;
  WriteReportFile(run, t, "AG012045.rrr");
  // 2009-12-16 10:07:30 packed as DOS does it.
  const std::string expected =
      std::string("\xEF\x50\x90\x3B\x03", 5) + std::string("\x0D\x2F\x00\x00\x04", 5) +
      std::string("\x00\x00\x00\x00\xFF", 5) + std::string("\x00\x00\x00\x00\xFF", 5);
  EXPECT_EQ(ReadFile("mailout/fileout/AG012045.rrr"), expected);
  EXPECT_EQ(console_->output,
            " putting data in file for 0 nodes \n putting data in file for 0 echos \n"
            " file written -- ok \n");
  EXPECT_EQ(run.RunSummary(kSummaryReportNodes), 0);
  EXPECT_EQ(run.RunSummary(kSummaryReportEchoes), 0);
}

// The connect days of a node record are the bits set in its nodeDays: a
// board seen on each of seven run days in a row shows 7, whatever bit the
// week starts at.
TEST_F(ReportFilesTest, ConnectDaysAreTheBitsOfTheWeek) {
  struct Case {
    std::uint8_t bits;
    std::uint8_t days;
  };
  const Case cases[] = {{0x00, 0}, {0x01, 1}, {0x80, 1}, {0x7F, 7},
                        {0xFE, 7}, {0xF7, 7}, {0xFF, 8}, {0x81, 2}};
  ReportTables t;
  for (const Case& c : cases) {
    run.state.nodeCount = 1;
    run.state.nodes(1) = 6002;
    run.state.nodeDays(1) = c.bits;
    const dos::Bytes b = EncodeReportFile(run, t, 0);
    ASSERT_EQ(b.size(), 20u + 9u);
    EXPECT_EQ(b[15 + 4], c.days) << static_cast<int>(c.bits);
  }
}

TEST_F(ReportFilesTest, NamesFromTheBoardsNetAndNode) {
  struct Case {
    std::int16_t net, node;
    const char* local;
    const char* national;
  };
  const Case cases[] = {{123, 45, "AG123045.lll", "AG123045.rrr"},
                        {1, 2, "AG001002.lll", "AG001002.rrr"},
                        {999, 0, "AG999000.lll", "AG999000.rrr"}};
  for (const Case& c : cases) {
    host::Host().boardNet = c.net;
    host::Host().boardNode = c.node;
    const ReportFileNames names = FormReportFileNames();
    EXPECT_EQ(names.local, c.local);
    EXPECT_EQ(names.national, c.national);
  }
}

TEST_F(ReportFilesTest, RewriteReplacesTheOldFileWhole) {
  WriteFile("mailout/fileout/AG012045.lll", std::string(500, 'o'));
  ReportTables t;
  WriteReportFile(run, t, "AG012045.lll");
  EXPECT_EQ(ReadFile("mailout/fileout/AG012045.lll").size(), 20u);
}

TEST_F(ReportFilesTest, MissingDirectoryIsARunTimeError) {
  ReportTables t;
  EXPECT_EQ(Stops([&] { WriteReportFile(run, t, "AG012045.rrr"); }), 3);
  EXPECT_EQ(console_->output, "Runtime error 3 at WriteReportFile.\n");
}

TEST_F(ReportFilesTest, ArchiverByTheBagsFirstByte) {
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no bag yet
    const char* archiver;
  };
  const Case cases[] = {
      {"no bag", nullptr, "pkzip"},
      {"zip bag", "PK\x03\x04", "pkzip"},
      {"arc bag", "\x1A\x02", "pkarc"},
      {"lower p", "pk", "pkarc"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(root_ / "mailout" / "B0001045.012");
    if (c.bytes != nullptr) WriteFile("mailout/B0001045.012", c.bytes);
    EXPECT_EQ(ChooseArchiver(BagName(run, 12, 45)), c.archiver) << c.name;
  }
  // An empty bag has no first byte to read.
  WriteFile("mailout/B0001045.012", "");
  EXPECT_EQ(Stops([&] { ChooseArchiver(BagName(run, 12, 45)); }), 100);
}

// The bag is opened for reading and writing as the archiver will need it: one
// that cannot be written stops the run instead of leaving the report unsent.
TEST_F(ReportFilesTest, ReadOnlyBagIsARunTimeError) {
  WriteFile("mailout/B0001045.012", "PK\x03\x04");
  std::filesystem::permissions(root_ / "mailout" / "B0001045.012",
                               std::filesystem::perms::owner_read);
  EXPECT_EQ(Stops([&] { ChooseArchiver(BagName(run, 12, 45)); }), 5);
  EXPECT_EQ(console_->output, "Runtime error 5 at ArchiveIntoBag.\n");
}

}  // namespace
}  // namespace linkstat

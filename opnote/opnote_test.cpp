/*
 * Checks the word joining on its own, then whole runs of opnote::Run against a temporary board.
 * The fixture points drive C: and GTPATH at that board and puts a fixed clock and a captured
 * console in place. The posting test then reads the message base back from disk through the
 * harness.
 */
#include "opnote/opnote.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/testing/fakes.h"
#include "harness.h"
#include "hostlib/hostconfig.h"

namespace {

TEST(OpnoteWordsLine, EachWordFollowedByOneBlank) {
  EXPECT_EQ(opnote::WordsLine({"tape", "backup", "done"}), "tape backup done ");
  // A quoted argument splits as a DOS command tail would.
  EXPECT_EQ(opnote::WordsLine({"tape  backup\tdone", "", " x "}), "tape backup done x ");
  EXPECT_EQ(opnote::WordsLine({"\xE9t\xE9"}), "\xE9t\xE9 ");
  EXPECT_EQ(opnote::WordsLine({}), "");
  // Blank arguments give an empty line, which Run treats as no words.
  EXPECT_EQ(opnote::WordsLine({" ", ""}), "");
}

class OpnoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.MakeStandardHost();
    ::setenv("DOS_DRIVE_C", tree_.Drive('C').c_str(), 1);
    ::setenv("GTPATH", "C:\\GT", 1);
    dos::ResetDrives();
    host::ResetHostConfig();
  }
  void TearDown() override {
    ::unsetenv("DOS_DRIVE_C");
    ::unsetenv("GTPATH");
    dos::ResetDrives();
    host::ResetHostConfig();
  }
  e2e::BoardTree tree_;
  // Wednesday 16 December 2009, 10:04:05.
  dos::testing::FakeClock clock_{dos::DateTime{2009, 12, 16, 3, 10, 4, 5, 0}};
  dos::testing::FakeConsole console_;
};

// Passes without GTPATH because Run returns before it loads the host's configuration.
TEST_F(OpnoteTest, NoWordsShowsBannerWithoutReadingTheHost) {
  ::unsetenv("GTPATH");
  EXPECT_EQ(opnote::Run({}), 0);
  EXPECT_EQ(console_.output,
            "opnote version 0.01 beta 10/27/90\n"
            "turns data on the command line into a sysop message \n"
            " GT 1600 only !!!! \n");
}

// The standard board already holds message 1, so the note becomes number 2 and its text is
// appended to 00001.MES under SOM1.
TEST_F(OpnoteTest, LeavesMessageToTheSysop) {
  const std::string mesBefore = tree_.ReadFile('C', "GT\\MSGS\\GTMSGS\\00001.MES");
  EXPECT_EQ(opnote::Run({"tape", "backup", "done"}), 0);
  EXPECT_EQ(console_.output, "");
  auto area = e2e::ReadMessageArea(tree_.PathOf('C', "GT\\MSGS"));
  ASSERT_EQ(area.size(), 2u);
  const auto& m = area[1];
  EXPECT_EQ(m.number, 2);
  EXPECT_EQ(m.from, "Opnote.exe ");
  EXPECT_EQ(m.to, e2e::StandardSysopName());
  EXPECT_EQ(m.subject, " Information ");
  EXPECT_EQ(m.date, "12/16/09");
  EXPECT_EQ(m.time, "10:04");
  // The record counts days from Sunday as 1, so the clock's Wednesday, 3, is stored as 4.
  EXPECT_EQ(m.dayOfWeek, 4);
  EXPECT_EQ(m.destNet, 0);
  EXPECT_EQ(m.destNode, 0);
  EXPECT_EQ(tree_.ReadFile('C', "GT\\MSGS\\GTMSGS\\00001.MES"),
            mesBefore + "\x18SOM1\r\n  \r\n\r\ntape backup done \r\n\r\n");
}

}  // namespace

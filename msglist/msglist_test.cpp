/*
 * Runs the listing against small message areas and compares exit codes and console text.
 * MsglistTest maps drive C to a board tree and captures the output; each test writes message.ctl
 * and the text files there, then calls ListArea or Run. Header and Entry belong together: Entry
 * spells out the field values that Header stores, so a change to one needs the same change in the
 * other.
 */
#include "msglist/msglist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/testing/fakes.h"
#include "harness.h"

namespace {

// The blanks around the subject and after the default sender are deliberate test data: the listing
// must show them unchanged.
e2e::StoredMessage Header(int number, const std::string& from = "Opnote.exe ") {
  e2e::StoredMessage m;
  m.number = number;
  m.from = from;
  m.to = "Pat Sample";
  m.subject = " Information ";
  m.date = "12/16/09";
  m.time = "10:04";
  m.dayOfWeek = 4;
  return m;
}

// The text argument is the expected body with its indent and line ends already in place; the last
// newline added here is the blank line after each message.
std::string Entry(int number, const std::string& text, const std::string& from = "Opnote.exe ",
                  const std::string& netNode = "000/000") {
  return "Message " + std::to_string(number) + "\n  From:     " + from +
         "\n  To:       Pat Sample\n  Subject:   Information \n  Date:     12/16/09 10:04\n"
         "  Net/node: " +
         netNode + "\n  Text:\n" + text + "\n";
}

class MsglistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.MakeDir('C', "AREA\\GTMSGS");
    ::setenv("DOS_DRIVE_C", tree_.Drive('C').c_str(), 1);
    // Called after the variable changes, here and in TearDown, so that one test's drive mapping
    // does not carry over into the next.
    dos::ResetDrives();
  }
  void TearDown() override {
    ::unsetenv("DOS_DRIVE_C");
    dos::ResetDrives();
  }
  // The tail goes after the last record as raw bytes, which is how the tests make a partial
  // record.
  void WriteCtl(const std::vector<e2e::StoredMessage>& headers, const std::string& tail = {}) {
    std::string ctl;
    for (const auto& h : headers) ctl += e2e::MessageRecordBytes(h);
    tree_.WriteFile('C', "AREA\\message.ctl", ctl + tail);
  }
  e2e::BoardTree tree_;
  dos::testing::FakeConsole console_;
};

// Messages 1 and 2 are slots 0 and 1 of 00001.MES. The "  " line after each SOM line is dropped
// while the empty line after it stays, the escape byte becomes ".", 0xE9 passes through, and
// nothing after the 0x1A byte is listed.
TEST_F(MsglistTest, ListsHeadersAndTexts) {
  auto net = Header(2, "Pat Sample");
  net.destNet = 12;
  net.destNode = 345;
  WriteCtl({Header(1), net});
  tree_.WriteFile('C', "AREA\\GTMSGS\\00001.MES",
                  "\x18SOM0\r\n  \r\n\r\ntape backup done \r\n\r\n"
                  "\x18SOM1\r\n  \r\n caf\xE9 \x1B[31mred\r\n\x1A junk after the end");
  EXPECT_EQ(msglist::ListArea("C:\\AREA"), 0);
  EXPECT_EQ(console_.output, "Message area C:\\AREA\\\n\n" +
                              Entry(1, "\n    tape backup done \n\n") +
                              Entry(2, "     caf\xE9 .[31mred\n", "Pat Sample", "012/345") +
                              "2 messages\n");
}

// Message 11 is slot 0 of 00002.MES: the stray line before it is skipped, its first line is kept
// although the "  " line is absent, and the second SOM0 text is ignored. All five records count in
// the total, whatever their damage.
TEST_F(MsglistTest, DamagedAreaIsListedWithoutStopping) {
  WriteCtl({Header(0), Header(-5), Header(11), Header(12), Header(3, "bad\x07name")}, "xyz");
  // File 00002 holds slot 0 twice and lacks slot 1.
  tree_.WriteFile('C', "AREA\\GTMSGS\\00002.MES",
                  "stray line\r\n\x18SOM0\r\nno blank line first\r\n\x18SOM0\r\n  \r\nsecond\r\n");
  EXPECT_EQ(msglist::ListArea("C:\\AREA\\"), 10);
  const std::string noNumber = "    (no text: the message number is not valid)\n";
  EXPECT_EQ(console_.output,
            "Message area C:\\AREA\\\n\n" + Entry(0, noNumber) + Entry(-5, noNumber) +
                Entry(11, "    no blank line first\n") +
                Entry(12, "    (no text in GTMSGS\\00002.MES)\n") +
                Entry(3, "    (text file GTMSGS\\00001.MES not found)\n", "bad.name") +
                "message.ctl ends with 3 bytes that are not a whole record\n5 messages\n");
}

// Each kind of damage alone ends the listing with exit code 10.
TEST_F(MsglistTest, EachDamageAloneGivesExitCode10) {
  const std::string text = "\x18SOM0\r\n  \r\nhello\r\n";
  struct Case {
    const char* what;
    std::vector<e2e::StoredMessage> headers;
    std::string tail, mes;
    int code;
  };
  // The first row is the control: it gives 0 with the same text, so each later row owes its 10 to
  // its own damage.
  const Case cases[] = {
      {"whole", {Header(1)}, "", text, 0},
      {"partial record", {Header(1)}, "x", text, 10},
      {"number not valid", {Header(0)}, "", text, 10},
      {"text file missing", {Header(1)}, "", "", 10},
      {"slot missing", {Header(2)}, "", text, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteCtl(c.headers, c.tail);
    // The tree is shared by all rows, so the text file left by the row before must be removed to
    // make it missing.
    if (c.mes.empty())
      std::filesystem::remove(tree_.PathOf('C', "AREA\\GTMSGS\\00001.MES"));
    else
      tree_.WriteFile('C', "AREA\\GTMSGS\\00001.MES", c.mes);
    EXPECT_EQ(msglist::ListArea("C:\\AREA\\"), c.code);
  }
}

// An area with no messages is valid, so it gives 0 and not the code for a missing message.ctl.
TEST_F(MsglistTest, EmptyMessageCtl) {
  WriteCtl({});
  EXPECT_EQ(msglist::ListArea("C:\\AREA\\"), 0);
  EXPECT_EQ(console_.output, "Message area C:\\AREA\\\n\n0 messages\n");
}

TEST_F(MsglistTest, MissingMessageCtlExits2) {
  // Covers a missing file, directory and drive, with and without the trailing backslash that the
  // message always shows.
  for (const char* area : {"C:\\AREA\\", "C:\\NOWHERE\\", "Q:\\AREA", "C:\\AREA\\GTMSGS"}) {
    console_.output.clear();
    EXPECT_EQ(msglist::ListArea(area), 2) << area;
    std::string dir = area;
    if (dir.back() != '\\') dir += '\\';
    EXPECT_EQ(console_.output, "msglist: " + dir + "message.ctl not found\n") << area;
  }
  // A directory of that name does not count as the file.
  tree_.MakeDir('C', "AREA\\message.ctl");
  EXPECT_EQ(msglist::ListArea("C:\\AREA\\"), 2);
}

TEST_F(MsglistTest, UsageUnlessOneArgument) {
  const std::string usage =
      "usage: msglist AREA\n"
      "  lists every message of a host message area, for example:\n"
      "  msglist C:\\GT\\MSGS\\\n";
  EXPECT_EQ(msglist::Run({}), 1);
  EXPECT_EQ(console_.output, usage);
  console_.output.clear();
  EXPECT_EQ(msglist::Run({"C:\\A", "C:\\B"}), 1);
  EXPECT_EQ(console_.output, usage);
}

}  // namespace

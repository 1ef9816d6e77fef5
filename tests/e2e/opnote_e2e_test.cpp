// opnote as the sysop's batch files run it: the exact bytes it leaves in
// the sysop message area.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "harness.h"

namespace {

const char kTime[] = "2009-12-16 10:04:05";  // a Wednesday

std::string Header(int number, const std::string& date = "12/16/09",
                   const std::string& time = "10:04", int dayOfWeek = 4) {
  e2e::StoredMessage m;
  m.number = number;
  m.from = "Opnote.exe ";
  m.to = e2e::StandardSysopName();
  m.subject = " Information ";
  m.date = date;
  m.time = time;
  m.dayOfWeek = dayOfWeek;
  return e2e::MessageRecordBytes(m);
}

// message.ctl records whose first is numbered first; the rest only count.
std::string CtlOf(int first, int records) {
  std::string ctl;
  for (int i = 0; i < records; ++i) ctl += Header(i == 0 ? first : 0, "01/01/09", "00:00", 5);
  return ctl;
}

class OpnoteE2e : public ::testing::Test {
 protected:
  void SetUp() override { tree_.MakeStandardHost(); }
  e2e::RunResult Opnote(std::vector<std::string> args, e2e::RunOptions o = {}) {
    o.args = std::move(args);
    if (o.fakeTime.empty()) o.fakeTime = kTime;
    return e2e::Run(tree_, "opnote", o);
  }
  std::string Ctl() const { return tree_.ReadFile('C', "GT\\MSGS\\message.ctl"); }
  std::string Mes(const std::string& name) const {
    return tree_.ReadFile('C', "GT\\MSGS\\GTMSGS\\" + name);
  }
  e2e::BoardTree tree_;
};

TEST_F(OpnoteE2e, BannerWithoutWordsNeedsNoHost) {
  e2e::RunOptions o;
  o.unsetEnv = {"GTPATH"};
  auto r = Opnote({}, o);
  EXPECT_EQ(r.out,
            "opnote version 0.01 beta 10/27/90\n"
            "turns data on the command line into a sysop message \n"
            " GT 1600 only !!!! \n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(OpnoteE2e, LeavesMessageForTheSysop) {
  const std::string ctl = Ctl(), mes = Mes("00001.MES");
  auto r = Opnote({"tape", "backup", "done", "\xE9t\xE9"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Ctl(), ctl + Header(2));
  EXPECT_EQ(Mes("00001.MES"), mes + "\x18SOM1\r\n  \r\n\r\ntape backup done \xE9t\xE9 \r\n\r\n");
}

TEST_F(OpnoteE2e, NumbersCountOnFromTheFirstRecord) {
  struct Case {
    int first, records;
    const char* file;
    const char* som;
  };
  // 10 records from 1: message 11 opens file 2; 50 from 1: 51 in slot 0 of
  // file 6; 3 from 200: 203 in slot 2 of file 21; 9 from 52: 61 in file 7.
  for (const Case& c :
       {Case{1, 10, "00002.MES", "\x18SOM0"}, Case{1, 50, "00006.MES", "\x18SOM0"},
        Case{200, 3, "00021.MES", "\x18SOM2"}, Case{52, 9, "00007.MES", "\x18SOM0"}}) {
    const std::string ctl = CtlOf(c.first, c.records);
    tree_.WriteFile('C', "GT\\MSGS\\message.ctl", ctl);
    auto r = Opnote({"hello"});
    EXPECT_EQ(r.exitCode, 0) << c.file;
    EXPECT_EQ(Ctl(), ctl + Header(c.first + c.records)) << c.file;
    EXPECT_EQ(Mes(c.file), std::string(c.som) + "\r\n  \r\n\r\nhello \r\n\r\n") << c.file;
  }
}

TEST_F(OpnoteE2e, AppendsToAFileOfEarlierMessages) {
  // Message 60 goes to the last slot of file 6.
  tree_.WriteFile('C', "GT\\MSGS\\message.ctl", CtlOf(51, 9));
  tree_.WriteFile('C', "GT\\MSGS\\GTMSGS\\00006.MES", "\x18SOM0\r\n  \r\nold\r\n");
  ASSERT_EQ(Opnote({"late"}).exitCode, 0);
  EXPECT_EQ(Mes("00006.MES"), "\x18SOM0\r\n  \r\nold\r\n\x18SOM9\r\n  \r\n\r\nlate \r\n\r\n");
}

TEST_F(OpnoteE2e, TextGoesInPlaceOfTheEndOfFileMark) {
  // A text file that ends with Ctrl-Z: lines after it would never be read.
  tree_.WriteFile('C', "GT\\MSGS\\GTMSGS\\00001.MES", "\x18SOM0\r\n  \r\nWelcome.\r\n\x1A");
  ASSERT_EQ(Opnote({"after", "eof"}).exitCode, 0);
  EXPECT_EQ(Mes("00001.MES"),
            "\x18SOM0\r\n  \r\nWelcome.\r\n\x18SOM1\r\n  \r\n\r\nafter eof \r\n\r\n");
  const auto area = e2e::ReadMessageArea(tree_.PathOf('C', "GT\\MSGS"));
  ASSERT_EQ(area.size(), 2u);
  EXPECT_EQ(area[1].text, "\r\nafter eof \r\n\r\n");
}

TEST_F(OpnoteE2e, DateTimeAndWeekdayFromTheShiftedClock) {
  // The board keeps its calendar 28 years back: Linux 2037 is the host's 2009.
  e2e::RunOptions o;
  o.fakeTime = "2037-12-13 21:59:59";
  o.stoppedClock = true;  // a second later the note would be written at 22:00
  o.env["DOS_YEAR_SHIFT"] = "-28";
  const std::string ctl = Ctl();
  ASSERT_EQ(Opnote({"x"}, o).exitCode, 0);
  EXPECT_EQ(Ctl(), ctl + Header(2, "12/13/09", "21:59", 1));  // a Sunday
}

TEST_F(OpnoteE2e, MissingMessageCtlIsNotSent) {
  std::remove(tree_.PathOf('C', "GT\\MSGS\\message.ctl").c_str());
  const std::string mes = Mes("00001.MES");
  auto r = Opnote({"hello"});
  EXPECT_EQ(r.out, "C:\\GT\\MSGS\\message.ctl not found \n message not sent \n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_FALSE(tree_.Exists('C', "GT\\MSGS\\message.ctl"));
  EXPECT_EQ(Mes("00001.MES"), mes);
}

TEST_F(OpnoteE2e, EmptyMessageCtlStopsWithRuntimeError) {
  tree_.WriteFile('C', "GT\\MSGS\\message.ctl", "");
  const std::string mes = Mes("00001.MES");
  auto r = Opnote({"hello"});
  EXPECT_EQ(r.out.rfind("Runtime error 100 at ", 0), 0u) << r.out;
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_EQ(Ctl(), "");
  EXPECT_EQ(Mes("00001.MES"), mes);
}

TEST_F(OpnoteE2e, MissingTextDirectoryLeavesNoHeader) {
  // A header without its text would show the sysop an empty message and
  // throw off the numbering of the host's own messages.
  std::remove(tree_.PathOf('C', "GT\\MSGS\\GTMSGS\\00001.MES").c_str());
  ::rmdir(tree_.PathOf('C', "GT\\MSGS\\GTMSGS").c_str());
  const std::string ctl = Ctl();
  auto r = Opnote({"hello"});
  EXPECT_EQ(r.out.rfind("Runtime error 3 at ", 0), 0u) << r.out;
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(Ctl(), ctl);
  EXPECT_FALSE(tree_.Exists('C', "GT\\MSGS\\GTMSGS"));
}

// A text as the host or the writer leaves it in a GTMSGS\ file.
std::string Text(int slot, const std::string& body) {
  return "\x18SOM" + std::to_string(slot) + "\r\n  \r\n" + body + "\r\n";
}

// message.ctl numbered 5, 9 and 30 (the host removed the rest): the next
// message is 8, slot 7 of 00001.MES, which holds the host's texts of
// messages 1 and 9 and of a message 8 it removed.
class OpnoteBesideTheHost : public OpnoteE2e {
 protected:
  void SetUp() override {
    OpnoteE2e::SetUp();
    tree_.WriteFile('C', "GT\\MSGS\\message.ctl", Header(5) + Header(9) + Header(30));
    tree_.WriteFile('C', "GT\\MSGS\\GTMSGS\\00001.MES", kHostTexts + Text(7, "old eight"));
  }
  bool JournalLeft() {
    return std::filesystem::exists(tree_.PathOf('C', "GT\\MSGS") + "/.~GTMSGJ");
  }
  const std::string kHostTexts = Text(8, "host nine") + Text(0, "host one");
};

TEST_F(OpnoteBesideTheHost, KeepsTheHostsTextsAndShowsTheNewOneUnderItsNumber) {
  ASSERT_EQ(Opnote({"new"}).exitCode, 0);
  EXPECT_EQ(Mes("00001.MES"), kHostTexts + Text(7, "\r\nnew \r\n"));
  const auto area = e2e::ReadMessageArea(tree_.PathOf('C', "GT\\MSGS"));
  ASSERT_EQ(area.size(), 4u);
  EXPECT_EQ(area[3].number, 8);
  EXPECT_EQ(area[3].text, "\r\nnew \r\n\r\n");
  EXPECT_EQ(area[1].text, "host nine\r\n");
  EXPECT_FALSE(JournalLeft());
}

TEST_F(OpnoteE2e, WordsThatBeginWithTheSlotMarkOpenNoSlot) {
  // The words line, and a line that a word's own line end begins.
  const std::string mes = Mes("00001.MES");
  ASSERT_EQ(Opnote({"\x18SOM5", "x\n\x18SOM3", "y\r\x18SOM4z"}).exitCode, 0);
  EXPECT_EQ(Mes("00001.MES"), mes + Text(1, "\r\n SOM5 x\n SOM3 y\r SOM4z \r\n"));
  e2e::RunOptions list;
  list.args = {"C:\\GT\\MSGS\\"};
  const e2e::RunResult shown = e2e::Run(tree_, "msglist", list);
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_NE(shown.out.find("\n2 messages\n"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("(no text"), std::string::npos) << shown.out;
}

// A kill, or the power going, at each write of a message in turn; then the
// sysop runs opnote again. What the host shows is always whole: no header
// without its text, the first message there once or not at all, the host's
// texts as they were; and the files end as after unstopped runs.
TEST_F(OpnoteBesideTheHost, AStopOrAPowerCutAtEachWriteLeavesTheAreaWhole) {
  const std::string ctl = Ctl(), mes = Mes("00001.MES");
  auto runUnstopped = [&](const std::vector<std::vector<std::string>>& notes) {
    tree_.WriteFile('C', "GT\\MSGS\\message.ctl", ctl);
    tree_.WriteFile('C', "GT\\MSGS\\GTMSGS\\00001.MES", mes);
    for (const auto& words : notes) EXPECT_EQ(Opnote(words).exitCode, 0);
    return std::make_pair(Ctl(), Mes("00001.MES"));
  };
  const auto again = runUnstopped({{"again"}});
  const auto both = runUnstopped({{"first"}, {"again"}});
  const auto first = runUnstopped({{"first"}});

  for (const char* stop : {"GTSUITE_TEST_STOP_AT_WRITE", "GTSUITE_TEST_POWER_CUT_AT_WRITE"}) {
    int stops = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(stop) + "=" + std::to_string(n));
      ASSERT_LT(n, 30);
      tree_.WriteFile('C', "GT\\MSGS\\message.ctl", ctl);
      tree_.WriteFile('C', "GT\\MSGS\\GTMSGS\\00001.MES", mes);
      e2e::RunOptions o;
      o.env[stop] = std::to_string(n);
      const e2e::RunResult cut = Opnote({"first"}, o);
      if (cut.exitCode == 0) break;
      ++stops;
      ASSERT_EQ(cut.exitCode, -1) << cut.out;
      const auto area = e2e::ReadMessageArea(tree_.PathOf('C', "GT\\MSGS"));
      const bool landed = Ctl() != ctl;
      if (landed) {
        EXPECT_EQ(Ctl(), first.first);
        ASSERT_EQ(area.size(), 4u);
        EXPECT_EQ(area[3].text, "\r\nfirst \r\n\r\n");
      }
      EXPECT_EQ(Mes("00001.MES").substr(0, kHostTexts.size()), kHostTexts);
      EXPECT_EQ(area[1].text, "host nine\r\n");

      ASSERT_EQ(Opnote({"again"}).exitCode, 0);
      const auto& want = landed ? both : again;
      EXPECT_EQ(Ctl(), want.first);
      EXPECT_EQ(Mes("00001.MES"), want.second);
      EXPECT_FALSE(JournalLeft());
    }
    // The old block's rewrite, the journal, the text, the header, the
    // journal's removal.
    EXPECT_GE(stops, 5) << stop;
  }
}

}  // namespace

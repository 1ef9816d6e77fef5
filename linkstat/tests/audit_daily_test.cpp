// linkstat's daily commands end to end on a small board: command words, a
// forced report on a day already run, a week of connects every day, the
// empty week, and the report files checked by the hub's purge program and
// the report file viewer.
//
// The board 012/045 of the standard host. Friday 11 December 2009 is net
// mail day 8379, Thursday 17 December (the report day) 8385.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "dos/testing/bytes.h"

namespace {

using dos::testing::Get16;
using dos::testing::Get32;
using dos::testing::Le16;
using dos::testing::Le32;

constexpr std::size_t kLastRunDay = 3, kLocalNet = 406, kLocalNode = 408, kNodeCount = 416;

const std::string kBanner = "\n linkstat Linkstat.exe version x.03 beta  12/5/90\n\n";
const std::string kPurgeBanner =
    " del old zq*.rrr/lll and ag*.rrr/lll files ver 1.2 10/27/90 \n"
    " must run in \\mailin\\filein on a \"national hub\" to do any good\n";


std::string HostLine(const std::string& date, const std::string& netNode) {
  return date + " 10:00  HOST     " + netNode + " mail session\r\n";
}

class AuditDaily : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeStandardHost();
    tree.MakeDir('C', "MAILOUT\\FILEOUT");
    tree.WriteFile('C', "GT\\gtnet.log", "GT network log\r\nlog started 12/01/09\r\n");
    tree.WriteFile('C', "GT\\routing.bbs", "Routing Instructions\r\nEND\r\n");
    tree.WriteFile('C', "MAILOUT\\gconsol.ctl", "");
    tree.WriteFile('C', "MAILIN\\F8379001.E01", "bag");
  }
  e2e::RunResult Linkstat(const std::string& word, const std::string& day) {
    e2e::RunOptions o;
    o.args = {word};
    o.fakeTime = "2009-12-" + day + " 10:00:00";
    return e2e::Run(tree, "linkstat", o);
  }
  void Install(const std::string& day, int localNet, int localNode) {
    ASSERT_EQ(Linkstat("I", day).exitCode, 0);
    std::string s = State();
    s.replace(kLocalNet, 2, Le16(localNet));
    s.replace(kLocalNode, 2, Le16(localNode));
    tree.WriteFile('C', "GT\\linkstdb.bin", s);
  }
  std::string State() const { return tree.ReadFile('C', "GT\\linkstdb.bin"); }
  std::string FileOut(const std::string& name) const {
    return tree.ReadFile('C', "MAILOUT\\FILEOUT\\" + name);
  }
  std::vector<e2e::StoredMessage> SysopMessages() {
    return e2e::ReadMessageArea(tree.PathOf('C', "GT\\MSGS"));
  }
  // The report file viewer on a file linkstat wrote: shown, not damaged.
  void ExpectViewerShows(const std::string& name) {
    e2e::RunOptions o;
    o.args = {"C:\\MAILOUT\\FILEOUT\\" + name};
    const e2e::RunResult r = e2e::Run(tree, "agview", o);
    EXPECT_EQ(r.exitCode, 0) << name << r.out;
    EXPECT_EQ(r.out.find(" damaged"), std::string::npos) << name << r.out;
  }
  // The hub's purge program run where linkstat writes its report files.
  e2e::RunResult Purge() {
    e2e::RunOptions o;
    o.cwd = tree.PathOf('C', "MAILOUT\\FILEOUT");
    return e2e::Run(tree, "zqpurge", o);
  }
  e2e::BoardTree tree;
};

// Only the first character of the first word counts.
TEST_F(AuditDaily, AnyWordBeginningWithRRunsTheDailyCommand) {
  std::string out, state;
  for (const char* word : {"R", "r", "report", "Run", "rx"}) {
    Install("16", 0, 0);
    const e2e::RunResult r = Linkstat(word, "16");
    EXPECT_EQ(r.exitCode, 0) << word;
    EXPECT_EQ(r.out.substr(0, kBanner.size() + 17), kBanner + " found 1 F bags \n") << word;
    EXPECT_NE(r.out.find(" seeding empty data file \n"), std::string::npos) << word;
    EXPECT_EQ(Get16(State(), kLastRunDay), 8384) << word;
    if (out.empty()) {
      out = r.out;
      state = State();
    }
    EXPECT_EQ(r.out, out) << word;
    EXPECT_EQ(State(), state) << word;
  }
}

// A record of the previous layout is converted on load and reaches the disk
// with the save of the daily run: a national collector whose net and node
// both differ from the default becomes the local one; one that shares the
// default's net stays national, and the local collector becomes 0/0.
TEST_F(AuditDaily, OldRecordConvertedBySavingCommand) {
  struct Case {
    int net, node;
    const char* lines;
    int localNet, localNode, nationalNet, nationalNode;
  };
  const Case cases[] = {
      {123, 45, " updating control file \n national report will now go to 100/100 !!!! \n", 123,
       45, 100, 100},
      {100, 45, " updating control file \n", 0, 0, 100, 45},
      {7, 100, " updating control file \n", 0, 0, 7, 100},
  };
  for (const Case& c : cases) {
    Install("16", 55, 66);
    std::string old = State();
    old[0] = 0;
    old.replace(309, 2, std::string("\x01" "0", 2));
    old.replace(418, 2, Le16(c.net));
    old.replace(420, 2, Le16(c.node));
    tree.WriteFile('C', "GT\\linkstdb.bin", old);
    const e2e::RunResult r = Linkstat("R", "16");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.substr(0, kBanner.size() + std::string(c.lines).size() + 17),
              kBanner + c.lines + " found 1 F bags \n")
        << c.net;
    const std::string s = State();
    EXPECT_EQ(s[0], 1) << c.net;
    EXPECT_EQ(s.substr(309, 2), std::string("\x01" "1", 2)) << c.net;
    EXPECT_EQ(Get16(s, kLocalNet), c.localNet) << c.net;
    EXPECT_EQ(Get16(s, kLocalNode), c.localNode) << c.net;
    EXPECT_EQ(Get16(s, 418), c.nationalNet) << c.net;
    EXPECT_EQ(Get16(s, 420), c.nationalNode) << c.net;
    // Converted once: the next command finds the current layout.
    const e2e::RunResult t = Linkstat("T", "16");
    EXPECT_EQ(t.out, kBanner + " found 1 F bags \n") << c.net;
  }
}

// F is not held back by the once-a-day guard and leaves lastRunDay alone.
TEST_F(AuditDaily, ForcedReportOnADayAlreadyRun) {
  Install("15", 0, 0);
  ASSERT_EQ(Linkstat("R", "15").exitCode, 0);
  ASSERT_EQ(Linkstat("R", "16").exitCode, 0);
  const e2e::RunResult again = Linkstat("r", "16");
  EXPECT_EQ(again.out, kBanner + " found 1 F bags \nprogram has already run once today \n");
  const e2e::RunResult f = Linkstat("f", "16");
  EXPECT_EQ(f.exitCode, 0) << f.out;
  EXPECT_EQ(f.out.find("already run"), std::string::npos);
  EXPECT_NE(f.out.find(" today is the day -- run the report \n"), std::string::npos);
  EXPECT_NE(f.out.find("\n send out national report \n\n"), std::string::npos);
  EXPECT_TRUE(tree.Exists('C', "MAILOUT\\B0001100.100"));
  EXPECT_EQ(Get16(State(), kLastRunDay), 8384);
  EXPECT_EQ(SysopMessages().size(), 2u);
}

// The files are named by the board's own net/node and each goes into its
// own collector's bag, named by that collector's node and net.
TEST_F(AuditDaily, EachFileGoesIntoItsCollectorsBag) {
  tree.WriteFile('C', "GT\\schedule.bbs", "NET=123\r\nNODE=45\r\n");
  Install("16", 7, 8);
  ASSERT_EQ(Linkstat("R", "16").exitCode, 0);
  const e2e::RunResult thu = Linkstat("R", "17");
  ASSERT_EQ(thu.exitCode, 0) << thu.out;
  ASSERT_TRUE(tree.Exists('C', "MAILOUT\\FILEOUT\\AG123045.lll"));
  ASSERT_TRUE(tree.Exists('C', "MAILOUT\\FILEOUT\\AG123045.rrr"));
  EXPECT_EQ(Get32(FileOut("AG123045.rrr"), 5), 123045);
  const std::string local = tree.ReadFile('C', "MAILOUT\\B0001008.007");
  const std::string national = tree.ReadFile('C', "MAILOUT\\B0001100.100");
  EXPECT_EQ(local.substr(0, 2), "PK");
  EXPECT_NE(local.find("AG123045.LLL"), std::string::npos);
  EXPECT_EQ(local.find("AG123045.RRR"), std::string::npos);
  EXPECT_NE(national.find("AG123045.RRR"), std::string::npos);
  EXPECT_EQ(national.find("AG123045.LLL"), std::string::npos);
  EXPECT_FALSE(tree.Exists('C', "MAILOUT\\B0001007.008"));
}

// The four reserved bytes are never interpreted: a daily run and a weekly
// report (saved and reloaded around the national filter) keep them as read;
// an install writes them as zero.
TEST_F(AuditDaily, ReservedBytesKeptAsReadAndZeroAfterInstall) {
  Install("16", 0, 0);
  std::string s = State();
  s.replace(410, 4, "\x01\x02\xFE\xFF");
  tree.WriteFile('C', "GT\\linkstdb.bin", s);
  ASSERT_EQ(Linkstat("R", "16").exitCode, 0);
  EXPECT_EQ(State().substr(410, 4), "\x01\x02\xFE\xFF");
  const e2e::RunResult thu = Linkstat("R", "17");
  ASSERT_EQ(thu.exitCode, 0) << thu.out;
  ASSERT_NE(thu.out.find(" send out national report "), std::string::npos);
  EXPECT_EQ(State().substr(410, 4), "\x01\x02\xFE\xFF");
  ASSERT_EQ(Linkstat("I", "17").exitCode, 0);
  EXPECT_EQ(State().substr(410, 4), std::string(4, '\0'));
}

// The summary goes to the sysop only when messageOnError is set and a
// message can be started; otherwise the run still ends normally.
TEST_F(AuditDaily, SummaryOnlyWhenAskedForAndPossible) {
  struct Case {
    const char* name;
    char messageOnError;
    bool areaMissing;
    std::size_t messages;
    const char* line;  // after the national bag, before the end
  };
  const Case cases[] = {
      {"asked", 1, false, 2, ""},
      {"not asked", 0, false, 1, ""},
      {"no message.ctl", 1, true, 0, "C:\\GT\\MSGS\\message.ctl not found \n"},
  };
  const std::string ctl = tree.ReadFile('C', "GT\\MSGS\\message.ctl");
  for (const Case& c : cases) {
    tree.WriteFile('C', "GT\\MSGS\\message.ctl", ctl);
    tree.WriteFile('C', "GT\\MSGS\\GTMSGS\\00001.MES", "\x18SOM0\r\n  \r\nWelcome.\r\n");
    Install("16", 0, 0);
    std::string s = State();
    s[5] = c.messageOnError;
    tree.WriteFile('C', "GT\\linkstdb.bin", s);
    if (c.areaMissing) std::remove(tree.PathOf('C', "GT\\MSGS\\message.ctl").c_str());
    const e2e::RunResult f = Linkstat("F", "16");
    EXPECT_EQ(f.exitCode, 0) << c.name << f.out;
    const std::string tail = std::string(" file written -- ok \n\n\n") + c.line;
    ASSERT_GE(f.out.size(), tail.size()) << c.name;
    EXPECT_EQ(f.out.substr(f.out.size() - tail.size()), tail) << c.name;
    EXPECT_EQ(SysopMessages().size(), c.messages) << c.name;
    EXPECT_EQ(State()[5], c.messageOnError) << c.name;
  }
}

// F right after an install on a board with no connects, no accepts and no
// sends: both files are the 20-byte empty week, the purge keeps them, and
// the summary shows the counts of that run.
TEST_F(AuditDaily, EmptyWeekFilesPassThePurge) {
  Install("16", 1, 1);
  const e2e::RunResult f = Linkstat("F", "16");
  ASSERT_EQ(f.exitCode, 0) << f.out;
  const std::string stamp = Le32((29 << 25) | (12 << 21) | (16 << 16) | (10 << 11));
  const std::string empty = stamp + "\x03" + Le32(12045) + "\x04" + Le32(0) + "\xFF" + Le32(0) +
                            "\xFF";
  EXPECT_EQ(FileOut("AG012045.lll"), empty);
  EXPECT_EQ(FileOut("AG012045.rrr"), empty);
  EXPECT_TRUE(tree.Exists('C', "MAILOUT\\B0001001.001"));
  EXPECT_TRUE(tree.Exists('C', "MAILOUT\\B0001100.100"));

  ExpectViewerShows("AG012045.lll");
  ExpectViewerShows("AG012045.rrr");
  const e2e::RunResult p = Purge();
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_EQ(p.out, kPurgeBanner + "AG012045.rrr TYPE 3\nAG012045.lll TYPE 3\n");
  EXPECT_EQ(FileOut("AG012045.lll"), empty);
  EXPECT_EQ(FileOut("AG012045.rrr"), empty);

  const std::vector<e2e::StoredMessage> msgs = SysopMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].text,
            "\r\n"
            " You sponsor 0 echos.\r\n"
            " You have 0 echos with no source listed in routing.bbs.\r\n"
            " There are 1 echos with F bags on your board.\r\n"
            " There are 0 echos on your board with F bags and valid accepts.\r\n"
            " There are 0 echos in your routing file\r\n"
            " 0 nodes connect with you for mail.\r\n"
            "\r\n");
}

// A board that connects on each of the seven run days from Friday to
// Thursday shows 7 connect days (run days 8379..8385 are the bits 3 to 1,
// round the byte), and both report files of the week pass the purge.
TEST_F(AuditDaily, WeekOfEveryDayConnectsAndThePurge) {
  tree.WriteFile('C', "GT\\routing.bbs",
                 "Routing Instructions\r\nACCEPT E01/001 -> 006/002\r\n"
                 "ACCEPT E02/001 -> 077/001\r\nEND\r\n");
  tree.WriteFile('C', "MAILIN\\F8379001.E02", "bag");
  tree.WriteFile('C', "MAILIN\\F8379001.E40", "bag");
  tree.WriteFile('C', "MAILOUT\\gconsol.ctl",
                 Le16(6) + Le16(2) + Le16(1) + Le16(1) + Le16(8379) + Le16(6) + Le16(2) +
                     Le16(40) + Le16(1) + Le16(8379));
  Install("11", 1, 1);
  const char* dates[] = {"12/11/09", "12/12/09", "12/13/09", "12/14/09",
                         "12/15/09", "12/16/09", "12/17/09"};
  for (int d = 0; d < 7; ++d) {
    tree.WriteFile('C', "GT\\gtnet.log",
                   tree.ReadFile('C', "GT\\gtnet.log") + HostLine(dates[d], "006/002"));
    const e2e::RunResult r = Linkstat("R", std::to_string(11 + d));
    ASSERT_EQ(r.exitCode, 0) << d << r.out;
    EXPECT_EQ(r.out.find("today is the day") != std::string::npos, d == 6) << d;
  }
  EXPECT_EQ(Get16(State(), kNodeCount), 0);

  for (const char* name : {"AG012045.lll", "AG012045.rrr"}) {
    const std::string b = FileOut(name);
    ASSERT_GE(b.size(), 20u) << name;
    const std::int32_t n = Get32(b, 10);
    ASSERT_GE(n, 1) << name;
    EXPECT_EQ(Get32(b, 15), 6002) << name;  // the lowest key comes first
    EXPECT_EQ(static_cast<int>(b[15 + 4]), 7) << name;
    std::int32_t sends = 0;
    for (std::int32_t i = 0; i < n; ++i) sends += Get16(b, 15 + 9 * i + 7);
    const std::int32_t e = Get32(b, 15 + 9 * n);
    EXPECT_EQ(static_cast<std::int64_t>(b.size()), 20 + 9 * n + 5 * e + 2 * sends) << name;
  }
  // The national file leaves out group 40 and its send.
  EXPECT_EQ(FileOut("AG012045.lll").size(), FileOut("AG012045.rrr").size() + 5 + 2);

  const std::string local = FileOut("AG012045.lll"), national = FileOut("AG012045.rrr");
  ExpectViewerShows("AG012045.lll");
  ExpectViewerShows("AG012045.rrr");
  const e2e::RunResult p = Purge();
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_EQ(p.out, kPurgeBanner + "AG012045.rrr TYPE 3\nAG012045.lll TYPE 3\n");
  EXPECT_EQ(FileOut("AG012045.lll"), local);
  EXPECT_EQ(FileOut("AG012045.rrr"), national);
}

}  // namespace

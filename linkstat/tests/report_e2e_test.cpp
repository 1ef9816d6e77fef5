// End-to-end runs of linkstat's daily collection, weekly report, change
// notices and their stops, on a temporary board dated with libfaketime.
//
// The board 012/045 of the standard host; the week of 14 December 2009:
// Monday is net mail day 8382, Thursday (the report day) 8385.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"
#include "dos/testing/bytes.h"

extern char** environ;

namespace {

using dos::testing::Get16;
using dos::testing::Get32;
using dos::testing::Le16;
using dos::testing::Le32;

constexpr std::int32_t kNoSource = 9999999;
constexpr std::int32_t kSponsored = 8888888;


// A text field of capacity n: its length, the characters, zeros.
std::string Text(const std::string& text, std::size_t capacity) {
  std::string field(capacity + 1, '\0');
  field[0] = static_cast<char>(text.size());
  field.replace(1, text.size(), text);
  return field;
}

struct Send {
  int net, node, group, index, day;
};
std::string Consol(const std::vector<Send>& sends) {
  std::string b;
  for (const Send& s : sends)
    b += Le16(s.net) + Le16(s.node) + Le16(s.group) + Le16(s.index) + Le16(s.day);
  return b;
}

// The current gconsol.ctl: sends to 006/002, 012/034 and 050/001 (one held).
const std::vector<Send> kConsol = {{6, 2, 1, 1, 8381},   {6, 2, 20, 1, 8381},
                                   {12, 34, 1, 2, 8382}, {12, 34, 30, 7, 8380},
                                   {50, 1, 2, 3, 8375},  {50, 1, 5, 10, 9999}};

// A log line: HOST lines name the board at columns 26-32, ACCEP lines at 28-34.
std::string HostLine(const std::string& date, const std::string& netNode) {
  return date + " 10:00  HOST     " + netNode + " mail session\r\n";
}
std::string AcceptLine(const std::string& date, const std::string& netNode) {
  return date + " 10:05  ACCEPTED   " + netNode + " inbound\r\n";
}

// One report file record set, written out as the layout demands.
struct NodeRec {
  std::int32_t key;
  int days, sources, sends;
};
struct EchoRec {
  std::int32_t echo;
  int status;
};
std::string ReportBytes(std::uint32_t stamp, const std::vector<NodeRec>& nodes,
                        const std::vector<EchoRec>& echoes, const std::vector<int>& sends) {
  std::string b = Le32(static_cast<std::int32_t>(stamp)) + "\x03" + Le32(12045) + "\x04" +
                  Le32(static_cast<std::int32_t>(nodes.size())) + "\xFF";
  for (const NodeRec& n : nodes)
    b += Le32(n.key) + std::string(1, static_cast<char>(n.days)) + Le16(n.sources) + Le16(n.sends);
  b += Le32(static_cast<std::int32_t>(echoes.size())) + "\xFF";
  for (const EchoRec& e : echoes) b += Le32(e.echo) + std::string(1, static_cast<char>(e.status));
  for (int s : sends) b += Le16(s);
  return b;
}
std::uint32_t Stamp(int year, int month, int day, int hour, int minute) {
  return (static_cast<std::uint32_t>(year - 1980) << 25) |
         (static_cast<std::uint32_t>(month) << 21) | (static_cast<std::uint32_t>(day) << 16) |
         (static_cast<std::uint32_t>(hour) << 11) | (static_cast<std::uint32_t>(minute) << 5);
}

// linkstdb.bin field offsets.
constexpr std::size_t kLastRunDay = 3, kSeedPending = 2, kLocalNet = 406, kLocalNode = 408,
                      kEchoCount = 414, kNodeCount = 416, kNodes = 423, kNodeDays = 4423,
                      kEchoes = 5423, kEchoSources = 9423, kNationalNet = 418,
                      kNationalNode = 420, kStateSize = 13423;

bool ToolAvailable(const char* path) { return access(path, X_OK) == 0; }

class LinkstatReportE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeStandardHost();
    tree.MakeDir('C', "MAILOUT\\FILEOUT");
    tree.WriteFile('C', "MAILOUT\\gconsol.ctl", Consol(kConsol));
    for (const char* bag : {"MAILIN\\F8381001.E01", "MAILIN\\F8382002.E01", "MAILIN\\F8380007.E30",
                            "MAILIN\\F8381001.E20", "MAILIN\\F8375003.E02"})
      tree.WriteFile('C', bag, "bag");
    tree.WriteFile('C', "GT\\routing.bbs",
                   "; routing of the sample board\r\n"
                   "ACCEPT E09/009 -> 009/009\r\n"
                   "Routing Instructions\r\n"
                   "ACCEPT E01/001-002 -> 006/002\r\n"
                   "$ routeinc.bbs\r\n"
                   "ACCEPT E05/010 $\r\n"
                   "END\r\n"
                   "; never read\r\n");
    tree.WriteFile('C', "GT\\routeinc.bbs",
                   "ACCEPT E20/001 -> 012/034\r\n"
                   "ACCEPT E30/007 -> 012/034\r\n"
                   "; end of the include\r\n");
    tree.WriteFile('C', "GT\\gtnet.log", "GT network log\r\nlog started 12/01/09\r\n");
    tree.WriteFile('C', "GT\\nodelist.bbs",
                   Pad("012/034 Second Board", 61) + "Lee Second        \r\n" +
                       Pad("050/001 Hold Board", 61) + "Kim Hold          \r\n");
    tree.WriteFile('C', "GT\\echolist.bbs",
                   "E02/003R " + Pad("Old Chat", 29) + "\r\n" + "E30/007A " +
                       Pad("Regional Net", 29) + "\r\n" + "E05/010# " + Pad("Board News", 29) +
                       "\r\n");
  }

  static std::string Pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  }

  e2e::RunResult Linkstat(const std::string& letter, const std::string& day,
                          const std::map<std::string, std::string>& env = {}) {
    e2e::RunOptions o;
    o.args = {letter};
    o.fakeTime = "2009-12-" + day + " 10:00:00";
    // The report files are stamped to the two seconds: 10:00:00 however
    // long a loaded machine takes to write them.
    o.stoppedClock = true;
    o.env = env;
    return e2e::Run(tree, "linkstat", o);
  }
  void Install(int localNet = 0, int localNode = 0) {
    ASSERT_EQ(Linkstat("I", "14").exitCode, 0);
    if (localNet != 0) {
      std::string s = tree.ReadFile('C', "GT\\linkstdb.bin");
      s.replace(kLocalNet, 2, Le16(localNet));
      s.replace(kLocalNode, 2, Le16(localNode));
      tree.WriteFile('C', "GT\\linkstdb.bin", s);
    }
  }
  void AppendLog(const std::string& lines) {
    tree.WriteFile('C', "GT\\gtnet.log", tree.ReadFile('C', "GT\\gtnet.log") + lines);
  }
  std::string State() const { return tree.ReadFile('C', "GT\\linkstdb.bin"); }
  std::vector<e2e::StoredMessage> SysopMessages() {
    return e2e::ReadMessageArea(tree.PathOf('C', "GT\\MSGS"));
  }
  std::vector<e2e::StoredMessage> NetMessages() {
    return e2e::ReadMessageArea(tree.PathOf('C', "GT\\NETMAIL"));
  }
  // Output of an inspection tool (unzip, nomarch), run directly, with its
  // exit code in front.
  static std::string Tool(std::vector<std::string> argv) {
    int fds[2];
    if (pipe(fds) != 0) return "?";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    if (rc != 0) return "?";
    int status = 0;
    waitpid(pid, &status, 0);
    return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ":" + out;
  }

  e2e::BoardTree tree;
};

// The local report of Thursday 17 December: nodes sorted by key with the
// source markers last; echoes in the order the exchange sort leaves them.
std::string ThursdayLocal() {
  return ReportBytes(Stamp(2009, 12, 17, 10, 0),
                     {{6002, 4, 2, 2},
                      {12034, 1, 2, 2},
                      {50001, 0, 0, 1},
                      {99001, 1, 0, 0},
                      {kSponsored, 0, 1, 0},
                      {kNoSource, 0, 1, 0}},
                     {{1001, 4}, {1002, 3}, {20001, 4}, {30007, 5}, {5010, 0}, {2003, 10}},
                     {1, 3, 2, 4, 6});
}
// The national one: E20/001 and its send are left out.
std::string ThursdayNational() {
  return ReportBytes(Stamp(2009, 12, 17, 10, 0),
                     {{6002, 4, 2, 1},
                      {12034, 1, 1, 2},
                      {50001, 0, 0, 1},
                      {99001, 1, 0, 0},
                      {kSponsored, 0, 1, 0},
                      {kNoSource, 0, 1, 0}},
                     {{1001, 4}, {1002, 3}, {30007, 5}, {5010, 0}, {2003, 10}}, {1, 2, 3, 5});
}

const char* kWeekLog[] = {
    "",  // Monday's lines are in place before the first run
    "12/15/09", "12/16/09", "12/17/09", "12/18/09", "12/19/09", "12/20/09", "12/21/09",
};

TEST_F(LinkstatReportE2e, WeekOfDailyRunsFromMondayToMonday) {
  Install(1, 1);
  AppendLog(HostLine("12/14/09", "006/002") + AcceptLine("12/14/09", "012/034") +
            HostLine("12/14/09", "000/005") + HostLine("11/30/09", "077/077"));

  // Monday: the first run after the install seeds the echo table.
  e2e::RunResult mon = Linkstat("R", "14");
  EXPECT_EQ(mon.exitCode, 0) << mon.out;
  EXPECT_EQ(mon.out,
            "\n linkstat Linkstat.exe version x.03 beta  12/5/90\n\n"
            " found 5 F bags \n"
            " seeding empty data file \n"
            " error in gtnet.log 000/005\n"
            " found 2 connects to other net/nodes \n"
            " found 5 echos in the routing file \n"
            " found 0 more net/nodes in gconsol.ctl \n");
  std::string s = State();
  ASSERT_EQ(s.size(), kStateSize);
  EXPECT_EQ(s[kSeedPending], 0);
  EXPECT_EQ(Get16(s, kLastRunDay), 8382);
  // Only the sponsored echo survives the day of seeding.
  EXPECT_EQ(Get16(s, kEchoCount), 1);
  EXPECT_EQ(Get32(s, kEchoes), 5010);
  EXPECT_EQ(Get32(s, kEchoSources), kSponsored);
  EXPECT_EQ(Get32(s, kEchoes + 4), 0);
  EXPECT_EQ(Get32(s, kEchoSources + 4), kNoSource);
  EXPECT_EQ(Get16(s, kNodeCount), 2);
  EXPECT_TRUE(tree.Exists('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk"));

  // The same day again: refused, nothing saved.
  e2e::RunResult again = Linkstat("R", "14");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.out.find("program has already run once today \n"), std::string::npos);
  EXPECT_EQ(State(), s);

  // Tuesday and Wednesday: collection only.
  AppendLog(HostLine("12/15/09", "006/002"));
  e2e::RunResult tue = Linkstat("R", "15");
  EXPECT_EQ(tue.exitCode, 0) << tue.out;
  EXPECT_NE(tue.out.find(" found 1 more net/nodes in gconsol.ctl \n"), std::string::npos)
      << tue.out;
  AppendLog(HostLine("12/16/09", "006/002") + HostLine("12/16/09", "099/001"));
  e2e::RunResult wed = Linkstat("R", "16");
  EXPECT_EQ(wed.exitCode, 0) << wed.out;
  EXPECT_EQ(wed.out.find("today is the day"), std::string::npos);
  EXPECT_FALSE(tree.Exists('C', "MAILOUT\\FILEOUT\\AG012045.rrr"));
  s = State();
  EXPECT_EQ(Get16(s, kEchoCount), 6);
  EXPECT_EQ(Get16(s, kNodeCount), 4);

  // Thursday: the report.
  AppendLog(HostLine("12/17/09", "006/002"));
  e2e::RunResult thu = Linkstat("R", "17");
  EXPECT_EQ(thu.exitCode, 0) << thu.out;
  EXPECT_EQ(thu.out,
            "\n linkstat Linkstat.exe version x.03 beta  12/5/90\n\n"
            " found 5 F bags \n"
            " found 1 connects to other net/nodes \n"
            " found 5 echos in the routing file \n"
            " found 0 more net/nodes in gconsol.ctl \n"
            " today is the day -- run the report \n"
            " you sponsor 1 echo(s)\n"
            " you have 1 echos with no source listed\n"
            "\n send out local report \n\n"
            " putting data in file for 6 nodes \n"
            " putting data in file for 6 echos \n"
            " file written -- ok \n"
            "\n\n"
            "\n send out national report \n\n"
            " putting data in file for 6 nodes \n"
            " putting data in file for 5 echos \n"
            " file written -- ok \n"
            "\n\n");
  EXPECT_EQ(tree.ReadFile('C', "MAILOUT\\FILEOUT\\AG012045.lll"), ThursdayLocal());
  EXPECT_EQ(tree.ReadFile('C', "MAILOUT\\FILEOUT\\AG012045.rrr"), ThursdayNational());

  s = State();
  EXPECT_EQ(Get16(s, kLastRunDay), 8385);
  EXPECT_EQ(Get16(s, kNodeCount), 0);
  EXPECT_EQ(Get32(s, kNodes), 0);
  // The week's sorted echo table stays, the national filter does not.
  const std::int32_t sorted[] = {1001, 1002, 20001, 30007, 5010, 2003};
  const std::int32_t sources[] = {6002, 6002, 12034, 12034, kSponsored, kNoSource};
  ASSERT_EQ(Get16(s, kEchoCount), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Get32(s, kEchoes + 4 * i), sorted[i]) << i;
    EXPECT_EQ(Get32(s, kEchoSources + 4 * i), sources[i]) << i;
  }
  // And the whole record, byte for byte.
  std::string expected = std::string("\x01\x01\x00", 3) + Le16(8385) + "\x01" +
                         Text("routing.bbs", 100) + Text("log started 12/01/09", 100) +
                         Text("12/17/09 10:00  HOST     006/002 mail session", 100) +
                         Text("1", 96) + Le16(1) + Le16(1) + std::string(4, '\0') + Le16(6) +
                         Le16(0) + Le16(100) + Le16(100) + "C" + std::string(5000, '\0');
  for (int i = 0; i < 1000; ++i) expected += Le32(i < 6 ? sorted[i] : 0);
  for (int i = 0; i < 1000; ++i) expected += Le32(i < 6 ? sources[i] : kNoSource);
  EXPECT_EQ(s, expected);

  std::vector<e2e::StoredMessage> msgs = SysopMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].from, "Linkstat.exe ");
  EXPECT_EQ(msgs[1].subject, "Routing Report");
  EXPECT_EQ(msgs[1].to, e2e::StandardSysopName());
  EXPECT_EQ(msgs[1].text,
            "\r\n"
            " You sponsor 1 echos.\r\n"
            " You have 1 echos with no source listed in routing.bbs.\r\n"
            " There are 5 echos with F bags on your board.\r\n"
            " There are 5 echos on your board with F bags and valid accepts.\r\n"
            " There are 5 echos in your routing file\r\n"
            " 6 nodes connect with you for mail.\r\n"
            "\r\n");

  const std::string localBag = tree.PathOf('C', "MAILOUT\\B0001001.001");
  const std::string nationalBag = tree.PathOf('C', "MAILOUT\\B0001100.100");
  ASSERT_TRUE(tree.Exists('C', "MAILOUT\\B0001001.001"));
  ASSERT_TRUE(tree.Exists('C', "MAILOUT\\B0001100.100"));
  EXPECT_EQ(tree.ReadFile('C', "MAILOUT\\B0001100.100").substr(0, 2), "PK");
  if (ToolAvailable("/usr/bin/unzip")) {
    EXPECT_EQ(Tool({"/usr/bin/unzip", "-tq", nationalBag}).substr(0, 2), "0:");
    EXPECT_EQ(Tool({"/usr/bin/unzip", "-p", nationalBag, "AG012045.RRR"}),
              "0:" + ThursdayNational());
    EXPECT_EQ(Tool({"/usr/bin/unzip", "-p", localBag, "AG012045.LLL"}), "0:" + ThursdayLocal());
  }

  // Friday to Monday: collection only; the new week's node table fills again.
  for (int d = 4; d <= 7; ++d) {
    AppendLog(HostLine(kWeekLog[d], "006/002"));
    e2e::RunResult r = Linkstat("R", std::to_string(14 + d));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("today is the day"), std::string::npos) << d;
  }
  s = State();
  EXPECT_EQ(Get16(s, kLastRunDay), 8389);
  ASSERT_EQ(Get16(s, kNodeCount), 3);
  EXPECT_EQ(Get32(s, kNodes), 6002);
  // Friday to Monday are the run days 8386..8389: bits 2 to 5.
  EXPECT_EQ(static_cast<unsigned char>(s[kNodeDays]), 0x3C);
  EXPECT_EQ(SysopMessages().size(), 2u);
  EXPECT_EQ(tree.ReadFile('C', "MAILOUT\\FILEOUT\\AG012045.rrr"), ThursdayNational());
}

TEST_F(LinkstatReportE2e, UpdateOnAWeekdayWritesTheLocalFileOnly) {
  Install();
  AppendLog(HostLine("12/14/09", "006/002"));
  ASSERT_EQ(Linkstat("R", "14").exitCode, 0);
  e2e::RunResult tue = Linkstat("U", "15");
  EXPECT_EQ(tue.exitCode, 0) << tue.out;
  EXPECT_EQ(tue.out.find("today is the day"), std::string::npos);
  EXPECT_NE(tue.out.find(" putting data in file for 5 nodes \n putting data in file for 6 echos \n"
                         " file written -- ok \n"),
            std::string::npos)
      << tue.out;
  const std::string local = tree.ReadFile('C', "MAILOUT\\FILEOUT\\AG012045.lll");
  EXPECT_EQ(local.substr(0, 5),
            Le32(static_cast<std::int32_t>(Stamp(2009, 12, 15, 10, 0))) + "\x03");
  EXPECT_EQ(local.size(), 20u + 9 * 5 + 5 * 6 + 2 * 5);
  EXPECT_FALSE(tree.Exists('C', "MAILOUT\\FILEOUT\\AG012045.rrr"));
  EXPECT_FALSE(tree.Exists('C', "MAILOUT\\B0001100.100"));
  EXPECT_EQ(SysopMessages().size(), 1u);
  EXPECT_EQ(Get16(State(), kLastRunDay), 8383);
}

TEST_F(LinkstatReportE2e, UpdateOnThursdayReportsWithoutSummary) {
  Install();
  ASSERT_EQ(Linkstat("R", "16").exitCode, 0);
  e2e::RunResult thu = Linkstat("U", "17");
  EXPECT_EQ(thu.exitCode, 0) << thu.out;
  EXPECT_NE(thu.out.find(" send out national report "), std::string::npos);
  EXPECT_EQ(thu.out.find(" send out local report "), std::string::npos);
  EXPECT_TRUE(tree.Exists('C', "MAILOUT\\B0001100.100"));
  EXPECT_EQ(SysopMessages().size(), 1u);
  EXPECT_EQ(Get16(State(), kNodeCount), 0);
}

TEST_F(LinkstatReportE2e, ForcedReportTwiceOnOneDay) {
  Install();
  ASSERT_EQ(Linkstat("R", "15").exitCode, 0);
  const std::int32_t lastRun = Get16(State(), kLastRunDay);
  // A national bag made by the ARC archiver is extended with the same one.
  tree.WriteFile('C', "MAILOUT\\old.txt", "last week\r\n");
  e2e::RunOptions arc;
  arc.args = {"C:\\MAILOUT\\B0001100.100", "C:\\MAILOUT\\old.txt"};
  ASSERT_EQ(e2e::Run(tree, "pkarc", arc).exitCode, 0);
  ASSERT_NE(tree.ReadFile('C', "MAILOUT\\B0001100.100")[0], 'P');

  for (int round = 1; round <= 2; ++round) {
    e2e::RunResult f = Linkstat("F", "16");
    EXPECT_EQ(f.exitCode, 0) << f.out;
    EXPECT_NE(f.out.find(" today is the day -- run the report \n"), std::string::npos);
    EXPECT_EQ(Get16(State(), kLastRunDay), lastRun);
    EXPECT_EQ(SysopMessages().size(), 1u + round);
  }
  const std::string bag = tree.PathOf('C', "MAILOUT\\B0001100.100");
  if (ToolAvailable("/usr/bin/nomarch")) {
    EXPECT_EQ(Tool({"/usr/bin/nomarch", "-t", bag}).substr(0, 2), "0:");
    const std::string listing = Tool({"/usr/bin/nomarch", "-l", bag});
    EXPECT_NE(listing.find("old.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("ag012045.rrr"), std::string::npos) << listing;
  }
  // An R on the same day still runs: F left lastRunDay alone.
  e2e::RunResult r = Linkstat("R", "16");
  EXPECT_EQ(r.out.find("already run"), std::string::npos);
}

// The notices of a changed gconsol.ctl, with M alone.
TEST_F(LinkstatReportE2e, ChangeNoticesAlone) {
  Install();
  const std::string state = State();
  const std::string backup = Consol({{6, 2, 1, 1, 8381},
                                     {6, 2, 20, 1, 8300},
                                     {12, 34, 1, 2, 8382},
                                     {12, 34, 2, 3, 8300},
                                     {50, 1, 5, 10, 8300}});
  tree.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", backup);
  e2e::RunResult m = Linkstat("M", "14");
  EXPECT_EQ(m.exitCode, 0) << m.out;
  EXPECT_EQ(m.out,
            "\n linkstat Linkstat.exe version x.03 beta  12/5/90\n\n"
            " found 5 F bags \n"
            "012/034 del E02/003\n"
            "050/001 del E05/010\n"
            "012/034 add E30/007\n"
            "050/001 add E02/003\n"
            " sending message to 012/034\n"
            " sending message to 050/001\n");
  EXPECT_EQ(State(), state);
  EXPECT_EQ(tree.ReadFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk"), Consol(kConsol));

  std::vector<e2e::StoredMessage> msgs = NetMessages();
  ASSERT_EQ(msgs.size(), 3u);
  const std::string head =
      "  \r\nHi ! \r\n    \r\n"
      "This message is being sent to you to let you know that a change has \r\n"
      "been made in the g-bag you get from this board.\r\n   \r\n";
  const std::string tail =
      "  \r\n This message generated by :. \r\n  \r\n"
      "    Linkstat.exe version x.03 beta  12/5/90\r\n  \r\n";
  EXPECT_EQ(msgs[1].from, e2e::StandardSysopName());
  EXPECT_EQ(msgs[1].to, "Lee Second        ");
  EXPECT_EQ(msgs[1].subject, "Netmail Change");
  EXPECT_EQ(msgs[1].destNet, 12);
  EXPECT_EQ(msgs[1].destNode, 34);
  EXPECT_EQ(msgs[1].text, head + " E02/003 " + Pad("Old Chat", 29) +
                              " is not in your G bag \r\n"
                              "         echolist status is Retired\r\n"
                              "         Last bag on this system is 7 days old\r\n\r\n"
                              " E30/007 " +
                              Pad("Regional Net", 29) +
                              " is in your G bag \r\n"
                              "         echolist status is  Echo is active on the echo list\r\n"
                              "         Last bag on this system is 2 days old\r\n\r\n" +
                              tail);
  EXPECT_EQ(msgs[2].to, "Kim Hold          ");
  EXPECT_EQ(msgs[2].destNet, 50);
  EXPECT_EQ(msgs[2].destNode, 1);
  EXPECT_EQ(
      msgs[2].text,
      head + " E05/010 " + Pad("Board News", 29) +
          " is not in your G bag \r\n"
          "         echolist status is Renumbered to another echo number\r\n"
          "         There have not been any bags for this echo on this system in 30 days\r\n\r\n"
          " E02/003 " +
          Pad("Old Chat", 29) +
          " is in your G bag \r\n"
          "         echolist status is Retired\r\n"
          "         Last bag on this system is 7 days old\r\n\r\n" +
          tail);

  // Unchanged now: nothing more is sent.
  e2e::RunResult again = Linkstat("M", "14");
  EXPECT_EQ(again.out.find("sending"), std::string::npos);
  EXPECT_EQ(NetMessages().size(), 3u);
}

// E01/002's only bag is the last of the inventory (names in order); its age
// is still found, and an echo missing from echolist.bbs is told as such.
TEST_F(LinkstatReportE2e, NoticeOfTheLastBagInTheInventory) {
  Install();
  std::vector<Send> backup = kConsol;
  backup.erase(backup.begin() + 2);  // 012/034 E01/002
  tree.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", Consol(backup));
  e2e::RunResult m = Linkstat("M", "16");
  EXPECT_EQ(m.exitCode, 0) << m.out;
  EXPECT_NE(m.out.find("012/034 add E01/002\n sending message to 012/034\n"), std::string::npos)
      << m.out;
  std::vector<e2e::StoredMessage> msgs = NetMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_NE(msgs[1].text.find(" E01/002  not in echolist.bbs  is in your G bag \r\n"
                              "         echolist status is Not on the echo list\r\n"
                              "         Last bag on this system is 2 days old\r\n\r\n"),
            std::string::npos)
      << msgs[1].text;
}

// One message per board means per net and node as the file holds them: a
// damaged entry 000/1000 shares its key net * 1000 + node with 001/000, but
// not its board.
TEST_F(LinkstatReportE2e, NoticesGoToEachNetAndNodeApart) {
  Install();
  tree.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk",
                 Consol({{0, 1000, 1, 1, 8380}, {1, 0, 1, 2, 8380}}) + Consol(kConsol));
  e2e::RunResult m = Linkstat("M", "14");
  EXPECT_EQ(m.exitCode, 0) << m.out;
  EXPECT_EQ(m.out,
            "\n linkstat Linkstat.exe version x.03 beta  12/5/90\n\n"
            " found 5 F bags \n"
            "000/1000 del E01/001\n"
            "001/000 del E01/002\n"
            " sending message to 000/1000\n"
            " sending message to 001/000\n");
  std::vector<e2e::StoredMessage> msgs = NetMessages();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[1].destNet, 0);
  EXPECT_EQ(msgs[1].destNode, 1000);
  EXPECT_NE(msgs[1].text.find(" E01/001 "), std::string::npos);
  EXPECT_EQ(msgs[1].text.find(" E01/002 "), std::string::npos);
  EXPECT_EQ(msgs[2].destNet, 1);
  EXPECT_EQ(msgs[2].destNode, 0);
  EXPECT_NE(msgs[2].text.find(" E01/002 "), std::string::npos);
}

// Without a net mail area every board's later notices try again; the backup
// is replaced all the same, so the changes are not told twice.
TEST_F(LinkstatReportE2e, NoticesWithoutANetMailArea) {
  Install();
  std::filesystem::remove(tree.PathOf('C', "GT\\NETMAIL\\message.ctl"));
  tree.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk",
                 Consol({{12, 34, 2, 3, 8300}, {12, 34, 9, 9, 8300}}));
  e2e::RunResult m = Linkstat("M", "14");
  EXPECT_EQ(m.exitCode, 0) << m.out;
  const std::string failed =
      "C:\\GT\\NETMAIL\\message.ctl not found \n put net mail message function failed \n";
  EXPECT_NE(m.out.find("012/034 del E02/003\n012/034 del E09/009\n"), std::string::npos) << m.out;
  const std::string attempt = " sending message to 012/034\n" + failed;
  EXPECT_NE(m.out.find(attempt + attempt), std::string::npos) << m.out;
  EXPECT_NE(m.out.find(" sending message to 050/001\n" + failed), std::string::npos) << m.out;
  EXPECT_EQ(tree.ReadFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk"), Consol(kConsol));
}

TEST_F(LinkstatReportE2e, TooManyNoticesStopBeforeTheBackupIsReplaced) {
  Install();
  std::vector<Send> many;
  for (int i = 0; i < 3000; ++i) many.push_back({7, 7, i / 1000, i % 1000, 8380});
  tree.WriteFile('C', "MAILOUT\\gconsol.ctl", Consol(many));
  const std::string backup = Consol({{1, 1, 1, 1, 8380}});
  tree.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", backup);
  const std::string state = State();
  e2e::RunResult m = Linkstat("R", "14");
  EXPECT_EQ(m.exitCode, 1);
  EXPECT_NE(m.out.find(" to many messages to send, I can only handle 3000 entries \n\n"
                       " ******************* ERROR *****************\n"),
            std::string::npos);
  EXPECT_EQ(tree.ReadFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk"), backup);
  EXPECT_EQ(State(), state);
  EXPECT_EQ(NetMessages().size(), 1u);
  std::vector<e2e::StoredMessage> msgs = SysopMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_NE(msgs[1].text.find(" to many gconsol.ctl change messages to send, 3000 is the max. "),
            std::string::npos);
}

// A report that cannot be written stops the run; the report directory holds
// no partial file and the state is the one saved before the national file.
TEST_F(LinkstatReportE2e, ReportDirectoryMissing) {
  Install();
  ASSERT_EQ(Linkstat("R", "16").exitCode, 0);
  std::filesystem::remove_all(tree.PathOf('C', "MAILOUT\\FILEOUT"));
  e2e::RunResult thu = Linkstat("R", "17");
  EXPECT_EQ(thu.exitCode, 3) << thu.out;
  EXPECT_NE(thu.out.find("Runtime error 3 at WriteReportFile.\n"), std::string::npos) << thu.out;
  const std::string s = State();
  EXPECT_EQ(Get16(s, kLastRunDay), 8384);
  EXPECT_GT(Get16(s, kNodeCount), 0);
  EXPECT_EQ(SysopMessages().size(), 1u);
}

TEST_F(LinkstatReportE2e, ArchiverMissingStopsWithTheErrorBox) {
  Install();
  ASSERT_EQ(Linkstat("R", "16").exitCode, 0);
  e2e::RunResult thu = Linkstat("R", "17", {{"PATH", "/nonexistent"}});
  EXPECT_EQ(thu.exitCode, 1) << thu.out;
  EXPECT_NE(thu.out.find(" file written -- ok \n\npkzip not found , program halted \n\n"
                         " ******************* ERROR *****************\n"),
            std::string::npos)
      << thu.out;
  // The whole national file is there; the next run sends it again.
  const std::string rrr = tree.ReadFile('C', "MAILOUT\\FILEOUT\\AG012045.rrr");
  EXPECT_EQ(rrr.substr(4, 1), "\x03");
  EXPECT_EQ(Get16(State(), kLastRunDay), 8384);
  std::vector<e2e::StoredMessage> msgs = SysopMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_NE(msgs[1].text.find("pkzip not found on dos path "), std::string::npos);
}

// Temporaries a killed rewrite left of files a run may not rewrite (the
// restart record, the report files, an unchanged backup) go at the start of
// the next run once stale; a fresh one, of a rewrite under way, stays.
TEST_F(LinkstatReportE2e, StaleTemporariesOfEveryRewrittenFileGoAtStart) {
  Install();
  tree.MakeDir('C', "gt_e_dir.all\\lnkhold");
  const std::string stale[] = {
      tree.PathOf('C', "GT") + "/.~linkstdb.day.~AB12CD",
      tree.PathOf('C', "GT") + "/.~linkstdb.bin.~AB12CD",
      tree.PathOf('C', "MAILOUT\\FILEOUT") + "/.~AG012045.lll.~AB12CD",
      tree.PathOf('C', "MAILOUT\\FILEOUT") + "/.~AG012045.rrr.~AB12CD",
      tree.PathOf('C', "gt_e_dir.all\\lnkhold") + "/.~gconsol.bbk.~AB12CD",
  };
  const std::string fresh = tree.PathOf('C', "GT") + "/.~linkstdb.day.~EF34GH";
  // The run's clock says 10:00 on 14 December 2009, local time.
  const auto stamp = [](const std::string& path, int minutesPast9) {
    std::tm t{};
    t.tm_year = 2009 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 9;
    t.tm_min = minutesPast9;
    t.tm_isdst = -1;
    const utimbuf times{std::mktime(&t), std::mktime(&t)};
    return ::utime(path.c_str(), &times) == 0;
  };
  for (const std::string& path : stale) {
    std::ofstream(path) << "half";
    ASSERT_TRUE(stamp(path, 55));
  }
  std::ofstream(fresh) << "under way";
  ASSERT_TRUE(stamp(fresh, 60));
  // M rewrites none of them: the start clears them all the same.
  ASSERT_EQ(Linkstat("M", "14").exitCode, 0);
  for (const std::string& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(std::filesystem::exists(fresh));
}

// A damaged state whose node count runs past the table stops with 201.
TEST_F(LinkstatReportE2e, StateCountsOutOfRange) {
  Install();
  std::string s = State();
  s.replace(kNodeCount, 2, Le16(1500));
  tree.WriteFile('C', "GT\\linkstdb.bin", s);
  e2e::RunResult r = Linkstat("R", "17");
  EXPECT_EQ(r.exitCode, 201) << r.out;
  EXPECT_EQ(State(), s);
}

// A gconsol.ctl out of net/node order (edited by hand) gives notices and a
// report the merges make of it, never a crash or a file that does not add up.
TEST_F(LinkstatReportE2e, ConsolidationOutOfOrder) {
  Install();
  ASSERT_EQ(Linkstat("R", "15").exitCode, 0);
  const std::vector<Send> shuffled = {{50, 1, 2, 3, 8375},
                                      {12, 34, 30, 7, 8380},
                                      {6, 2, 1, 1, 8381},
                                      {12, 34, 1, 2, 8382},
                                      {6, 2, 20, 1, 8381}};
  tree.WriteFile('C', "MAILOUT\\gconsol.ctl", Consol(shuffled));
  e2e::RunResult f = Linkstat("F", "16");
  EXPECT_EQ(f.exitCode, 0) << f.out;
  const std::string rrr = tree.ReadFile('C', "MAILOUT\\FILEOUT\\AG012045.rrr");
  ASSERT_GE(rrr.size(), 20u);
  const std::int32_t n = Get32(rrr, 10);
  std::int32_t sends = 0;
  for (std::int32_t i = 0; i < n; ++i) sends += Get16(rrr, 15 + 9 * i + 7);
  const std::int32_t e = Get32(rrr, 15 + 9 * n);
  EXPECT_EQ(static_cast<std::int64_t>(rrr.size()), 20 + 9 * n + 5 * e + 2 * sends);
  EXPECT_EQ(rrr[19 + 9 * n], '\xFF');
}

}  // namespace

// ---- a report day stopped anywhere and run again

// What a report day leaves for the sysop and the collectors.
struct DayOutcome {
  std::string local, national, state, localBag, nationalBag;
  std::vector<std::string> sysopMessages, netMessages;
  bool restartRecordLeft = false;
};

class LinkstatStoppedReportDay : public LinkstatReportE2e {
 protected:
  // Monday to Wednesday run as usual; the Thursday's log lines are in place.
  void SetUp() override {
    LinkstatReportE2e::SetUp();
    tree.WriteFile('C', "GT\\routeinc.bbs",
                   tree.ReadFile('C', "GT\\routeinc.bbs") + "ACCEPT E07/007 -> 077/001\r\n");
    Install(1, 1);
    AppendLog(HostLine("12/14/09", "006/002") + AcceptLine("12/14/09", "012/034"));
    for (const char* day : {"14", "15", "16"}) {
      AppendLog(HostLine("12/" + std::string(day) + "/09", "099/001"));
      ASSERT_EQ(Linkstat("R", day).exitCode, 0);
    }
    AppendLog(HostLine("12/17/09", "006/002"));
    // An echo joins on the report day: it gets its source (077/001, a board
    // not yet among the nodes) only at the next collection, so a repeat that
    // collected on top of the stopped day would report one node more.
    tree.WriteFile('C', "MAILIN\\F8385007.E07", "bag");
    // The local collector's bag already holds a file of another program.
    e2e::RunOptions zip;
    zip.args = {"C:\\MAILOUT\\B0001001.001", "C:\\GT\\routing.bbs"};
    zip.fakeTime = "2009-12-16 12:00:00";
    ASSERT_EQ(e2e::Run(tree, "pkzip", zip).exitCode, 0);
    wednesday = tree.Drive('C');
  }

  // A fresh board as Wednesday left it.
  std::unique_ptr<e2e::BoardTree> Board() {
    auto board = std::make_unique<e2e::BoardTree>();
    std::filesystem::copy(wednesday, board->Drive('C'),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    return board;
  }

  // Thursday's R on a stopped clock, so that repeats stamp alike.
  static e2e::RunResult Thursday(e2e::BoardTree& board,
                                 std::map<std::string, std::string> env = {}) {
    return Thursday(board, "R", std::move(env));
  }
  // The same with another command letter (F).
  static e2e::RunResult Thursday(e2e::BoardTree& board, const std::string& letter,
                                 std::map<std::string, std::string> env) {
    e2e::RunOptions o;
    o.args = {letter};
    o.fakeTime = "2009-12-17 10:00:00";
    o.stoppedClock = true;
    o.env = env;
    return e2e::Run(board, "linkstat", o);
  }

  static std::string Bag(e2e::BoardTree& board, const std::string& name) {
    if (!board.Exists('C', "MAILOUT\\" + name)) return "(none)";
    const std::string path = board.PathOf('C', "MAILOUT\\" + name);
    // The entries' names in order and their contents; their stamps are the
    // files' Linux times, which no repeat can give again.
    return Tool({"/usr/bin/unzip", "-Z1", path}) + Tool({"/usr/bin/unzip", "-p", path});
  }

  // The messages a reader can read. A header that a stop inside the message
  // writer left without its text is the writer's own concern, with tests of
  // its own (it also takes a number); here each message must be there,
  // whole, once.
  static std::vector<std::string> Messages(const std::string& areaDir) {
    std::vector<std::string> shown;
    for (const e2e::StoredMessage& m : e2e::ReadMessageArea(areaDir))
      if (!m.text.empty())
        shown.push_back(m.from + "|" + m.subject + "|" + m.date + "|" + m.time + "|" + m.text);
    return shown;
  }

  static DayOutcome Outcome(e2e::BoardTree& board) {
    DayOutcome o;
    o.local = board.ReadFile('C', "MAILOUT\\FILEOUT\\AG012045.lll");
    o.national = board.ReadFile('C', "MAILOUT\\FILEOUT\\AG012045.rrr");
    o.state = board.ReadFile('C', "GT\\linkstdb.bin");
    o.localBag = Bag(board, "B0001001.001");
    o.nationalBag = Bag(board, "B0001100.100");
    o.sysopMessages = Messages(board.PathOf('C', "GT\\MSGS"));
    o.netMessages = Messages(board.PathOf('C', "GT\\NETMAIL"));
    o.restartRecordLeft = board.Exists('C', "GT\\linkstdb.day");
    return o;
  }

  static void ExpectSame(const DayOutcome& got, const DayOutcome& want, const std::string& how) {
    EXPECT_EQ(got.local, want.local) << how;
    EXPECT_EQ(got.national, want.national) << how;
    EXPECT_EQ(got.state, want.state) << how;
    EXPECT_EQ(got.localBag, want.localBag) << how;
    EXPECT_EQ(got.nationalBag, want.nationalBag) << how;
    EXPECT_EQ(got.sysopMessages, want.sysopMessages) << how;
    EXPECT_EQ(got.netMessages, want.netMessages) << how;
    EXPECT_FALSE(got.restartRecordLeft) << how;
  }

  void SweepEveryWrite(const std::string& letter, const std::vector<std::string>& ways);

  // What an unstopped Thursday's R leaves, on a board of its own.
  DayOutcome UnstoppedDay() {
    auto plain = Board();
    const e2e::RunResult r = Thursday(*plain);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return Outcome(*plain);
  }

  std::filesystem::path wednesday;
};

// The report day of the letter stopped at each of its writes by each of the
// ways, then run again: the repeat gives what an unstopped day gives.
void LinkstatStoppedReportDay::SweepEveryWrite(const std::string& letter,
                                               const std::vector<std::string>& ways) {
  auto plain = Board();
  const e2e::RunResult unstopped = Thursday(*plain, letter, {});
  ASSERT_EQ(unstopped.exitCode, 0) << unstopped.out;
  ASSERT_NE(unstopped.out.find("today is the day"), std::string::npos);
  const DayOutcome want = Outcome(*plain);
  ASSERT_EQ(want.sysopMessages.size(), 2u);
  ASSERT_NE(want.national, "");

  // Count the day's writes: the first stop point the run gets through.
  int writes = 0;
  for (int n = 1; n < 100; ++n) {
    auto board = Board();
    if (Thursday(*board, letter, {{"GTSUITE_TEST_STOP_AT_WRITE", std::to_string(n)}}).exitCode ==
        0) {
      writes = n - 1;
      break;
    }
  }
  // The bags, both report files, the restart record, the saves, the summary.
  ASSERT_GE(writes, 10);

  for (int n = 1; n <= writes; ++n) {
    for (const std::string& stop : ways) {
      const std::string how = letter + " " + stop + "=" + std::to_string(n);
      auto board = Board();
      const e2e::RunResult first = Thursday(*board, letter, {{stop, std::to_string(n)}});
      // A failed write that the day reports and gets past is not a stop.
      if (first.exitCode == 0) continue;
      const e2e::RunResult again = Thursday(*board, letter, {});
      ASSERT_EQ(again.exitCode, 0) << how << "\n" << first.out << "\n" << again.out;
      ExpectSame(Outcome(*board), want, how);
      // And the day is done: a third run of R is refused.
      if (letter == "R") {
        EXPECT_NE(Thursday(*board).out.find("program has already run once today "),
                  std::string::npos)
            << how;
      }
    }
  }
}

TEST_F(LinkstatStoppedReportDay, EveryWriteStoppedAndRunAgainGivesTheUnstoppedDay) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  SweepEveryWrite("R", {"GTSUITE_TEST_STOP_AT_WRITE", "GTSUITE_TEST_FAIL_AT_WRITE"});
}

// A power cut at each write takes back what was not yet forced to the
// disk; the run again still gives the unstopped day.
TEST_F(LinkstatStoppedReportDay, APowerCutAtEveryWriteAndRunAgainGivesTheUnstoppedDay) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  SweepEveryWrite("R", {"GTSUITE_TEST_POWER_CUT_AT_WRITE"});
}

// A forced report keeps the restart record too: stopped anywhere, F again
// gives one report and one summary.
TEST_F(LinkstatStoppedReportDay, EveryWriteOfAForcedReportStoppedAndRunAgain) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  SweepEveryWrite("F", {"GTSUITE_TEST_STOP_AT_WRITE", "GTSUITE_TEST_FAIL_AT_WRITE"});
}

// The stops a sysop meets, mended before the run again.
TEST_F(LinkstatStoppedReportDay, ReadOnlyReportFilesStopTheDayAndTheRepeatIsWhole) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  auto plain = Board();
  ASSERT_EQ(Thursday(*plain).exitCode, 0);
  const DayOutcome want = Outcome(*plain);
  for (const char* name : {"AG012045.lll", "AG012045.rrr"}) {
    auto board = Board();
    const std::string rel = std::string("MAILOUT\\FILEOUT\\") + name;
    board->WriteFile('C', rel, "old");
    const std::string path = board->PathOf('C', rel);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    const e2e::RunResult first = Thursday(*board);
    EXPECT_EQ(first.exitCode, 5) << name << "\n" << first.out;
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ASSERT_EQ(Thursday(*board).exitCode, 0) << name;
    ExpectSame(Outcome(*board), want, name);
  }
}

TEST_F(LinkstatStoppedReportDay, FileOutBeingAFileStopsBeforeAnyReport) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  auto plain = Board();
  ASSERT_EQ(Thursday(*plain).exitCode, 0);
  const DayOutcome want = Outcome(*plain);
  auto board = Board();
  std::filesystem::remove_all(board->PathOf('C', "MAILOUT\\FILEOUT"));
  board->WriteFile('C', "MAILOUT\\FILEOUT", "not a directory");
  EXPECT_NE(Thursday(*board).exitCode, 0);
  std::filesystem::remove(board->PathOf('C', "MAILOUT\\FILEOUT"));
  board->MakeDir('C', "MAILOUT\\FILEOUT");
  ASSERT_EQ(Thursday(*board).exitCode, 0);
  ExpectSame(Outcome(*board), want, "FILEOUT");
}

// ---- an archiver that fails

// The environment that puts the stand-in archivers first on PATH; mode and
// bag as fake_archiver.cpp takes them.
std::map<std::string, std::string> FakeArchivers(e2e::BoardTree& board, const std::string& mode,
                                                 const std::string& bag) {
  const std::string dir = board.Root() + "/fakebin";
  std::filesystem::create_directories(dir);
  for (const char* name : {"pkzip", "pkarc"})
    if (!std::filesystem::is_symlink(dir + "/" + name))
      std::filesystem::create_symlink(FAKE_ARCHIVER, dir + "/" + name);
  return {{"PATH", dir + ":" + e2e::BinDir()},
          {"FAKE_ARCHIVER", mode},
          {"FAKE_ARCHIVER_BAG", bag},
          {"FAKE_ARCHIVER_REAL", e2e::BinDir()},
          {"FAKE_ARCHIVER_TARGET", board.PathOf('C', "MAILOUT\\" + bag)},
          {"FAKE_ARCHIVER_DIR", board.Root()}};
}

// The stand-in's sign that it runs (a minute at the most).
bool WaitFor(const std::string& path) {
  for (int i = 0; i < 6000 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(path);
}

std::string NotPacked(const std::string& bag, const std::string& file) {
  return " C:\\mailout\\" + bag + " does not hold " + file + " , program halted \n";
}

// A bag the archiver did not make whole, with the report in it, stops the
// day with exit code 1 and the bag named; the day is not taken as run, so
// the run again packs it and sends the one summary.
TEST_F(LinkstatStoppedReportDay, AFailedArchiverStopsTheDayAndTheRepeatPacksTheBag) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  const DayOutcome want = UnstoppedDay();
  struct Case {
    const char* mode;
    const char* bag;
    const char* file;
    bool removeBag;  // the sysop clears a damaged bag before the run again
  } cases[] = {
      {"fail", "B0001001.001", "AG012045.lll", false},  // a zip bag there already
      {"fail", "B0001100.100", "AG012045.rrr", false},  // no bag yet
      {"nothing", "B0001001.001", "AG012045.lll", false},
      {"nothing", "B0001100.100", "AG012045.rrr", false},
      {"damage", "B0001100.100", "AG012045.rrr", true},
  };
  for (const Case& c : cases) {
    const std::string how = std::string(c.mode) + " " + c.bag;
    auto board = Board();
    const e2e::RunResult first = Thursday(*board, FakeArchivers(*board, c.mode, c.bag));
    EXPECT_EQ(first.exitCode, 1) << how << "\n" << first.out;
    EXPECT_NE(first.out.find(NotPacked(c.bag, c.file)), std::string::npos) << how << first.out;
    EXPECT_EQ(Get16(board->ReadFile('C', "GT\\linkstdb.bin"), kLastRunDay), 8384) << how;
    if (c.removeBag) std::filesystem::remove(board->PathOf('C', std::string("MAILOUT\\") + c.bag));
    const e2e::RunResult again = Thursday(*board);
    EXPECT_EQ(again.exitCode, 0) << how << "\n" << again.out;
    EXPECT_EQ(again.out.find("already run"), std::string::npos) << how;
    ExpectSame(Outcome(*board), want, how);
  }
}

// The real ARC archiver on a damaged ARC bag: the same stop, and once the
// sysop has taken the bag away the run again makes a new one.
TEST_F(LinkstatStoppedReportDay, ADamagedArcBagStopsTheDay) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  const DayOutcome want = UnstoppedDay();
  auto board = Board();
  board->WriteFile('C', "MAILOUT\\B0001100.100",
                   std::string("\x1A\x02", 2) + "OLD.TXT" + std::string(6, '\0') + Le32(500) +
                       "short");
  const e2e::RunResult first = Thursday(*board);
  EXPECT_EQ(first.exitCode, 1) << first.out;
  EXPECT_NE(first.out.find(NotPacked("B0001100.100", "AG012045.rrr")), std::string::npos)
      << first.out;
  std::filesystem::remove(board->PathOf('C', "MAILOUT\\B0001100.100"));
  ASSERT_EQ(Thursday(*board).exitCode, 0);
  ExpectSame(Outcome(*board), want, "damaged ARC bag");
}

// A whole ARC bag extended by the real ARC archiver passes the check.
TEST_F(LinkstatStoppedReportDay, AnArcBagExtendedWholeCompletesTheDay) {
  auto board = Board();
  board->WriteFile('C', "MAILOUT\\old.txt", "last week\r\n");
  e2e::RunOptions arc;
  arc.args = {"C:\\MAILOUT\\B0001100.100", "C:\\MAILOUT\\old.txt"};
  ASSERT_EQ(e2e::Run(*board, "pkarc", arc).exitCode, 0);
  const e2e::RunResult thu = Thursday(*board);
  EXPECT_EQ(thu.exitCode, 0) << thu.out;
  EXPECT_EQ(Get16(board->ReadFile('C', "GT\\linkstdb.bin"), kLastRunDay), 8385);
  EXPECT_FALSE(board->Exists('C', "GT\\linkstdb.day"));
}

// F keeps the restart record as the report day does: stopped by its
// archiver, F again packs the bag and sends one summary in all.
TEST_F(LinkstatReportE2e, AFailedArchiverStopsAForcedReportAndFAgainSendsOneSummary) {
  Install();
  ASSERT_EQ(Linkstat("R", "15").exitCode, 0);
  const std::int16_t lastRun = Get16(State(), kLastRunDay);
  e2e::RunResult f = Linkstat("F", "16", FakeArchivers(tree, "fail", "B0001100.100"));
  EXPECT_EQ(f.exitCode, 1) << f.out;
  EXPECT_NE(f.out.find(NotPacked("B0001100.100", "AG012045.rrr")), std::string::npos) << f.out;
  EXPECT_TRUE(tree.Exists('C', "GT\\linkstdb.day"));
  e2e::RunResult again = Linkstat("F", "16");
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(SysopMessages().size(), 2u);
  EXPECT_EQ(Get16(State(), kLastRunDay), lastRun);
  EXPECT_FALSE(tree.Exists('C', "GT\\linkstdb.day"));
  EXPECT_EQ(tree.ReadFile('C', "MAILOUT\\B0001100.100").substr(0, 2), "PK");
}

// An F stopped after the day's R keeps its record through an R refused
// as run: the record is F's to finish, and F again ends it.
TEST_F(LinkstatStoppedReportDay, AStoppedForcedReportOutlivesARefusedRun) {
  auto board = Board();
  ASSERT_EQ(Thursday(*board).exitCode, 0);
  const std::string afterR = board->ReadFile('C', "GT\\linkstdb.bin");
  ASSERT_EQ(Thursday(*board, "F", FakeArchivers(*board, "fail", "B0001100.100")).exitCode, 1);
  ASSERT_TRUE(board->Exists('C', "GT\\linkstdb.day"));
  const e2e::RunResult r = Thursday(*board);
  EXPECT_NE(r.out.find("program has already run once today "), std::string::npos) << r.out;
  EXPECT_TRUE(board->Exists('C', "GT\\linkstdb.day"));
  ASSERT_EQ(Thursday(*board, "F", {}).exitCode, 0);
  EXPECT_FALSE(board->Exists('C', "GT\\linkstdb.day"));
  // R's summary and F's, one each.
  EXPECT_EQ(e2e::ReadMessageArea(board->PathOf('C', "GT\\MSGS")).size(), 3u);
  EXPECT_EQ(Get16(board->ReadFile('C', "GT\\linkstdb.bin"), kLastRunDay),
            Get16(afterR, kLastRunDay));
}

// A custom install while a report day holds the state waits for that run
// to end, so the run's save cannot undo the install.
TEST_F(LinkstatStoppedReportDay, ACustomInstallWaitsForARunUnderWay) {
  auto board = Board();
  const std::string started = board->Root() + "/started";
  e2e::RunResult day;
  std::thread reportDay(
      [&] { day = Thursday(*board, FakeArchivers(*board, "block", "B0001100.100")); });
  // The report day is in its national archiver, holding linkstdb.bin.
  const bool held = WaitFor(started);
  e2e::RunResult install;
  std::atomic<bool> installed{false};
  std::thread custom([&] {
    e2e::RunOptions o;
    o.args = {"C"};
    o.input = "y\n123/045\n000/000\nC\n\ny\n";
    o.fakeTime = "2009-12-17 10:00:00";
    install = e2e::Run(*board, "linkstat", o);
    installed = true;
  });
  // An install that does not wait is done well within this time.
  for (int i = 0; i < 300 && !installed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(installed) << "the install did not wait for the report day";
  std::ofstream(board->Root() + "/release") << "go";
  reportDay.join();
  custom.join();
  ASSERT_TRUE(held);
  EXPECT_EQ(day.exitCode, 0) << day.out;
  EXPECT_EQ(install.exitCode, 0) << install.out;
  const std::string s = board->ReadFile('C', "GT\\linkstdb.bin");
  EXPECT_EQ(Get16(s, kNationalNet), 123);
  EXPECT_EQ(Get16(s, kNationalNode), 45);
  EXPECT_EQ(Get16(s, kLastRunDay), 0);
  EXPECT_EQ(s[kSeedPending], 1);
}

// A report day held up in its archiver (a paused terminal) while a writer
// outside the lock replaces linkstdb.bin keeps its own week: the tables
// that come back after the national file are the ones it saved, so its
// summary and its state are those of an unpaused day.
TEST_F(LinkstatStoppedReportDay, AStateReplacedOutsideTheLockDoesNotTakeTheWeek) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  const DayOutcome want = UnstoppedDay();
  auto board = Board();
  const std::string started = board->Root() + "/started";
  e2e::RunResult day;
  std::thread reportDay(
      [&] { day = Thursday(*board, FakeArchivers(*board, "block", "B0001100.100")); });
  EXPECT_TRUE(WaitFor(started));
  // An old copy put back over the file, renamed into place: no sysop
  // messages, an empty week.
  const std::string path = board->PathOf('C', "GT\\linkstdb.bin");
  std::string old = board->ReadFile('C', "GT\\linkstdb.bin");
  old[5] = 0;
  old.replace(kNodeCount, 2, Le16(0));
  std::ofstream(path + ".new", std::ios::binary) << old;
  std::filesystem::rename(path + ".new", path);
  std::ofstream(board->Root() + "/release") << "go";
  reportDay.join();
  EXPECT_EQ(day.exitCode, 0) << day.out;
  ExpectSame(Outcome(*board), want, "replaced while held");
}

// A daily run on another day takes up a forced report stopped that day: it
// collects from the state the report started from, not on top of the
// report's half-done tables, and ends the record.
TEST_F(LinkstatStoppedReportDay, ADailyRunTakesUpAStoppedForcedReport) {
  const auto friday = [](e2e::BoardTree& board, const std::string& letter,
                         const std::map<std::string, std::string>& env) {
    e2e::RunOptions o;
    o.args = {letter};
    o.fakeTime = "2009-12-18 10:00:00";
    o.env = env;
    return e2e::Run(board, "linkstat", o);
  };
  auto plain = Board();
  ASSERT_EQ(friday(*plain, "R", {}).exitCode, 0);
  auto board = Board();
  ASSERT_EQ(friday(*board, "F", FakeArchivers(*board, "fail", "B0001100.100")).exitCode, 1);
  ASSERT_TRUE(board->Exists('C', "GT\\linkstdb.day"));
  const e2e::RunResult r = friday(*board, "R", {});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(board->ReadFile('C', "GT\\linkstdb.bin"), plain->ReadFile('C', "GT\\linkstdb.bin"));
  EXPECT_FALSE(board->Exists('C', "GT\\linkstdb.day"));
}

// ---- two runs at once

// Runs the letter twice at the same moment on the board.
std::pair<e2e::RunResult, e2e::RunResult> TwoAtOnce(e2e::BoardTree& board,
                                                    const std::string& letter,
                                                    const std::string& time) {
  e2e::RunOptions o;
  o.args = {letter};
  o.fakeTime = time;
  e2e::RunResult a, b;
  std::thread other([&] { b = e2e::Run(board, "linkstat", o); });
  a = e2e::Run(board, "linkstat", o);
  other.join();
  return {a, b};
}

TEST_F(LinkstatStoppedReportDay, TwoReportDaysAtOnceGiveOneSummary) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  auto plain = Board();
  ASSERT_EQ(Thursday(*plain).exitCode, 0);
  const DayOutcome want = Outcome(*plain);
  for (int round = 1; round <= 5; ++round) {
    auto board = Board();
    auto [a, b] = TwoAtOnce(*board, "R", "2009-12-17 10:00:00");
    ASSERT_EQ(a.exitCode, 0) << a.out;
    ASSERT_EQ(b.exitCode, 0) << b.out;
    const std::string refused = "program has already run once today ";
    EXPECT_NE(
        (a.out.find(refused) == std::string::npos) + (b.out.find(refused) == std::string::npos), 2)
        << round;
    const DayOutcome got = Outcome(*board);
    // The report files carry the time of writing, which the two runs need not share.
    EXPECT_EQ(got.sysopMessages.size(), want.sysopMessages.size()) << round;
    EXPECT_EQ(got.state, want.state) << round;
    EXPECT_EQ(got.local.size(), want.local.size()) << round;
    EXPECT_EQ(got.national.size(), want.national.size()) << round;
    EXPECT_FALSE(got.restartRecordLeft) << round;
  }
}

TEST_F(LinkstatReportE2e, TwoChangeNoticeRunsAtOnceSendEachNoticeOnce) {
  Install();
  const std::string backup = Consol({{6, 2, 1, 1, 8381},
                                     {6, 2, 20, 1, 8300},
                                     {12, 34, 1, 2, 8382},
                                     {12, 34, 2, 3, 8300},
                                     {50, 1, 5, 10, 8300}});
  const std::size_t before = NetMessages().size();
  for (int round = 1; round <= 5; ++round) {
    tree.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", backup);
    auto [a, b] = TwoAtOnce(tree, "M", "2009-12-14 10:00:00");
    EXPECT_EQ(a.exitCode, 0) << a.out;
    EXPECT_EQ(b.exitCode, 0) << b.out;
    // Two boards changed: two notices a round, whichever run sends them.
    EXPECT_EQ(NetMessages().size(), before + 2 * static_cast<std::size_t>(round)) << round;
  }
}

// A restart record of another day (a report day stopped and never run again
// that day) is dropped: the day runs from the state on disk.
TEST_F(LinkstatStoppedReportDay, ARestartRecordOfAnotherDayIsDropped) {
  if (!ToolAvailable("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  auto plain = Board();
  ASSERT_EQ(Thursday(*plain).exitCode, 0);
  const DayOutcome want = Outcome(*plain);
  auto board = Board();
  std::string record = Le16(8378) + Le32(-1) + std::string(kStateSize, '\0');
  board->WriteFile('C', "GT\\linkstdb.day", record);
  ASSERT_EQ(Thursday(*board).exitCode, 0);
  ExpectSame(Outcome(*board), want, "last week's record");
}

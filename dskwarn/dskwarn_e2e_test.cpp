// dskwarn run on a board tree; exact free space comes from small tmpfs
// drives where the test may mount them.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "harness.h"

namespace {

// Compared byte for byte, so the blanks before the line ends count.
const char kUsage[] =
    " dskwarn.exe  version x.01 10/6/90 \n"
    " syntax: dskwarn limit limit limit limit limit ......\n"
    "     where \"limit\" is K bytes on the drive  C: D: E: ..... \n"
    "     entere 0 to \"not check\" \n"
    " error levels 0 = all ok, 1 = disk full, 2 = internal error \n"
    " checks disks for \"full\" condition. It puts a sysop message \n"
    " in the sysop message area if one is found.\n"
    "\n"
    "      GT 1600 only !!!!! \n";

// Each test gets its own tree with the standard host. Its sysop area already holds one message, so
// a count of 1 means that the run left nothing and a new message is the second.
class DskwarnRun : public ::testing::Test {
 protected:
  void SetUp() override { tree_.MakeStandardHost(); }
  e2e::RunResult Warn(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    e2e::RunOptions options;
    options.args = std::move(args);
    options.env = std::move(env);
    // A fixed clock lets the date and time stored in a message be compared exactly.
    options.fakeTime = "2009-12-16 10:00:00";
    return e2e::Run(tree_, "dskwarn", options);
  }
  std::vector<e2e::StoredMessage> SysopArea() {
    return e2e::ReadMessageArea(tree_.PathOf('C', "GT\\MSGS"));
  }
  e2e::BoardTree tree_;
};

TEST_F(DskwarnRun, NoParametersShowsTheUsageWithoutAHost) {
  e2e::RunOptions options;
  // Run shows the usage before it loads the host configuration, so the missing GTPATH must not
  // matter.
  options.unsetEnv = {"GTPATH"};
  const e2e::RunResult r = e2e::Run(tree_, "dskwarn", options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kUsage);
}

TEST_F(DskwarnRun, ParametersAreReadAfterTheHostIsLoaded) {
  e2e::RunOptions options;
  options.args = {"x"};
  options.unsetEnv = {"GTPATH"};
  // The parameter x alone would give exit code 2; the 3 shows that loading the host failed first.
  EXPECT_EQ(e2e::Run(tree_, "dskwarn", options).exitCode, 3);
}

TEST_F(DskwarnRun, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Thirty zeros fill the limit table, so the 7 is refused for its place although it is a valid
  // number.
  std::vector<std::string> thirtyOne(30, "0");
  thirtyOne.push_back("7");
  // The output is compared whole: "500 lots 300" shows no line for C:, because all parameters are
  // read before the first drive is checked.
  const Case cases[] = {
      {{"500", "lots", "300"}, "parameter lots not recognized \n"},
      {{"1K"}, "parameter 1K not recognized \n"},
      {{"99999999999"}, "parameter 99999999999 not recognized \n"},
      {thirtyOne, "parameter 7 not recognized \n"},
      // D: is not on the drive map; C: is not checked.
      {{"0", "5"}, " disk D: is not a valid drive on your system \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    const e2e::RunResult r = Warn(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, c.out);
    // Only the message that came with the tree: a halt leaves no report.
    EXPECT_EQ(SysopArea().size(), 1u);
  }
}

// The largest limit is always reached, whatever the disk holds, so this
// needs no exact free space.
TEST_F(DskwarnRun, DriveAtItsLimitLeavesASysopMessage) {
  const e2e::RunResult r = Warn({"2147483647"});
  EXPECT_EQ(r.exitCode, 0);
  std::smatch m;
  // The free space depends on the machine, so the pattern captures it for the comparison with the
  // message text below.
  ASSERT_TRUE(std::regex_match(
      r.out, m,
      std::regex(" disk C: has ([0-9]+) k-bytes free \\( alarm at 2147483647 \\) \n"
                 " \\(on node 0 \\) \n")))
      << r.out;
  const auto messages = SysopArea();
  ASSERT_EQ(messages.size(), 2u);
  // The first message belongs to the standard tree.
  const e2e::StoredMessage& msg = messages[1];
  EXPECT_EQ(msg.number, 2);
  EXPECT_EQ(msg.from, "Dskwarn Program");
  EXPECT_EQ(msg.to, "Pat Sample");
  EXPECT_EQ(msg.subject, "Information");
  EXPECT_EQ(msg.date, "12/16/09");
  EXPECT_EQ(msg.time, "10:00");
  // The captured figure ties the message to the console line. The last empty line comes from the
  // closing MessageText call with an empty string.
  EXPECT_EQ(msg.text, " One or more disks are filling up : \r\n Drive C: has " + m[1].str() +
                          " K-bytes free \r\n\r\n");
}

TEST_F(DskwarnRun, WithoutALanTheNodeLineIsEmpty) {
  // Replaces the standard configuration with one whose LN= has no value, which the program takes
  // as no lan.
  tree_.WriteFile('C', "GT\\gt.cnf",
                  "SM=C:\\GT\\MSGS\\\r\nDD=C:\\GT\\FILES\\\r\nLO=C:\\GT\\LOGS\\\r\n"
                  "MP=C:\\GT\\MSGS\\\r\nCM=1\r\nBB=C:\\GT\\BBS\\\r\nLN=\r\nLR=C:\\GT\\\r\n");
  const e2e::RunResult r = Warn({"2147483647"});
  EXPECT_EQ(r.exitCode, 0);
  // The second line end after the drive line is the empty line written in place of the node
  // number.
  EXPECT_TRUE(std::regex_match(r.out, std::regex(" LN= shows no lan present \n"
                                                 " disk C: has [0-9]+ k-bytes free "
                                                 "\\( alarm at 2147483647 \\) \n\n")))
      << r.out;
  EXPECT_EQ(SysopArea().size(), 2u);
}

TEST_F(DskwarnRun, NoMessageAreaMeansNoReportButStillExitZero) {
  const std::string ctl = tree_.PathOf('C', "GT\\MSGS\\message.ctl");
  // Without message.ctl the message cannot be started, so LeaveReport returns before it prints the
  // node line.
  ASSERT_EQ(::unlink(ctl.c_str()), 0);
  const e2e::RunResult r = Warn({"2147483647"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex(" disk C: has [0-9]+ k-bytes free "
                                                 "\\( alarm at 2147483647 \\) \n"
                                                 "C:\\\\GT\\\\MSGS\\\\message.ctl not found \n")))
      << r.out;
  // The failed attempt must not create the file either.
  EXPECT_FALSE(tree_.Exists('C', "GT\\MSGS\\message.ctl"));
}

// Two drives on one 1 M tmpfs: exactly 1024 K free on each.
class DskwarnTmpfs : public DskwarnRun {
 protected:
  // The tree has to exist first, since the mount point lies under its root. A skip in SetUp keeps
  // the test body from running, but TearDown still runs.
  void SetUp() override {
    DskwarnRun::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    mountPoint_ = tree_.Root() + "/small_disk";
    ASSERT_EQ(::mkdir(mountPoint_.c_str(), 0755), 0);
    if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    // Set only after a successful mount, so that TearDown never unmounts something that was not
    // mounted.
    mounted_ = true;
  }
  void TearDown() override {
    // MNT_DETACH takes the mount out of the tree even while it is in use. This happens before
    // tree_ is destroyed.
    if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  // F: is left out of the map on purpose: the last case below needs it to be invalid.
  std::map<std::string, std::string> Drives() {
    return {{"DOS_DRIVE_D", mountPoint_}, {"DOS_DRIVE_E", mountPoint_}};
  }
  std::string mountPoint_;
  bool mounted_ = false;
};

TEST_F(DskwarnTmpfs, FreeSpaceAgainstLimits) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string message;  // empty: none left
  };
  // The limits 1023, 1024 and 1025 surround the 1024 K that are free: only the first is below it
  // and raises no alarm. The leading 0 skips C:, whose free space is not known.
  const Case cases[] = {
      {{"0", "1023", "-1"}, " disk D: has 1024 k-bytes free ( alarm at 1023 ) \n", ""},
      {{"0", "1024", "1"},
       " disk D: has 1024 k-bytes free ( alarm at 1024 ) \n"
       " disk E: has 1024 k-bytes free ( alarm at 1 ) \n"
       " (on node 0 ) \n",
       " One or more disks are filling up : \r\n Drive D: has 1024 K-bytes free \r\n\r\n"},
      {{"0", "5000", "1025"},
       " disk D: has 1024 k-bytes free ( alarm at 5000 ) \n"
       " disk E: has 1024 k-bytes free ( alarm at 1025 ) \n"
       " (on node 0 ) \n",
       " One or more disks are filling up : \r\n Drive D: has 1024 K-bytes free \r\n"
       " Drive E: has 1024 K-bytes free \r\n\r\n"},
      // An invalid drive after one in alarm stops before any report.
      {{"0", "5000", "0", "5"},
       " disk D: has 1024 k-bytes free ( alarm at 5000 ) \n"
       " disk F: is not a valid drive on your system \n",
       ""},
  };
  // All cases share one tree, so messages pile up. The count starts with the tree's own message
  // and grows by one for each case that leaves a report.
  std::size_t expected = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const e2e::RunResult r = Warn(c.args, Drives());
    // Only the case with four arguments reaches the invalid F:, so the number of arguments picks
    // the exit code.
    EXPECT_EQ(r.exitCode, c.args.size() == 4 ? 2 : 0);
    EXPECT_EQ(r.out, c.out);
    const auto messages = SysopArea();
    if (!c.message.empty()) ++expected;
    ASSERT_EQ(messages.size(), expected);
    if (!c.message.empty()) {
      // The newest message is the last one in the area.
      EXPECT_EQ(messages.back().text, c.message);
      EXPECT_EQ(messages.back().subject, "Information");
    }
  }
}

}  // namespace

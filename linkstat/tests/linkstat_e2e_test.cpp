// linkstat run as the sysop runs it: help, unknown letters, install, custom
// install, show setup, the missing or damaged data file, the F-bag stop and
// the once-a-day refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness.h"
#include "linkstat/tests/texts.h"

namespace {

// 16 December 2009 (a Wednesday) is net mail day 8384 by the host's count.
constexpr const char* kWednesday = "2009-12-16 10:00:00";
constexpr int kWednesdayDay = 8384;

// Printed once the host configuration has been read and before the letter is examined, so an
// unknown letter still shows it, while the help and a configuration fault do not.
const std::string kBanner = "\n linkstat Linkstat.exe version x.03 beta  12/5/90\n\n";

// Follows the specific reason when the program itself gives up with exit code 1. Runtime errors
// such as 100 and 201 end without it.
const std::string kFatalBox =
    "\n"
    " ******************* ERROR *****************\n"
    "         No report sent/data taken \n"
    "  please fix this so the program can run \n"
    " *******************************************\n"
    "\n";

// Stores v low byte first, so 8384 (0x20C0) becomes C0 20. It changes a copy and returns it, which
// lets calls be nested; off + 1 must lie inside the string.
std::string Put16(std::string b, std::size_t off, int v) {
  b[off] = static_cast<char>(v & 0xFF);
  b[off + 1] = static_cast<char>((v >> 8) & 0xFF);
  return b;
}

// The record a standard install writes for a host on drive C:.
std::string FreshState() {
  // The zero fill already supplies the last run day at offset 3, the echo and node counts at 414
  // and 416, and a local collector of 0/0, which means none.
  std::string b(13423, '\0');
  b[0] = b[1] = b[2] = 1;  // current format, initialised, seed pending
  b[5] = 1;                // messages on error
  // Texts are stored as a length byte followed by a field of fixed size; 11 is the length of
  // "routing.bbs", and the unused rest stays zero.
  b[6] = 11;
  b.replace(7, 11, "routing.bbs");
  b[309] = 1;
  b[310] = '1';
  b = Put16(b, 418, 100);  // national collector 100/100
  b = Put16(b, 420, 100);
  b[422] = 'C';
  for (std::size_t off = 9423; off < 13423; off += 4) {  // every source NoSource (9999999)
    // 9999999 is 0x0098967F, so the bytes in file order are 7F 96 98 00; the last one is already
    // zero from the fill.
    b[off] = '\x7F';
    b[off + 1] = '\x96';
    b[off + 2] = '\x98';
  }
  return b;
}

// Each test has a board tree of its own, and runs within a test pass data to each other only
// through the files in it. The clock is fixed, so bag ages and the once-a-day rule give the same
// result on any date.
class Linkstat : public ::testing::Test {
 protected:
  void SetUp() override { tree.MakeStandardHost(); }
  // Without input a prompt meets end of input at once, which some tests rely on.
  e2e::RunResult Run(std::vector<std::string> args, std::string input = {}) {
    e2e::RunOptions o;
    o.args = std::move(args);
    o.input = std::move(input);
    o.fakeTime = kWednesday;
    return e2e::Run(tree, "linkstat", o);
  }
  std::string State() { return tree.ReadFile('C', "GT\\linkstdb.bin"); }
  void Bag(char drive, const std::string& name) { tree.WriteFile(drive, "mailin\\" + name, "bag"); }
  // The standard host's area already holds one message, so a count of 1 means linkstat wrote none
  // and its first message is at index 1.
  std::size_t SysopMessages() { return e2e::ReadMessageArea(tree.PathOf('C', "GT\\MSGS")).size(); }
  e2e::BoardTree tree;
};

TEST_F(Linkstat, WithoutArgumentShowsHelpWithItsPager) {
  const auto r = Run({}, "\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "\n"
            " generates simple mail connect report \n"
            "       GT 1600 only !! \n"
            "\n"
            " syntax:   linkstat cmd \n"
            "\n"
            " cmd =  C  -> custom install \n"
            "              for non-std setups : net mail drive, report point etc.\n"
            "\n"
            "        I  -> standard install \n"
            "              RUN ONCE before putting in batch file \n"
            "\n"
            "        F  -> force a report right now \n"
            "              used for testing the setup, will send sysop message.\n"
            "\n"
            "        R  -> run normaly in mail batch file \n"
            "              the program will run on the 4th day of the week. \n"
            "              It is designed to run in your mail batch file just before\n"
            "              your bagger run and just before logsave. \n"
            "\n"
            "\n"
            " -- hit enter for more -- "
            "\n"
            "        U  -> same as R except update the AG files every day \n"
            "              file attach still only done on 4th day of week \n"
            "\n"
            "        D  -> show setup\n"
            "\n"
            "        M  -> generate gconsole.ctl messages only. \n"
            "              (optional: run after each fanoutr run) \n"
            "\n");
  // Nothing of the host is read for the help, not even its configuration.
  tree.WriteFile('C', "GT\\gt.cnf", "");
  // The configuration is now empty and the pager gets no answer, yet the help still ends with 1
  // and not with a runtime error.
  EXPECT_EQ(Run({}).exitCode, 1);
}

TEST_F(Linkstat, UnknownLetterIsReportedAndEndsWithZero) {
  for (const char* word : {"x", "xyz", "?", "0"}) {
    const auto r = Run({word});
    EXPECT_EQ(r.exitCode, 0) << word;
    EXPECT_EQ(r.out, kBanner + " command line not recognized \n") << word;
  }
  EXPECT_FALSE(tree.Exists('C', "GT\\linkstdb.bin"));
}

TEST_F(Linkstat, HostConfigurationFaultComesBeforeTheBanner) {
  // A bad schedule.bbs stops even an install, with exit code 2, before anything is printed under
  // the banner or written to disk.
  tree.WriteFile('C', "GT\\schedule.bbs", "NET=12\r\n");
  const auto r = Run({"i"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out.find("linkstat Linkstat"), std::string::npos);
  EXPECT_FALSE(tree.Exists('C', "GT\\linkstdb.bin"));
}

TEST_F(Linkstat, InstallWritesAFreshStateEveryTime) {
  auto r = Run({"install"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(State(), FreshState());
  // Offset 414 is the echo count. The 7 must be gone after the second install, which shows that an
  // existing record is replaced and not merged. Only the first letter of the command counts, in
  // either case, and further arguments are ignored.
  tree.WriteFile('C', "GT\\linkstdb.bin", Put16(FreshState(), 414, 7));
  r = Run({"I", "extra"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(State(), FreshState());
}

TEST_F(Linkstat, EveryCommandButInstallNeedsTheDataFile) {
  for (const char* letter : {"t", "D", "R", "U", "F", "M"}) {
    const auto r = Run({letter});
    EXPECT_EQ(r.exitCode, 1) << letter;
    EXPECT_EQ(r.out, kBanner +
                         " the main data file C:\\GT\\linkstdb.bin is missing \n"
                         " please run the install procedure to fix this.\n" +
                         kFatalBox)
        << letter;
  }
  // Six stops have left the count at 1: with no data file the error goes to the screen only,
  // unlike the stop for missing F bags, which also writes to the sysop.
  EXPECT_EQ(SysopMessages(), 1u);
  EXPECT_FALSE(tree.Exists('C', "GT\\linkstdb.bin"));
}

TEST_F(Linkstat, CustomInstallThenShowSetup) {
  tree.Drive('D');
  // The bags lie on D: alone, so the later count of 2 proves that the inventory follows the drive
  // chosen in the dialog.
  Bag('D', "F8384123.E01");
  Bag('D', "F8380001.E02");
  // The answers are, in order: go ahead, national collector 12/34, no local collector, drive d, an
  // empty line that keeps routing.bbs, and no messages on a crash. The drive letter is stored as
  // typed, in lower case.
  auto r = Run({"c"}, "y\n12/34\n000/000\nd\n\nn\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kBanner + std::string(linkstat::testing::kCustomInstallDialog));
  std::string expected = Put16(Put16(FreshState(), 418, 12), 420, 34);
  expected[422] = 'd';
  expected[5] = 0;
  EXPECT_EQ(State(), expected);

  r = Run({"D"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kBanner +
                       " found 2 F bags \n"
                       "Linkstat.exe version x.03 beta  12/5/90\n"
                       " today is net mail day " +
                       std::to_string(kWednesdayDay) +
                       "\n"
                       " the last run was on net mail day 0\n"
                       " your gtpath is C:\\GT\\\n"
                       " your name is Pat Sample\n"
                       " you send the national data file to 012/034\n"
                       " you do not send out a local data file \n"
                       " you run netmail on drive d:\n"
                       " your main routing file is routing.bbs\n"
                       " you do not get messages when the program crashes \n");
  EXPECT_EQ(State(), expected);
}

TEST_F(Linkstat, DeclinedCustomInstallTouchesNothing) {
  auto r = Run({"C"}, "n\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            kBanner + " do you realy want to initialize the data file ?  data file not touched \n");
  EXPECT_FALSE(tree.Exists('C', "GT\\linkstdb.bin"));
  // Last run day 77 differs from a fresh record, so a rewrite of the file would show in the
  // comparison.
  const std::string old = Put16(FreshState(), 3, 77);
  tree.WriteFile('C', "GT\\linkstdb.bin", old);
  EXPECT_EQ(Run({"C"}).exitCode, 0);  // no answer at all
  EXPECT_EQ(State(), old);
}

TEST_F(Linkstat, CustomInstallStoppedByEndOfInputLeavesTheFile) {
  const std::string old = Put16(FreshState(), 3, 77);
  tree.WriteFile('C', "GT\\linkstdb.bin", old);
  // Input ends after the national collector. The record is written only once the dialog is
  // complete, so the old file must be intact after error 100.
  const auto r = Run({"C"}, "y\n1/1\n");
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_NE(r.out.find("Runtime error 100 at "), std::string::npos);
  EXPECT_EQ(State(), old);
}

TEST_F(Linkstat, ShowSetupAfterInstallAndConversionOfAnOldRecord) {
  Bag('C', "F8384123.E01");
  EXPECT_EQ(Run({"i"}).exitCode, 0);
  std::string old = Put16(Put16(FreshState(), 418, 123), 420, 45);
  // A first byte of 0 marks the old format, whose collector at 418 and 420 becomes the local one,
  // here 123/045, while the national report is redirected to 100/100.
  old[0] = 0;
  tree.WriteFile('C', "GT\\linkstdb.bin", old);
  const auto r = Run({"d"});
  EXPECT_EQ(r.exitCode, 0);
  const std::string start = kBanner +
                            " updating control file \n"
                            " national report will now go to 100/100 !!!! \n"
                            " found 1 F bags \n"
                            "Linkstat.exe version x.03 beta  12/5/90\n"
                            " today is net mail day 8384\n"
                            " the last run was on net mail day 0\n";
  EXPECT_EQ(r.out.substr(0, start.size()), start);
  EXPECT_NE(r.out.find(" you send the national data file to 100/100\n"
                       " you send the local data file to 123/045\n"),
            std::string::npos);
  // D never saves: the conversion is repeated until a command that saves.
  EXPECT_EQ(State(), old);
}

TEST_F(Linkstat, NoFBagsStopsEveryCommandWithASysopMessage) {
  EXPECT_EQ(Run({"i"}).exitCode, 0);
  const auto r = Run({"T"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kBanner +
                       " no f files found in mailin, or mailin not found \n"
                       " if you are running mail on another drive, run C to fix it \n" +
                       kFatalBox);
  const auto messages = e2e::ReadMessageArea(tree.PathOf('C', "GT\\MSGS"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].from, "Linkstat.exe ");
  EXPECT_EQ(messages[1].subject, "Routing Report");
  EXPECT_EQ(messages[1].to, "Pat Sample");
  EXPECT_NE(messages[1].text.find(" The error found was : \r\n\r\n"
                                  " No F bags found in mailin on drive C\r\n  \r\n"),
            std::string::npos);
  EXPECT_NE(messages[1].text.find("Linkstat.exe version x.03 beta  12/5/90\r\n"),
            std::string::npos);
  // The stop comes before any save, so seeding is still pending and the next run with bags starts
  // as after an install.
  EXPECT_EQ(State(), FreshState());
  // D stops the same way before any line of the setup.
  const auto d = Run({"D"});
  EXPECT_EQ(d.exitCode, 1);
  EXPECT_EQ(d.out, r.out);
}

TEST_F(Linkstat, TestRunLoadsAndTakesTheInventoryOnly) {
  Bag('C', "F8384123.E01");
  EXPECT_EQ(Run({"i"}).exitCode, 0);
  const auto r = Run({"t"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kBanner + " found 1 F bags \n");
  EXPECT_EQ(State(), FreshState());
}

TEST_F(Linkstat, DailyRunsOnlyOnceADay) {
  Bag('C', "F8384123.E01");
  // With today's number as the last run day the run is refused, but only after the inventory,
  // whose line is therefore still printed. The missing gt_e_dir.all shows that the work after the
  // check never began.
  const std::string ran = Put16(FreshState(), 3, kWednesdayDay);
  tree.WriteFile('C', "GT\\linkstdb.bin", ran);
  for (const char* letter : {"R", "u", "run"}) {
    const auto r = Run({letter});
    EXPECT_EQ(r.exitCode, 0) << letter;
    EXPECT_EQ(r.out, kBanner + " found 1 F bags \nprogram has already run once today \n") << letter;
  }
  EXPECT_EQ(State(), ran);
  EXPECT_FALSE(tree.Exists('C', "gt_e_dir.all"));
}

TEST_F(Linkstat, DamagedDataFileStopsWithARangeError) {
  Bag('C', "F8384123.E01");
  // Offset 416 is the node count, and 4000 is more than the table's 1000 slots, so the load stops
  // with 201. The five-byte file further down runs out while being read and gives 100; neither run
  // repairs the file.
  tree.WriteFile('C', "GT\\linkstdb.bin", Put16(FreshState(), 416, 4000));
  auto r = Run({"t"});
  EXPECT_EQ(r.exitCode, 201);
  EXPECT_EQ(r.out, kBanner + "Runtime error 201 at LoadReportState.\n");
  tree.WriteFile('C', "GT\\linkstdb.bin", "short");
  r = Run({"d"});
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_EQ(r.out, kBanner + "Runtime error 100 at LoadReportState.\n");
  EXPECT_EQ(State(), "short");
}

}  // namespace

namespace {

// An include on a file's last line that includes that file again stops the
// daily run as too deep rather than holding up the mail batch file.
TEST_F(Linkstat, RoutingIncludeLoopStopsTheDailyRun) {
  Bag('C', "F8384123.E01");
  EXPECT_EQ(Run({"i"}).exitCode, 0);
  // The log is scanned before the routing file and a missing one stops the run, so it needs to
  // exist for the include loop to be reached.
  tree.WriteFile('C', "GT\\gtnet.log", "log\r\nid\r\n");
  tree.WriteFile('C', "GT\\routing.bbs", "ROUTING INSTRUCTIONS\r\n$loop.bbs\r\nEND\r\n");
  tree.WriteFile('C', "GT\\loop.bbs", "$loop.bbs\r\n");
  e2e::RunOptions o;
  o.args = {"R"};
  o.fakeTime = kWednesday;
  // If the depth limit failed, the run would never end by itself; the time limit turns that into a
  // failed test.
  o.timeoutSeconds = 30;
  const auto r = e2e::Run(tree, "linkstat", o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find(" sorry, but your routing file is to complex \n"
                       " please reduce the number of levels of include files \n"
                       " program halted \n" +
                       kFatalBox),
            std::string::npos)
      << r.out;
  // The stop precedes the save, so the day is not marked as done and R can be run again once the
  // routing file is mended.
  EXPECT_EQ(State(), FreshState());
}

}  // namespace

// Standard install, the custom install dialog and the setup listing.
#include "linkstat/setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dos/drives.h"
#include "fakes.h"
#include "hostlib/hostconfig.h"
#include "linkstat/tests/texts.h"

namespace linkstat::testing {
namespace {

// Adds to LinkstatTest the two steps the install tests share: queueing the typed lines and reading
// the record back from disk.
class Setup : public LinkstatTest {
 protected:
  void Answer(std::initializer_list<std::string> lines) { Input(lines); }
  // Loads into a fresh LinkRun, so a test sees what was saved to linkstdb.bin and not what
  // run.state holds in memory.
  ReportState Saved() {
    LinkRun loaded;
    LoadReportState(loaded);
    return std::move(loaded.state);
  }
};

TEST_F(Setup, CustomInstallTakesEveryAnswer) {
  // A record with one echo is saved first; echoCount 0 further down shows that the install starts
  // from defaults instead of editing the old record.
  run.state.echoCount = 1;
  run.state.echoes(1) = 1001;
  SaveReportState(run);
  // The order is confirmation, national net/node, local net/node, drive, routing file, messages.
  // Only the first character of "drive d" is stored, while the routing file keeps its leading and
  // trailing blank.
  Answer({"yes", "12/34", "5/6", "drive d", " my route.bbs ", "No"});
  CustomInstall(run);
  EXPECT_EQ(console_->output, kCustomInstallDialog);
  const ReportState s = Saved();
  EXPECT_EQ(s.nationalNet, 12);
  EXPECT_EQ(s.nationalNode, 34);
  EXPECT_EQ(s.localNet, 5);
  EXPECT_EQ(s.localNode, 6);
  EXPECT_EQ(s.netmailDrive, 'd');
  EXPECT_EQ(s.routingFile, " my route.bbs ");
  EXPECT_FALSE(s.messageOnError);
  EXPECT_EQ(s.echoCount, 0);
  EXPECT_EQ(s.seedPending, 1);
  EXPECT_EQ(s.lastRunDay, 0);
}

TEST_F(Setup, CustomInstallDefaults) {
  // The host lives on drive E:, which is the default mail drive.
  std::filesystem::create_directories(root_ / "e");
  ::setenv("DOS_DRIVE_E", (root_ / "e").c_str(), 1);
  dos::ResetDrives();
  // An empty drive answer takes the letter of gtPath, so this has to be set before the dialog
  // runs.
  host::Host().gtPath = "E:\\";
  Answer({"Y", "000/000", "0/0", "", "", ""});
  CustomInstall(run);
  // gtPath still names drive E:, so the record is read back before DOS_DRIVE_E is removed.
  const ReportState s = Saved();
  ::unsetenv("DOS_DRIVE_E");
  // 000/000 for the national report is replaced by 100/100, but 0/0 for the local report is kept
  // as zeros, which stands for no local report.
  EXPECT_EQ(s.nationalNet, 100);
  EXPECT_EQ(s.nationalNode, 100);
  EXPECT_EQ(s.localNet, 0);
  EXPECT_EQ(s.localNode, 0);
  EXPECT_EQ(s.netmailDrive, 'E');
  EXPECT_EQ(s.routingFile, "routing.bbs");
  EXPECT_TRUE(s.messageOnError);
}

// 000/000 for both collectors: the default national collector, no local
// report, and the setup listing says so.
TEST_F(Setup, NoCollectorsGivenThenShowSetup) {
  Answer({"y", "000/000", "000/000", "", "", ""});
  CustomInstall(run);
  LinkRun loaded;
  LoadReportState(loaded);
  loaded.Today = 8384;
  // Drops the dialog's text so that the comparison covers the listing alone.
  console_->output.clear();
  ShowSetup(loaded);
  EXPECT_EQ(console_->output,
            "Linkstat.exe version x.03 beta  12/5/90\n"
            " today is net mail day 8384\n"
            " the last run was on net mail day 0\n"
            " your gtpath is C:\\GT\\\n"
            " your name is Test Sysop\n"
            " you send the national data file to 100/100\n"
            " you do not send out a local data file \n"
            " you run netmail on drive C:\n"
            " your main routing file is routing.bbs\n"
            " you get messages when the program crashes \n");
}

TEST_F(Setup, CustomInstallAsksAgainForABadNetNode) {
  // The national question is put three times: 12//45 with its doubled separator and 1000/1 with
  // its four-digit net are refused, then 12:45 is accepted, a colon serving as well as a slash.
  Answer({"y", "12//45", "1000/1", "12:45", "0/0", " ", std::string(150, 'r'), "y"});
  CustomInstall(run);
  EXPECT_NE(console_->output.find(" Net/node number = ? \n sorry, but that is not a valid net/node "
                                  "number \n\n Net/node number = ? \n sorry"),
            std::string::npos);
  const ReportState s = Saved();
  EXPECT_EQ(s.nationalNet, 12);
  EXPECT_EQ(s.nationalNode, 45);
  EXPECT_EQ(s.netmailDrive, 'C');  // a blank answer
  // 150 characters are typed, but the routing file text holds 100, so the rest is cut.
  EXPECT_EQ(s.routingFile, std::string(100, 'r'));
  EXPECT_TRUE(s.messageOnError);
}

// The two one-character answers: the drive is taken as typed, a code of 32
// or less gives GtPath's drive; only n or N turns the sysop messages off.
TEST_F(Setup, DriveAndMessageAnswers) {
  struct Case {
    const char* drive;
    char stored;
    const char* messages;
    bool messageOnError;
  };
  // In " e" the blank decides and the e is not looked at, so the drive is C. \xE9 is stored as
  // typed: its code is 233, but compared as a signed char it would be negative, fall under the
  // limit of 32 and give C.
  const Case cases[] = {
      {"d", 'd', "Y", true},
      {"D:", 'D', "y", true},
      {"", 'C', " ", true},
      {" e", 'C', "", true},
      {"\t", 'C', "yes", true},
      {"1", '1', "n", false},
      {"\xE9", '\xE9', "N", false},
      {"cc", 'c', "no", false},
      {"z", 'z', "x", true},
      {"\x1F", 'C', "\x7F", true},
  };
  for (const Case& c : cases) {
    // 0/0 twice brings the dialog to the drive question without a refusal, and the empty fifth
    // line takes the default routing file. The install replaces the record saved in the turn
    // before.
    Input({"y", "0/0", "0/0", c.drive, "", c.messages});
    CustomInstall(run);
    const ReportState s = Saved();
    EXPECT_EQ(s.netmailDrive, c.stored) << c.drive;
    EXPECT_EQ(s.messageOnError, c.messageOnError) << c.messages;
  }
}

class Declined : public Setup, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(Declined, LeavesTheDataFileAlone) {
  Input(GetParam());
  // A day other than the default 0 makes this record differ from a new one, so a rewrite with
  // defaults would show in the byte comparison.
  run.state.lastRunDay = 123;
  SaveReportState(run);
  const std::string before = ReadFile("GT/linkstdb.bin");
  CustomInstall(run);
  EXPECT_EQ(console_->output,
            " do you realy want to initialize the data file ?  data file not touched \n");
  EXPECT_EQ(ReadFile("GT/linkstdb.bin"), before);
}

// The vector with an empty string is a bare Enter, while the empty vector is input that has
// already ended; both count as no.
INSTANTIATE_TEST_SUITE_P(Setup, Declined,
                         ::testing::Values(std::vector<std::string>{"n"},
                                           std::vector<std::string>{"N"},
                                           std::vector<std::string>{""},
                                           std::vector<std::string>{"x y"},
                                           std::vector<std::string>{}));

TEST_F(Setup, DeclinedWithoutAFileCreatesNone) {
  Answer({"n"});
  CustomInstall(run);
  EXPECT_FALSE(Exists("GT/linkstdb.bin"));
}

// Only a first character Y or y goes on; a blank before it does not.
TEST_F(Setup, EveryOtherAnswerCreatesNoFile) {
  // 0x19 has the same low five bits as Y (0x59) and y (0x79), so a comparison that masks off the
  // case bits too widely would let it through.
  for (const char* answer : {"N", "", " y", "Q", "\x19", "1"}) {
    Answer({answer});
    CustomInstall(run);
    EXPECT_EQ(console_->output,
              " do you realy want to initialize the data file ?  data file not touched \n")
        << answer;
    EXPECT_FALSE(Exists("GT/linkstdb.bin")) << answer;
  }
}

TEST_F(Setup, InputEndingMidDialogChangesNothing) {
  Answer({"y", "12/34"});
  // The input runs out at the local net/node question. That ends the run with code 100, and since
  // nothing is saved before that point no file appears.
  EXPECT_EQ(Stops([&] { CustomInstall(run); }), 100);
  EXPECT_FALSE(Exists("GT/linkstdb.bin"));
}

// Past the net/node questions an ended input reads as Enter: the rest of the
// answers take their defaults and the state is saved.
TEST_F(Setup, InputEndingAfterTheCollectorsKeepsTheDefaults) {
  Answer({"y", "12/34", "0/0"});
  CustomInstall(run);
  const ReportState s = Saved();
  EXPECT_EQ(s.nationalNet, 12);
  EXPECT_EQ(s.netmailDrive, 'C');
  EXPECT_EQ(s.routingFile, "routing.bbs");
  EXPECT_TRUE(s.messageOnError);
}

TEST_F(Setup, StandardInstallOverwritesWithoutAsking) {
  // Both values differ from the defaults, so the old record has to be replaced whole for the byte
  // comparison to hold.
  run.state.nodeCount = 4;
  run.state.lastRunDay = 9;
  SaveReportState(run);
  StandardInstall(run);
  EXPECT_EQ(console_->output, "");
  ReportState fresh;
  InitReportState(fresh);
  EXPECT_EQ(ReadFile("GT/linkstdb.bin"), StateBytes(fresh));
}

TEST_F(Setup, ShowSetupAfterInstall) {
  run.Today = 8385;
  // Nothing is installed or loaded here: the listing is made from the run passed in, whose state
  // the fixture already holds at the defaults.
  ShowSetup(run);
  EXPECT_EQ(console_->output,
            "Linkstat.exe version x.03 beta  12/5/90\n"
            " today is net mail day 8385\n"
            " the last run was on net mail day 0\n"
            " your gtpath is C:\\GT\\\n"
            " your name is Test Sysop\n"
            " you send the national data file to 100/100\n"
            " you do not send out a local data file \n"
            " you run netmail on drive C:\n"
            " your main routing file is routing.bbs\n"
            " you get messages when the program crashes \n");
}

TEST_F(Setup, ShowSetupOfACustomState) {
  ReportState& s = run.state;
  // A logIdentity that is not empty adds the gtnet.log line, which the listing of a default state
  // does not have.
  s.logIdentity = "GT log \xE9";
  s.lastRunDay = 8384;
  s.localNet = 12;
  s.localNode = 5;
  // The listing pads net and node to three digits, so 1/0 shows as 001/000 and 12/5 as 012/005.
  s.nationalNet = 1;
  s.nationalNode = 0;
  s.netmailDrive = 'd';
  s.routingFile = "D:\\R.BBS";
  s.messageOnError = false;
  run.Today = -3;
  ShowSetup(run);
  EXPECT_EQ(console_->output,
            "Linkstat.exe version x.03 beta  12/5/90\n"
            " your gtnet.log was GT log \xE9\n"
            " today is net mail day -3\n"
            " the last run was on net mail day 8384\n"
            " your gtpath is C:\\GT\\\n"
            " your name is Test Sysop\n"
            " you send the national data file to 001/000\n"
            " you send the local data file to 012/005\n"
            " you run netmail on drive d:\n"
            " your main routing file is D:\\R.BBS\n"
            " you do not get messages when the program crashes \n");
}

}  // namespace
}  // namespace linkstat::testing

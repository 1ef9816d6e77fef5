// gtcheck's report on a scratch board, with the clock and console faked.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "dos/drives.h"
#include "dos/testing/fakes.h"
#include "gtcheck/gtcheck.h"
#include "hostlib/hostconfig.h"

namespace {

using dos::testing::FakeClock;
using dos::testing::FakeConsole;
using dos::testing::ScratchDrives;

// Calls gtcheck::Run inside the test process, on a scratch drive C: with a fake clock and console,
// and reads the report from console_.output. The constructor writes a host configuration that
// loads, while Tools() adds the programs a test wants found; a test that leaves some out gets a
// failing report. Environment variables and the host configuration belong to the whole process, so
// they are set before each test, and the configuration is reset on both sides of it.
class GtcheckRun : public ::testing::Test {
 protected:
  GtcheckRun() : drives_("C") {
    host::ResetHostConfig();
    drives_.Write('C', "GT/gt.cnf",
                  "SM=C:\\GT\\MSGS\\\r\nDD=C:\\GT\\FILES\\\r\nLO=C:\\GT\\\r\nMP=C:\\GT\\MSGS\\\r\n"
                  "CM=1\r\nBB=C:\\GT\\\r\nLN=0\r\nLR=C:\\GT\\\r\n");
    drives_.Write('C', "GT/schedule.bbs", "NET=12\r\nNODE=45\r\n");
    drives_.Write('C', "GT/gtmdir.bbs", "0 Net Mail ~C:\\GT\\NETMAIL\\ net\r\n");
    // gtcheck counts messages as file size divided by 128, so 256 bytes read as two messages and
    // the 128 bytes below as one.
    drives_.Write('C', "GT/MSGS/message.ctl", std::string(256, '\0'));
    drives_.Write('C', "GT/NETMAIL/message.ctl", std::string(128, '\0'));
    drives_.MakeDir('C', "GT/FILES");
    drives_.Write('C', "bin/pkzip", "");
    // Lower case and no closing backslash, so that the report has to show both this spelling and
    // the loader's own form, C:\GT\.
    setenv("GTPATH", "c:\\gt", 1);
    setenv("PATH", "C:\\BIN", 1);
    // This names a program that is there only once Tools() has added DOSCMD.
    setenv("COMSPEC", "C:\\BIN\\DOSCMD.EXE", 1);
    // A shift set in the shell that starts the tests must not reach the report.
    unsetenv("DOS_YEAR_SHIFT");
    clock_.Set(2009, 12, 17, 2, 30);
  }
  ~GtcheckRun() override {
    unsetenv("GTPATH");
    unsetenv("COMSPEC");
    host::ResetHostConfig();
  }
  // Tools found by name (a bare executable stands for NAME.EXE).
  void Tools(std::initializer_list<const char*> names) {
    for (const char* n : names) drives_.Write('C', std::string("BIN/") + n + ".EXE", "MZ");
  }
  ScratchDrives drives_;
  FakeConsole console_;
  FakeClock clock_;
};

bool Has(const std::string& out, const std::string& line) {
  // Only the end of the line is pinned, by the newline; the expected texts bring their own indent.
  return out.find(line + "\n") != std::string::npos;
}

TEST_F(GtcheckRun, AGoodBoardIsReadyForTheNightlyRun) {
  // The first three are needed on PATH, and DOSCMD is needed because COMSPEC names it.
  Tools({"PKZIP", "PKUNZIP", "PKARC", "DOSCMD"});
  EXPECT_EQ(gtcheck::Run({}), 0) << console_.output;
  const std::string& out = console_.output;
  EXPECT_TRUE(Has(out, "  C: " + drives_.Path('C') + "  ok")) << out;
  EXPECT_TRUE(Has(out, "  C:\\  " + drives_.Path('C'))) << out;
  EXPECT_TRUE(Has(out, "  c:\\gt is C:\\GT\\")) << out;
  EXPECT_TRUE(Has(out, "  SM= C:\\GT\\MSGS\\  " + drives_.Path('C', "GT/MSGS") + "  ok")) << out;
  EXPECT_TRUE(Has(out, "  sysop     C:\\GT\\MSGS\\message.ctl (2 messages)  ok")) << out;
  EXPECT_TRUE(Has(out, "  net mail  C:\\GT\\NETMAIL\\message.ctl (1 message)  ok")) << out;
  EXPECT_TRUE(Has(out, "  pkarc    " + drives_.Path('C', "BIN/PKARC.EXE") + "  ok")) << out;
  EXPECT_TRUE(Has(out, "  the programs see Thursday 12-17-2009 02:30, net mail day 8385")) << out;
  EXPECT_TRUE(Has(out, "everything a nightly run needs is there")) << out;
}

TEST_F(GtcheckRun, EachMissingNeedIsListedAtTheEnd) {
  Tools({"PKZIP", "PKUNZIP"});
  // DD= now points at a drive that is not mapped and LO= at a folder that was never made. With
  // COMSPEC unset and PKARC left out, that makes the four problems expected below.
  drives_.Write('C', "GT/gt.cnf",
                "SM=C:\\GT\\MSGS\\\r\nDD=E:\\FILES\\\r\nLO=C:\\GT\\LOGS\\\r\nMP=C:\\GT\\MSGS\\\r\n"
                "CM=1\r\nBB=C:\\GT\\\r\nLN=0\r\nLR=C:\\GT\\\r\n");
  unsetenv("COMSPEC");
  EXPECT_EQ(gtcheck::Run({}), 1);
  const std::string& out = console_.output;
  // A path on an unmapped drive has no Linux folder to show, so the report prints this text in its
  // place.
  EXPECT_TRUE(Has(out, "  DD= E:\\FILES\\  (on no drive)  MISSING")) << out;
  // Each with the line that mends it; this test program has no stand-ins
  // beside it, so those fixes name none.
  EXPECT_NE(out.find("4 problems, a nightly run would fail:\n"
                     "  DD= E:\\FILES\\ is no folder (on no drive)\n"
                     "    fix: map its drive: export DOS_DRIVE_E=FOLDER\n"
                     "  LO= C:\\GT\\LOGS\\ is no folder " +
                     drives_.Path('C', "GT/LOGS") +
                     "\n"
                     "    fix: mkdir -p '" + drives_.Path('C', "GT/LOGS") + "'\n"
                     "  COMSPEC is not set\n"
                     "    fix: export COMSPEC= the path of the stand-in doscmd\n"
                     "  pkarc is not on PATH\n"
                     "    fix: put the folder of the suite's stand-ins on PATH\n"),
            std::string::npos)
      << out;
}

TEST_F(GtcheckRun, TheLoadersOwnLinesAreShown) {
  // Without a NODE line the loader halts. LoadHost catches that, so the report still runs to its
  // end and can show what the loader printed.
  drives_.Write('C', "GT/schedule.bbs", "NET=12\r\n");
  EXPECT_EQ(gtcheck::Run({}), 1);
  const std::string& out = console_.output;
  // The report puts a bar and one space before each captured line; the second space is the
  // loader's own.
  EXPECT_TRUE(Has(out, "  |  net and node not found in schedule.bbs -- program halted")) << out;
  EXPECT_TRUE(Has(out, "  the host configuration does not load (exit code 2)")) << out;
}

TEST_F(GtcheckRun, FoldersLeftUnderALongNameAreListed) {
  Tools({"PKZIP", "PKUNZIP", "PKARC", "DOSCMD"});
  // GT_E_DIRS has nine characters, one more than a DOS name allows before the dot.
  drives_.MakeDir('C', "GT_E_DIRS.ALL/gtlogs");
  // Such folders are listed for information and do not count as problems, so the result stays 0.
  EXPECT_EQ(gtcheck::Run({}), 0);
  EXPECT_TRUE(Has(console_.output,
                  "Folders DOS cannot name (logsave moves them into \\GT_E_DIR.ALL)\n"
                  "  C:  " + drives_.Path('C', "GT_E_DIRS.ALL")))
      << console_.output;
}

// The folder the programs work in, not a folder beside it whose name differs
// only in case and comes first in name order.
TEST_F(GtcheckRun, TheCurrentDirectoryIsTheOneTheProgramsWorkIn) {
  // Both folders read as C:\WORK in DOS, and Work sorts before work because capitals come first in
  // byte order.
  drives_.MakeDir('C', "Work");
  drives_.MakeDir('C', "work");
  ASSERT_EQ(chdir(drives_.Path('C', "work").c_str()), 0);
  dos::ResetDrives();
  // The result is not checked: no tools were added, so this board fails for other reasons.
  gtcheck::Run({});
  EXPECT_TRUE(Has(console_.output, "  C:\\WORK  " + drives_.Path('C', "work"))) << console_.output;
}

TEST_F(GtcheckRun, AnyArgumentGivesTheUsageAndTwo) {
  EXPECT_EQ(gtcheck::Run({"--help", "x"}), 2);
  // Searching backwards from position 0 can match only at the very start, so this proves that no
  // report line comes before the usage.
  EXPECT_EQ(console_.output.rfind("gtcheck: the board as the suite's programs see it\n"
                                  "usage: gtcheck [--help | --version]\n",
                                  0),
            0u);
}

}  // namespace

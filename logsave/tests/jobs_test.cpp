// The save and restore paths that decide without starting a child: the date
// rules, the already-run test, missing logs, declined and refused answers.
// COMSPEC is unset, so any command that ran would halt the test with 2.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/files.h"
#include "dos/testing/fakes.h"
#include "hostlib/hostconfig.h"
#include "hostlib/launcher.h"
#include "logsave/restore.h"
#include "logsave/save.h"

namespace {

using dos::testing::ErrorCodeOf;
using dos::testing::FakeClock;
using dos::testing::FakeConsole;
using dos::testing::ScratchDrives;

// Runs the save and restore jobs in-process on scratch drives C and D, with a fake clock to pick
// the day and a fake console to feed answers and capture output. No child can start, so a job that
// gets past its own checks shows up as halt code 2 rather than as changed files.
class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("COMSPEC");
    drives_.MakeDir('C', "GT/LOGS");
    drives_.Write('C', "GT/LOGS/gt.log", "log\r\n");
    host::ResetHostConfig();
    host::Host().gtPath = "C:\\GT\\";
    host::Host().logPath = "C:\\GT\\LOGS\\";
    host::Host().lanPath = "C:\\GT\\";
    // The change of directory comes before RecordStartDir because the tests later expect a
    // finished job to be back in C:\GT.
    ASSERT_EQ(dos::ChangeDir("C:\\GT"), 0);
    host::RecordStartDir();
  }
  ScratchDrives drives_{"CD"};
  FakeClock clock_;
};

TEST_F(Jobs, ALogThatIsNotDueEntersNoDirectory) {
  clock_.Set(2009, 12, 16);
  FakeConsole console;
  logsave::SaveLog(logsave::Log(0));
  EXPECT_EQ(console.output, " today is not the 1st ,10th, or 20th no gt log backups done \n");
  EXPECT_FALSE(drives_.Exists('C', "GT_E_DIR.ALL"));
}

TEST_F(Jobs, AnArchiveStampedTodayStopsASecondRotation) {
  // The scratch tree holds the name DOS gives the directory: GT_E_DIRS.ALL has nine letters before
  // the dot and DOS keeps eight, so both spellings reach one place.
  drives_.Write('C', "GT_E_DIR.ALL/gtlogs/1l.zip", "PK");
  clock_.Set(2009, 12, 10, 23, 59, 58);
  dos::DateTime earlier = clock_.Now();
  earlier.hour = 0;
  earlier.minute = 0;
  earlier.second = 2;
  // Stamp and clock are almost a full day apart, 00:00:02 against 23:59:58, so the job must
  // compare dates and not elapsed hours. The seconds are even because a DOS stamp counts them in
  // twos.
  ASSERT_EQ(dos::SetFileStamp("C:\\GT_E_DIRS.ALL\\gtlogs\\1l.zip", dos::PackStamp(earlier)), 0);
  FakeConsole console;
  logsave::SaveLog(logsave::Log(0));
  EXPECT_EQ(console.output, " program has already been run today, no log files backed up \n");
  EXPECT_EQ(drives_.Read('C', "GT/LOGS/gt.log"), "log\r\n");
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT");

  // The same day of another month or year is not today.
  for (auto [y, m] : {std::pair{2009, 11}, std::pair{2008, 12}}) {
    dos::DateTime other = earlier;
    other.year = y;
    other.month = m;
    ASSERT_EQ(dos::SetFileStamp("C:\\GT_E_DIRS.ALL\\gtlogs\\1l.zip", dos::PackStamp(other)), 0);
    // The rotation starts: its first copy command finds no COMSPEC.
    EXPECT_EQ(ErrorCodeOf([] { logsave::SaveLog(logsave::Log(0)); }), 2);
  }
}

TEST_F(Jobs, AMissingLogIsReportedInsideItsDirectory) {
  // As the 1st and a Sunday, this day makes both the net log and the gbag log due, so both jobs
  // get as far as entering their directories and then find no log.
  clock_.Set(2009, 11, 1);  // the 1st, a Sunday
  FakeConsole console;
  logsave::SaveLog(logsave::Log(1));
  logsave::SaveLog(logsave::Log(2));
  EXPECT_EQ(console.output,
            "C:\\GT\\gtnet.log is empty, no backup done \n"
            "C:\\GT\\gbag.log is empty, no files backed up \n");
  EXPECT_TRUE(drives_.Exists('C', "GT_E_DIR.ALL/netlogs"));
  EXPECT_TRUE(drives_.Exists('C', "GT_E_DIR.ALL/gbags"));
  EXPECT_EQ(dos::CurrentDir(), "C:\\GT");
}

TEST_F(Jobs, RestoresThatAreDeclinedOrRefusedChangeNothing) {
  const char* menu =
      "\n 0 = exit and do nothing \n 1 = restore gt log files \n 2 = restore net log files \n"
      " 3 = restore gbag log files \n 4 = restore user control files \n"
      " 5 = restore gconsole.ctl file \n\n choice ?";
  // With a backup present, the refusals of choice 5 below come from the drive answers, a digit and
  // an empty line, and not from a missing file.
  drives_.Write('C', "gt_e_dir.all/lnkhold/gconsol.bbk", "0123456789");
  struct Case {
    const char* input;
    const char* after;
  } cases[] = {
      {"0\n", ""},
      {"1\n\n", " do you realy want to restore the old gt.log files ?  no files restored \n"},
      {"4\nN\n", " do you realy want to restore the old user files ?  no files restored \n"},
      {"5\nyes\n1\n",
       " do you realy want to restore the old gconsol.ctl file ? "
       " what drive do you run mail on ?  no files restored \n"},
      {"5\ny\n\n",
       " do you realy want to restore the old gconsol.ctl file ? "
       " what drive do you run mail on ?  no files restored \n"},
  };
  for (const Case& c : cases) {
    FakeConsole console(c.input);
    logsave::RestoreFiles();
    EXPECT_EQ(console.output, std::string(menu) + c.after) << c.input;
  }
  // The lower-case directory written above is another name to this check, which shows that no
  // upper-case one was created beside it.
  EXPECT_FALSE(drives_.Exists('C', "GT_E_DIR.ALL"));
}

TEST_F(Jobs, SameContentsComparesWholeFiles) {
  // At 70000 bytes the files run past 65536, so the differing last byte of C and the missing last
  // byte of D lie beyond the first 64 KB. A comparison that stopped there would call them equal.
  drives_.Write('C', "A", std::string(70000, 'a'));
  drives_.Write('C', "B", std::string(70000, 'a'));
  drives_.Write('C', "C", std::string(69999, 'a') + "b");
  drives_.Write('C', "D", std::string(69999, 'a'));
  EXPECT_TRUE(logsave::SameContents("C:\\A", "C:\\B"));
  EXPECT_FALSE(logsave::SameContents("C:\\A", "C:\\C"));
  EXPECT_FALSE(logsave::SameContents("C:\\A", "C:\\D"));
  EXPECT_FALSE(logsave::SameContents("C:\\A", "C:\\NONE"));
  EXPECT_FALSE(logsave::SameContents("C:\\A", "C:\\GT"));
  // A copy of a log the host went on writing to: the log begins with it.
  EXPECT_TRUE(logsave::StartsWithContents("C:\\A", "C:\\D"));
  EXPECT_TRUE(logsave::StartsWithContents("C:\\A", "C:\\B"));
  EXPECT_FALSE(logsave::StartsWithContents("C:\\D", "C:\\A"));
  EXPECT_TRUE(logsave::StartsWithContents("C:\\C", "C:\\D"));
  EXPECT_FALSE(logsave::StartsWithContents("C:\\C", "C:\\A"));
  EXPECT_FALSE(logsave::StartsWithContents("C:\\A", "C:\\NONE"));
}

}  // namespace

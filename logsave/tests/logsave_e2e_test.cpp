// logsave end to end: the save on the days that matter, the rotation, the
// user archives, the restores, and the faults that must never cost a log.
// Archives are made and read back with the stand-in archivers and Info-ZIP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

// POSIX leaves this declaration to the program. Tool hands it to posix_spawnp so that the Linux
// tools run with the test's own environment and not with the one prepared for logsave.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a Linux tool (no shell) and gives its standard output.
std::string Tool(const std::vector<std::string>& args) {
  // The child's standard output goes into a pipe that is read to its end, and its error output is
  // dropped. When the pipe or the start fails the result is an empty string, so a comparison with
  // expected bytes fails instead of the helper reporting an error.
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child gives up the read end, which belongs to the parent alone.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // The argument vector must end in a null pointer, and its pointers stay valid because args
  // outlives the spawn.
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[4096];
  // The parent's write end is closed by now, so read returns 0 as soon as the child has gone. With
  // that end still open the loop would wait for ever.
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
  // block on its write while the parent blocked here. Without a successful start there is no child
  // to wait for.
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  return text;
}

// The names of an archive's entries, as Info-ZIP lists them.
std::string EntryNames(const std::string& archive) { return Tool({"zipinfo", "-1", archive}); }
// The -p option makes unzip write the entry's bytes with no headings, so the result can be
// compared with the original file directly. A missing entry or an unreadable archive gives an
// empty string.
std::string EntryBytes(const std::string& archive, const std::string& entry) {
  return Tool({"unzip", "-p", archive, entry});
}

const char kLogs[] = "C:\\GT\\LOGS\\";
// The lines of a save on a day no log is due.
const std::string kNotToday =
    " today is not the 1st ,10th, or 20th no gt log backups done \n"
    " today is not the 1st or 15th, no net log backups done \n"
    " today is not sunday, no gbag log backups done \n";

// Gives each test a fresh board tree with the three logs and two user files, and runs the real
// programs against it as child processes. A test sets the day through Save or Restore and changes
// env_ to swap the interpreter, the archiver or the drives. Results are read from the exit code,
// the output and the files left in the tree.
class Logsave : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.MakeStandardHost();
    tree_.WriteFile('C', "GT\\LOGS\\gt.log", "gt log of the month\r\n");
    tree_.WriteFile('C', "GT\\gtnet.log", "net log: connect 012/045\r\n");
    // The two high bytes are no valid UTF-8 and the line ends in CR LF, so an archive or restore
    // that translated text would no longer match.
    tree_.WriteFile('C', "GT\\gbag.log", "bag log \xE9\xFF\r\n");
    tree_.WriteFile('C', "GT\\user.bbs", "user file one");
    tree_.WriteFile('C', "GT\\user.idx", "index");
  }
  // The time is what decides which logs are due, so callers choose the date for its day of the
  // month and its weekday. The environment is copied at the call, so later changes to env_ affect
  // only later runs.
  e2e::RunResult Save(const std::string& when, const std::string& arg = "S") {
    e2e::RunOptions o;
    o.args = {arg};
    o.fakeTime = when;
    o.env = env_;
    return e2e::Run(tree_, "logsave", o);
  }
  e2e::RunResult Restore(const std::string& input,
                         const std::string& when = "2009-12-16 10:00:00") {
    // The answers are given as one input text, a line per question: "4\ny\n18\n" picks the user
    // files, confirms, and names copy 18. The default date is a day on which no log is due.
    e2e::RunOptions o;
    o.args = {"R"};
    o.input = input;
    o.fakeTime = when;
    o.env = env_;
    return e2e::Run(tree_, "logsave", o);
  }
  // An archive made by the stand-in pkzip of files given by name and bytes.
  void MakeArchive(const std::string& archiveRel,
                   const std::vector<std::pair<std::string, std::string>>& files) {
    // The name must contain a backslash, since what stands before the last one is the directory to
    // create: "GT_E_DIRS.ALL\gtlogs\1l.zip" needs "GT_E_DIRS.ALL\gtlogs". The archiver is run with
    // env_ as it stands, so a test that replaces PATH with a fake one makes its archives first.
    tree_.MakeDir('C', archiveRel.substr(0, archiveRel.rfind('\\')));
    e2e::RunOptions o;
    o.args = {"C:\\" + archiveRel};
    for (const auto& [name, bytes] : files) {
      // The files are staged in a directory of their own so that an entry called 1.zip or user.bbs
      // cannot disturb the tree under test. It is removed again below.
      tree_.WriteFile('C', "STAGE\\" + name, bytes);
      o.args.push_back("C:\\STAGE\\" + name);
    }
    o.env = env_;
    ASSERT_EQ(e2e::Run(tree_, "pkzip", o).exitCode, 0);
    fs::remove_all(tree_.PathOf('C', "STAGE"));
  }
  void MakeArchive(const std::string& archiveRel, const std::string& name,
                   const std::string& bytes) {
    MakeArchive(archiveRel, {{name, bytes}});
  }
  std::string Path(const std::string& rel) { return tree_.PathOf('C', rel); }
  bool Has(const std::string& rel) { return tree_.Exists('C', rel); }
  std::string Read(const std::string& rel) { return tree_.ReadFile('C', rel); }

  e2e::BoardTree tree_;
  // The interpreter is the suite's own doscmd. No PATH is set here, so a test that adds one can
  // get back to the starting state by erasing it.
  std::map<std::string, std::string> env_{{"COMSPEC", e2e::BinDir() + "/doscmd"}};
};

TEST_F(Logsave, UsageWithoutArgumentAndUnknownCommands) {
  e2e::RunOptions o;
  o.env = env_;
  e2e::RunResult r = e2e::Run(tree_, "logsave", o);
  // A missing command ends with 2 and the usage, while an unknown one further down ends with 0 and
  // a single line. Neither may create the backup directory.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out,
            " logsave.exe version 2.0 10/28/90\n"
            "\n"
            " backs up net log, gt log, gbag log, and user control \n"
            " backups are done several times per month \n"
            " restores same and gconsole.ctl \n"
            " sets log files to empty after backup \n"
            "\n"
            " syntax: logsave cmd \n"
            "     cmd is    s  for save the files \n"
            "               r  for restore the files \n"
            "\n");
  o.args = {"x"};
  r = e2e::Run(tree_, "logsave", o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, " command line not recognized \n");
  EXPECT_FALSE(Has("GT_E_DIRS.ALL"));
}

TEST_F(Logsave, HostFaultsComeBeforeTheUsage) {
  // The run has no argument, so it would print the usage if the check of the host files did not
  // come first.
  fs::remove(Path("GT\\schedule.bbs"));
  e2e::RunOptions o;
  o.env = env_;
  e2e::RunResult r = e2e::Run(tree_, "logsave", o);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out,
            " ******************** ERROR ***************** \n"
            " schedule.bbs not found, program halted \n");
}

TEST_F(Logsave, FirstOfTheMonthOnASundayArchivesEverything) {
  // 1 November 2009 is a Sunday; the argument "save" acts as S.
  e2e::RunResult r = Save("2009-11-01 03:00:00", "save");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  // On this day all three logs are due and the output is empty: a job that succeeds prints
  // nothing. The table ties each archive to the log it must hold, byte for byte, under its
  // upper-case name.
  struct Row {
    const char* archive;
    const char* entry;
    const char* log;
    const char* bytes;
  } rows[] = {
      {"GT_E_DIRS.ALL\\gtlogs\\1l.zip", "GT.LOG", "GT\\LOGS\\gt.log", "gt log of the month\r\n"},
      {"GT_E_DIRS.ALL\\netlogs\\1n.zip", "GTNET.LOG", "GT\\gtnet.log",
       "net log: connect 012/045\r\n"},
      {"GT_E_DIRS.ALL\\gbags\\1g.zip", "GBAG.LOG", "GT\\gbag.log", "bag log \xE9\xFF\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.archive);
    // Comparing the whole listing also proves that the archive holds nothing besides the one log.
    EXPECT_EQ(EntryNames(Path(row.archive)), std::string(row.entry) + "\n");
    EXPECT_EQ(EntryBytes(Path(row.archive), row.entry), row.bytes);
    // A log is emptied by deleting it, so after a good save its file is gone.
    EXPECT_FALSE(Has(row.log));
  }
  EXPECT_EQ(EntryNames(Path("GT_E_DIRS.ALL\\logsave\\1.zip")), "USER.BBS\nUSER.IDX\n");
  // User files are copied and not moved: unlike the logs, they must still be there afterwards.
  EXPECT_EQ(Read("GT\\user.bbs"), "user file one");
}

// One date with the output it must give and the logs that must be archived. The gt log goes on the
// 1st, 10th and 20th, the net log on the 1st and 15th, the gbag log on Sundays, and a log that is
// not due adds its line to the output.
struct DayCase {
  const char* when;
  const char* out;
  bool gt, net, bag;
};

// GoogleTest finds this by its name and prints the date for a failing case instead of the raw
// bytes of the structure.
void PrintTo(const DayCase& c, std::ostream* os) { *os << c.when; }

// Takes over the tree and helpers of Logsave and adds the parameter, so the same test body runs
// for each date below.
class LogsaveDays : public Logsave, public ::testing::WithParamInterface<DayCase> {};

TEST_P(LogsaveDays, EachDaySavesOnlyItsLogs) {
  const DayCase& c = GetParam();
  e2e::RunResult r = Save(c.when);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(Has("GT_E_DIRS.ALL\\gtlogs\\1l.zip"), c.gt);
  // Archive and log are opposites: when the archive was made the log is gone, and when it was not
  // the log is still there.
  EXPECT_EQ(Has("GT\\LOGS\\gt.log"), !c.gt);
  EXPECT_EQ(Has("GT_E_DIRS.ALL\\netlogs\\1n.zip"), c.net);
  EXPECT_EQ(Has("GT\\gtnet.log"), !c.net);
  EXPECT_EQ(Has("GT_E_DIRS.ALL\\gbags\\1g.zip"), c.bag);
  EXPECT_EQ(Has("GT\\gbag.log"), !c.bag);
  // No directory is entered for a log that is not due.
  EXPECT_EQ(Has("GT_E_DIRS.ALL\\gtlogs"), c.gt);
  // The user files have no date rule, so their archive appears even on a day with nothing else to
  // do.
  EXPECT_TRUE(Has("GT_E_DIRS.ALL\\logsave\\1.zip"));
}

// The dates separate the three rules: the 15th has the net log alone, the 10th the gt log alone,
// the 13th the gbag log alone, the 20th both gt and gbag because it is a Sunday, and the 16th
// none.
INSTANTIATE_TEST_SUITE_P(
    Days, LogsaveDays,
    ::testing::Values(DayCase{"2009-12-15 03:00:00",  // a Tuesday
                              " today is not the 1st ,10th, or 20th no gt log backups done \n"
                              " today is not sunday, no gbag log backups done \n",
                              false, true, false},
                      DayCase{"2009-12-10 03:00:00",  // a Thursday
                              " today is not the 1st or 15th, no net log backups done \n"
                              " today is not sunday, no gbag log backups done \n",
                              true, false, false},
                      DayCase{"2009-12-20 03:00:00",  // a Sunday
                              " today is not the 1st or 15th, no net log backups done \n", true,
                              false, true},
                      DayCase{"2009-12-13 03:00:00",  // a Sunday
                              " today is not the 1st ,10th, or 20th no gt log backups done \n"
                              " today is not the 1st or 15th, no net log backups done \n",
                              false, false, true},
                      DayCase{"2009-12-16 03:00:00",
                              " today is not the 1st ,10th, or 20th no gt log backups done \n"
                              " today is not the 1st or 15th, no net log backups done \n"
                              " today is not sunday, no gbag log backups done \n",
                              false, false, false}),
    [](const ::testing::TestParamInfo<DayCase>& info) {
      // The two characters at offset 8 of "2009-12-15 03:00:00" are "15", giving the test name
      // December15. The names must differ from each other and hold only letters, digits or
      // underscores, which the full date would break.
      return "December" + std::string(info.param.when).substr(8, 2);
    });

TEST_F(Logsave, SecondRunTheSameDayRotatesOnlyTheUserArchives) {
  ASSERT_EQ(Save("2009-11-01 03:00:00").out, "");
  // The archives are kept as raw bytes, because a second run must leave the log archive untouched
  // and carry the user archive over to 2.zip unchanged.
  std::string firstUsers = Read("GT_E_DIRS.ALL\\logsave\\1.zip");
  std::string firstGt = Read("GT_E_DIRS.ALL\\gtlogs\\1l.zip");
  tree_.WriteFile('C', "GT\\LOGS\\gt.log", "written after the save\r\n");
  tree_.WriteFile('C', "GT\\gtnet.log", "net\r\n");
  tree_.WriteFile('C', "GT\\gbag.log", "bag\r\n");
  tree_.WriteFile('C', "GT\\user.bbs", "user file two");
  // Nearly 21 hours lie between the saves, yet it is the same date, so the new logs stay where
  // they are. They wait for the next due day, and the run still counts as a success.
  e2e::RunResult r = Save("2009-11-01 23:50:00");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            " program has already been run today, no log files backed up \n"
            " program has already been run today, no net log files backed up \n"
            " program has already been run today, no gbag log files backed up \n");
  EXPECT_EQ(Read("GT\\LOGS\\gt.log"), "written after the save\r\n");
  EXPECT_EQ(Read("GT_E_DIRS.ALL\\gtlogs\\1l.zip"), firstGt);
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\gtlogs\\2l.zip"));
  // The user archives have no already-run test: the first archive has moved to 2.zip and a new one
  // takes the changed file.
  EXPECT_EQ(Read("GT_E_DIRS.ALL\\logsave\\2.zip"), firstUsers);
  EXPECT_EQ(EntryBytes(Path("GT_E_DIRS.ALL\\logsave\\1.zip"), "USER.BBS"), "user file two");
}

TEST_F(Logsave, TheYearShiftKeepsTheSameDayTest) {
  // 2037 shifted back 28 years is 2009: 1 November, still a Sunday.
  env_["DOS_YEAR_SHIFT"] = "-28";
  ASSERT_EQ(Save("2037-11-01 03:00:00").out, "");
  EXPECT_FALSE(Has("GT\\LOGS\\gt.log"));
  tree_.WriteFile('C', "GT\\LOGS\\gt.log", "later\r\n");
  e2e::RunResult r = Save("2037-11-01 04:00:00");
  // The cut keeps the first line with its newline, since the other two logs add lines of their own
  // that do not matter here.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            " program has already been run today, no log files backed up \n");
  EXPECT_TRUE(Has("GT\\LOGS\\gt.log"));
}

TEST_F(Logsave, TenGenerationsRotateAndTheOldestGoes) {
  // With all ten places taken, the contents tell where each one ends up: kl.zip must afterwards
  // hold generation k-1, so 10l.zip holds generation 9 and generation 10 is gone.
  for (int k = 1; k <= 10; ++k)
    tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\" + std::to_string(k) + "l.zip",
                    "generation " + std::to_string(k));
  e2e::RunResult r = Save("2009-12-10 03:00:00");
  EXPECT_EQ(r.exitCode, 0);
  for (int k = 2; k <= 10; ++k)
    EXPECT_EQ(Read("GT_E_DIRS.ALL\\gtlogs\\" + std::to_string(k) + "l.zip"),
              "generation " + std::to_string(k - 1));
  EXPECT_EQ(EntryBytes(Path("GT_E_DIRS.ALL\\gtlogs\\1l.zip"), "GT.LOG"), "gt log of the month\r\n");
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\gtlogs\\11l.zip"));
  EXPECT_FALSE(Has("GT\\LOGS\\gt.log"));
}

TEST_F(Logsave, MonthlyUserCopiesOnThe9th18thAnd27th) {
  for (const char* day : {"09", "18", "27", "28"}) {
    SCOPED_TRACE(day);
    e2e::RunResult r = Save(std::string("2009-12-") + day + " 03:00:00");
    EXPECT_EQ(r.exitCode, 0);
    // Going through a number drops the leading zero, so "09" gives 9.ZIP.
    std::string copy = "GT_E_DIRS.ALL\\logsave\\" + std::to_string(std::stoi(day)) + ".ZIP";
    if (std::string(day) == "28") {
      EXPECT_FALSE(Has(copy));
    } else {
      // The monthly copy equals the new 1.zip and not the one before it, so it has to be taken
      // after the archiver has run.
      EXPECT_EQ(Read(copy), Read("GT_E_DIRS.ALL\\logsave\\1.zip"));
    }
  }
  // Four saves: 1.zip, 2.zip and 3.zip, no more.
  EXPECT_TRUE(Has("GT_E_DIRS.ALL\\logsave\\3.zip"));
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\logsave\\4.zip"));
}

// A user archive that cannot be replaced: the copy onto it fails, nothing
// older is written over, the save ends with 1 and 1.zip still takes the
// user files.
TEST_F(Logsave, AReadOnlyUserArchiveKeepsWhatItWouldHaveReplaced) {
  const std::string dir = "GT_E_DIRS.ALL\\logsave\\";
  struct Case {
    const char* name;
    const char* time;                                           // no log is due on either day
    std::vector<std::pair<const char*, const char*>> archives;  // name, user.bbs in it
    const char* readOnly;
    const char* lastLine;
    // What each archive holds afterwards: the bytes one of them had before.
    std::vector<std::pair<const char*, const char*>> holds;
  } cases[] = {
      {"the first rotation copy: the archive copied from is not deleted",
       "2009-12-12 03:00:00",
       {{"1.zip", "newest"}, {"2.zip", "older"}},
       "2.zip",
       " copy 1.zip 2.zip failed, user archives not rotated \n",
       {{"2.zip", "2.zip"}, {"3.zip", "2.zip"}}},
      {"the second rotation copy: 2.zip is not overwritten while 3.zip does not hold it",
       "2009-12-12 03:00:00",
       {{"1.zip", "newest"}, {"2.zip", "older"}, {"3.zip", "oldest"}},
       "3.zip",
       " copy 2.zip 3.zip failed, user archives not rotated \n",
       {{"3.zip", "3.zip"}, {"2.zip", "2.zip"}}},
      {"the monthly copy of the 18th",
       "2009-12-18 03:00:00",
       {{"18.ZIP", nullptr}},
       "18.ZIP",
       " 18.ZIP not made: copy 1.zip 18.ZIP failed \n",
       {{"18.ZIP", "18.ZIP"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("GT_E_DIRS.ALL"));
    std::map<std::string, std::string> before;
    for (const auto& [name, content] : c.archives) {
      // Without contents for user.bbs the file is plain text and no archive, which is enough where
      // its bytes are only compared.
      if (content)
        MakeArchive(dir + name, "user.bbs", content);
      else
        tree_.WriteFile('C', dir + name, "last month");
      // The bytes are recorded before the save because the expectations name files by what they
      // held at this moment.
      before[name] = Read(dir + name);
    }
    fs::permissions(Path(dir + c.readOnly), fs::perms::owner_read);
    e2e::RunResult r = Save(c.time);
    EXPECT_EQ(r.exitCode, 1);
    // The failure line follows the three lines about logs that are not due, and nothing else may
    // be printed.
    EXPECT_EQ(r.out, kNotToday + c.lastLine);
    for (const auto& [name, from] : c.holds) EXPECT_EQ(Read(dir + name), before[from]) << name;
    // 1.zip is freshened with the user files.
    EXPECT_EQ(EntryBytes(Path(dir + "1.zip"), "USER.BBS"), "user file one");
    EXPECT_EQ(EntryNames(Path(dir + "1.zip")), "USER.BBS\nUSER.IDX\n");
    // The archive left in place was updated and not merely kept. In the case that starts without a
    // 1.zip there is nothing to compare.
    if (before.count("1.zip")) {
      EXPECT_NE(Read(dir + "1.zip"), before["1.zip"]);
    }
    fs::permissions(Path(dir + c.readOnly), fs::perms::owner_all);
  }
}

TEST_F(Logsave, AMissingLogIsReportedAndNotRotated) {
  // The 1st makes the gt log due, but there is no log. Rotating anyway would leave no fresh
  // archive in place 1 and use up a generation for nothing, so the old 1l.zip must stay where it
  // is. A missing log is not an error: the exit code is 0.
  fs::remove(Path("GT\\LOGS\\gt.log"));
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\1l.zip", "old");
  e2e::RunResult r = Save("2009-12-01 03:00:00");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "C:\\GT\\LOGS\\gt.log is empty, no backup done \n"
            " today is not sunday, no gbag log backups done \n");
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\gtlogs\\2l.zip"));
  EXPECT_EQ(Read("GT_E_DIRS.ALL\\gtlogs\\1l.zip"), "old");
}

TEST_F(Logsave, ALargeLogIsArchivedWhole) {
  std::string line(99, 'x');
  line += "\n";
  {
    // The inner block closes the stream, so the whole log is on disk before the save starts. One
    // million lines of 99 letters and a newline make 100000000 bytes, the size looked for in the
    // listing below.
    std::ofstream big(Path("GT\\gtnet.log"), std::ios::binary);
    for (int i = 0; i < 1000000; ++i) big << line;  // 100 MB
  }
  e2e::RunResult r = Save("2009-12-15 03:00:00");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            " today is not the 1st ,10th, or 20th no gt log backups done \n"
            " today is not sunday, no gbag log backups done \n");
  std::string listing = Tool({"unzip", "-l", Path("GT_E_DIRS.ALL\\netlogs\\1n.zip")});
  EXPECT_NE(listing.find("100000000"), std::string::npos) << listing;
  EXPECT_FALSE(Has("GT\\gtnet.log"));
}

// A stand-in archiver that ends without writing anything.
TEST_F(Logsave, AFailedArchiverKeepsTheLog) {
  std::string fake = tree_.Root() + "/fakebin";
  fs::create_directories(fake);
  // The fake archiver exits with 0 and writes nothing, so its exit code looks like success. The
  // save has to look into the archive before it deletes a log.
  fs::copy_file("/bin/true", fake + "/pkzip");
  // The fake directory comes first in the search, and the real one behind it still supplies the
  // other programs.
  env_["PATH"] = fake + ":" + e2e::BinDir();
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\1l.zip", "previous archive");
  e2e::RunResult r = Save("2009-11-01 03:00:00");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            " C:\\GT\\LOGS\\gt.log kept, not emptied: 1l.zip does not hold it \n"
            " C:\\GT\\gtnet.log kept, not emptied: 1n.zip does not hold it \n"
            " C:\\GT\\gbag.log kept, not emptied: 1g.zip does not hold it \n"
            " 1.zip not made: it does not hold C:\\GT\\user.* \n");
  EXPECT_EQ(Read("GT\\LOGS\\gt.log"), "gt log of the month\r\n");
  EXPECT_EQ(Read("GT\\gtnet.log"), "net log: connect 012/045\r\n");
  // The rotation had already been made when the archiver failed: the old archive sits in place 2
  // and place 1 is free, so nothing is lost and a later save has room.
  EXPECT_EQ(Read("GT_E_DIRS.ALL\\gtlogs\\2l.zip"), "previous archive");
}

TEST_F(Logsave, AFailedRotationKeepsTheLogAndTheOldArchive) {
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\1l.zip", "generation 1");
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\2l.zip", "generation 2");
  // Place 3 is free, so 2l.zip is copied there first. The next copy, 1l.zip onto the read-only
  // 2l.zip, fails, and the save must stop before it deletes 1l.zip, which has no copy yet.
  fs::permissions(Path("GT_E_DIRS.ALL\\gtlogs\\2l.zip"), fs::perms::owner_read);
  e2e::RunResult r = Save("2009-12-10 03:00:00");
  EXPECT_EQ(r.exitCode, 1);
  // The net and gbag lines of this date follow, so the comparison is limited to the first line.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            " C:\\GT\\LOGS\\gt.log kept, not emptied: copy 1l.zip 2l.zip failed \n");
  EXPECT_EQ(Read("GT_E_DIRS.ALL\\gtlogs\\1l.zip"), "generation 1");
  EXPECT_EQ(Read("GT_E_DIRS.ALL\\gtlogs\\3l.zip"), "generation 2");
  EXPECT_EQ(Read("GT\\LOGS\\gt.log"), "gt log of the month\r\n");
}

// A due day's save that fails the same way on every mail run, then works:
// the repeats must not push an archived log out of the ten generations.
TEST_F(Logsave, RepeatedFailedSavesCostNoArchivedGeneration) {
  const std::string gtlogs = "GT_E_DIRS.ALL\\gtlogs\\";
  auto gen = [&](int k) { return gtlogs + std::to_string(k) + "l.zip"; };
  std::string fake = tree_.Root() + "/fakebin";
  fs::create_directories(fake);
  fs::copy_file("/bin/true", fake + "/pkzip");
  // Each case breaks the save at another step: two fail after the rotation, one in the middle of
  // it and one when 1l.zip is to be deleted. The first stops the whole program with 2, the others
  // let it finish with 1.
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;  // while the saves fail
    const char* readOnly;                    // an archive that cannot be replaced
    int exitCode;
    const char* firstLine;
  } cases[] = {
      {"archiver missing",
       {{"PATH", "/nowhere"}},
       nullptr,
       2,
       "pkzip.exe not found , program halted \n"},
      {"archiver writing nothing",
       {{"PATH", fake + ":" + e2e::BinDir()}},
       nullptr,
       1,
       " C:\\GT\\LOGS\\gt.log kept, not emptied: 1l.zip does not hold it \n"},
      {"read-only 6l.zip",
       {},
       "6l.zip",
       1,
       " C:\\GT\\LOGS\\gt.log kept, not emptied: copy 5l.zip 6l.zip failed \n"},
      {"read-only 1l.zip",
       {},
       "1l.zip",
       1,
       " C:\\GT\\LOGS\\gt.log kept, not emptied: 1l.zip could not be deleted \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("GT_E_DIRS.ALL"));
    // Ten full places are the hardest start, because a second shift by mistake would drop a
    // generation. With 6l.zip read-only, the first run gets as far as 6l to 7l and stops at 5l to
    // 6l. Copying 9l to 10l again on the next run would write generation 8 over generation 9.
    for (int k = 1; k <= 10; ++k) tree_.WriteFile('C', gen(k), "generation " + std::to_string(k));
    tree_.WriteFile('C', "GT\\LOGS\\gt.log", "gt log of the month\r\n");
    if (c.readOnly) fs::permissions(Path(gtlogs + c.readOnly), fs::perms::owner_read);
    // The changes for one case are undone from this copy, so the last save and the next case run
    // with the real programs.
    std::map<std::string, std::string> saved = env_;
    for (const auto& [k, v] : c.env) env_[k] = v;
    for (int run = 0; run < 3; ++run) {
      // The hours are 03, 04 and 05 of the same day. A failed save must not count as already run,
      // or the working save at 23:00 would do nothing.
      e2e::RunResult r = Save("2009-12-10 0" + std::to_string(3 + run) + ":00:00");
      EXPECT_EQ(r.exitCode, c.exitCode);
      EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.firstLine);
      EXPECT_EQ(Read("GT\\LOGS\\gt.log"), "gt log of the month\r\n");
    }
    env_ = saved;
    if (c.readOnly) fs::permissions(Path(gtlogs + c.readOnly), fs::perms::owner_all);
    e2e::RunResult r = Save("2009-12-10 23:00:00");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(EntryBytes(Path(gen(1)), "GT.LOG"), "gt log of the month\r\n");
    // Three failures and one success together move the generations by one place, exactly as one
    // good save would. Generation 10 is the one that leaves.
    for (int k = 2; k <= 10; ++k)
      EXPECT_EQ(Read(gen(k)), "generation " + std::to_string(k - 1)) << k;
    EXPECT_FALSE(Has("GT\\LOGS\\gt.log"));
  }
}

TEST_F(Logsave, RepeatedFailedSavesCostNoUserArchive) {
  const std::string dir = "GT_E_DIRS.ALL\\logsave\\";
  std::string fake = tree_.Root() + "/fakebin";
  fs::create_directories(fake);
  fs::copy_file("/bin/true", fake + "/pkzip");
  // The same promise for the three user archives, on a Saturday with no log due. A missing
  // archiver halts the program with 2, one that writes nothing ends the save with 1.
  struct Case {
    const char* name;
    std::string path;  // PATH while the saves fail
    int exitCode;
    std::string out;
  } cases[] = {
      {"archiver missing", "/nowhere", 2, kNotToday + "pkzip.exe not found , program halted \n"},
      {"archiver writing nothing", fake + ":" + e2e::BinDir(), 1,
       kNotToday + " 1.zip not made: it does not hold C:\\GT\\user.* \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("GT_E_DIRS.ALL"));
    for (int k = 1; k <= 3; ++k)
      tree_.WriteFile('C', dir + std::to_string(k) + ".zip", "user archive " + std::to_string(k));
    env_["PATH"] = c.path;
    for (int run = 0; run < 3; ++run) {
      e2e::RunResult r = Save("2009-12-12 0" + std::to_string(3 + run) + ":00:00");
      EXPECT_EQ(r.exitCode, c.exitCode);
      EXPECT_EQ(r.out, c.out);
    }
    // PATH was not set to begin with, so erasing it brings back the default that finds the real
    // archiver.
    env_.erase("PATH");
    EXPECT_EQ(Save("2009-12-12 23:00:00").out, kNotToday);
    EXPECT_EQ(EntryBytes(Path(dir + "1.zip"), "USER.BBS"), "user file one");
    // Four saves have moved the archives by one place: 1 is now in 2.zip, 2 is in 3.zip, and
    // archive 3 has made room once.
    EXPECT_EQ(Read(dir + "2.zip"), "user archive 1");
    EXPECT_EQ(Read(dir + "3.zip"), "user archive 2");
    EXPECT_EQ(Read("GT\\user.bbs"), "user file one");
  }
}

TEST_F(Logsave, AGapInTheGenerationsIsFilledBeforeAnyIsDropped) {
  // Place 4 is the first free one, so the rotation has to move 3 to 4, 2 to 3 and 1 to 2 and stop
  // there. Generation 7 lies beyond the gap and keeps its place. Shifting it too would bring it
  // nearer to being dropped without need.
  for (int k : {1, 2, 3, 7})
    tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\" + std::to_string(k) + "l.zip",
                    "generation " + std::to_string(k));
  EXPECT_EQ(Save("2009-12-10 03:00:00").exitCode, 0);
  struct Row {
    int k;
    const char* bytes;  // nullptr: absent
  } rows[] = {{2, "generation 1"}, {3, "generation 2"}, {4, "generation 3"}, {5, nullptr},
              {6, nullptr},        {7, "generation 7"}, {8, nullptr}};
  for (const Row& row : rows) {
    std::string rel = "GT_E_DIRS.ALL\\gtlogs\\" + std::to_string(row.k) + "l.zip";
    // A null pointer stands for a file that must not exist, which is different from one that is
    // empty.
    if (row.bytes)
      EXPECT_EQ(Read(rel), row.bytes) << row.k;
    else
      EXPECT_FALSE(Has(rel)) << row.k;
  }
  EXPECT_EQ(EntryBytes(Path("GT_E_DIRS.ALL\\gtlogs\\1l.zip"), "GT.LOG"), "gt log of the month\r\n");
}

// The children logsave starts, in order, each with the directory it ran in.
class LogsaveCommands : public Logsave {
 protected:
  // The base set-up comes first because the recorder goes into the tree it creates. One recorder
  // program is copied under three names and writes down each start. The saves and restores still
  // have to produce real archives, so it is also told where the real programs are.
  void SetUp() override {
    Logsave::SetUp();
    std::string fake = tree_.Root() + "/recbin";
    fs::create_directories(fake);
    for (const char* tool : {"pkzip", "pkunzip", "doscmd"})
      fs::copy_file(LOGSAVE_RECORDER, fake + "/" + tool);
    env_["PATH"] = fake;
    env_["COMSPEC"] = fake + "/doscmd";
    env_["RECORD_FILE"] = record_ = tree_.Root() + "/children.txt";
    env_["RECORD_REAL_DIR"] = e2e::BinDir();
  }
  std::string Children() {
    std::ifstream in(record_, std::ios::binary);
    // The extra brackets around the first iterator keep the compiler from reading this line as the
    // declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading also clears the record, so each call gives just the children started since the one
    // before. When nothing was started there is no file and the result is empty.
    fs::remove(record_);
    return text;
  }
  std::string record_;
};

TEST_F(LogsaveCommands, SaveRunsTheRotationArchiverAndDeletesInOrder) {
  for (int k = 1; k <= 10; ++k)
    tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\" + std::to_string(k) + "l.zip",
                    "generation " + std::to_string(k));
  ASSERT_EQ(Save("2009-11-01 03:00:00").out, "");
  std::string rotation;
  // The copies run from the oldest end: 9l to 10l first, 1l to 2l last. In the other order 1l.zip
  // would overwrite 2l.zip before that had been moved on, and one archive would end up in every
  // place.
  for (int k = 10; k >= 2; --k)
    rotation += "gtlogs: doscmd /C copy " + std::to_string(k - 1) + "l.zip " + std::to_string(k) +
                "l.zip\n";
  // No copy or delete comes before the archiver where no archive exists.
  EXPECT_EQ(Children(), rotation +
                            "gtlogs: doscmd /C del 1l.zip\n"
                            "gtlogs: pkzip 1l.zip C:\\GT\\LOGS\\gt.log\n"
                            "gtlogs: doscmd /C del C:\\GT\\LOGS\\gt.log\n"
                            "netlogs: pkzip 1n.zip C:\\GT\\gtnet.log\n"
                            "netlogs: doscmd /C del C:\\GT\\gtnet.log\n"
                            "gbags: pkzip 1g.zip C:\\GT\\gbag.log\n"
                            "gbags: doscmd /C del C:\\GT\\gbag.log\n"
                            "logsave: pkzip 1.zip C:\\GT\\user.*\n");
  tree_.WriteFile('C', "GT\\user.bbs", "user file two");
  ASSERT_EQ(Save("2009-11-18 03:00:00").exitCode, 0);
  std::string children = Children();
  // The part from the first "logsave: " on leaves out anything the log jobs ran. One archive
  // exists from the first save, so there is one copy, and the copy for the 18th follows the
  // archiver.
  EXPECT_EQ(children.substr(children.find("logsave: ")),
            "logsave: doscmd /C copy 1.zip 2.zip\n"
            "logsave: doscmd /C del 1.zip\n"
            "logsave: pkzip 1.zip C:\\GT\\user.*\n"
            "logsave: doscmd /C copy 1.zip 18.ZIP\n");
  tree_.WriteFile('C', "GT\\user.bbs", "user file three");
  ASSERT_EQ(Save("2009-11-19 03:00:00").exitCode, 0);
  children = Children();
  // By the third save 2.zip exists as well and has to reach 3.zip before 1.zip is written over it.
  // The 19th has no monthly copy, so the archiver is the last child.
  EXPECT_EQ(children.substr(children.find("logsave: ")),
            "logsave: doscmd /C copy 2.zip 3.zip\n"
            "logsave: doscmd /C copy 1.zip 2.zip\n"
            "logsave: doscmd /C del 1.zip\n"
            "logsave: pkzip 1.zip C:\\GT\\user.*\n");
}

TEST_F(LogsaveCommands, RestoreMergesThroughTheInterpreter) {
  MakeArchive("GT_E_DIRS.ALL\\gtlogs\\1l.zip", "gt.log", "from generation 1\r\n");
  MakeArchive("GT_E_DIRS.ALL\\gtlogs\\3l.zip", "gt.log", "from generation 3\r\n");
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\gtlog.old", "left by an interrupted restore");
  // The archives above were made through the recorder as well. Their entries are thrown away here
  // so that the next list shows the restore alone.
  Children();
  ASSERT_EQ(Restore("1\ny\n").exitCode, 0);
  // The work file from an interrupted restore goes first, or its text would end up in the result.
  // The live log is copied, then each archive is unpacked, appended and its gt.log deleted before
  // the next. 2l.zip is absent and is passed over. Only the finished file is copied beside the
  // log.
  EXPECT_EQ(Children(),
            "gtlogs: doscmd /C del gtlog.old\n"
            "gtlogs: doscmd /C copy C:\\GT\\LOGS\\gt.log gtlog.old\n"
            "gtlogs: pkunzip 1l.zip\n"
            "gtlogs: doscmd /C copy gtlog.old + gt.log gtlog.old\n"
            "gtlogs: doscmd /C del gt.log\n"
            "gtlogs: pkunzip 3l.zip\n"
            "gtlogs: doscmd /C copy gtlog.old + gt.log gtlog.old\n"
            "gtlogs: doscmd /C del gt.log\n"
            "gtlogs: doscmd /C copy gtlog.old C:\\GT\\LOGS\\*.*\n"
            "gtlogs: doscmd /C del gtlog.old\n");
  // The order is the current log, then the newest generation, then the older ones, so the merged
  // file is not in order of time.
  EXPECT_EQ(Read("GT\\LOGS\\gtlog.old"),
            "gt log of the month\r\nfrom generation 1\r\nfrom generation 3\r\n");

  // With the live log gone (emptied by a save) the work file starts with
  // generation 1.
  fs::remove(Path("GT\\LOGS\\gt.log"));
  ASSERT_EQ(Restore("1\ny\n").exitCode, 0);
  EXPECT_EQ(Read("GT\\LOGS\\gtlog.old"), "from generation 1\r\nfrom generation 3\r\n");
  // The restore puts its result in gtlog.old and does not bring back a live gt.log that was
  // missing.
  EXPECT_FALSE(Has("GT\\LOGS\\gt.log"));
}

TEST_F(Logsave, MissingInterpreterOrArchiverHaltsWithTwo) {
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\1l.zip", "old");
  struct Case {
    std::map<std::string, std::string> env;
    const char* out;
  } cases[] = {
      {{{"COMSPEC", ""}}, " COMSPEC  not found, program halted \n"},
      {{{"COMSPEC", "c:\\dos\\command.com"}}, "C:\\DOS\\COMMAND.COM not found , program halted \n"},
      {{{"PATH", "/nowhere"}}, "pkzip.exe not found , program halted \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    for (const auto& [k, v] : c.env) env_[k] = v;
    // Both archives are reset for each case, because in the one with the bad PATH the rotation has
    // already run when the archiver turns out to be missing.
    fs::remove(Path("GT_E_DIRS.ALL\\gtlogs\\1l.zip"));
    tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\1l.zip", "old");
    fs::remove(Path("GT_E_DIRS.ALL\\gtlogs\\2l.zip"));
    e2e::RunResult r = Save("2009-12-10 03:00:00");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(Read("GT\\LOGS\\gt.log"), "gt log of the month\r\n");
    // The defaults are put back one by one, so the next case differs from a working set-up in its
    // own variable alone.
    env_["COMSPEC"] = e2e::BinDir() + "/doscmd";
    env_.erase("PATH");
  }
}

TEST_F(Logsave, ABackupDirectoryThatIsAFileIsARunTimeError) {
  tree_.WriteFile('C', "GT_E_DIRS.ALL", "not a directory");
  e2e::RunResult r = Save("2009-12-10 03:00:00");
  // A run-time error ends the program with the same number that its message shows. It comes before
  // any log is touched, and the file in the way is left as it was.
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "Runtime error 3 at EnterBackupDir.\n");
  EXPECT_EQ(Read("GT_E_DIRS.ALL"), "not a directory");
  EXPECT_EQ(Read("GT\\LOGS\\gt.log"), "gt log of the month\r\n");
}

// Whatever fails on a day when every log is due, each log is either still in
// place or whole in its fresh archive, and the user files are untouched.
TEST_F(Logsave, NoFailureCostsALogOrAUserFile) {
  std::string fake = tree_.Root() + "/fakebin";
  fs::create_directories(fake);
  // A null pointer leaves that part as it is. The programs that do nothing or fail take the place
  // of the archiver or the interpreter, and a file where a directory belongs stops the save with
  // run-time error 3 after the jobs before it have finished.
  struct Case {
    const char* name;
    const char* pkzip;    // a Linux program standing in for the archiver
    const char* comspec;  // a Linux program standing in for the interpreter
    const char* fileInTheWay;
    bool readOnlyArchives;
    int exitCode;
  } cases[] = {
      {"interpreter that does nothing", nullptr, "/bin/true", nullptr, false, 1},
      {"interpreter that fails", nullptr, "/bin/false", nullptr, false, 1},
      {"archiver that fails", "/bin/false", nullptr, nullptr, false, 1},
      {"archiver leaving empty archives, as on a full disk", "/usr/bin/touch", nullptr, nullptr,
       false, 1},
      {"read-only archives", nullptr, nullptr, nullptr, true, 1},
      {"log archive directory a file", nullptr, nullptr, "GT_E_DIRS.ALL\\netlogs", false, 3},
      {"user archive directory a file", nullptr, nullptr, "GT_E_DIRS.ALL\\logsave", false, 3},
  };
  struct Log {
    const char* path;
    const char* archiveDir;
    char letter;
    const char* entry;
    const char* bytes;
  } logs[] = {
      {"GT\\LOGS\\gt.log", "GT_E_DIRS.ALL\\gtlogs\\", 'l', "GT.LOG", "gt log of the month\r\n"},
      {"GT\\gtnet.log", "GT_E_DIRS.ALL\\netlogs\\", 'n', "GTNET.LOG",
       "net log: connect 012/045\r\n"},
      {"GT\\gbag.log", "GT_E_DIRS.ALL\\gbags\\", 'g', "GBAG.LOG", "bag log \xE9\xFF\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("GT_E_DIRS.ALL"));
    fs::remove_all(fake);
    fs::create_directories(fake);
    for (const Log& log : logs) {
      tree_.WriteFile('C', log.path, log.bytes);
      for (int k = 1; k <= 10; ++k) {
        std::string rel = log.archiveDir + std::to_string(k) + log.letter + ".zip";
        // Each old archive contains its own path, so no two are alike and none could pass for the
        // fresh one.
        tree_.WriteFile('C', rel, rel);
        if (c.readOnlyArchives) fs::permissions(Path(rel), fs::perms::owner_read);
      }
    }
    if (c.fileInTheWay) {
      // The directory was filled by the loop above and has to be removed before a file can take
      // its name.
      fs::remove_all(Path(c.fileInTheWay));
      tree_.WriteFile('C', c.fileInTheWay, "in the way");
    }
    std::map<std::string, std::string> saved = env_;
    if (c.pkzip) {
      fs::copy_file(c.pkzip, fake + "/pkzip");
      env_["PATH"] = fake + ":" + e2e::BinDir();
    }
    if (c.comspec) env_["COMSPEC"] = c.comspec;
    e2e::RunResult r = Save("2009-11-01 03:00:00");
    env_ = saved;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    for (const Log& log : logs) {
      SCOPED_TRACE(log.path);
      // This is the promise under test: a log may be gone only when the first archive gives back
      // all its bytes. Either outcome is accepted, since the cases fail at different steps.
      if (Has(log.path))
        EXPECT_EQ(Read(log.path), log.bytes);
      else
        EXPECT_EQ(
            EntryBytes(Path(std::string(log.archiveDir) + "1" + log.letter + ".zip"), log.entry),
            log.bytes);
    }
    EXPECT_EQ(Read("GT\\user.bbs"), "user file one");
    EXPECT_EQ(Read("GT\\user.idx"), "index");
    for (const Log& log : logs)
      for (int k = 1; k <= 10; ++k) {
        std::string rel = log.archiveDir + std::to_string(k) + log.letter + ".zip";
        // Some cases leave fewer archives than others, so the permission is put back only where a
        // file exists.
        if (Has(rel)) fs::permissions(Path(rel), fs::perms::owner_all);
      }
  }
}

const char kMenu[] =
    "\n"
    " 0 = exit and do nothing \n"
    " 1 = restore gt log files \n"
    " 2 = restore net log files \n"
    " 3 = restore gbag log files \n"
    " 4 = restore user control files \n"
    " 5 = restore gconsole.ctl file \n"
    "\n"
    " choice ?";

TEST_F(Logsave, MenuChoicesThatDoNothingAndAnswersThatAreNoNumbers) {
  // Numbers outside the menu act like 0: the program ends quietly with 0 and asks nothing more.
  for (const char* input : {"0\n", "6\n", "-1\n"}) {
    e2e::RunResult r = Restore(input);
    EXPECT_EQ(r.exitCode, 0) << input;
    EXPECT_EQ(r.out, kMenu) << input;
  }
  // Only the first letter of the word counts, in either case.
  for (const char* word : {"restore", "rEsToRe", "r"}) {
    e2e::RunOptions o;
    o.args = {word};
    o.input = "0\n";
    o.env = env_;
    e2e::RunResult r = e2e::Run(tree_, "logsave", o);
    EXPECT_EQ(r.exitCode, 0) << word;
    EXPECT_EQ(r.out, kMenu) << word;
  }
  // A word or an empty line is no number and gives run-time error 106. Input that ends before an
  // answer gives 100. Both are also the exit code, so a calling batch file can tell them from a
  // choice that did nothing.
  e2e::RunResult r = Restore("one\n");
  EXPECT_EQ(r.exitCode, 106);
  EXPECT_EQ(r.out, std::string(kMenu) + "Runtime error 106 at RestoreFiles.\n");
  r = Restore("\n");
  EXPECT_EQ(r.exitCode, 106);
  r = Restore("");
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_EQ(r.out, std::string(kMenu) + "Runtime error 100 at RestoreFiles.\n");
}

TEST_F(Logsave, LogRestoreMergesTheCurrentLogAndTheGenerationsPresent) {
  MakeArchive("GT_E_DIRS.ALL\\gtlogs\\1l.zip", "gt.log", "from generation 1\r\n");
  MakeArchive("GT_E_DIRS.ALL\\gtlogs\\3l.zip", "gt.log", "from generation 3\r\n");
  // Text from an earlier, broken-off restore must not show up in the merged file checked below.
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\gtlogs\\gtlog.old", "left by an interrupted restore");
  e2e::RunResult r = Restore("1\ny\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string(kMenu) +
                       " do you realy want to restore the old gt.log files ? "
                       " the old files plus a copy of the current file will be in "
                       "C:\\GT\\LOGS\\gtlog.old\n");
  EXPECT_EQ(Read("GT\\LOGS\\gtlog.old"),
            "gt log of the month\r\nfrom generation 1\r\nfrom generation 3\r\n");
  // The live log stays as it is; the merge works on a copy. The work file and the last unpacked
  // gt.log must also be gone from the archive directory, while the archives remain.
  EXPECT_EQ(Read("GT\\LOGS\\gt.log"), "gt log of the month\r\n");
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\gtlogs\\gtlog.old"));
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\gtlogs\\gt.log"));
  EXPECT_TRUE(Has("GT_E_DIRS.ALL\\gtlogs\\3l.zip"));
}

TEST_F(Logsave, LogRestoreWithoutArchivesAndDeclined) {
  e2e::RunResult r = Restore("2\nY\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Read("GT\\gtnet.old"), "net log: connect 012/045\r\n");
  r = Restore("3\nn\n");
  EXPECT_EQ(r.out, std::string(kMenu) +
                       " do you realy want to restore the old gbag log files ? "
                       " no files restored \n");
  EXPECT_FALSE(Has("GT\\gbag.old"));
  // After a refusal not even the archive directory is created, so the question has to come before
  // any work on the disk.
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\gbags"));
}

TEST_F(Logsave, LogRestoreSkipsArchivesThatAreDamagedOrHoldOtherNames) {
  MakeArchive("GT_E_DIRS.ALL\\gbags\\1g.zip", "gbag.log", "good one\r\n");
  // Three archives that must be passed over: one cut off after its first bytes, an empty one, and
  // a whole one with the wrong entry. Unpacked in this directory, the entry 1g.zip of the last one
  // would overwrite the good archive, so names have to be checked before unpacking.
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\gbags\\2g.zip", "PK\x03\x04 cut short");
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\gbags\\3g.zip", "");
  MakeArchive("GT_E_DIRS.ALL\\gbags\\4g.zip", "1g.zip", "would replace generation 1");
  e2e::RunResult r = Restore("3\ny\n");
  // Skipped archives are reported but do not make the restore fail, because what could be read has
  // arrived.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string(kMenu) +
                       " do you realy want to restore the old gbag log files ? "
                       " the old files plus a copy of the current file will be in "
                       "C:\\GT\\gbag.old\n"
                       " 2g.zip is damaged or holds other files than gbag.log, skipped \n"
                       " 3g.zip is damaged or holds other files than gbag.log, skipped \n"
                       " 4g.zip is damaged or holds other files than gbag.log, skipped \n");
  EXPECT_EQ(Read("GT\\gbag.old"), "bag log \xE9\xFF\r\ngood one\r\n");
  EXPECT_EQ(EntryBytes(Path("GT_E_DIRS.ALL\\gbags\\1g.zip"), "GBAG.LOG"), "good one\r\n");
}

TEST_F(Logsave, LogRestoreWithoutArchivesCopiesTheCurrentLog) {
  struct Row {
    const char* input;
    const char* log;
    const char* old;
  } rows[] = {
      {"1\ny\n", "GT\\LOGS\\gt.log", "GT\\LOGS\\gtlog.old"},
      {"2\ny\n", "GT\\gtnet.log", "GT\\gtnet.old"},
      {"3\nY\n", "GT\\gbag.log", "GT\\gbag.old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.log);
    EXPECT_EQ(Restore(row.input).exitCode, 0);
    // With no generation to add, the result is a plain copy of the current log, and that still
    // counts as a restore.
    EXPECT_EQ(Read(row.old), Read(row.log));
  }
}

TEST_F(Logsave, UserFilesOnAnotherDriveAreArchivedAndRestoredThere) {
  std::string cnf = e2e::StandardGtCnf();
  // The 9 is the length of "LR=C:\GT\", so the whole setting is exchanged for one that puts the
  // user files on drive D.
  cnf.replace(cnf.find("LR=C:\\GT\\"), 9, "LR=D:\\LAN\\");
  tree_.WriteFile('C', "GT\\gt.cnf", cnf);
  tree_.WriteFile('D', "LAN\\user.bbs", "user file on the LAN");
  ASSERT_EQ(Save("2009-12-12 03:00:00").exitCode, 0);
  // The archive goes to the drive the user files are on. It holds one entry because D has no
  // user.idx; finding one here would mean the files on C had been taken.
  EXPECT_EQ(EntryNames(tree_.PathOf('D', "GT_E_DIRS.ALL\\logsave\\1.zip")), "USER.BBS\n");
  EXPECT_FALSE(Has("GT_E_DIRS.ALL"));
  tree_.WriteFile('D', "LAN\\user.bbs", "damaged");
  EXPECT_EQ(Restore("4\ny\n1\n").exitCode, 0);
  EXPECT_EQ(tree_.ReadFile('D', "LAN\\user.bbs"), "user file on the LAN");
  // A user.bbs still exists on C under the old path, and the restore must leave it alone.
  EXPECT_EQ(Read("GT\\user.bbs"), "user file one");
}

std::string UserMenuPart() {
  return " do you realy want to restore the old user files ? "
         " file        description \n"
         " ----      ------------------------------\n"
         "  1         most recient copy \n"
         "  2         next most recient copy \n"
         "  3         older copy than 1 and 2 \n"
         "  9         copy from the 9th of the month \n"
         " 18         copy from the 18th of the month \n"
         " 27         copy from the 27th of the month \n"
         "\n"
         " note: all the above copies *may* not be present \n";
}

TEST_F(Logsave, UserRestoreFromAChosenCopy) {
  MakeArchive("GT_E_DIRS.ALL\\logsave\\18.ZIP", "user.bbs", "user file of the 18th");
  MakeArchive("GT_E_DIRS.ALL\\logsave\\1.zip", "user.bbs", "newest user file");
  // An older user.bbs lies in the archive directory. It must not be taken for the unpacked file,
  // and the check at the end wants it gone.
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\logsave\\user.bbs", "left from an earlier restore");
  e2e::RunResult r = Restore("4\ny\n18\n");
  EXPECT_EQ(r.exitCode, 0);
  std::string head = std::string(kMenu) + UserMenuPart() + " Volume in drive C has no label\n";
  // Start and end of the output are compared exactly. Between them is a directory listing whose
  // dates and sizes vary, so that part is just searched for the chosen archive, with the name
  // padded as DIR prints it.
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_NE(r.out.find("18       ZIP"), std::string::npos) << r.out;
  std::string tail = "\n\n which copy number do you want to use for the restore (0 to exit ) ? ";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(Read("GT\\user.bbs"), "user file of the 18th");
  // Restoring puts back what the archive holds and deletes nothing else: user.idx is not in 18.ZIP
  // and keeps its contents.
  EXPECT_EQ(Read("GT\\user.idx"), "index");
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\logsave\\user.bbs"));
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\logsave\\restore.tmp"));
}

TEST_F(Logsave, AUserRestoreCopyThatFailsSaysWhatAndEndsWith1) {
  MakeArchive("GT_E_DIRS.ALL\\logsave\\1.zip", "user.bbs", "newest user file");
  // The archive unpacks without trouble, so the failure comes at the last step, the copy from
  // restore.tmp onto the read-only live file. The work directory has to be removed on this path as
  // well.
  fs::permissions(Path("GT\\user.bbs"), fs::perms::owner_read);
  e2e::RunResult r = Restore("4\ny\n1\n");
  EXPECT_EQ(r.exitCode, 1);
  const std::string tail =
      ") ?  C:\\GT\\USER.BBS not restored: copy restore.tmp\\user.* C:\\GT\\*.* failed \n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(Read("GT\\user.bbs"), "user file one");
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\logsave\\restore.tmp"));
}

TEST_F(Logsave, UserRestoreCopiesOnlyTheUserFilesOfAnArchive) {
  // The archive also carries a name that a live archive has and one that matches the interpreter.
  // Unpacking into restore.tmp keeps the first from replacing the real 1.zip, and copying user.*
  // leaves both out of C:\GT.
  MakeArchive("GT_E_DIRS.ALL\\logsave\\2.zip", {{"user.bbs", "user file of 2"},
                                                {"1.zip", "not an archive of ours"},
                                                {"doscmd", "not a program"}});
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\logsave\\1.zip", "generation 1");
  e2e::RunResult r = Restore("4\ny\n2\n");
  EXPECT_EQ(r.exitCode, 0);
  // The output ends with the question itself, so a restore that worked adds no line, even when it
  // left entries behind.
  EXPECT_EQ(r.out.substr(r.out.size() - 4), ") ? ");
  EXPECT_EQ(Read("GT\\user.bbs"), "user file of 2");
  EXPECT_EQ(Read("GT\\user.idx"), "index");
  EXPECT_FALSE(Has("GT\\1.zip"));
  EXPECT_FALSE(Has("GT\\doscmd"));
  EXPECT_EQ(Read("GT_E_DIRS.ALL\\logsave\\1.zip"), "generation 1");
  EXPECT_FALSE(Has("GT_E_DIRS.ALL\\logsave\\restore.tmp"));
}

TEST_F(Logsave, UserRestoreOfAMissingCopyOrNone) {
  tree_.MakeDir('C', "GT_E_DIRS.ALL\\logsave");
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\logsave\\1.zip", "x");
  // The answers run through the ways to end without a restore: a copy that does not exist, 0, a
  // refusal, and a word where a number is expected. The last is a run-time error, the other three
  // end normally.
  e2e::RunResult r = Restore("4\ny\n5\n");
  EXPECT_EQ(r.exitCode, 0);
  std::string tail = " ?  file not found, no restore done \n";
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  r = Restore("4\ny\n0\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.substr(r.out.size() - 4), ") ? ");
  r = Restore("4\nno\n");
  EXPECT_EQ(r.out, std::string(kMenu) +
                       " do you realy want to restore the old user files ? "
                       " no files restored \n");
  r = Restore("4\ny\nlast\n");
  EXPECT_EQ(r.exitCode, 106);
  EXPECT_EQ(Read("GT\\user.bbs"), "user file one");
}

TEST_F(Logsave, UserRestoreFromABadArchiveLeavesTheLiveFiles) {
  tree_.MakeDir('C', "GT_E_DIRS.ALL\\logsave");
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\logsave\\9.ZIP", "not a zip at all");
  // This archive is readable but has no user file in it, so it gets the same message as the
  // damaged one. In both cases nothing may be copied and no archive replaced.
  MakeArchive("GT_E_DIRS.ALL\\logsave\\27.ZIP", "1.zip", "no user files, a name of ours");
  tree_.WriteFile('C', "GT_E_DIRS.ALL\\logsave\\1.zip", "generation 1");
  for (const char* n : {"9", "27"}) {
    SCOPED_TRACE(n);
    e2e::RunResult r = Restore(std::string("4\ny\n") + n + "\n");
    EXPECT_EQ(r.exitCode, 0);
    std::string tail =
        std::string(" ? ") + " " + n + ".ZIP holds no whole user files, no restore done \n";
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(Read("GT\\user.bbs"), "user file one");
    EXPECT_EQ(Read("GT_E_DIRS.ALL\\logsave\\1.zip"), "generation 1");
  }
}

TEST_F(Logsave, ConsolidationRestoreToTheMailDrive) {
  std::string backup(30, '\x07');
  tree_.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", backup);
  tree_.WriteFile('D', "mailout\\gconsol.ctl", "current");
  std::string asked = std::string(kMenu) +
                      " do you realy want to restore the old gconsol.ctl file ? "
                      " what drive do you run mail on ? ";
  // The drive letter is used as typed. The messages further down therefore show a small d.
  e2e::RunResult r = Restore("5\ny\nd\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, asked);
  EXPECT_EQ(tree_.ReadFile('D', "mailout\\gconsol.ctl"), backup);

  tree_.WriteFile('D', "mailout\\gconsol.ctl", "current");
  r = Restore("5\nn\n");
  EXPECT_EQ(r.out, std::string(kMenu) +
                       " do you realy want to restore the old gconsol.ctl file ? "
                       " no files restored \n");
  // Only a drive letter may go into the copy command.
  r = Restore("5\ny\n+\n");
  // In a DOS copy command a plus sign joins files, so an answer like this would change what the
  // command does.
  EXPECT_EQ(r.out, asked + " no files restored \n");
  EXPECT_EQ(tree_.ReadFile('D', "mailout\\gconsol.ctl"), "current");

  // A read-only file is not written over, as DOS's copy leaves it.
  fs::permissions(tree_.PathOf('D', "mailout\\gconsol.ctl"), fs::perms::owner_read);
  r = Restore("5\ny\nd\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, asked +
                       " d:\\mailout\\gconsol.ctl not restored: copy "
                       "C:\\gt_e_dir.all\\lnkhold\\gconsol.bbk d:\\mailout\\gconsol.ctl failed \n");
  EXPECT_EQ(tree_.ReadFile('D', "mailout\\gconsol.ctl"), "current");
  fs::permissions(tree_.PathOf('D', "mailout\\gconsol.ctl"), fs::perms::owner_all);

  // A backup that does not exist is passed over without a word and with exit code 0, and the
  // current file stays.
  fs::remove(Path("gt_e_dir.all\\lnkhold\\gconsol.bbk"));
  r = Restore("5\ny\nD\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, asked);
  EXPECT_EQ(tree_.ReadFile('D', "mailout\\gconsol.ctl"), "current");
}

}  // namespace

// ---- a save that saved nothing says so; saves at once

TEST_F(Logsave, AReadOnlyLogIsArchivedButKeptAndTheSaveEndsWith1) {
  fs::permissions(Path("GT\\gtnet.log"), fs::perms::owner_read);
  e2e::RunResult r = Save("2009-12-15 03:00:00");
  // The archive is good, but the log could not be deleted, so the save reports it and ends with 1.
  // The text from the del command itself goes to the error output and does not mix with the lines
  // compared above.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            " today is not the 1st ,10th, or 20th no gt log backups done \n"
            " C:\\GT\\gtnet.log kept, not emptied: del C:\\GT\\gtnet.log failed \n"
            " today is not sunday, no gbag log backups done \n");
  EXPECT_NE(r.err.find("Access denied"), std::string::npos) << r.err;
  EXPECT_EQ(Read("GT\\gtnet.log"), "net log: connect 012/045\r\n");
  EXPECT_EQ(EntryBytes(Path("GT_E_DIRS.ALL\\netlogs\\1n.zip"), "GTNET.LOG"),
            "net log: connect 012/045\r\n");
  // Writable again: the next due day archives and empties it.
  fs::permissions(Path("GT\\gtnet.log"), fs::perms::owner_all);
  // The 1st is the next day the net log is due. Its date differs from that of 1n.zip, so the job
  // runs again and can now delete the log.
  EXPECT_EQ(Save("2010-01-01 03:00:00").exitCode, 0);
  EXPECT_FALSE(Has("GT\\gtnet.log"));
}

TEST_F(Logsave, AFullDiskKeepsTheLogAndTheSaveEndsWith1) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const std::string small = tree_.Root() + "/small";
  fs::create_directories(small);
  // The small file system holds 512 KB. The log takes 320 KB of it and an archive of about the
  // same size cannot fit in the rest, so the archiver runs out of room while it writes.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=512k") != 0)
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  fs::copy(tree_.Drive('C'), small, fs::copy_options::recursive);
  // 320 KB that do not compress: the log and its archive do not fit at once.
  std::string log;
  // A simple generator with a fixed start gives the same bytes on every run. The 32-bit arithmetic
  // wraps by definition, and the top eight bits are used because the low bits of such a generator
  // repeat quickly.
  std::uint32_t x = 12345;
  for (int i = 0; i < 320 * 1024; ++i) {
    x = x * 1103515245u + 12345u;
    log += static_cast<char>(x >> 24);
  }
  { std::ofstream(small + "/GT/gtnet.log", std::ios::binary) << log; }
  // Drive C now points at the small file system, so the whole save works there.
  env_["DOS_DRIVE_C"] = small;
  e2e::RunResult r = Save("2009-12-15 03:00:00");
  // Everything needed from the mount is read before it is taken away, and the checks follow after
  // that. A failed check therefore cannot leave the file system mounted.
  std::string kept;
  {
    std::ifstream in(small + "/GT/gtnet.log", std::ios::binary);
    kept.assign(std::istreambuf_iterator<char>(in), {});
  }
  const bool stale = fs::exists(small + "/GT_E_DIRS.ALL/netlogs/1n.zip");
  ::umount2(small.c_str(), MNT_DETACH);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find(" C:\\GT\\gtnet.log kept, not emptied: 1n.zip does not hold it \n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(kept, log);
  // A half-written 1n.zip must not stay behind: it would take up the scarce room and could pass
  // for a good archive of this date.
  EXPECT_FALSE(stale);
}

// Several saves at once on a day every log is due, round after round: each
// log ends in its 1x.zip exactly once, never deleted without it and never
// pushed on into 2x.zip by a second rotation.
TEST_F(Logsave, SavesAtOnceArchiveEachLogOnce) {
  struct LogFile {
    const char* path;
    const char* archive;
    const char* second;
    const char* entry;
  } logs[] = {
      {"GT\\LOGS\\gt.log", "GT_E_DIRS.ALL\\gtlogs\\1l.zip", "GT_E_DIRS.ALL\\gtlogs\\2l.zip",
       "GT.LOG"},
      {"GT\\gtnet.log", "GT_E_DIRS.ALL\\netlogs\\1n.zip", "GT_E_DIRS.ALL\\netlogs\\2n.zip",
       "GTNET.LOG"},
      {"GT\\gbag.log", "GT_E_DIRS.ALL\\gbags\\1g.zip", "GT_E_DIRS.ALL\\gbags\\2g.zip", "GBAG.LOG"},
  };
  constexpr int kAtOnce = 3;
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(Path("GT_E_DIRS.ALL"));
    for (const LogFile& l : logs) tree_.WriteFile('C', l.path, std::string("log ") + l.entry);
    e2e::RunOptions o;
    o.args = {"S"};
    o.fakeTime = "2009-11-01 03:00:00";
    o.env = env_;
    // The results have their full size before the threads start. Each thread writes to its own
    // element, so no lock is needed and nothing is moved while they run.
    std::vector<e2e::RunResult> results(kAtOnce);
    std::vector<std::thread> runs;
    for (int i = 0; i < kAtOnce; ++i)
      runs.emplace_back(
          [&, i] { results[static_cast<std::size_t>(i)] = e2e::Run(tree_, "logsave", o); });
    for (std::thread& t : runs) t.join();
    // The saves that come too late for a log also end with 0, since finding it already archived is
    // no failure.
    for (const e2e::RunResult& r : results) EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const LogFile& l : logs) {
      EXPECT_FALSE(Has(l.path)) << l.path;
      EXPECT_EQ(EntryBytes(Path(l.archive), l.entry), std::string("log ") + l.entry) << l.archive;
      // A second archive would mean that two saves had both rotated. The user archives get no such
      // check, because each save rotates them, whatever the others did.
      EXPECT_FALSE(Has(l.second)) << l.second;
    }
    EXPECT_EQ(EntryBytes(Path("GT_E_DIRS.ALL\\logsave\\1.zip"), "USER.BBS"), "user file one");
  }
}

// ---- restores that do not arrive; the locks of what a job reads and writes

namespace {

using e2e::HeldLock;

// The lock file that stands for an archive directory.
std::string DirectoryLockOf(const std::string& linuxDir) { return linuxDir + "/.~GTLOCK"; }

const std::string kBackup(30, '\x07');

}  // namespace

// Each restore step that does not arrive says what was not restored, and R
// ends with 1; the rest of the restore goes on.
TEST_F(Logsave, RestoresThatDoNotArriveSayWhatAndEndWith1) {
  std::string fake = tree_.Root() + "/fakebin";
  fs::create_directories(fake);
  // The fake unpacker reports success and writes nothing, so the restore has to check for the
  // unpacked files itself.
  fs::copy_file("/bin/true", fake + "/pkunzip");
  const std::string gtlogs = "GT_E_DIRS.ALL\\gtlogs\\";
  const std::string netlogs = "GT_E_DIRS.ALL\\netlogs\\";
  const std::string toBackup = "not restored: copy C:\\gt_e_dir.all\\lnkhold\\gconsol.bbk ";
  // Each case starts from the same good set-up, then arrange spoils one thing in the tree or env
  // swaps one program. The expected text is what follows the last question.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::map<std::string, std::string> env;
    const char* input;
    std::string tail;  // the lines after the questions
  } cases[] = {
      {"the merged file cannot replace a read-only one beside the log",
       [&] {
         tree_.WriteFile('C', "GT\\LOGS\\gtlog.old", "an older merge");
         fs::permissions(Path("GT\\LOGS\\gtlog.old"), fs::perms::owner_read);
       },
       {},
       "1\ny\n",
       " the old files plus a copy of the current file will be in C:\\GT\\LOGS\\gtlog.old\n"
       " C:\\GT\\LOGS\\gtlog.old not restored: copy gtlog.old C:\\GT\\LOGS\\*.* failed \n"},
      {"an interpreter that does nothing",
       [] {},
       {{"COMSPEC", "/bin/true"}},
       "1\ny\n",
       " the old files plus a copy of the current file will be in C:\\GT\\LOGS\\gtlog.old\n"
       " C:\\GT\\LOGS\\gt.log not restored: copy C:\\GT\\LOGS\\gt.log gtlog.old failed \n"
       " 1l.zip not restored: copy gtlog.old + gt.log gtlog.old failed \n"},
      {"an unpacker that does nothing",
       [] {},
       {{"PATH", fake + ":" + e2e::BinDir()}},
       "2\ny\n",
       " the old files plus a copy of the current file will be in C:\\GT\\gtnet.old\n"
       " 1n.zip not restored: pkunzip 1n.zip failed \n"},
      {"an unpacker that does nothing, for the user files",
       [&] { MakeArchive("GT_E_DIRS.ALL\\logsave\\1.zip", "user.bbs", "user file of 1.zip"); },
       {{"PATH", fake + ":" + e2e::BinDir()}},
       "4\ny\n1\n",
       " 1.ZIP could not be unpacked whole, no restore done \n"},
      {"a read-only gconsol.ctl",
       [&] { fs::permissions(tree_.PathOf('D', "mailout\\gconsol.ctl"), fs::perms::owner_read); },
       {},
       "5\ny\nd\n",
       " d:\\mailout\\gconsol.ctl " + toBackup + "d:\\mailout\\gconsol.ctl failed \n"},
      {"no \\mailout on the mail drive",
       [&] { fs::remove_all(tree_.PathOf('D', "mailout")); },
       {},
       "5\ny\nD\n",
       " D:\\mailout\\gconsol.ctl " + toBackup + "D:\\mailout\\gconsol.ctl failed \n"},
      {"a mail drive that is not there",
       [] {},
       {},
       "5\ny\nq\n",
       " q:\\mailout\\gconsol.ctl " + toBackup + "q:\\mailout\\gconsol.ctl failed \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tree is rebuilt before arrange runs, because several cases change or remove what is set
    // up here. The archives are also made before env_ is changed, as they need the real programs.
    fs::remove_all(Path("GT_E_DIRS.ALL"));
    fs::remove(Path("GT\\LOGS\\gtlog.old"));
    MakeArchive(gtlogs + "1l.zip", "gt.log", "from generation 1\r\n");
    MakeArchive(netlogs + "1n.zip", "gtnet.log", "net generation 1\r\n");
    tree_.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", kBackup);
    tree_.WriteFile('D', "mailout\\gconsol.ctl", "current");
    c.arrange();
    std::map<std::string, std::string> saved = env_;
    for (const auto& [k, v] : c.env) env_[k] = v;
    e2e::RunResult r = Restore(c.input);
    env_ = saved;
    EXPECT_EQ(r.exitCode, 1);
    // The last "? " ends the last question asked, whichever menu choice was taken. Adding 2 skips
    // those two characters, so what is left are the lines about the restore.
    const std::size_t asked = r.out.rfind("? ");
    ASSERT_NE(asked, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(asked + 2), c.tail);
    // One case removes the directory, so the file is checked only where it still exists. In the
    // others it must hold its old text, whether the copy failed or was never tried.
    if (tree_.Exists('D', "mailout\\gconsol.ctl")) {
      fs::permissions(tree_.PathOf('D', "mailout\\gconsol.ctl"), fs::perms::owner_all);
      EXPECT_EQ(tree_.ReadFile('D', "mailout\\gconsol.ctl"), "current");
    }
    if (Has("GT\\LOGS\\gtlog.old"))
      fs::permissions(Path("GT\\LOGS\\gtlog.old"), fs::perms::owner_all);
    EXPECT_EQ(Read("GT\\LOGS\\gt.log"), "gt log of the month\r\n");
    EXPECT_EQ(Read("GT\\user.bbs"), "user file one");
  }
}

// The restored gconsol.ctl is the backup whole, with its stamp, as a copy
// leaves it, and nothing of the rewrite stays beside it.
TEST_F(Logsave, TheConsolidationRestoreKeepsTheBackupsStamp) {
  tree_.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", kBackup);
  // Two days back is far enough from now that a file stamped at the time of the restore could not
  // pass.
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(Path("gt_e_dir.all\\lnkhold\\gconsol.bbk"), stamp);
  tree_.WriteFile('D', "mailout\\gconsol.ctl", "current");
  e2e::RunResult r = Restore("5\ny\nd\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(tree_.ReadFile('D', "mailout\\gconsol.ctl"), kBackup);
  // DOS keeps seconds in steps of two, so the copy may be off by one. Whole division by 2 turns a
  // difference of -1, 0 or 1 into 0, while a difference of 2 gives 1 and fails.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                fs::last_write_time(tree_.PathOf('D', "mailout\\gconsol.ctl")) - stamp)
                    .count() /
                2,
            0);
  std::vector<std::string> names;
  // The complete listing is compared, so a work file or a lock file left beside gconsol.ctl would
  // be noticed.
  for (const auto& e : fs::directory_iterator(tree_.PathOf('D', "mailout")))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"gconsol.ctl"});
}

// Every restore job waits for the lock over what it reads and writes: the
// archive directory a save rotates, gconsol.ctl that bagtrim saves. Held by
// another program, nothing changes; once it is let go, the restore is made.
TEST_F(Logsave, EachRestoreWaitsForTheLockOfWhatItReadsAndWrites) {
  // For each menu choice: the lock to hold, a way to read the result, and that result before and
  // after the lock is let go. A log's merged file does not exist at first, which the function
  // reports as "none". The first four lock files lie in the archive directory, the last lock is on
  // gconsol.ctl itself.
  struct Case {
    const char* input;
    std::string locked;  // the Linux path of the lock file
    std::function<std::string()> result;
    std::string before, after;
  } cases[] = {
      {"1\ny\n", DirectoryLockOf(Path("GT_E_DIRS.ALL\\gtlogs")),
       [&] { return Has("GT\\LOGS\\gtlog.old") ? Read("GT\\LOGS\\gtlog.old") : "none"; }, "none",
       "gt log of the month\r\nfrom generation 1\r\nfrom generation 2\r\n"},
      {"2\ny\n", DirectoryLockOf(Path("GT_E_DIRS.ALL\\netlogs")),
       [&] { return Has("GT\\gtnet.old") ? Read("GT\\gtnet.old") : "none"; }, "none",
       "net log: connect 012/045\r\n"},
      {"3\ny\n", DirectoryLockOf(Path("GT_E_DIRS.ALL\\gbags")),
       [&] { return Has("GT\\gbag.old") ? Read("GT\\gbag.old") : "none"; }, "none",
       "bag log \xE9\xFF\r\n"},
      {"4\ny\n1\n", DirectoryLockOf(Path("GT_E_DIRS.ALL\\logsave")),
       [&] { return Read("GT\\user.bbs"); }, "user file one", "user file of 1.zip"},
      {"5\ny\nd\n", tree_.PathOf('D', "mailout\\gconsol.ctl"),
       [&] { return tree_.ReadFile('D', "mailout\\gconsol.ctl"); }, "current", kBackup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    fs::remove_all(Path("GT_E_DIRS.ALL"));
    // The directories are created up front because the lock file is placed inside them before
    // logsave has run.
    for (const char* dir : {"gtlogs", "netlogs", "gbags", "logsave"})
      tree_.MakeDir('C', std::string("GT_E_DIRS.ALL\\") + dir);
    MakeArchive("GT_E_DIRS.ALL\\gtlogs\\1l.zip", "gt.log", "from generation 1\r\n");
    MakeArchive("GT_E_DIRS.ALL\\gtlogs\\2l.zip", "gt.log", "from generation 2\r\n");
    MakeArchive("GT_E_DIRS.ALL\\logsave\\1.zip", "user.bbs", "user file of 1.zip");
    tree_.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", kBackup);
    tree_.WriteFile('D', "mailout\\gconsol.ctl", "current");
    tree_.WriteFile('C', "GT\\user.bbs", "user file one");
    e2e::RunResult r;
    {
      HeldLock lock(c.locked);
      std::thread restore([&] { r = Restore(c.input); });
      // The second gives the restore time to reach the lock. If it did not wait there, it would be
      // finished by now and the next check would see the new contents.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      EXPECT_EQ(c.result(), c.before);
      // The lock has to go before the join. The other way round the test would wait for a restore
      // that is itself waiting for the lock.
      lock.Release();
      restore.join();
    }
    // The thread has ended, so r can be read here without a race.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(c.result(), c.after);
  }
}

// bagtrim holds gconsol.ctl past the wait (the clock runs 500 times fast, so
// the minute passes in a tenth of a second): the restore stops with the
// lock's run-time error and the file stays as the holder has it.
TEST_F(Logsave, AConsolidationFileHeldPastTheWaitIsNotWrittenOver) {
  tree_.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", kBackup);
  tree_.WriteFile('D', "mailout\\gconsol.ctl", "current");
  // The lock is held until the test ends, so the restore can only give up. It stops before its
  // first write, and the number of the run-time error is also the exit code.
  HeldLock lock(tree_.PathOf('D', "mailout\\gconsol.ctl"));
  e2e::RunResult r = Restore("5\ny\nd\n", "2009-12-16 10:00:00 x500");
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.out.substr(r.out.rfind("? ") + 2), "Runtime error 5 at RestoreConsolidation.\n");
  EXPECT_EQ(tree_.ReadFile('D', "mailout\\gconsol.ctl"), "current");
}

// A job holds an archive directory for minutes, so a second logsave waits
// up to half an hour for it, not the minute of a short change, and then
// stops rather than waiting for ever. The clock runs 500 times fast: the
// holder's second is over eight minutes, the half hour 3.6 seconds.
TEST_F(Logsave, ASaveWaitsHalfAnHourForAnArchiveDirectory) {
  const std::string when = "2009-12-10 03:00:00 x500";  // gt.log is due
  tree_.MakeDir('C', "GT_E_DIRS.ALL\\gtlogs");
  const std::string locked = DirectoryLockOf(Path("GT_E_DIRS.ALL\\gtlogs"));
  e2e::RunResult r;
  {
    HeldLock lock(locked);
    std::thread save([&] { r = Save(when); });
    // A lock wait of one minute would be over after 0.12 real seconds at this speed, so the save
    // passes only when it keeps waiting for the longer time.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    lock.Release();
    save.join();
  }
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(Has("GT\\LOGS\\gt.log"));
  EXPECT_EQ(EntryBytes(Path("GT_E_DIRS.ALL\\gtlogs\\1l.zip"), "GT.LOG"), "gt log of the month\r\n");

  tree_.WriteFile('C', "GT\\LOGS\\gt.log", "held for good\r\n");
  // An archive from the first half carries the date of this same day and would by itself be a
  // reason to leave the log alone. Without it, waiting for the lock is the only thing that can
  // stop the save.
  fs::remove(Path("GT_E_DIRS.ALL\\gtlogs\\1l.zip"));
  HeldLock forGood(locked);
  r = Save(when);
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.out, "Runtime error 5 at SaveLog.\n");
  EXPECT_EQ(Read("GT\\LOGS\\gt.log"), "held for good\r\n");
}

// A power cut at each write of a save day that rotates a full set of log
// archives, a short one, a first one and the user archives: the save run
// again loses nothing. Each log is either still in place or whole in its
// fresh archive, every older generation is where an unstopped save puts it,
// and the user files are whole in 1.zip with the newest older archive kept.
TEST_F(Logsave, APowerCutAtEachWriteOfASaveLosesNothing) {
  const std::string gtlogs = "GT_E_DIRS.ALL\\gtlogs\\", netlogs = "GT_E_DIRS.ALL\\netlogs\\";
  const std::string users = "GT_E_DIRS.ALL\\logsave\\";
  struct Log {
    const char* path;
    std::string archive;
    const char* entry;
    const char* bytes;
  } logs[] = {
      {"GT\\LOGS\\gt.log", gtlogs + "1l.zip", "GT.LOG", "gt log of the month\r\n"},
      {"GT\\gtnet.log", netlogs + "1n.zip", "GTNET.LOG", "net log: connect 012/045\r\n"},
      {"GT\\gbag.log", "GT_E_DIRS.ALL\\gbags\\1g.zip", "GBAG.LOG", "bag log \xE9\xFF\r\n"},
  };
  // Builds the same starting point for each round: ten gt generations, one net archive, no gbag
  // archive and three user archives. The rotation thus meets a full set, a short one and an empty
  // one within a single save.
  auto arrange = [&] {
    fs::remove_all(Path("GT_E_DIRS.ALL"));
    for (int k = 1; k <= 10; ++k)
      tree_.WriteFile('C', gtlogs + std::to_string(k) + "l.zip",
                      "gt generation " + std::to_string(k));
    tree_.WriteFile('C', netlogs + "1n.zip", "net generation 1");
    for (int k = 1; k <= 3; ++k)
      tree_.WriteFile('C', users + std::to_string(k) + ".zip", "user archive " + std::to_string(k));
    for (const Log& l : logs) tree_.WriteFile('C', l.path, l.bytes);
  };
  // The older generations as an unstopped save leaves them.
  std::map<std::string, std::string> older;
  for (int k = 2; k <= 10; ++k)
    older[gtlogs + std::to_string(k) + "l.zip"] = "gt generation " + std::to_string(k - 1);
  older[netlogs + "2n.zip"] = "net generation 1";
  // A run without a cut first confirms the expected places, so that later differences come from
  // the cut and not from the table.
  arrange();
  ASSERT_EQ(Save("2009-11-01 03:00:00").exitCode, 0);  // a Sunday, the 1st
  for (const auto& [rel, bytes] : older) ASSERT_EQ(Read(rel), bytes) << rel;

  int cuts = 0;
  bool finished = false;
  // The cut moves on by one write each round. A save that ends with 0 had fewer writes than n, so
  // every write has been tried and the loop ends. The limit of 80 keeps it from running for ever.
  for (int n = 1; n <= 80 && !finished; ++n) {
    SCOPED_TRACE(n);
    arrange();
    std::map<std::string, std::string> saved = env_;
    env_["GTSUITE_TEST_POWER_CUT_AT_WRITE"] = std::to_string(n);
    e2e::RunResult cut = Save("2009-11-01 03:00:00");
    // The variable is taken out again here, so that the repeated save runs to its end.
    env_ = saved;
    if (cut.exitCode == 0) {
      finished = true;
      break;
    }
    ++cuts;
    e2e::RunResult again = Save("2009-11-01 04:00:00");
    EXPECT_EQ(again.exitCode, 0) << again.out;
    for (const Log& l : logs) {
      SCOPED_TRACE(l.path);
      // After the second save the archive has to be whole in every round. The log itself may still
      // be there, for example when the cut fell between the finished archive and the deletion, and
      // then it must be complete too.
      EXPECT_EQ(EntryBytes(Path(l.archive), l.entry), l.bytes);
      if (Has(l.path)) {
        EXPECT_EQ(Read(l.path), l.bytes);
      }
    }
    // The same places as after a save that was never stopped: the repeat must continue a half-made
    // rotation and not start another one on top of it.
    for (const auto& [rel, bytes] : older) EXPECT_EQ(Read(rel), bytes) << rel;
    EXPECT_FALSE(Has(gtlogs + "11l.zip"));
    EXPECT_EQ(EntryNames(Path(users + "1.zip")), "USER.BBS\nUSER.IDX\n");
    EXPECT_EQ(EntryBytes(Path(users + "1.zip"), "USER.BBS"), "user file one");
    // The rerun is a second save of the day and rotates the user archives
    // once more: the newest older one is in 2.zip or, pushed on, in 3.zip.
    EXPECT_TRUE(Read(users + "2.zip") == "user archive 1" ||
                Read(users + "3.zip") == "user archive 1");
  }
  // Without this a save with more than 80 writes would leave the later ones untried and still
  // pass. The count below catches the opposite case, in which no save was ever cut.
  EXPECT_TRUE(finished);
  EXPECT_GT(cuts, 0);
}

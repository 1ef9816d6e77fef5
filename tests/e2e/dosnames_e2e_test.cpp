// DOS names and drive-map mistakes as the programs meet them: the line on
// standard error that names the Linux path tried and the drive map, and a
// board whose archives an earlier version kept under the long name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "harness.h"

namespace {

const std::string kGtCnfBox =
    "\n **************** ERROR **************** \n  your gt.cnf file is corrupted \n"
    "  or your gtpath is set wrong in DOS \n  please fix it so the program can run\n"
    " *************************************** \n\n";

std::string WithRoot(std::string text, const e2e::BoardTree& tree) {
  for (std::size_t at; (at = text.find(tree.Root())) != std::string::npos;)
    text.replace(at, tree.Root().size(), "ROOT");
  return text;
}

TEST(DriveFaultLine, AStopOnAPathOnNoDriveNamesTheLinuxPathAndTheMap) {
  struct Case {
    const char* what;
    std::string gtpath;
    std::string driveE;  // DOS_DRIVE_E; empty: unset
    std::string err;
  } cases[] = {
      {"drive not mapped", "E:\\GT", "",
       "opnote: E:\\GT\\ is on no drive: DOS_DRIVE_E is not set (drive map: C: ROOT/drive_c)\n"},
      {"mapped folder missing", "E:\\GT", "ROOT/drive_e",
       "opnote: E:\\GT\\ is on no drive: ROOT/drive_e/GT/ not tried: DOS_DRIVE_E=ROOT/drive_e "
       "is no directory (drive map: C: ROOT/drive_c, E: ROOT/drive_e missing)\n"},
  };
  for (const Case& c : cases) {
    e2e::BoardTree tree;
    tree.MakeStandardHost();
    e2e::RunOptions o;
    o.args = {"word"};
    o.env["GTPATH"] = c.gtpath;
    if (!c.driveE.empty()) o.env["DOS_DRIVE_E"] = tree.Root() + "/drive_e";
    const e2e::RunResult r = e2e::Run(tree, "opnote", o);
    // Standard output and the exit code are the program's own, as before.
    EXPECT_EQ(r.out, "error -- E:\\GT\\gt.cnf not found \n" + kGtCnfBox) << c.what;
    EXPECT_EQ(r.exitCode, 3) << c.what;
    EXPECT_EQ(WithRoot(r.err, tree), c.err) << c.what;
  }
}

TEST(DriveFaultLine, AWorkingDirectoryOnNoDriveIsNamed) {
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  e2e::RunOptions o;
  o.cwd = tree.Root();  // above drive C:
  const e2e::RunResult r = e2e::Run(tree, "bagtrim", o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.rfind(" sorry, but I can not find a gconsol.ctl on this dirve \n", 0), 0u);
  EXPECT_EQ(WithRoot(r.err, tree),
            "bagtrim: \\mailout\\ is on no drive: the working directory ROOT lies "
            "on no drive (drive map: C: ROOT/drive_c)\n");
}

TEST(DriveFaultLine, ARunThatEndsWellWritesNothing) {
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  e2e::RunOptions o;
  o.args = {"word"};
  const e2e::RunResult r = e2e::Run(tree, "opnote", o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
}

// An earlier version kept \GT_E_DIRS.ALL under its long name beside
// linkstat's \gt_e_dir.all; DOS cuts both to GT_E_DIR.ALL. The first save
// puts the old generations where DOS and the restore find them.
TEST(UpgradedBoard, ArchivesUnderTheLongNameAreKeptAndRotated) {
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  tree.WriteFile('C', "gt_e_dir.all\\lnkhold\\gconsol.bbk", "0123456789");
  tree.WriteFile('C', "GT\\LOGS\\gt.log", "last month's log\r\n");
  e2e::RunOptions o;
  o.env["COMSPEC"] = e2e::BinDir() + "/doscmd";
  o.fakeTime = "2009-11-20 03:00:00";
  o.args = {"C:\\OLD\\1l.zip", "C:\\GT\\LOGS\\gt.log"};
  tree.MakeDir('C', "OLD");
  ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  const std::string oldArchive = tree.ReadFile('C', "OLD\\1l.zip");
  const std::string longDir = tree.Drive('C') + "/GT_E_DIRS.ALL";
  ASSERT_EQ(::mkdir(longDir.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((longDir + "/gtlogs").c_str(), 0755), 0);
  ASSERT_EQ(std::rename(tree.PathOf('C', "OLD\\1l.zip").c_str(), (longDir + "/gtlogs/1l.zip").c_str()), 0);

  tree.WriteFile('C', "GT\\LOGS\\gt.log", "this month's log\r\n");
  o.fakeTime = "2009-12-10 03:00:00";
  o.args = {"S"};
  const e2e::RunResult save = e2e::Run(tree, "logsave", o);
  EXPECT_EQ(save.exitCode, 0) << save.out;
  struct stat st {};
  EXPECT_NE(::stat(longDir.c_str(), &st), 0);
  EXPECT_EQ(e2e::Slurp(tree.Drive('C') + "/gt_e_dir.all/gtlogs/2l.zip"), oldArchive);
  EXPECT_TRUE(tree.Exists('C', "gt_e_dir.all\\gtlogs\\1l.zip"));
  EXPECT_EQ(e2e::Slurp(tree.Drive('C') + "/gt_e_dir.all/lnkhold/gconsol.bbk"), "0123456789");

  o.args = {"R"};
  o.input = "1\ny\n";
  ASSERT_EQ(e2e::Run(tree, "logsave", o).exitCode, 0);
  EXPECT_EQ(tree.ReadFile('C', "GT\\LOGS\\gtlog.old"), "this month's log\r\nlast month's log\r\n");
}

}  // namespace

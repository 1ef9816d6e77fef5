// gtcheck run on a tiny board tree: a good map, and the mistakes it names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "harness.h"

namespace {

// Runs the gtcheck program on a board tree and reads its printed report and exit code. The
// constructor sets up a board that passes; a test then breaks or rearranges something in tree_ or
// options_ and calls Check(), which hands both over as they stand at that moment, so changes must
// come before it. A failed need shows twice in the report, once with MISSING where it is checked
// and again in the closing list, and the tests look for either form.
class GtcheckE2E : public ::testing::Test {
 protected:
  GtcheckE2E() {
    tree_.MakeStandardHost();
    options_.env["COMSPEC"] = e2e::BinDir() + "/doscmd";
    options_.cwd = tree_.PathOf('C', "GT");
    // The faked time fixes the clock line, which would otherwise change with every run.
    options_.fakeTime = "2009-12-17 02:30:00";
  }
  e2e::RunResult Check() { return e2e::Run(tree_, "gtcheck", options_); }
  bool Has(const e2e::RunResult& r, const std::string& line) {
    // The added newline pins the end of the line but not its start, so the expected texts carry
    // their own two-space indent.
    return r.out.find(line + "\n") != std::string::npos;
  }
  e2e::BoardTree tree_;
  e2e::RunOptions options_;
};

TEST_F(GtcheckE2E, AGoodMapIsReady) {
  const e2e::RunResult r = Check();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Has(r, "  C: " + tree_.Drive('C') + "  ok")) << r.out;
  EXPECT_TRUE(Has(r, "  C:\\GT  " + tree_.PathOf('C', "GT"))) << r.out;
  EXPECT_TRUE(Has(r, "  pkzip    " + e2e::BinDir() + "/pkzip  ok")) << r.out;
  EXPECT_TRUE(Has(r, "  the programs see Thursday 12-17-2009 02:30, net mail day 8385")) << r.out;
  EXPECT_TRUE(Has(r, "everything a nightly run needs is there")) << r.out;
}

TEST_F(GtcheckE2E, AMissingDriveDirectoryIsNamed) {
  options_.env["DOS_DRIVE_D"] = tree_.Root() + "/no_such_drive";
  const e2e::RunResult r = Check();
  EXPECT_EQ(r.exitCode, 1);
  // This matches the closing list: the line under the drive map ends in MISSING instead.
  EXPECT_TRUE(Has(r, "  D: " + tree_.Root() + "/no_such_drive does not exist (DOS_DRIVE_D)"))
      << r.out;
  // The singular form also proves that the unmapped folder is the one need that failed.
  EXPECT_TRUE(Has(r, "1 problem, a nightly run would fail:")) << r.out;
}

TEST_F(GtcheckE2E, AMissingGtCnfIsNamed) {
  ::unlink(tree_.PathOf('C', "GT\\gt.cnf").c_str());
  // Without gt.cnf, HostPath returns false and Run skips the loader, the items and the message
  // areas.
  const e2e::RunResult r = Check();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r, "  C:\\GT\\gt.cnf is not there")) << r.out;
}

TEST_F(GtcheckE2E, AMissingStandInIsNamed) {
  // A PATH folder with every stand-in but pkarc.
  const std::string bin = tree_.Root() + "/bin";
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
  for (const char* tool : {"pkzip", "pkunzip", "doscmd"})
    ASSERT_EQ(::symlink((e2e::BinDir() + "/" + tool).c_str(), (bin + "/" + tool).c_str()), 0);
  // COMSPEC still names the full path of doscmd, so only the search along PATH is affected.
  options_.env["PATH"] = bin;
  const e2e::RunResult r = Check();
  EXPECT_EQ(r.exitCode, 1);
  // Tool names are padded to nine columns, so pkarc is followed by four spaces.
  EXPECT_TRUE(Has(r, "  pkarc    not on PATH  MISSING")) << r.out;
  EXPECT_TRUE(Has(r, "  pkarc is not on PATH")) << r.out;
}

// e2fsprogs' /usr/sbin/logsave comes before /usr/bin on root's PATH.
TEST_F(GtcheckE2E, AnotherProgramUnderASuiteNameIsNamedWithItsFix) {
  const std::string other = tree_.Root() + "/sbin";
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  {
    std::ofstream script(other + "/logsave");
    script << "#!/bin/sh\n";
  }
  // A file made by ofstream has no execute bit, and a shell passes over such a file on PATH.
  ASSERT_EQ(::chmod((other + "/logsave").c_str(), 0755), 0);
  // The suite's folder stays second on PATH, so pkzip and the others are still found and logsave
  // alone is shadowed.
  options_.env["PATH"] = other + ":" + e2e::BinDir();
  const e2e::RunResult r = Check();
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_TRUE(Has(r, "  logsave  PATH finds " + other + "/logsave, not " + e2e::BinDir() +
                         "/logsave  MISSING"))
      << r.out;
  EXPECT_TRUE(Has(r, "  logsave: PATH finds another program, " + other + "/logsave\n"
                     "    fix: export PATH='" + e2e::BinDir() + "':\"$PATH\", or call " +
                     e2e::BinDir() + "/logsave"))
      << r.out;
}

// A link to the suite's folder on PATH names the same programs by another
// spelling: none of them is shadowed.
TEST_F(GtcheckE2E, TheSuitesFolderThroughALinkShadowsNothing) {
  const std::string link = tree_.Root() + "/suite";
  ASSERT_EQ(::symlink(e2e::BinDir().c_str(), link.c_str()), 0);
  // Found paths now begin with the link and differ as text from gtcheck's own folder, so it is the
  // SameFile comparison that keeps them from counting as shadowed.
  options_.env["PATH"] = link;
  const e2e::RunResult r = Check();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Has(r, "  pkzip    " + link + "/pkzip  ok")) << r.out;
  EXPECT_TRUE(Has(r, "  PATH finds no other program under a name of the suite")) << r.out;
}

TEST_F(GtcheckE2E, AnUnquotedGtpathIsNamedWithItsFix) {
  // C:GT is relative to the current directory C:\GT, so it means C:\GT\GT. The hint about the
  // backslash appears only when no such folder exists.
  options_.env["GTPATH"] = "C:GT";
  const e2e::RunResult r = Check();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r, "  GTPATH=C:GT has no backslash after the drive\n"
                     "    fix: export GTPATH='C:\\GT'"))
      << r.out;
}

TEST_F(GtcheckE2E, HelpAndVersion) {
  options_.args = {"--version"};
  e2e::RunResult r = Check();
  // Run returns 2 for any argument, so an exit code of 0 means these two options are answered
  // before Run is reached.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "gtcheck 1.0.0\n");
  options_.args = {"--help"};
  r = Check();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("usage: gtcheck [--help | --version]\n"), std::string::npos);
}

}  // namespace

// --help and --version of every program and stand-in: the usage text or the
// version, exit code 0, and not a byte of the board touched, even where the
// program's own work would change it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// Every file and directory of the tree with its bytes and stamp.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) +
                        "." + std::to_string(st.st_mtim.tv_nsec);
    if (entry.is_regular_file()) state += " " + e2e::Slurp(entry.path());
    files[fs::relative(entry.path(), root).string()] = state;
  }
  return files;
}

// A line of each program's usage text, which its own run would show.
const std::map<std::string, std::string>& UsageLines() {
  static const std::map<std::string, std::string> lines = {
      {"linkstat", " syntax:   linkstat cmd "},
      {"bagtrim", "    Bagtrim.exe version 1.02 10/27/90"},
      {"logsave", " logsave.exe version 2.0 10/28/90"},
      {"dskwarn", " dskwarn.exe  version x.01 10/6/90 "},
      {"onekey", " Onekey.exe Version 0.1  10/28/90 "},
      {"opnote", "opnote version 0.01 beta 10/27/90"},
      {"tintbul", " tintbul.exe version 0.3  10/28/90"},
      {"uswap", " Uswap.exe version 1.1 10/27/90 "},
      {"tgate", " syntax : tgate parameter (control number) "},
      {"zqpurge", " del old zq*.rrr/lll and ag*.rrr/lll files ver 1.2 10/27/90 "},
      {"msglist", "usage: msglist AREA"},
      {"agview", " syntax:   agview file "},
      {"pkzip", "usage: pkzip ARCHIVE FILE..."},
      {"pkunzip", "usage: pkunzip ARCHIVE [DIR]"},
      {"pkarc", "usage: pkarc ARCHIVE FILE..."},
      {"doscmd", "usage: doscmd /C COMMAND"},
  };
  return lines;
}

std::vector<std::string> Programs() {
  std::vector<std::string> names;
  std::stringstream list(SUITE_HELP_PROGRAMS);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  return names;
}

class HelpE2e : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    tree_.MakeStandardHost();
    // What the programs' own work would change: a note for the sysop area,
    // a user file to convert, a damaged report file to purge, a bulletin.
    tree_.WriteFile('C', "GT\\gtuser.bbs", "Pat Sample;00,1;x\r\n");
    tree_.WriteFile('C', "AG012045.rrr", "\x01");
    tree_.WriteFile('C', "GT\\FILES\\1", "bulletin\r\n");
  }
  e2e::BoardTree tree_;
};

TEST_P(HelpE2e, HelpShowsTheUsageTextAndTouchesNothing) {
  const std::string program = GetParam();
  const auto before = Snapshot(tree_.Root());
  e2e::RunOptions options;
  options.args = {"--help"};
  const e2e::RunResult r = e2e::Run(tree_, program, options);
  EXPECT_EQ(r.exitCode, 0);
  // The stand-ins are told in the suite's page, the programs in their own.
  const bool standIn = program == "pkzip" || program == "pkunzip" || program == "pkarc" ||
                       program == "doscmd";
  EXPECT_EQ(r.err, program + ": the reference is its manual page: " +
                       (standIn ? std::string("man 7 gtsuite") : "man " + program) + "\n");
  if (const auto line = UsageLines().find(program); line != UsageLines().end())
    EXPECT_NE(r.out.find(line->second + "\n"), std::string::npos) << r.out;
  else
    EXPECT_FALSE(r.out.empty());
  EXPECT_EQ(Snapshot(tree_.Root()), before);
}

TEST_P(HelpE2e, VersionShowsNameAndVersionAndTouchesNothing) {
  const std::string program = GetParam();
  const auto before = Snapshot(tree_.Root());
  // Not even a bad DOS_YEAR_SHIFT, which stops every run, keeps them away.
  e2e::RunOptions options;
  options.args = {"--version"};
  options.env = {{"DOS_YEAR_SHIFT", "x"}};
  const e2e::RunResult r = e2e::Run(tree_, program, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, program + " " + SUITE_VERSION + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Snapshot(tree_.Root()), before);
}

// Only as the one argument: beside other words they keep the program's own
// meaning (opnote posts them as a note).
TEST(HelpE2eWords, HelpAmongOtherWordsIsAnOrdinaryWord) {
  if (!fs::exists(e2e::BinDir() + "/opnote")) GTEST_SKIP() << "opnote is not built";
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  e2e::RunOptions options;
  options.args = {"see", "--help"};
  const e2e::RunResult r = e2e::Run(tree, "opnote", options);
  EXPECT_EQ(r.exitCode, 0);
  const auto messages = e2e::ReadMessageArea(tree.PathOf('C', "GT\\MSGS"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].text.find("see --help \r\n"), std::string::npos) << messages[1].text;
}

// A build of a few folders may hold none of them.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HelpE2e);
INSTANTIATE_TEST_SUITE_P(Programs, HelpE2e, ::testing::ValuesIn(Programs()),
                         [](const auto& info) { return info.param; });

}  // namespace

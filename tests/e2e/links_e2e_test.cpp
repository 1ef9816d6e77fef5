// Symbolic links on a board tree: the programs follow those that stay on
// their drive and cannot reach past it through one, unless the sysop sets
// DOS_WIDE_LINKS=1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>
#include <string>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

class LinksE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.MakeStandardHost();
    outside_ = tree_.Root() + "/outside";
    fs::create_directories(outside_);
  }
  // Replaces the entry at rel on drive C: by a link to target.
  void LinkOnC(const std::string& rel, const std::string& target) {
    const std::string path = tree_.PathOf('C', rel);
    fs::remove_all(path);
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << rel;
  }
  e2e::RunResult Run(const std::string& program, std::vector<std::string> args,
                     std::map<std::string, std::string> env = {}) {
    e2e::RunOptions o;
    o.args = std::move(args);
    o.env = std::move(env);
    o.fakeTime = "2009-12-16 10:04:05";
    return e2e::Run(tree_, program, o);
  }
  e2e::BoardTree tree_;
  std::string outside_;
};

TEST_F(LinksE2e, OpnoteAppendsNoMessageToABaseOffTheDrive) {
  // The sysop area's texts moved off the drive, a link left in their place.
  const std::string mes = tree_.ReadFile('C', "GT\\MSGS\\GTMSGS\\00001.MES");
  fs::rename(tree_.PathOf('C', "GT\\MSGS\\GTMSGS"), outside_ + "/GTMSGS");
  LinkOnC("GT\\MSGS\\GTMSGS", outside_ + "/GTMSGS");
  const std::string ctl = tree_.ReadFile('C', "GT\\MSGS\\message.ctl");
  const e2e::RunResult r = Run("opnote", {"tape", "done"});
  EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
  EXPECT_NE(r.out.find("Runtime error 5 at "), std::string::npos) << r.out;
  EXPECT_EQ(e2e::Slurp(outside_ + "/GTMSGS/00001.MES"), mes);
  EXPECT_EQ(tree_.ReadFile('C', "GT\\MSGS\\message.ctl"), ctl);

  // The sysop's choice: wide links reach it.
  const e2e::RunResult wide = Run("opnote", {"tape", "done"}, {{"DOS_WIDE_LINKS", "1"}});
  EXPECT_EQ(wide.exitCode, 0) << wide.out << wide.err;
  EXPECT_NE(e2e::Slurp(outside_ + "/GTMSGS/00001.MES"), mes);
}

TEST_F(LinksE2e, OpnoteFollowsALinkThatStaysOnTheDrive) {
  const std::string mes = tree_.ReadFile('C', "GT\\MSGS\\GTMSGS\\00001.MES");
  fs::rename(tree_.PathOf('C', "GT\\MSGS\\GTMSGS"), tree_.PathOf('C', "STORE"));
  LinkOnC("GT\\MSGS\\GTMSGS", "../../STORE");
  const e2e::RunResult r = Run("opnote", {"tape", "done"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(tree_.ReadFile('C', "STORE\\00001.MES").substr(0, mes.size()), mes);
  EXPECT_GT(tree_.ReadFile('C', "STORE\\00001.MES").size(), mes.size());
  EXPECT_TRUE(fs::is_symlink(tree_.PathOf('C', "GT\\MSGS\\GTMSGS")));
}

TEST_F(LinksE2e, TintbulPublishesNoFileFromOffTheDrive) {
  std::ofstream(outside_ + "/secret") << "not for callers\r\n";
  LinkOnC("GT\\FILES\\bullet1", outside_ + "/secret");
  const e2e::RunResult r = Run("tintbul", {"bullet1", "1"});
  // As a bulletin that is not there: the layer does not see past the link.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, " bulletin file C:\\GT\\FILES\\bullet1 not found, no processing done \n");
  EXPECT_FALSE(tree_.Exists('C', "GT\\FILES\\bullet1.cbs"));
}

TEST_F(LinksE2e, UswapRewritesTheUserFileALinkNamesAndKeepsTheLink) {
  tree_.WriteFile('C', "USERS\\gtuser.bbs", "a;b;00,xyz rest\r\n");
  LinkOnC("GT\\gtuser.bbs", "../USERS/gtuser.bbs");
  const e2e::RunResult r = Run("uswap", {});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(fs::is_symlink(tree_.PathOf('C', "GT\\gtuser.bbs")));
  EXPECT_EQ(tree_.ReadFile('C', "USERS\\gtuser.bbs"), "ab00 rest\r\n");
  EXPECT_EQ(tree_.ReadFile('C', "GT\\ngtuser.bbs"), "a;b;00,xyz rest\r\n");
  for (const char* dir : {"GT", "USERS"})
    for (const auto& e : fs::directory_iterator(tree_.PathOf('C', dir)))
      EXPECT_NE(e.path().filename().string().substr(0, 2), ".~") << e.path();
}

}  // namespace

// The sysop message area of a busy multi-node board: many writers at once,
// and a disk that fills while a text is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const char kArea[] = "GT\\MSGS";

class MessageBase : public ::testing::Test {
 protected:
  void SetUp() override { tree_.MakeStandardHost(); }
  std::vector<e2e::StoredMessage> Area() { return e2e::ReadMessageArea(tree_.PathOf('C', kArea)); }
  e2e::BoardTree tree_;
};

// 50 nodes leave notes while 10 alarms go off: every message has its own
// number, in order, and every text is shown under its number.
TEST_F(MessageBase, ManyWritersAtOnceEachGetTheirOwnNumberAndText) {
  constexpr int kNotes = 50, kAlarms = 10;
  std::vector<std::pair<std::string, e2e::RunOptions>> runs;
  for (int i = 0; i < kNotes + kAlarms; ++i) {
    e2e::RunOptions o;
    o.timeoutSeconds = 120;
    if (i % 6 == 5) {
      o.args = {"2147483647"};  // no disk has that much free: always an alarm
      runs.emplace_back("dskwarn", o);
    } else {
      o.args = {"note", std::to_string(i)};
      runs.emplace_back("opnote", o);
    }
  }
  const std::vector<e2e::RunResult> results = e2e::RunTogether(tree_, runs);
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(results[i].exitCode, 0) << runs[i].first << " " << i << ": " << results[i].out;

  const std::vector<e2e::StoredMessage> area = Area();
  ASSERT_EQ(area.size(), 1u + kNotes + kAlarms);
  std::multiset<std::string> texts;
  for (std::size_t i = 0; i < area.size(); ++i) {
    EXPECT_EQ(area[i].number, static_cast<int>(i) + 1);
    texts.insert(area[i].text);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].first != "opnote") continue;
    EXPECT_EQ(texts.count("\r\nnote " + std::to_string(i) + " \r\n\r\n"), 1u) << i;
  }
  int alarms = 0;
  for (const e2e::StoredMessage& m : area)
    if (m.from == "Dskwarn Program") {
      ++alarms;
      EXPECT_EQ(m.text.rfind(" One or more disks are filling up : \r\n Drive C: has ", 0), 0u);
    }
  EXPECT_EQ(alarms, kAlarms);

  e2e::RunOptions list;
  list.args = {"C:\\GT\\MSGS\\"};
  const e2e::RunResult shown = e2e::Run(tree_, "msglist", list);
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_NE(shown.out.find("\n61 messages\n"), std::string::npos);
  EXPECT_EQ(shown.out.find("(no text"), std::string::npos);
}

// The sysop area on a 1 M tmpfs with no page free: message.ctl can take a
// header within its last page, the text file that ends on a page cannot
// take a text.
class MessageBaseDiskFull : public MessageBase {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    MessageBase::SetUp();
    area_ = tree_.PathOf('C', kArea);
    if (::mount("tmpfs", area_.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(area_.c_str(), MNT_DETACH);
  }
  void FillDisk() {
    const std::string filler = area_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(4096, 'f');
    while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
    }
    ::close(fd);
  }
  std::string area_;
  bool mounted_ = false;
};

TEST_F(MessageBaseDiskFull, ATextThatCannotBeWrittenLeavesNoHeader) {
  e2e::StoredMessage first;
  first.number = 1;
  first.from = "GT";
  const std::string ctl = e2e::MessageRecordBytes(first);
  std::string mes = "\x18SOM0\r\n  \r\n";
  mes += std::string(4096 - mes.size() - 2, 'w') + "\r\n";
  tree_.WriteFile('C', "GT\\MSGS\\message.ctl", ctl);
  tree_.WriteFile('C', "GT\\MSGS\\GTMSGS\\00001.MES", mes);
  FillDisk();

  e2e::RunOptions o;
  o.args = {"disk", "full"};
  const e2e::RunResult r = e2e::Run(tree_, "opnote", o);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at StoreMessage.\n");
  EXPECT_EQ(tree_.ReadFile('C', "GT\\MSGS\\message.ctl"), ctl);
  EXPECT_EQ(tree_.ReadFile('C', "GT\\MSGS\\GTMSGS\\00001.MES"), mes);

  ::unlink((area_ + "/filler").c_str());
  ASSERT_EQ(e2e::Run(tree_, "opnote", o).exitCode, 0);
  const std::vector<e2e::StoredMessage> area = Area();
  ASSERT_EQ(area.size(), 2u);
  EXPECT_EQ(area[1].number, 2);
  EXPECT_EQ(area[1].text, "\r\ndisk full \r\n\r\n");
}

}  // namespace

// DOS itself looks at a board after the suite's main job: DOSBox, headless,
// mounts the board as drive C: and a scratch folder as D:, lists and types
// what the suite wrote, and writes files the suite then reads as the host's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dosname.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

const char kFakeTime[] = "2009-12-20 03:00:00";  // a Sunday and the 20th: logs are archived

std::string Upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return s;
}

// One DOSBox session: the autoexec lines run after the drives are mounted,
// and the session ends with "exit".
class DosSession {
 public:
  explicit DosSession(e2e::BoardTree& tree) : tree_(tree), out_(tree.Root() + "/dosout") {
    fs::create_directories(out_);
  }
  void Line(const std::string& command) { lines_.push_back(command); }
  // A command whose output is captured in D:\NAME.
  void Capture(const std::string& command, const std::string& name) {
    lines_.push_back(command + " > D:\\" + name);
  }
  std::string Output(const std::string& name) const { return e2e::Slurp(out_ + "/" + name); }
  e2e::RunResult Run() {
    const std::string conf = tree_.Root() + "/dosbox.conf";
    std::ostringstream c;
    c << "[sdl]\nfullscreen=false\n[dosbox]\nmemsize=16\n[cpu]\ncycles=max\n"
      << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[autoexec]\n"
      << "mount c \"" << tree_.Drive('C') << "\"\n"
      << "mount d \"" << out_ << "\"\n"
      << "c:\n";
    for (const std::string& l : lines_) c << l << "\n";
    c << "exit\n";
    std::ofstream(conf) << c.str();
    e2e::RunOptions o;
    // A DOSBox looping in a batch file ignores SIGTERM: SIGKILL follows.
    o.args = {"--kill-after=10", "60", SUITE_DOSBOX, "-conf", conf};
    // DOSBox keeps its own settings under HOME: inside the tree.
    o.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", tree_.Root()}};
    o.timeoutSeconds = 90;
    return e2e::RunAt(tree_, "/usr/bin/timeout", o);
  }

 private:
  e2e::BoardTree& tree_;
  std::string out_;
  std::vector<std::string> lines_;
};

// An entry of a DOSBox "dir" listing: the 8.3 name and the size, or -1 for
// a directory.
std::map<std::string, long long> ParseDir(const std::string& listing) {
  std::map<std::string, long long> entries;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 14 || line[0] == ' ' || line.rfind("Directory of", 0) == 0) continue;
    auto trim = [](std::string s) {
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    const std::string base = trim(line.substr(0, 8)), ext = trim(line.substr(9, 3));
    if (base == "." || base == "..") continue;
    std::string rest = line.substr(12);
    rest.erase(0, rest.find_first_not_of(' '));
    long long size = -1;
    if (rest.rfind("<DIR>", 0) != 0) {
      std::string digits;
      for (char ch : rest.substr(0, rest.find(' ')))
        if (ch != ',') digits += ch;
      size = std::stoll(digits);
    }
    entries[ext.empty() ? base : base + "." + ext] = size;
  }
  return entries;
}

// The bytes DOS's "type" shows: the file up to its first Ctrl-Z.
std::string Typed(const std::string& linuxPath) {
  const std::string bytes = e2e::Slurp(linuxPath);
  return bytes.substr(0, bytes.find('\x1A'));
}

bool HaveDosbox() { return std::string(SUITE_DOSBOX).find('/') == 0 && ::access(SUITE_DOSBOX, X_OK) == 0; }

class DosboxE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox): "
                                       "the checks against a real DOS are skipped";
    MainJob();
  }

  e2e::RunResult RunSuite(const std::string& program, std::vector<std::string> args,
                          const std::string& input = {}, const std::string& when = kFakeTime) {
    e2e::RunOptions o;
    o.args = std::move(args);
    o.input = input;
    o.fakeTime = when;
    o.cwd = tree_.PathOf('C', "GT");
    o.env["COMSPEC"] = e2e::BinDir() + "/doscmd";
    return e2e::Run(tree_, program, o);
  }

  // The demo's job on a copy of the sample board (an opnote note and
  // linkstat's week), then logsave S and R and a colour bulletin.
  void MainJob() {
    e2e::RunOptions o;
    o.args = {SUITE_SOURCE_DIR "/scripts/demo.sh"};
    o.env = {{"DEMO_BUILD", fs::path(e2e::BinDir()).parent_path().string()},
             {"DEMO_KEEP", "1"},
             {"TMPDIR", tree_.Root()}};
    o.timeoutSeconds = 300;
    const e2e::RunResult demo = e2e::RunAt(tree_, "/bin/bash", o);
    ASSERT_EQ(demo.exitCode, 0) << demo.out << demo.err;
    std::string board;
    for (const auto& e : fs::directory_iterator(tree_.Root()))
      if (e.path().filename().string().rfind("gt-demo-", 0) == 0) board = e.path().string();
    ASSERT_FALSE(board.empty()) << demo.out;
    const std::string drive = tree_.Drive('C');
    fs::remove(drive);
    fs::rename(board, drive);

    tree_.WriteFile('C', "GT\\gt.log", "12/20/09 03:00 caller one\r\n12/20/09 03:10 caller two\r\n");
    tree_.WriteFile('C', "GT\\gbag.log", "bag log \xE9\r\n");
    tree_.WriteFile('C', "GT\\USER.BBS", "user file");
    ASSERT_EQ(RunSuite("logsave", {"S"}).exitCode, 0);
    for (const char* choice : {"1\ny\n", "3\ny\n"})  // gtlog.old, gbag.old
      ASSERT_EQ(RunSuite("logsave", {"R"}, choice).exitCode, 0);
    tree_.WriteFile('C', "GT\\FILES\\BULLET1", tree_.ReadFile('C', "GT\\FILES\\bullet1.bbs"));
    ASSERT_EQ(RunSuite("tintbul", {"BULLET1", "4"}).exitCode, 0);
  }

  e2e::BoardTree tree_;
};

// Every folder of the board under C: as DOS paths ("C:\GT\MSGS").
void Folders(const std::string& linux, const std::string& dos, std::vector<std::pair<std::string, std::string>>& out) {
  out.push_back({linux, dos});
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(linux))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& n : names)
    Folders(linux + "/" + n, (dos.back() == '\\' ? dos : dos + "\\") + Upper(n), out);
}

TEST_F(DosboxE2E, DosListsAndTypesWhatTheSuiteWrote) {
  std::vector<std::pair<std::string, std::string>> folders;
  Folders(tree_.Drive('C'), "C:\\", folders);
  DosSession dos(tree_);
  for (std::size_t i = 0; i < folders.size(); ++i)
    dos.Capture("dir " + folders[i].second, "DIR" + std::to_string(i) + ".TXT");
  // The archives are reached by the name logsave uses, cut as DOS cuts it.
  dos.Capture("dir C:\\GT_E_DIRS.ALL\\LOGSAVE", "LONGNAME.TXT");
  std::vector<std::string> typed = {"GT\\gtlog.old", "GT\\gbag.old", "GT\\FILES\\BULLET1.cbs"};
  for (const char* area : {"GT/MSGS/GTMSGS", "GT/NETMAIL/GTMSGS"})
    for (const auto& e : fs::directory_iterator(tree_.Drive('C') + "/" + area))
      typed.push_back(std::string(area) + "/" + e.path().filename().string());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    std::string dosPath = "C:\\" + typed[i];
    std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
    dos.Capture("type " + dosPath, "TYPE" + std::to_string(i) + ".TXT");
  }
  const e2e::RunResult r = dos.Run();
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  for (std::size_t i = 0; i < folders.size(); ++i) {
    SCOPED_TRACE(folders[i].second);
    std::map<std::string, long long> expected;
    for (const auto& e : fs::directory_iterator(folders[i].first)) {
      const std::string name = e.path().filename().string();
      // The layer's lock file of an archive directory is its own, like its
      // temporaries: DOSBox shows it under an alias no host pattern matches.
      if (name == dos::kDirectoryLockName) {
        expected["~GTLOC~1"] = static_cast<long long>(e.file_size());
        continue;
      }
      // Everything the suite made carries a name DOS can hold.
      EXPECT_TRUE(dos::IsDosName(name)) << name;
      expected[Upper(name)] = e.is_directory() ? -1 : static_cast<long long>(e.file_size());
    }
    EXPECT_EQ(ParseDir(dos.Output("DIR" + std::to_string(i) + ".TXT")), expected);
  }
  EXPECT_EQ(ParseDir(dos.Output("LONGNAME.TXT")).count("1.ZIP"), 1u) << dos.Output("LONGNAME.TXT");
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const std::string bytes = Typed(tree_.PathOf('C', typed[i]));
    EXPECT_FALSE(bytes.empty()) << typed[i];
    EXPECT_EQ(dos.Output("TYPE" + std::to_string(i) + ".TXT"), bytes) << typed[i];
  }
}

TEST_F(DosboxE2E, FilesDosWritesAreReadAsTheHostsOwn) {
  const std::string log = tree_.ReadFile('C', "GT\\gtnet.log");
  DosSession dos(tree_);
  dos.Line("echo 12/21/09 03:30  ACCEPTED   012/099 inbound call>> C:\\GT\\GTNET.LOG");
  dos.Line("echo 12/21/09 03:41  END      session ok 2 messages>> C:\\GT\\GTNET.LOG");
  dos.Line("copy C:\\GT\\FILES\\BULLET1 C:\\GT\\FILES\\BULLET2");
  const e2e::RunResult r = dos.Run();
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(tree_.ReadFile('C', "GT\\gtnet.log"),
            log + "12/21/09 03:30  ACCEPTED   012/099 inbound call\r\n"
                  "12/21/09 03:41  END      session ok 2 messages\r\n");

  // The connect DOS logged is counted and reported.
  const e2e::RunResult report = RunSuite("linkstat", {"F"}, {}, "2009-12-21 04:00:00");
  EXPECT_EQ(report.exitCode, 0) << report.out;
  const e2e::RunResult shown = RunSuite("agview", {"C:\\MAILOUT\\FILEOUT\\AG012045.rrr"});
  EXPECT_NE(shown.out.find("012/099"), std::string::npos) << shown.out;

  // The bulletin DOS copied is coloured like the one it came from.
  const e2e::RunResult tint = RunSuite("tintbul", {"BULLET2", "4"});
  EXPECT_EQ(tint.exitCode, 0);
  EXPECT_EQ(tint.out, " output will go to C:\\GT\\FILES\\BULLET2.cbs\n");
  EXPECT_EQ(tree_.ReadFile('C', "GT\\FILES\\BULLET2.cbs"),
            tree_.ReadFile('C', "GT\\FILES\\BULLET1.cbs"));
}

// While a whole-file rewrite is under way its temporary lies beside the
// file, and DOSBox shows it under an 8.3 alias: no pattern the host or a
// batch file uses may take it for one of its files.
TEST_F(DosboxE2E, TemporariesNeverMatchTheHostsPatterns) {
  const std::vector<std::pair<std::string, std::string>> targets = {
      {"MAILOUT/gconsol.ctl", "C:\\MAILOUT\\GCONSOL.*"},
      {"MAILOUT/B0001100.100", "C:\\MAILOUT\\B0001*.*"},
      {"MAILIN/F8379010.E02", "C:\\MAILIN\\F*.E*"},
      {"GT/MSGS/GTMSGS/00001.MES", "C:\\GT\\MSGS\\GTMSGS\\*.MES"},
      {"GT/USER.BBS", "C:\\GT\\USER.*"},
      {"GT_E_DIR.ALL/LOGSAVE/1.zip", "C:\\GT_E_DIR.ALL\\LOGSAVE\\*.ZIP"},
      {"GT_E_DIR.ALL/GTLOGS/1l.zip", "C:\\GT_E_DIR.ALL\\GTLOGS\\?L.ZIP"},
      {"MAILOUT/FILEOUT/AG012045.rrr", "C:\\MAILOUT\\FILEOUT\\AG*.RRR"},
  };
  DosSession dos(tree_);
  std::set<std::string> temporaries;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // Made as the layer makes them, many times over for the random part.
    const std::string target = tree_.PathOf('C', targets[i].first);
    for (int k = 0; k < 25; ++k) {
      std::string name = dos::TemporaryTemplate(target);
      const int fd = ::mkstemp(name.data());
      ASSERT_GE(fd, 0);
      ::close(fd);
      temporaries.insert(name);
    }
    // And the lock file the layer keeps in a directory it locks whole.
    const std::string lock = target.substr(0, target.find_last_of('/') + 1) +
                             std::string(dos::kDirectoryLockName);
    if (!fs::exists(lock)) {
      const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
      temporaries.insert(lock);
    }
    dos.Capture("dir " + targets[i].second, "PAT" + std::to_string(i) + ".TXT");
  }
  dos.Capture("dir C:\\MAILOUT", "ALL.TXT");
  const e2e::RunResult r = dos.Run();
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // DOSBox shows them while they exist ...
  bool shown = false;
  for (const auto& [name, size] : ParseDir(dos.Output("ALL.TXT"))) shown |= name[0] == '~';
  EXPECT_TRUE(shown) << dos.Output("ALL.TXT");
  // ... but never where a pattern of the host looks.
  for (std::size_t i = 0; i < targets.size(); ++i)
    for (const auto& [name, size] : ParseDir(dos.Output("PAT" + std::to_string(i) + ".TXT")))
      EXPECT_NE(name[0], '~') << targets[i].second << " lists " << name;
  for (const std::string& t : temporaries) ::unlink(t.c_str());
}

}  // namespace

// End-to-end harness: temporary board trees, running the built programs
// directly (fork/execve, never a shell) and reading the host's message base.

#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// Builds throwaway directory trees that stand in for DOS drives, starts programs against them and
// decodes the message areas found there. Names given in DOS form go through Components, DosCut and
// EntryNoCase, so lookups and writes agree on which entry a name means. Run settles the program's
// path and hands over to RunAt, which assembles the environment and arguments, forks, moves the
// three standard streams through pipes and reaps the child. The state that ties these together is
// drives_: Drive fills it and Environment exports it, so a drive must be made before a run for the
// program to see it.
[[noreturn]] void Fail(const std::string& what) {
  // errno is read here, so Fail belongs directly after the failing call, before another call can
  // change it.
  throw std::runtime_error("e2e harness: " + what + ": " + std::strerror(errno));
}

// Only ASCII letters change, whatever the locale; the other bytes pass as they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// "GT\\gt.cnf" and "GT/gt.cnf" alike, without empty components.
std::vector<std::string> Components(const std::string& relPath) {
  // Leading, trailing and doubled separators yield nothing: "\\GT\\\\MSGS\\" gives "GT" and
  // "MSGS", and an empty path gives an empty list.
  std::vector<std::string> parts;
  std::string cur;
  for (char c : relPath) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// stat follows symbolic links, so a link to a directory counts as one.
bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A DOS path's component as DOS takes it: base cut to 8 characters and
// extension to 3 ("GT_E_DIRS.ALL" is "GT_E_DIR.ALL"). A name DOS refuses
// (a second point) stays as given, so a test can still make one.
std::string DosCut(const std::string& name) {
  const std::size_t dot = name.find('.');
  // A name that starts with its point is left alone as well, "." and ".." among them.
  if (dot == 0 || (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos))
    return name;
  if (dot == std::string::npos) return name.substr(0, 8);
  const std::string ext = name.substr(dot + 1, 3);
  // An empty extension loses its point: "README." becomes "README".
  return name.substr(0, std::min<std::size_t>(dot, 8)) + (ext.empty() ? "" : "." + ext);
}

// The entry of a directory whose name matches the component's 8.3 cut
// case-insensitively, preferring the exact spelling (the DOS layer's rule);
// the cut name when none does.
std::string EntryNoCase(const std::string& dir, const std::string& component) {
  const std::string name = DosCut(component);
  struct stat st;
  // lstat rather than stat, so that a dangling symbolic link still counts as an entry.
  if (::lstat((dir + "/" + name).c_str(), &st) == 0) return dir + "/" + name;
  std::vector<std::string> matches;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (SameNoCase(n, name)) matches.push_back(n);
    }
    ::closedir(d);
  }
  // The path returned need not exist: a writer creates it under this spelling, a reader finds
  // nothing there.
  if (matches.empty()) return dir + "/" + name;
  // readdir promises no order; sorting makes the choice the same on every run. Of "Gt.cnf" and
  // "GT.CNF" the second wins, as capitals sort first.
  std::sort(matches.begin(), matches.end());
  return dir + "/" + matches.front();
}

// Makes each prefix in turn: "/tmp/b/drive_c" tries "/tmp", then "/tmp/b", then the whole path.
// The empty prefix before a leading slash is skipped.
void MakeDirs(const std::string& path) {
  std::string cur;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    // The end of the path counts as a separator, so the last component is made too; pos then
    // passes the size and ends the loop.
    if (next == std::string::npos) next = path.size();
    cur = path.substr(0, next);
    // Something else may make the directory between the check and mkdir, hence EEXIST is no
    // failure.
    if (!cur.empty() && !IsDir(cur) && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST)
      Fail("mkdir " + cur);
    pos = next + 1;
  }
}

// Works depth first, since rmdir takes only empty directories. lstat makes a symbolic link go as a
// link, leaving its target alone. Failures are passed over, as this runs from a destructor.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A test may have taken away permissions; give them back to clean up.
    ::chmod(path.c_str(), 0700);
    if (DIR* d = ::opendir(path.c_str())) {
      // The names are collected first, so the directory does not change while it is being read and
      // no descriptor stays open through the recursion.
      std::vector<std::string> names;
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
      for (const auto& n : names) RemoveTree(path + "/" + n);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) Fail("create " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) Fail("write " + path);
}

std::string CtlRecord(int number, const std::string& from, const std::string& to,
                      const std::string& subject, const std::string& date, const std::string& time,
                      int dayOfWeek) {
  // Net, node and text keep their defaults: the record gets zero for both numbers and has no place
  // for the text.
  StoredMessage m;
  m.number = number;
  m.from = from;
  m.to = to;
  m.subject = subject;
  m.date = date;
  m.time = time;
  m.dayOfWeek = dayOfWeek;
  return MessageRecordBytes(m);
}

}  // namespace

std::string BinDir() {
  // A variable that is set but empty counts as unset.
  if (const char* over = std::getenv("SUITE_E2E_BIN_DIR"); over && *over) return over;
  return SUITE_BIN_DIR;
}

std::string FakeTimeLibrary() { return SUITE_FAKETIME_LIB; }

BoardTree::BoardTree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  std::string templ = base + "/e2e-board-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, NUL-terminated buffer.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) Fail("mkdtemp " + templ);
  root_ = buf.data();
}

BoardTree::~BoardTree() { RemoveTree(root_); }

// Either case of the letter leads to the same map key, the capital, while the directory is named
// in lower case: 'c' and 'C' both give drive_c.
std::string BoardTree::Drive(char letter) {
  letter = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  auto it = drives_.find(letter);
  if (it != drives_.end()) return it->second;
  std::string dir = root_ + "/drive_" + Lower(letter);
  MakeDirs(dir);
  drives_[letter] = dir;
  return dir;
}

// Creates the drive's directory but nothing below it; components that do not exist yet keep their
// cut spelling.
std::string BoardTree::PathOf(char drive, const std::string& relPath) {
  std::string path = Drive(drive);
  auto parts = Components(relPath);
  for (std::size_t i = 0; i < parts.size(); ++i) path = EntryNoCase(path, parts[i]);
  return path;
}

void BoardTree::WriteFile(char drive, const std::string& relPath, const std::string& bytes) {
  auto parts = Components(relPath);
  if (parts.empty()) throw std::runtime_error("e2e harness: empty file name");
  std::string dir = Drive(drive);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // Each parent is matched against what is already there before it is made, so "gt\\x" written
    // after "GT\\y" lands in the same directory.
    dir = EntryNoCase(dir, parts[i]);
    MakeDirs(dir);
  }
  WriteAll(EntryNoCase(dir, parts.back()), bytes);
}

std::string BoardTree::ReadFile(char drive, const std::string& relPath) const {
  // Looks the drive up without Drive, which would create it: reading leaves the tree unchanged,
  // and a drive never made reads like a missing file.
  auto it = drives_.find(static_cast<char>(drive >= 'a' && drive <= 'z' ? drive - 32 : drive));
  if (it == drives_.end()) return {};
  std::string path = it->second;
  for (const auto& part : Components(relPath)) path = EntryNoCase(path, part);
  return Slurp(path);
}

bool BoardTree::Exists(char drive, const std::string& relPath) const {
  // Like ReadFile, this must not bring a drive into being by asking about it.
  auto it = drives_.find(static_cast<char>(drive >= 'a' && drive <= 'z' ? drive - 32 : drive));
  if (it == drives_.end()) return false;
  std::string path = it->second;
  for (const auto& part : Components(relPath)) path = EntryNoCase(path, part);
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// With an empty path only the drive itself is made.
void BoardTree::MakeDir(char drive, const std::string& relPath) {
  std::string dir = Drive(drive);
  for (const auto& part : Components(relPath)) {
    dir = EntryNoCase(dir, part);
    MakeDirs(dir);
  }
}

void BoardTree::MakeStandardHost() {
  WriteFile('C', "GT\\gt.cnf", StandardGtCnf());
  WriteFile('C', "GT\\sysop.bbs",
            "The Sample Board\r\nAnytown, USA\r\n" + StandardSysopName() + "\r\n");
  WriteFile('C', "GT\\schedule.bbs", "NET=12\r\nNODE=45\r\n");
  WriteFile('C', "GT\\gtmdir.bbs", "0 Net Mail ~C:\\GT\\NETMAIL\\ net mail area\r\n");
  for (const char* dir : {"GT\\FILES", "GT\\LOGS", "GT\\BBS"}) MakeDir('C', dir);
  WriteFile('C', "GT\\MSGS\\message.ctl",
            CtlRecord(1, "GT", StandardSysopName(), "Welcome", "12/01/09", "09:30", 3));
  // Message 1 lives in file (1 - 1) / 10 + 1 = 1 under slot (1 - 1) % 10 = 0, hence 00001.MES and
  // SOM0; the number in the control record and this place must agree.
  WriteFile('C', "GT\\MSGS\\GTMSGS\\00001.MES", "\x18SOM0\r\n  \r\nWelcome to your new board.\r\n");
  WriteFile('C', "GT\\NETMAIL\\message.ctl",
            CtlRecord(1, StandardSysopName(), "All", "Net mail area", "12/01/09", "09:31", 3));
  WriteFile('C', "GT\\NETMAIL\\GTMSGS\\00001.MES", "\x18SOM0\r\n  \r\nNet mail starts here.\r\n");
}

std::string StandardGtCnf() {
  // LO, MP and CM come before the last of SM, DD, BB, LN and LR: the host's
  // loader stops reading once those five are seen.
  return "SM=C:\\GT\\MSGS\\\r\n"
         "DD=C:\\GT\\FILES\\\r\n"
         "LO=C:\\GT\\LOGS\\\r\n"
         "MP=C:\\GT\\MSGS\\\r\n"
         "CM=1\r\n"
         "BB=C:\\GT\\BBS\\\r\n"
         "LN=0\r\n"
         "LR=C:\\GT\\\r\n";
}

std::string StandardSysopName() { return "Pat Sample"; }

std::map<std::string, std::string> BoardTree::Environment() const {
  std::map<std::string, std::string> env;
  // Only drives made so far appear, while GTPATH is set whether or not drive C exists.
  for (const auto& [letter, dir] : drives_) env[std::string("DOS_DRIVE_") + letter] = dir;
  env["GTPATH"] = "C:\\GT";
  return env;
}

// With programPath set, the program argument has no effect: RunAt takes the name from the path
// itself.
RunResult Run(BoardTree& tree, const std::string& program, const RunOptions& options) {
  return RunAt(tree, options.programPath.empty() ? BinDir() + "/" + program : options.programPath,
               options);
}

RunResult RunAt(BoardTree& tree, const std::string& path, const RunOptions& options) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  const std::string program = path.substr(path.find_last_of('/') + 1);
  // The environment starts from the tree's alone, not from the test's own. Later steps win over
  // earlier ones: the tree, PATH and TZ, options.env, the fake clock's variables, and last the
  // removals.
  std::map<std::string, std::string> env = tree.Environment();
  env["PATH"] = BinDir() + ":/usr/bin:/bin";
  env["TZ"] = "UTC";
  for (const auto& [k, v] : options.env) env[k] = v;
  if (!options.fakeTime.empty()) {
    // A clock given in env would be overwritten here without a word.
    if (options.env.count("FAKETIME") != 0)
      throw std::logic_error("RunOptions: the clock goes in fakeTime, not in env");
    env["LD_PRELOAD"] = FakeTimeLibrary();
    // libfaketime runs a clock that starts with "@" and stops one without.
    env["FAKETIME"] = (options.stoppedClock ? "" : "@") + options.fakeTime;
    // A stopped monotonic clock would keep every wait from ending.
    if (options.stoppedClock) env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
    // File times read through stat stay real.
    env["NO_FAKE_STAT"] = "1";
    // Programs started by the child carry its clock on instead of starting again at fakeTime.
    env["FAKETIME_DONT_RESET"] = "1";
    // The preloaded library comes before the sanitizer's runtime.
    auto asan = options.env.find("ASAN_OPTIONS");
    // The caller's options are kept and come first: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    env["ASAN_OPTIONS"] = asan == options.env.end() || asan->second.empty()
                              ? "verify_asan_link_order=0"
                              : asan->second + ":verify_asan_link_order=0";
  }
  // Coming last, this can take out even what was set above, such as GTPATH or TZ.
  for (const auto& name : options.unsetEnv) env.erase(name);

  std::string cwd = options.cwd;
  if (cwd.empty()) {
    // Looked up in the finished environment, so a DOS_DRIVE_C replaced or removed through the
    // options moves the starting directory too.
    auto e = env.find("DOS_DRIVE_C");
    cwd = e != env.end() ? e->second : tree.Root();
  }

  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argStore;
  argStore.push_back(program);
  for (const auto& a : options.args) argStore.push_back(a);
  std::vector<char*> argv;
  // Pointers are taken only once argStore is complete: growing the vector could move the strings
  // and leave them dangling. The same holds for envStore below.
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  // The map hands the variables over sorted by name, so the child's environment has a fixed order.
  for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Index 0 is the reading end, 1 the writing end. O_CLOEXEC closes the originals at execve, while
  // the copies dup2 makes on 0 to 2 stay open. Without it the child would hold the writing end of
  // its own input and never see it end, and programs started at the same time from other threads
  // would hold each other's pipes.
  int inPipe[2], outPipe[2], errPipe[2];
  if (::pipe2(inPipe, O_CLOEXEC) != 0) Fail("pipe");
  if (::pipe2(outPipe, O_CLOEXEC) != 0) Fail("pipe");
  if (::pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");

  // A child that stops reading its input must not kill the test.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldPipe {};
  ::sigaction(SIGPIPE, &ignore, &oldPipe);

  pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    // An ignored signal stays ignored across execve, so the program would start with a SIGPIPE
    // setting it does not expect.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    ::dup2(inPipe[0], 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    // A failed chdir shows up as exit code 126, a failed execve as 127. _exit leaves without
    // running the destructors and stream flushes that belong to the parent.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  RunResult result;
  // From here on -1 marks a descriptor already closed. The child's ends were closed above, as a
  // copy of a writing end held here would keep the output from ever ending.
  int inFd = inPipe[1], outFd = outPipe[0], errFd = errPipe[0];
  std::size_t inPos = 0;
  // With no input the pipe is closed at once, so a program that reads gets end of file instead of
  // waiting.
  if (options.input.empty()) {
    ::close(inFd);
    inFd = -1;
  } else {
    ::fcntl(inFd, F_SETFL, ::fcntl(inFd, F_GETFL) | O_NONBLOCK);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool timedOut = false;
  char buf[65536];
  // Goes on until both outputs have ended; input still unsent does not keep it going.
  while (outFd >= 0 || errFd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // Asked before each poll. After the kill the child is reaped by the waiting loop below, and
    // the output gathered so far is kept.
    if (options.killWhen && options.killWhen()) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int n = 0;
    // Closed descriptors get no slot, so each index tells where its stream landed: with the input
    // closed, output is 0 and errors 1.
    int inIdx = -1, outIdx = -1, errIdx = -1;
    if (inFd >= 0) fds[inIdx = n++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[outIdx = n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[errIdx = n++] = {errFd, POLLIN, 0};
    // poll returns as soon as a stream is ready, so the slice only bounds idle waiting; killWhen
    // needs the short one to be asked often enough.
    const long long slice = options.killWhen ? 1 : 1000;
    int r = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(left, slice)));
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    if (inIdx >= 0 && fds[inIdx].revents) {
      // The descriptor is non-blocking and takes what fits now. A blocking write of a large input
      // could stall here while the child stalls on output nobody drains.
      ssize_t w = ::write(inFd, options.input.data() + inPos, options.input.size() - inPos);
      if (w > 0) inPos += static_cast<std::size_t>(w);
      // EAGAIN and EINTR mean try again next round. Closing is also how the child learns that the
      // input is complete.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || inPos == options.input.size() ||
          (fds[inIdx].revents & (POLLERR | POLLHUP))) {
        ::close(inFd);
        inFd = -1;
      }
    }
    // Reads at most one buffer a round, so neither stream starves the other. Any event leads to a
    // read, a hang-up too: the data left in the pipe comes first, then 0 for its end.
    auto drain = [&](int idx, int& fd, std::string& into) {
      if (idx < 0 || !fds[idx].revents) return;
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got > 0) {
        into.append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fd);
        fd = -1;
      }
    };
    drain(outIdx, outFd, result.out);
    drain(errIdx, errFd, result.err);
  }
  // Input may still be open when both outputs have ended; closing it lets a child that waits for
  // more input finish.
  for (int fd : {inFd, outFd, errFd})
    if (fd >= 0) ::close(fd);
  // A child may close its output and still run: the deadline holds for it too.
  int status = 0;
  // WNOHANG keeps the wait from blocking, so that the deadline and killWhen are still looked at.
  while (!timedOut) {
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      timedOut = true;
      break;
    }
    // Killing again in later rounds does no harm: until waitpid has reaped the child, its number
    // cannot pass to another process.
    if (options.killWhen && options.killWhen()) ::kill(pid, SIGKILL);
    ::usleep(options.killWhen ? 500 : 2000);
  }
  if (timedOut) {
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so a blocking wait is enough here, and it leaves no zombie behind.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  // A timeout or a death by signal leaves the -1 the result started with.
  if (!timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

std::vector<RunResult> RunTogether(BoardTree& tree,
                                   const std::vector<std::pair<std::string, RunOptions>>& runs) {
  // Each run sets and restores SIGPIPE around it; with runs overlapping, a
  // restore must not put the default back under another run.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  ::sigaction(SIGPIPE, &ignore, &old);
  // Sized beforehand, so each thread writes its own element and the vector never moves.
  std::vector<RunResult> results(runs.size());
  std::vector<std::thread> threads;
  // Holds the threads back until the last one exists, so their starts do not spread over the time
  // it takes to create them.
  std::atomic<bool> go{false};
  for (std::size_t i = 0; i < runs.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      // The runs share one tree, which Run only reads; drives have to be made before this call.
      results[i] = Run(tree, runs[i].first, runs[i].second);
    });
  go = true;
  for (auto& t : threads) t.join();
  ::sigaction(SIGPIPE, &old, nullptr);
  return results;
}

namespace {

// message.ctl record layout, written out here on its own so that the tests
// check the library's encoder rather than reuse it.
constexpr std::size_t kRecordSize = 128;
// A text field has room for 30 characters and a NUL. The offsets follow from the widths: 3 + 31 =
// 34, 34 + 31 = 65, 65 + 31 = 96.
constexpr std::size_t kNumberOff = 1, kFromOff = 3, kToOff = 34, kSubjectOff = 65, kTextWidth = 31,
                      kDateOff = 96, kDateWidth = 8, kNetOff = 105, kTimeOff = 107, kTimeWidth = 5,
                      kDowOff = 113, kNodeOff = 116, kFixedOneOff = 118;
// 116 + 2 + 1 + 1 + 8 = 128: the node number and ten more bytes complete the record.
static_assert(kNodeOff + 2 + 1 + 1 + 8 == kRecordSize);

// Low byte first, through unsigned char so that a byte above 0x7F does not spread its sign. The
// result is signed: FF FF reads as -1.
int I16(const std::string& rec, std::size_t off) {
  auto lo = static_cast<unsigned char>(rec[off]);
  auto hi = static_cast<unsigned char>(rec[off + 1]);
  return static_cast<std::int16_t>(lo | (hi << 8));
}
// Keeps the low 16 bits, low byte first: 300 is 0x012C and is stored as 2C 01.
void PutI16(std::string& rec, std::size_t off, int v) {
  rec[off] = static_cast<char>(v & 0xFF);
  rec[off + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// A field filled to its width has no NUL, as an eight-character date; it then ends at the width.
std::string Field(const std::string& rec, std::size_t off, std::size_t width) {
  std::string s = rec.substr(off, width);
  auto nul = s.find('\0');
  return nul == std::string::npos ? s : s.substr(0, nul);
}
// Text beyond the width is cut and the rest filled with NULs, so no NUL follows a text as long as
// the field.
void PutField(std::string& rec, std::size_t off, std::size_t width, const std::string& text) {
  for (std::size_t i = 0; i < width; ++i) rec[off + i] = i < text.size() ? text[i] : '\0';
}

// Splits a message text file at its SOM lines: slot digit -> text after the
// SOM line and the "  " line. The first text of a slot wins; a Ctrl-Z ends
// the text, as for every reader of the host's text files.
std::map<int, std::string> SplitMessages(const std::string& whole) {
  const std::string file = whole.substr(0, whole.find('\x1A'));
  std::map<int, std::string> bySlot;
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < file.size();) {
    // Looked for at line starts only; the same bytes in the middle of a line are text.
    if (file.compare(pos, 4, "\x18SOM") == 0) starts.push_back(pos);
    std::size_t nl = file.find('\n', pos);
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::size_t begin = starts[i];
    std::size_t end = i + 1 < starts.size() ? starts[i + 1] : file.size();
    std::string chunk = file.substr(begin, end - begin);
    // A SOM line without a digit gets -1: it still ends the text before it, but its own text is
    // dropped.
    int slot = chunk.size() > 4 && chunk[4] >= '0' && chunk[4] <= '9' ? chunk[4] - '0' : -1;
    std::size_t nl = chunk.find('\n');
    std::string body = nl == std::string::npos ? std::string() : chunk.substr(nl + 1);
    if (body.compare(0, 4, "  \r\n") == 0) body.erase(0, 4);
    if (slot >= 0 && !bySlot.count(slot)) bySlot[slot] = body;
  }
  return bySlot;
}

}  // namespace

std::string MessageRecordBytes(const StoredMessage& m) {
  std::string rec(kRecordSize, '\0');
  PutI16(rec, kNumberOff, m.number);
  // Cut to 30 so that the 31st byte is a NUL.
  PutField(rec, kFromOff, kTextWidth, m.from.substr(0, 30));
  PutField(rec, kToOff, kTextWidth, m.to.substr(0, 30));
  PutField(rec, kSubjectOff, kTextWidth, m.subject.substr(0, 30));
  PutField(rec, kDateOff, kDateWidth, m.date);
  PutI16(rec, kNetOff, m.destNet);
  PutField(rec, kTimeOff, kTimeWidth, m.time);
  rec[kDowOff] = static_cast<char>(m.dayOfWeek);
  PutI16(rec, kNodeOff, m.destNode);
  rec[kFixedOneOff] = 1;
  return rec;
}

std::vector<StoredMessage> ReadMessageArea(const std::string& areaDir) {
  std::vector<StoredMessage> messages;
  std::string ctl = Slurp(EntryNoCase(areaDir, "message.ctl"));
  std::string textDir = EntryNoCase(areaDir, "GTMSGS");
  std::map<int, std::map<int, std::string>> files;  // file number -> slot -> text
  // Records come back in file order, and a tail shorter than 128 bytes is ignored. A missing
  // control file gives an empty list.
  for (std::size_t off = 0; off + kRecordSize <= ctl.size(); off += kRecordSize) {
    std::string rec = ctl.substr(off, kRecordSize);
    StoredMessage m;
    m.number = I16(rec, kNumberOff);
    m.from = Field(rec, kFromOff, kTextWidth);
    m.to = Field(rec, kToOff, kTextWidth);
    m.subject = Field(rec, kSubjectOff, kTextWidth);
    m.date = Field(rec, kDateOff, kDateWidth);
    m.destNet = I16(rec, kNetOff);
    m.time = Field(rec, kTimeOff, kTimeWidth);
    m.dayOfWeek = static_cast<unsigned char>(rec[kDowOff]);
    m.destNode = I16(rec, kNodeOff);
    if (m.number >= 1) {
      // Ten messages to a file: number 10 is in file 1, slot 9, and number 11 in file 2, slot 0. A
      // number below 1 has no place and keeps an empty text.
      int fileNo = (m.number - 1) / 10 + 1;
      // Each text file is read once, a missing one too, which is remembered as having no slots.
      if (!files.count(fileNo)) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d.MES", fileNo);
        files[fileNo] = SplitMessages(Slurp(EntryNoCase(textDir, name)));
      }
      auto& slots = files[fileNo];
      auto it = slots.find((m.number - 1) % 10);
      if (it != slots.end()) m.text = it->second;
    }
    messages.push_back(m);
  }
  return messages;
}

std::string Slurp(const std::string& linuxPath) {
  // An unreadable file looks the same as an empty one.
  std::ifstream f(linuxPath, std::ios::binary);
  if (!f) return {};
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

int RemoveStaleFakeTimeFiles(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    std::string number;
    for (const char* prefix : {"faketime_shm_", "sem.faketime_sem_"})
      if (name.rfind(prefix, 0) == 0) number = name.substr(std::strlen(prefix));
    // Nine digits at most keep the number within the range of pid_t. A bare prefix or anything but
    // digits after it is no leftover.
    if (number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(number));
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves it gone:
    // EPERM means that it lives under another user.
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

namespace {

// Once per test binary, before its first run and after its last.
struct FakeTimeLeftovers {
  FakeTimeLeftovers() { RemoveStaleFakeTimeFiles("/dev/shm"); }
  ~FakeTimeLeftovers() { RemoveStaleFakeTimeFiles("/dev/shm"); }
  FakeTimeLeftovers(const FakeTimeLeftovers&) = delete;
  FakeTimeLeftovers& operator=(const FakeTimeLeftovers&) = delete;
};
// Built before main and destroyed at normal exit, which places the two sweeps around the tests.
const FakeTimeLeftovers fakeTimeLeftovers;

}  // namespace

HeldLock::HeldLock(const std::string& linuxPath) {
  // A write lock needs a descriptor open for writing.
  fd_ = ::open(linuxPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Zeroed start and length cover the whole file however long it grows, and open-file-description
  // locks require l_pid to be 0.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fd_ < 0 || ::fcntl(fd_, F_OFD_SETLK, &fl) != 0) std::abort();
}

// Closing the descriptor gives the lock up. A second call does nothing, so the destructor may
// follow an explicit release.
void HeldLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace e2e

// End-to-end harness shared by every program's tests: a temporary board
// tree mapped as DOS drives, the built programs run under libfaketime, and a
// reader of the host's message base.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Directory of the built programs (build/bin); SUITE_E2E_BIN_DIR overrides it.
std::string BinDir();
// The libfaketime.so.1 found at configure time (empty when none was found).
std::string FakeTimeLibrary();

// A temporary board tree: one Linux directory per DOS drive, removed with
// the tree. Paths given to the file helpers are DOS-like relative to the
// drive root ("GT\\gt.cnf" or "GT/gt.cnf"), each component cut to 8.3 as
// DOS cuts it ("GT_E_DIRS.ALL" is the folder GT_E_DIR.ALL); directories are
// created.
class BoardTree {
 public:
  BoardTree();
  ~BoardTree();
  BoardTree(const BoardTree&) = delete;
  BoardTree& operator=(const BoardTree&) = delete;

  const std::string& Root() const { return root_; }
  // The Linux directory of a drive (created on first use).
  std::string Drive(char letter);
  // The Linux path of a file on a drive.
  std::string PathOf(char drive, const std::string& relPath);
  void WriteFile(char drive, const std::string& relPath, const std::string& bytes);
  std::string ReadFile(char drive, const std::string& relPath) const;
  bool Exists(char drive, const std::string& relPath) const;
  void MakeDir(char drive, const std::string& relPath);

  // A standard host on drive C: C:\GT\ with gt.cnf, sysop.bbs,
  // schedule.bbs (net 12 node 45), gtmdir.bbs (net mail area C:\GT\NETMAIL\),
  // the sysop area C:\GT\MSGS\ and the net mail area, each with a
  // message.ctl of one record numbered 1 and a GTMSGS\ directory whose
  // 00001.MES holds that message. Loading it prints nothing.
  void MakeStandardHost();

  // DOS_DRIVE_x for every drive made, GTPATH=C:\GT.
  std::map<std::string, std::string> Environment() const;

 private:
  std::string root_;
  std::map<char, std::string> drives_;
};

struct RunOptions {
  std::vector<std::string> args;
  std::string input;                       // standard input; closed after it
  std::string fakeTime;                    // "2009-12-16 10:00:00" (libfaketime); empty: real clock
  // The fake clock stands at fakeTime for the whole run instead of running
  // on from it, so that what a run stamps cannot depend on how long it took
  // to get there; waits (the monotonic clock) still pass in real time.
  // libfaketime 0.9.10 then refuses a sleep until a monotonic moment
  // (Python's time.sleep): the suite's programs sleep for a span.
  bool stoppedClock = false;
  std::map<std::string, std::string> env;  // added to (and overriding) the tree's
  std::vector<std::string> unsetEnv;       // removed from the environment
  std::string cwd;                         // Linux working directory; empty: drive C: root
  int timeoutSeconds = 60;
  std::string programPath;  // run this program (a browser, say) instead of build/bin/<program>
  // Polled about every millisecond while the program runs: once it returns
  // true the program is killed (SIGKILL), as a power cut or a kill -9 would.
  std::function<bool()> killWhen;
};

struct RunResult {
  int exitCode = -1;  // -1 when killed by a signal or timed out
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs build/bin/<program> on the tree, with only the tree's environment
// (plus PATH=build/bin and options.env), never through a shell.
RunResult Run(BoardTree& tree, const std::string& program, const RunOptions& options = {});
// The same for any program named by its Linux path (an emulator, a script's
// interpreter).
RunResult RunAt(BoardTree& tree, const std::string& path, const RunOptions& options = {});

// Runs every (program, options) of the list at the same moment, one thread
// each, as the nodes of a LAN board do; results in the order of the list.
std::vector<RunResult> RunTogether(BoardTree& tree,
                                   const std::vector<std::pair<std::string, RunOptions>>& runs);

// One message of an area, as the host would show it.
struct StoredMessage {
  int number = 0;
  std::string from, to, subject, date, time;
  int destNet = 0, destNode = 0, dayOfWeek = 0;
  std::string text;  // the body after the SOM line and the "  " line, CR LF kept
};
// Reads message.ctl and the GTMSGS\ files of an area (a Linux directory).
// A record whose text is missing has an empty text.
std::vector<StoredMessage> ReadMessageArea(const std::string& areaDir);
// One 128-byte message.ctl record for a message (for building fixtures).
std::string MessageRecordBytes(const StoredMessage& message);

// The standard host's gt.cnf (CR LF lines) and its sysop's name.
std::string StandardGtCnf();
std::string StandardSysopName();

// The bytes of a whole file (Linux path); empty when missing.
std::string Slurp(const std::string& linuxPath);

// Removes from dir the shared memory that libfaketime leaves behind for a
// process killed before its exit ("faketime_shm_PID", "sem.faketime_sem_PID")
// where no process PID exists: a later process given the same number could
// not start under the library. Returns how many went. Every test binary
// that links the harness does this in /dev/shm before and after its tests.
int RemoveStaleFakeTimeFiles(const std::string& dir);

// A lock another program holds on a file (made when missing), as the
// programs take it: an open-file-description lock over the whole file, not
// inherited by the programs a test runs. Aborts when it cannot be had.
class HeldLock {
 public:
  explicit HeldLock(const std::string& linuxPath);
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace e2e

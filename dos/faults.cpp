/*
 * Acts out one fault at a chosen write point for tests: a failed write, a killed process or a
 * power cut. WriteFaultDue counts the write points and fires at the armed one, which ArmWriteFault
 * sets or, without it, the environment at first use. While a power cut is armed, the Note
 * functions keep a journal of what a path would show if the power went now, and forcing a file or
 * its directory settles entries. The cut puts the journal back on disk before the process dies.
 */
#include "dos/faults.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "dos/error.h"
#include "dos/linuxfs.h"

namespace dos {
namespace {

constexpr const char* kStopVariable = "GTSUITE_TEST_STOP_AT_WRITE";
constexpr const char* kFailVariable = "GTSUITE_TEST_FAIL_AT_WRITE";
constexpr const char* kCutVariable = "GTSUITE_TEST_POWER_CUT_AT_WRITE";

// A file as it would come back after a power cut.
struct Snapshot {
  std::string bytes;
  mode_t mode = 0;
  timespec mtime{};
};

// What a cut does to one path: it shows `before` again (nullopt: nothing).
struct Pending {
  std::optional<Snapshot> before;
  // An entry stays in the journal while this or entry is set; with both false, the path needs no
  // restoring and is dropped.
  bool content = false;  // written since last forced
  bool entry = false;    // renamed into or out of since its directory was forced
  // While entry: what the file renamed in held when last forced, which the
  // path shows once the directory is forced.
  std::optional<Snapshot> renamedIn;
};

struct FaultHook {
  bool read = false;
  long count = 0;
  // Counted from 1; 0 is never reached, as count is raised before the comparison.
  long armedAt = 0;
  WriteFault kind = WriteFault::None;
  bool cutDeferred = false;
  std::map<std::string, Pending> journal;
};

FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}

// Gives 0, taken as not set, for null, empty, trailing text or a number below 1: "12" is 12, "12x"
// and "-3" are 0.
long PositiveNumber(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  return (*end == '\0' && n > 0) ? n : 0;
}

// The first variable with a usable number wins: stop, then fail, then cut. All three are then
// unset, so programs started later do not inherit them.
void ReadEnvironment(FaultHook& hook) {
  hook.read = true;
  if (long n = PositiveNumber(std::getenv(kStopVariable)); n > 0) {
    hook.armedAt = n;
    hook.kind = WriteFault::Kill;
  } else if (long m = PositiveNumber(std::getenv(kFailVariable)); m > 0) {
    hook.armedAt = m;
    hook.kind = WriteFault::Fail;
  } else if (long c = PositiveNumber(std::getenv(kCutVariable)); c > 0) {
    hook.armedAt = c;
    hook.kind = WriteFault::PowerCut;
  }
  unsetenv(kStopVariable);
  unsetenv(kFailVariable);
  unsetenv(kCutVariable);
}

// The journal, when a cut is armed and still to come.
std::map<std::string, Pending>* Journal() {
  FaultHook& hook = Hook();
  // A Note call may come before the first WriteFaultDue; without this read its change would miss
  // the journal.
  if (!hook.read) ReadEnvironment(hook);
  if (hook.kind != WriteFault::PowerCut) return nullptr;
  return &hook.journal;
}

std::optional<Snapshot> Take(const std::string& path) {
  LinuxFs& fs = Fs();
  int fd = fs.Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return std::nullopt;
  Snapshot s;
  struct stat st {};
  if (fs.Fstat(fd, st) == 0 && S_ISREG(st.st_mode)) {
    s.mode = st.st_mode & 07777;
    s.mtime = st.st_mtim;
    char buf[65536];
    ssize_t n;
    while ((n = fs.Read(fd, buf, sizeof buf)) > 0) s.bytes.append(buf, static_cast<std::size_t>(n));
  }
  fs.Close(fd);
  return s;
}

void Restore(const std::string& path, const std::optional<Snapshot>& s) {
  LinuxFs& fs = Fs();
  if (!s) {
    fs.Unlink(path);
    return;
  }
  int fd = fs.Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, s->mode);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < s->bytes.size()) {
    ssize_t n = fs.Write(fd, s->bytes.data() + done, s->bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Set after the writes, which would themselves move the modification time.
  const timespec times[2] = {s->mtime, s->mtime};
  fs.Futimens(fd, times);
  fs.Close(fd);
}

// The power goes: what no force made durable goes back, then the program
// stops as the machine would.
[[noreturn]] void CutPower(FaultHook& hook) {
  for (const auto& [path, pending] : hook.journal) Restore(path, pending.before);
  // SIGKILL runs no exit handlers and flushes no buffers, so this process writes nothing over the
  // restored files.
  kill(getpid(), SIGKILL);
  _exit(137);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void ArmWriteFault(long n, WriteFault kind) {
  FaultHook& hook = Hook();
  // Keeps a later call from reading the environment over these settings.
  hook.read = true;
  hook.count = 0;
  hook.armedAt = kind == WriteFault::None ? 0 : n;
  hook.kind = kind;
  hook.cutDeferred = false;
  hook.journal.clear();
}

long WritesCounted() { return Hook().count; }

// Fires once: armed at 3, calls 1 and 2 return 0, the third fires and the fourth returns 0 again.
// A deferrable cut returns 0 too, so the caller's write goes ahead and PowerCutIfDeferred then
// cuts.
int WriteFaultDue(bool cutDeferrable) {
  FaultHook& hook = Hook();
  if (!hook.read) ReadEnvironment(hook);
  ++hook.count;
  if (hook.kind == WriteFault::None || hook.count != hook.armedAt) return 0;
  if (hook.kind == WriteFault::Fail) return kWriteFailure;
  if (hook.kind == WriteFault::PowerCut) {
    if (cutDeferrable) {
      hook.cutDeferred = true;
      return 0;
    }
    CutPower(hook);
  }
  kill(getpid(), SIGKILL);
  _exit(137);
}

void PowerCutIfDeferred() {
  FaultHook& hook = Hook();
  if (hook.cutDeferred) CutPower(hook);
}

// Call before the write, as the snapshot is read from disk now. Further unforced writes keep the
// first snapshot.
void NoteFileWrite(const std::string& linuxPath) {
  auto* journal = Journal();
  if (journal == nullptr) return;
  auto [it, added] = journal->try_emplace(linuxPath);
  if (added) {
    it->second.before = Take(linuxPath);
  } else if (it->second.entry && !it->second.content) {
    it->second.renamedIn = Take(linuxPath);
  }
  it->second.content = true;
}

void NoteFileCreated(const std::string& linuxPath) {
  auto* journal = Journal();
  if (journal == nullptr) return;
  auto [it, added] = journal->try_emplace(linuxPath);
  if (added) it->second.before = std::nullopt;
  it->second.content = true;
}

void NoteFileForced(const std::string& linuxPath) {
  auto* journal = Journal();
  if (journal == nullptr) return;
  auto it = journal->find(linuxPath);
  if (it == journal->end()) return;
  it->second.content = false;
  // A path renamed into shows its old file until the directory is forced.
  if (!it->second.entry) journal->erase(it);
}

// Call before the rename, while both names still hold their old files. With a forced A.TMP renamed
// over A.CNF, a cut shows the old A.CNF until the directory is forced, then A.TMP's bytes;
// restoreSource brings A.TMP back as well.
void NoteRename(const std::string& from, const std::string& to, bool restoreSource) {
  auto* journal = Journal();
  if (journal == nullptr || from == to) return;
  auto durable = [&](const std::string& path) {
    auto it = journal->find(path);
    return it != journal->end() ? it->second.before : Take(path);
  };
  Pending target{durable(to), false, true, durable(from)};
  // Unforced bytes stay unforced under the new name, so forcing the directory alone does not
  // settle them.
  if (auto it = journal->find(from); it != journal->end() && it->second.content)
    target.content = true;
  if (restoreSource) {
    (*journal)[from] = Pending{target.renamedIn, false, true, std::nullopt};
  } else {
    journal->erase(from);
  }
  (*journal)[to] = std::move(target);
}

void NoteDirectoryForced(const std::string& linuxPath) {
  auto* journal = Journal();
  if (journal == nullptr) return;
  // Takes the path of an entry, not of the directory: "/gt/A.CNF" settles renames in "/gt/", but
  // "/gt" those in "/".
  const std::string dir = DirectoryOf(linuxPath);
  for (auto it = journal->begin(); it != journal->end();) {
    if (it->second.entry && DirectoryOf(it->first) == dir) {
      it->second.entry = false;
      it->second.before = std::move(it->second.renamedIn);
      if (!it->second.content) {
        it = journal->erase(it);
        continue;
      }
    }
    ++it;
  }
}

}  // namespace dos

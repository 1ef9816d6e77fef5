#include "dos/process.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/faults.h"
#include "dos/text.h"

extern char** environ;

namespace dos {
namespace {

constexpr const char* kFindPlace = "FindProgram";

bool IsRegular(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExecutable(const std::string& path) { return IsRegular(path) && access(path.c_str(), X_OK) == 0; }

std::string WithoutExtension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::size_t sep = name.find_last_of("\\/:");
  // A dot before the last separator belongs to a directory: "C:\A.B\GT" stays whole, while
  // "C:\A.B\GT.EXE" loses ".EXE".
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep))
    return std::string(name);
  return std::string(name.substr(0, dot));
}

// A case-insensitive entry of a Linux directory that is not a directory;
// the directory is listed at most once into listings for every name tried.
std::string LinuxEntry(const std::string& dir, std::string_view name, bool mustExecute,
                       FolderListings& listings) {
  std::string exact = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + std::string(name);
  auto ok = [&](const std::string& p) {
    return mustExecute ? IsExecutable(p) : (IsRegular(p));
  };
  // A plain file the folder's listing shows needs no stat; the access
  // tells that it is still there.
  const bool shown = mustExecute && listings.ShowsFile(dir, name);
  if (shown ? access(exact.c_str(), X_OK) == 0 : ok(exact)) return exact;
  // A listing an earlier search made whose names no longer answer is read
  // again: a file renamed since must be found under its new spelling.
  bool held = listings.Held(dir) != nullptr;
  FolderListing& listing = listings.For(dir);
  for (;;) {
    ListFolder(dir, listing);
    std::vector<std::string> matches;
    for (const FolderEntry& e : listing.entries)
      if (EqualNoCase(e.name, name)) matches.emplace_back(e.name);
    const int unread = listing.code;
    // A PATH entry that is no directory holds no program; one that cannot be
    // read might.
    if (unread == kPathNotFound) return {};
    Check(unread, kFindPlace);
    std::sort(matches.begin(), matches.end());
    for (const auto& m : matches) {
      std::string p = dir + (dir.back() == '/' ? "" : "/") + m;
      if (ok(p)) return p;
    }
    if (!held || matches.empty()) return {};
    held = false;
    listing.listed = false;
  }
}

std::string DosEntry(const std::string& dosPath, bool mustExecute, FolderListings& listings) {
  ResolvedPath p = ResolvePath(dosPath, listings);
  if (p.folderUnread) RuntimeError(p.error, kFindPlace);
  if (p.error || !p.exists || p.isDirectory) return {};
  if (mustExecute && !IsExecutable(p.linuxPath)) return {};
  return p.linuxPath;
}

}  // namespace

std::vector<PathDir> SplitPathList(std::string_view value) {
  std::vector<PathDir> dirs;
  bool dosList = value.find(';') != std::string_view::npos ||
                 value.find('\\') != std::string_view::npos;
  char sep = dosList ? ';' : ':';
  std::size_t start = 0;
  // "<=" lets the last entry end the loop by itself: its end becomes value.size() and start moves
  // one past it. "C:\DOS;/usr/bin" gives a DOS entry and a Linux entry.
  while (start <= value.size()) {
    std::size_t end = value.find(sep, start);
    if (end == std::string_view::npos) end = value.size();
    std::string entry(value.substr(start, end - start));
    if (!entry.empty()) dirs.push_back({entry, !dosList || entry[0] == '/'});
    start = end + 1;
  }
  return dirs;
}

// A name with no extension is its own bare name: what the first look did
// not find as any file, the second would not find as an executable one.
std::string FindProgramIn(const PathDir& dir, std::string_view fileName) {
  FolderListings listings;
  return FindProgramIn(dir, fileName, listings);
}

std::string FindProgramIn(const PathDir& dir, std::string_view fileName,
                          FolderListings& listings) {
  const std::string bare = WithoutExtension(fileName);
  const bool twoNames = bare != fileName;
  if (dir.isLinux) {
    std::string found = LinuxEntry(dir.text, fileName, false, listings);
    if (found.empty() && twoNames) found = LinuxEntry(dir.text, bare, true, listings);
    return found;
  }
  std::string base = dir.text;
  if (!base.empty() && base.back() != '\\' && base.back() != ':' && base.back() != '/') base += '\\';
  std::string found = DosEntry(base + std::string(fileName), false, listings);
  if (found.empty() && twoNames) found = DosEntry(base + bare, true, listings);
  return found;
}

std::string FindProgramAt(std::string_view dosPath) {
  FolderListings listings;
  return FindProgramAt(dosPath, listings);
}

std::string FindProgramAt(std::string_view dosPath, FolderListings& listings) {
  const std::string bare = WithoutExtension(dosPath);
  const bool twoNames = bare != dosPath;
  std::string found = DosEntry(std::string(dosPath), false, listings);
  if (found.empty() && twoNames) found = DosEntry(bare, true, listings);
  if (found.empty() && !dosPath.empty() && dosPath[0] == '/') {
    std::string path(dosPath);
    if (IsRegular(path)) return path;
    if (twoNames && IsExecutable(bare)) return bare;
  }
  return found;
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

int RunChild(const std::string& linuxProgram, std::string_view commandTail) {
  if (WriteFaultDue() != 0) return -1;
  // Output still buffered must go out before the child writes, or the two would appear out of
  // order.
  FlushConsole();
  std::vector<std::string> words = SplitCommandTail(commandTail);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(linuxProgram.c_str()));
  // argv points into words and linuxProgram, so neither may change or go away before execve.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // While the child runs, a break belongs to it alone, as on DOS: the parent
  // ignores the keyboard's signals and takes its own handling back after.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t pid = fork();
  if (pid == 0) {
    // Ignored signals stay ignored across execve, so the child needs the earlier handling back
    // before it starts the program. SIGPIPE goes to its default for the same reason.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
    execve(linuxProgram.c_str(), argv.data(), environ);
    // _exit skips the exit handlers copied from the parent, which would otherwise run in the child
    // too.
    _exit(127);
  }
  int status = 0;
  bool waited = pid > 0;
  while (waited && waitpid(pid, &status, 0) < 0) {
    // A signal handled during the wait only interrupts it, so the wait is repeated; any other
    // error gives up.
    if (errno != EINTR) waited = false;
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  // A child ended by a signal has no exit code and yields -1, as does a failed fork.
  if (waited && WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace dos

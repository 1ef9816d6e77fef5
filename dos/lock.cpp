#include "dos/lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/linuxfs.h"

namespace dos {
namespace {

// One attempt at the whole-file lock; true when held.
bool TryLock(int fd, short type) { return Fs().SetLock(fd, type) == 0; }

// A rewrite renames a new file over the locked one: a lock won on the old
// file guards nothing, so the winner checks it still holds the file the path
// names.
bool StillNamed(int fd, const std::string& path) {
  struct stat held {}, named {};
  if (Fs().Fstat(fd, held) != 0 || Fs().Stat(path, named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

FileLock::FileLock(std::string_view dosPath, const char* place, IfMissing ifMissing,
                   std::chrono::milliseconds wait) {
  ResolvedPath p = ResolvePath(dosPath);
  if (p.error) RuntimeError(p.error, place);
  if (p.isDirectory) RuntimeError(kAccessDenied, place);
  Acquire(p.linuxPath, place, ifMissing, wait);
}

void FileLock::Acquire(const std::string& linuxPath, const char* place, IfMissing ifMissing,
                       std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(2);
  bool triedReplacement = false;
  for (;;) {
    int flags = O_RDWR | O_CLOEXEC | O_NOCTTY;
    if (ifMissing == IfMissing::Create) flags |= O_CREAT;
    short type = F_WRLCK;
    int fd = Fs().Open(linuxPath, flags, 0666);
    if (fd < 0 && errno == EACCES) {
      // A file we may not write is only read here; a shared lock still keeps
      // a writer from changing it under us.
      fd = Fs().Open(linuxPath, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
      type = F_RDLCK;
    }
    if (fd < 0) {
      if (errno == ENOENT && ifMissing == IfMissing::Skip) return;
      RuntimeError(DosErrorFromErrno(errno), place);
    }
    for (;;) {
      if (TryLock(fd, type)) break;
      if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
        int err = errno;
        Fs().Close(fd);
        RuntimeError(DosErrorFromErrno(err), place);
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        Fs().Close(fd);
        RuntimeError(kAccessDenied, place);
      }
      std::this_thread::sleep_for(pause);
      if (pause < std::chrono::milliseconds(50)) pause *= 2;
    }
    if (StillNamed(fd, linuxPath)) {
      fd_ = fd;
      return;
    }
    Fs().Close(fd);
    // The file was replaced while this waited (or while this program was
    // stopped past its deadline): the new one may well be free, so it gets
    // one try of its own before the wait counts as spent.
    if (std::chrono::steady_clock::now() >= deadline) {
      if (triedReplacement) RuntimeError(kAccessDenied, place);
      triedReplacement = true;
    }
  }
}

bool FileLock::Adopt(int fd) {
  Release();
  int copy = Fs().Dup(fd);
  if (copy < 0) return false;
  if (!TryLock(copy, F_WRLCK)) {
    Fs().Close(copy);
    return false;
  }
  fd_ = copy;
  return true;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  if (fd_ >= 0) Fs().Close(fd_);
  fd_ = -1;
}

// The lock file is the layer's own, named in Linux terms beside the files it
// guards, like the rewrites' temporaries.
DirectoryLock::DirectoryLock(std::string_view dosDir, const char* place,
                             std::chrono::milliseconds wait) {
  ResolvedPath p = ResolvePath(dosDir);
  if (p.error) RuntimeError(p.error, place);
  if (!p.exists) RuntimeError(kPathNotFound, place);
  if (!p.isDirectory) RuntimeError(kAccessDenied, place);
  std::string path = p.linuxPath;
  if (path.empty() || path.back() != '/') path += '/';
  path += kDirectoryLockName;
  lock_.Acquire(path, place, FileLock::IfMissing::Create, wait);
}

}  // namespace dos

/*
 * Passes the layer's file calls on to Linux, through an object that can be swapped at run time.
 * Callers ask Fs() for the object in use, which is the one given to SetFs or, failing that, the
 * single real one. The real one keeps no state and leaves errno as the system call set it, except
 * in folder listings, where one shared reader walks the kernel's raw entries and sets errno
 * itself. Both forms of ReadDir differ only in what they store for an entry.
 */
#include "dos/linuxfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace dos {

namespace {

// A folder's entries but "." and "..", read as readdir reads them (a removed
// entry, inode 0, passed over) but with no fstat of the folder, which
// opendir asks: a start-up lists a dozen folders. 0, or -1 with errno.
template <typename Each>
int EachEntry(const std::string& path, Each each) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  alignas(8) char buf[32768];
  int readErrno = 0;
  for (;;) {
    const ssize_t n = ::getdents64(fd, buf, sizeof buf);
    // A folder removed while open reads as ended, as readdir takes it.
    if (n < 0 && errno != ENOENT) readErrno = errno;
    if (n <= 0) break;
    // One read fills the buffer with records of varying length, packed one after another; each
    // record's own length leads to the next. The fields are copied out by offset, so no struct is
    // laid over the raw bytes.
    for (ssize_t at = 0; at < n;) {
      const char* record = buf + at;
      ino64_t ino = 0;
      unsigned short length = 0;
      unsigned char type = DT_UNKNOWN;
      std::memcpy(&ino, record + offsetof(struct dirent64, d_ino), sizeof ino);
      std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
      std::memcpy(&type, record + offsetof(struct dirent64, d_type), sizeof type);
      // A zero length would keep the walk on the same record for ever.
      if (length == 0) break;
      // Moved on before the skip below, so that a passed-over entry still advances the walk.
      at += length;
      const char* name = record + offsetof(struct dirent64, d_name);
      if (ino == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      // The name points into buf, which the next read overwrites, so the callback has to copy it.
      each(name, type);
    }
  }
  ::close(fd);
  // Set after the close, which may change errno itself. A listing that succeeds leaves errno 0.
  errno = readErrno;
  return readErrno == 0 ? 0 : -1;
}

class Real final : public LinuxFs {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    return ::open(path.c_str(), flags, mode);
  }
  ssize_t Read(int fd, void* data, std::size_t size) override { return ::read(fd, data, size); }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return ::write(fd, data, size);
  }
  off_t Seek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int Close(int fd) override { return ::close(fd); }
  // The 0 is the lowest descriptor number allowed for the copy, not a flag.
  int Dup(int fd) override { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
  int Fsync(int fd) override { return ::fsync(fd); }
  int Ftruncate(int fd, off_t size) override { return ::ftruncate(fd, size); }
  int Fstat(int fd, struct stat& st) override { return ::fstat(fd, &st); }
  int Futimens(int fd, const timespec times[2]) override { return ::futimens(fd, times); }
  int Fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int SetLock(int fd, short type) override {
    // Zeroed, so start and length are 0, which locks from the first byte to the end however far
    // the file grows. An open-file-description lock also requires l_pid to be 0.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &fl);
  }
  int Stat(const std::string& path, struct stat& st) override { return ::stat(path.c_str(), &st); }
  int Lstat(const std::string& path, struct stat& st) override {
    return ::lstat(path.c_str(), &st);
  }
  int Utimens(const std::string& path, const timespec times[2]) override {
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  int Truncate(const std::string& path, off_t size) override {
    return ::truncate(path.c_str(), size);
  }
  // mkstemp writes the chosen name into the string's own buffer, so the caller finds it in pattern
  // afterwards.
  int Mkstemp(std::string& pattern) override { return ::mkstemp(pattern.data()); }
  int Rename(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str());
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  }
  int Link(const std::string& from, const std::string& to) override {
    return ::link(from.c_str(), to.c_str());
  }
  int Unlink(const std::string& path) override { return ::unlink(path.c_str()); }
  int Mkdir(const std::string& path, mode_t mode) override { return ::mkdir(path.c_str(), mode); }
  int Rmdir(const std::string& path) override { return ::rmdir(path.c_str()); }
  int ReadDir(const std::string& path, std::vector<std::string>& names) override {
    // Cleared before the folder is opened, so a failed open leaves an empty list and not the
    // previous one.
    names.clear();
    return EachEntry(path, [&](const char* name, unsigned char) { names.emplace_back(name); });
  }
  int ReadDir(const std::string& path, std::vector<FolderEntry>& entries) override {
    entries.clear();
    return EachEntry(path, [&](const char* name, unsigned char type) {
      entries.push_back(FolderEntry{name, type});
    });
  }
  std::string RealPath(const std::string& path) override {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) == nullptr ? std::string() : std::string(buf);
  }
  int ReadLink(const std::string& path, std::string& target) override {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n < 0) return -1;
    // readlink adds no terminating NUL, so the length must come from n. On failure target keeps
    // its old value.
    target.assign(buf, static_cast<std::size_t>(n));
    return 0;
  }
  int Chmod(const std::string& path, mode_t mode) override { return ::chmod(path.c_str(), mode); }
  int Access(const std::string& path, int mode) override {
    return ::access(path.c_str(), mode);
  }
  int Chdir(const std::string& path) override { return ::chdir(path.c_str()); }
  std::string GetCwd() override {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) == nullptr ? std::string() : std::string(buf);
  }
};

// Not owned: SetFs stores just the pointer and nothing here deletes it.
LinuxFs* installed = nullptr;

}  // namespace

LinuxFs& RealFs() {
  static Real real;
  return real;
}

// Chosen anew at each call, so a swap takes effect at once. A descriptor means something only to
// the object that opened it, so none should be carried across a swap.
LinuxFs& Fs() { return installed != nullptr ? *installed : RealFs(); }

void SetFs(LinuxFs* fs) { installed = fs; }

}  // namespace dos

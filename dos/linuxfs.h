// The Linux file calls of the layer behind one seam: the real calls by
// default, or a stand-in a test or a fuzz target installs (an in-memory
// file system, dos/testing/memoryfs.h). Each call answers as the Linux call
// of its name does: -1 (or nullptr) with errno set on failure.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>
#include <vector>

namespace dos {

// A directory entry's name and its type as the directory tells it (d_type:
// DT_REG, DT_DIR, DT_LNK, ...; DT_UNKNOWN where the file system does not
// say), so a caller stats only what the listing leaves open.
struct FolderEntry {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

class LinuxFs {
 public:
  virtual ~LinuxFs() = default;
  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* data, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
  virtual off_t Seek(int fd, off_t offset, int whence) = 0;
  virtual int Close(int fd) = 0;
  // Another descriptor of the same open file (F_DUPFD_CLOEXEC): it shares
  // the offset and the lock, which goes with the last of them.
  virtual int Dup(int fd) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Ftruncate(int fd, off_t size) = 0;
  virtual int Fstat(int fd, struct stat& st) = 0;
  virtual int Futimens(int fd, const timespec times[2]) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  // A whole-file lock of the open file (F_OFD_SETLK): F_RDLCK, F_WRLCK or
  // F_UNLCK; -1 with EAGAIN while another open file holds a lock against it.
  virtual int SetLock(int fd, short type) = 0;
  virtual int Stat(const std::string& path, struct stat& st) = 0;
  virtual int Lstat(const std::string& path, struct stat& st) = 0;
  virtual int Utimens(const std::string& path, const timespec times[2]) = 0;
  virtual int Truncate(const std::string& path, off_t size) = 0;
  virtual int Chmod(const std::string& path, mode_t mode) = 0;
  // Makes and opens a new file of the pattern, whose last six characters
  // ("XXXXXX") it replaces (mkstemp).
  virtual int Mkstemp(std::string& pattern) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // A rename that never replaces: -1 with EEXIST when to exists
  // (renameat2 RENAME_NOREPLACE; EINVAL where the file system lacks it).
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual int Link(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int Mkdir(const std::string& path, mode_t mode) = 0;
  virtual int Rmdir(const std::string& path) = 0;
  // The names of a directory's entries but "." and "..", in no set order.
  virtual int ReadDir(const std::string& path, std::vector<std::string>& names) = 0;
  // The same with each entry's type; on a failed read the entries read
  // before it stay in the list.
  virtual int ReadDir(const std::string& path, std::vector<FolderEntry>& entries) = 0;
  // The path with every link followed and no "." or ".." left; empty (and
  // errno set) when a part of it is missing.
  virtual std::string RealPath(const std::string& path) = 0;
  // The target of a link; -1 with EINVAL for anything else.
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
  // access(2): 0 when the path may be taken as mode asks (F_OK, X_OK...).
  virtual int Access(const std::string& path, int mode) = 0;
  // The working directory, against which a relative path is taken.
  virtual int Chdir(const std::string& path) = 0;
  // A real path, as getcwd(3) gives it (no link, "." or ".." in it); empty
  // (and errno set) when it cannot be told.
  virtual std::string GetCwd() = 0;
};

// The file calls in use: the real ones unless a stand-in is installed.
LinuxFs& Fs();
// Installs a stand-in (nullptr: the real calls again); the caller keeps it
// alive while it is installed.
void SetFs(LinuxFs* fs);
// The real calls, which a stand-in is compared with in tests.
LinuxFs& RealFs();

}  // namespace dos

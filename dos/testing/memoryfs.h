// A file system in memory behind the layer's file calls, for unit tests and
// fuzz targets that would otherwise spend their time in the kernel. It
// answers as Linux does, as root on a local disk (no permission checks),
// for files and directories; it has no links but hard ones.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/linuxfs.h"

namespace dos::testing {

class MemoryFs final : public LinuxFs {
 public:
  // Installs itself as the layer's file calls until it goes.
  MemoryFs();
  ~MemoryFs() override;
  MemoryFs(const MemoryFs&) = delete;
  MemoryFs& operator=(const MemoryFs&) = delete;

  // The directories of an absolute path, made where missing (mkdir -p);
  // none below a file.
  void MakeDirs(const std::string& path);
  // Every file and directory gone but the root; open files stay usable.
  void Clear();

  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* data, std::size_t size) override;
  ssize_t Write(int fd, const void* data, std::size_t size) override;
  off_t Seek(int fd, off_t offset, int whence) override;
  int Close(int fd) override;
  int Dup(int fd) override;
  int Fsync(int fd) override;
  int Ftruncate(int fd, off_t size) override;
  int Fstat(int fd, struct stat& st) override;
  int Futimens(int fd, const timespec times[2]) override;
  int Fchmod(int fd, mode_t mode) override;
  int SetLock(int fd, short type) override;
  int Stat(const std::string& path, struct stat& st) override;
  int Lstat(const std::string& path, struct stat& st) override;
  int Utimens(const std::string& path, const timespec times[2]) override;
  int Truncate(const std::string& path, off_t size) override;
  int Mkstemp(std::string& pattern) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int Mkdir(const std::string& path, mode_t mode) override;
  int Rmdir(const std::string& path) override;
  int ReadDir(const std::string& path, std::vector<std::string>& names) override;
  int ReadDir(const std::string& path, std::vector<FolderEntry>& entries) override;
  std::string RealPath(const std::string& path) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int Access(const std::string& path, int mode) override;
  int Chmod(const std::string& path, mode_t mode) override;
  int Chdir(const std::string& path) override;
  std::string GetCwd() override;

  struct Node;
  struct OpenFile;

 private:
  // The node of a path and, for a name that may be made, its directory and
  // last name; errno set and nullptr when the path cannot be walked.
  // The path taken against the working directory.
  std::string Absolute(const std::string& path) const;
  std::string PathOf(const Node* dir) const;
  std::shared_ptr<Node> Walk(const std::string& path, std::shared_ptr<Node>* dir = nullptr,
                             std::string* leaf = nullptr, bool* walked = nullptr);
  OpenFile* Find(int fd);
  // Rename, or with replace false renameat2's RENAME_NOREPLACE.
  int Move(const std::string& from, const std::string& to, bool replace);
  void Stamp(Node& node);

  std::shared_ptr<Node> root_;
  std::map<int, std::shared_ptr<OpenFile>> fds_;
  std::shared_ptr<Node> cwd_;
  unsigned nextTemp_ = 0;
  int nextFd_ = 1 << 20;
  ino_t nextIno_ = 2;
  std::vector<std::string_view> walkNames_;  // Walk's, kept for its capacity
  // The directories plain walks ended in, by path: the layer looks at a few
  // folders' names many times over, and a walk from one of them is a single
  // lookup. Emptied wherever a directory may go or move.
  std::unordered_map<std::string, std::shared_ptr<Node>> dirs_;
  std::string dirKey_;  // the lookup's key, kept for its capacity
};

}  // namespace dos::testing

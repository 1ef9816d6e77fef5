// Advisory locks held on a host file for the span of a read-modify-write, so
// that programs of the suite (several nodes, the nightly event, the sysop at
// the keyboard) and a host whose emulator maps DOS file sharing onto Linux
// locks never interleave their changes.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

namespace dos {

// How long a change waits for another program's change of the same file.
inline constexpr std::chrono::milliseconds kLockWait{60000};

// An open-file-description record lock over the whole file. Unlike classic
// process-owned fcntl locks it belongs to its own descriptor, so closing any
// other descriptor of the file keeps it. A lock that cannot be had within the
// wait is run-time error 5 (access denied) at place. Released by Release or
// the destructor.
class FileLock {
 public:
  enum class IfMissing {
    Skip,    // no lock is held; the caller's own open reports the missing file
    Create,  // an empty file is made to hold the lock
  };
  FileLock(std::string_view dosPath, const char* place, IfMissing ifMissing = IfMissing::Skip,
           std::chrono::milliseconds wait = kLockWait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // A lock moves with its descriptor; the one it replaces is released.
  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      Release();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  friend class DirectoryLock;
  friend class FileRewrite;
  FileLock() = default;
  // Locks a copy of the descriptor (a rewrite's new file, before its
  // rename); false when it cannot be had at once.
  bool Adopt(int fd);
  void Acquire(const std::string& linuxPath, const char* place, IfMissing ifMissing,
               std::chrono::milliseconds wait);
  int fd_ = -1;
};

// The name of the lock file that stands for a whole directory (a directory
// itself cannot carry a write lock); hidden and outside every DOS pattern.
inline constexpr std::string_view kDirectoryLockName = ".~GTLOCK";

// Holds the lock of a directory for the span of a job over its files (an
// archive directory). The lock file is made when missing and kept.
class DirectoryLock {
 public:
  DirectoryLock(std::string_view dosDir, const char* place,
                std::chrono::milliseconds wait = kLockWait);
  bool held() const { return lock_.held(); }
  void Release() { lock_.Release(); }

 private:
  FileLock lock_;
};

}  // namespace dos

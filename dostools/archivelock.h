// The lock pkarc holds on the archive it extends, from reading the old
// archive to renaming the new one over it: two runs adding to one archive at
// once each keep their entries. (pkzip holds the lock of an existing
// archive only and gives a new one its name only while the name is free.)
#pragma once

#include <chrono>
#include <string>

#include "dos/drives.h"
#include "dos/lock.h"

namespace dostools {

// How long a run waits for another adding to the same archive: that one holds
// it for as long as packing its files takes, which for a large log on a slow
// disk is more than the minute a host file's change waits.
inline constexpr std::chrono::milliseconds kArchiveWait = std::chrono::minutes(5);

class ArchiveLock {
 public:
  // Waits while another run holds the archive. A missing archive is made
  // empty to carry the lock (an empty file counts as an empty archive).
  explicit ArchiveLock(const std::string& archive);
  // A run that made the empty file and did not replace it takes it away
  // again, so a failure leaves no archive where there was none.
  ~ArchiveLock();
  ArchiveLock(const ArchiveLock&) = delete;
  ArchiveLock& operator=(const ArchiveLock&) = delete;

  // What the name holds now: a run that waited must read the archive the
  // other run left, not the one it saw before.
  const dos::ResolvedPath& where() const { return where_; }
  dos::FileLock& lock() { return lock_; }
  // The name holds the new archive.
  void Replaced() { made_ = false; }

 private:
  std::string archive_;
  bool made_;
  dos::FileLock lock_;
  dos::ResolvedPath where_;
};

}  // namespace dostools

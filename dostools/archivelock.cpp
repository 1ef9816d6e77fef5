#include "dostools/archivelock.h"

#include <sys/stat.h>
#include <unistd.h>

#include "dos/files.h"
#include "dos/linuxfs.h"
#include "dostools/common.h"

namespace dostools {

ArchiveLock::ArchiveLock(const std::string& archive)
    : archive_(archive),
      made_(!dos::PathExists(archive_)),
      lock_(archive_, archive_.c_str(), dos::FileLock::IfMissing::Create, kArchiveWait),
      where_(dos::ResolvePath(archive_)) {
  if (where_.error != 0) Fail(DosMessage(where_.error) + " - " + archive_);
}

ArchiveLock::~ArchiveLock() {
  if (!made_) return;
  // Still under the lock: a run waiting for it finds the name gone and
  // takes the lock on whatever the name holds next.
  struct stat st {};
  if (dos::Fs().Stat(where_.linuxPath, st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
    dos::Fs().Unlink(where_.linuxPath);
}

}  // namespace dostools

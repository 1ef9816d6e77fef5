/*
 * Reports the free space of a drive by asking statvfs about the drive's root directory, through a
 * query object that can be replaced.
 */
#include "dos/disk.h"

#include <sys/statvfs.h>

#include "dos/drives.h"

namespace dos {
namespace {

class StatvfsDiskQuery : public DiskQuery {
 public:
  std::optional<std::uint64_t> FreeBytes(char drive) override {
    auto root = DriveRoot(drive);
    if (!root) return std::nullopt;
    struct statvfs st {};
    if (statvfs(root->c_str(), &st) != 0) return std::nullopt;
    // f_bavail counts the blocks open to unprivileged users; both factors are widened first, so
    // large disks do not overflow.
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
  }
};

StatvfsDiskQuery statvfsQuery;
DiskQuery* activeQuery = &statvfsQuery;

}  // namespace

DiskQuery& TheDiskQuery() { return *activeQuery; }
void SetDiskQuery(DiskQuery* query) { activeQuery = query ? query : &statvfsQuery; }

}  // namespace dos

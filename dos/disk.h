// Free disk space of a drive of the drive map; tests install a fake.
#pragma once

#include <cstdint>
#include <optional>

namespace dos {

class DiskQuery {
 public:
  virtual ~DiskQuery() = default;
  // Free bytes of the drive; empty when the drive is not valid.
  virtual std::optional<std::uint64_t> FreeBytes(char drive) = 0;
};

DiskQuery& TheDiskQuery();
void SetDiskQuery(DiskQuery* query);  // nullptr restores statvfs. Tests only.

}  // namespace dos

#include "dostools/zipnameflag.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dos/bytes.h"

namespace dostools {
namespace {

constexpr std::uint16_t kUtf8Flag = 0x800;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::uint32_t kUnset32 = 0xFFFFFFFF;

std::uint64_t GetU64(const std::uint8_t* p, std::size_t off) {
  return static_cast<std::uint64_t>(dos::GetU32(p, off)) |
         static_cast<std::uint64_t>(dos::GetU32(p, off + 4)) << 32;
}

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::uint64_t Size() const {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
  }
  bool Read(std::uint64_t at, std::vector<std::uint8_t>& out, std::size_t size) const {
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = ::pread(fd_, out.data() + done, size - done, static_cast<off_t>(at + done));
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }
  bool Write(std::uint64_t at, const std::uint8_t* data, std::size_t size) const {
    return ::pwrite(fd_, data, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
  }

 private:
  int fd_;
};

bool HasSignature(const std::uint8_t* p, std::uint8_t a, std::uint8_t b) {
  return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

// Where the central directory lies and how long it is.
bool FindDirectory(const File& f, std::uint64_t& offset, std::uint64_t& size) {
  const std::uint64_t total = f.Size();
  if (total < kEndSize) return false;
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(total, kEndSize + 0xFFFF + 20));
  std::vector<std::uint8_t> t;
  if (!f.Read(total - tail, t, tail)) return false;
  for (std::size_t at = tail - kEndSize + 1; at-- > 0;) {
    const std::uint8_t* e = t.data() + at;
    if (!HasSignature(e, 5, 6) || at + kEndSize + dos::GetU16(e, 20) != tail) continue;
    offset = dos::GetU32(e, 16);
    size = dos::GetU32(e, 12);
    if (offset != kUnset32 && size != kUnset32 && dos::GetU16(e, 10) != 0xFFFF) return true;
    // A zip64 archive: its locator stands just before the end record.
    if (at < 20 || !HasSignature(e - 20, 6, 7)) return false;
    std::vector<std::uint8_t> z;
    if (!f.Read(GetU64(e - 20, 8), z, 56) || !HasSignature(z.data(), 6, 6)) return false;
    size = GetU64(z.data(), 40);
    offset = GetU64(z.data(), 48);
    return true;
  }
  return false;
}

// The local header's offset, from the zip64 extra field when the central
// header holds none.
bool LocalOffset(const std::uint8_t* c, std::uint64_t& offset) {
  offset = dos::GetU32(c, 42);
  if (offset != kUnset32) return true;
  const std::uint8_t* extra = c + kCentralSize + dos::GetU16(c, 28);
  const std::size_t extraSize = dos::GetU16(c, 30);
  for (std::size_t at = 0; at + 4 <= extraSize;) {
    const std::uint16_t id = dos::GetU16(extra, at);
    const std::uint16_t length = dos::GetU16(extra, at + 2);
    if (id == 1) {
      std::size_t skip = 0;
      if (dos::GetU32(c, 24) == kUnset32) skip += 8;
      if (dos::GetU32(c, 20) == kUnset32) skip += 8;
      if (skip + 8 > length || at + 4 + skip + 8 > extraSize) return false;
      offset = GetU64(extra, at + 4 + skip);
      return true;
    }
    at += 4u + length;
  }
  return false;
}

}  // namespace

bool ClearUtf8Flags(const std::string& linuxPath, const std::set<std::string>& names) {
  const File f(linuxPath);
  std::uint64_t offset = 0, size = 0;
  if (!f.ok() || !FindDirectory(f, offset, size)) return false;
  std::vector<std::uint8_t> cd;
  if (!f.Read(offset, cd, static_cast<std::size_t>(size))) return false;
  for (std::size_t at = 0; at + kCentralSize <= cd.size();) {
    std::uint8_t* c = cd.data() + at;
    if (!HasSignature(c, 1, 2)) return false;
    const std::size_t length = kCentralSize + dos::GetU16(c, 28) + dos::GetU16(c, 30) +
                               dos::GetU16(c, 32);
    if (at + length > cd.size()) return false;
    const std::uint16_t flags = dos::GetU16(c, 8);
    const std::string name(reinterpret_cast<const char*>(c + kCentralSize), dos::GetU16(c, 28));
    if ((flags & kUtf8Flag) != 0 && names.count(name) != 0) {
      std::uint64_t local = 0;
      std::vector<std::uint8_t> header;
      if (!LocalOffset(c, local) || !f.Read(local, header, 30) ||
          !HasSignature(header.data(), 3, 4))
        return false;
      std::uint8_t cleared[2];
      dos::PutU16(cleared, 0, static_cast<std::uint16_t>(dos::GetU16(header.data(), 6) & ~kUtf8Flag));
      if (!f.Write(local + 6, cleared, 2)) return false;
      dos::PutU16(cleared, 0, static_cast<std::uint16_t>(flags & ~kUtf8Flag));
      if (!f.Write(offset + at + 8, cleared, 2)) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace dostools

/*
 * Clears the UTF-8 flag directly in the bytes of a finished archive. FindDirectory locates the
 * central directory from the end of the file, ClearUtf8Flags walks its headers, and LocalOffset
 * leads from each one to be changed to its local header. No length changes, so the offsets in the
 * archive stay valid. Entries are patched as the walk meets them, so a false result can leave
 * earlier ones already cleared.
 */
#include "dostools/zipnameflag.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dos/bytes.h"
#include "formats/zip.h"

namespace dostools {
namespace {

namespace zip = formats::zip;

std::uint64_t GetU64(const std::uint8_t* p, std::size_t off) {
  return static_cast<std::uint64_t>(dos::GetU32(p, off)) |
         static_cast<std::uint64_t>(dos::GetU32(p, off + 4)) << 32;
}

class File {
 public:
  // Opened for writing as well, so an archive that may only be read fails here; ok() must be asked
  // before the other calls.
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::uint64_t Size() const {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    // A failed seek counts as size 0, which FindDirectory rejects as too short.
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
  }
  // pread may deliver less than asked, hence the loop; the end of the file before size bytes is a
  // failure.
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

bool HasSignature(const std::uint8_t* p, std::uint32_t signature) {
  return dos::GetU32(p, 0) == signature;
}

// Where the central directory lies and how long it is.
bool FindDirectory(const File& f, std::uint64_t& offset, std::uint64_t& size) {
  const std::uint64_t total = f.Size();
  if (total < zip::eocd::kSize) return false;
  // Enough for the end record behind the longest comment, plus the zip64 locator that may stand
  // before it.
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(
      total, zip::eocd::kSize + zip::eocd::kMaxComment + zip::locator64::kSize));
  std::vector<std::uint8_t> t;
  if (!f.Read(total - tail, t, tail)) return false;
  // Searches backwards from the last place a record fits. With a tail of 40 bytes and a record of
  // 22, the first place tried is 18 and the last is 0.
  for (std::size_t at = tail - zip::eocd::kSize + 1; at-- > 0;) {
    const std::uint8_t* e = t.data() + at;
    // The signature may also turn up inside a comment, so the record's own comment must end
    // exactly at the end of the file.
    if (!HasSignature(e, zip::eocd::kSignature) ||
        at + zip::eocd::kSize + dos::GetU16(e, zip::eocd::kCommentLength) != tail)
      continue;
    offset = dos::GetU32(e, zip::eocd::kDirectoryOffset);
    size = dos::GetU32(e, zip::eocd::kDirectorySize);
    // One escaped field is enough to send the search to the zip64 record, which holds the full
    // values of both results.
    if (offset != zip::kEscape32 && size != zip::kEscape32 &&
        dos::GetU16(e, zip::eocd::kTotalEntries) != zip::kEscape16)
      return true;
    // A zip64 archive: its locator stands just before the end record.
    const std::uint8_t* locator = e - zip::locator64::kSize;
    if (at < zip::locator64::kSize || !HasSignature(locator, zip::locator64::kSignature))
      return false;
    std::vector<std::uint8_t> z;
    if (!f.Read(GetU64(locator, zip::locator64::kRecordOffset), z, zip::eocd64::kSize) ||
        !HasSignature(z.data(), zip::eocd64::kSignature))
      return false;
    size = GetU64(z.data(), zip::eocd64::kDirectorySize);
    offset = GetU64(z.data(), zip::eocd64::kDirectoryOffset);
    return true;
  }
  return false;
}

// The local header's offset, from the zip64 extra field when the central
// header holds none.
bool LocalOffset(const std::uint8_t* c, std::uint64_t& offset) {
  offset = dos::GetU32(c, zip::central::kLocalOffset);
  if (offset != zip::kEscape32) return true;
  // The caller must have checked that the name and extra field lie within the buffer.
  const std::uint8_t* extra = c + zip::central::kSize + dos::GetU16(c, zip::central::kNameLength);
  const std::size_t extraSize = dos::GetU16(c, zip::central::kExtraLength);
  // Each extra field is a 2-byte id and a 2-byte length, then that many bytes.
  for (std::size_t at = 0; at + 4 <= extraSize;) {
    const std::uint16_t id = dos::GetU16(extra, at);
    const std::uint16_t length = dos::GetU16(extra, at + 2);
    if (id == zip::kZip64ExtraId) {
      // The zip64 field holds just the escaped values, sizes before the offset: with both sizes
      // escaped the offset is 16 bytes in, with none it comes first.
      std::size_t skip = 0;
      if (dos::GetU32(c, zip::central::kSize32) == zip::kEscape32) skip += 8;
      if (dos::GetU32(c, zip::central::kCompressedSize) == zip::kEscape32) skip += 8;
      // The field's length comes from the file, so the value must fit both the field and the whole
      // extra area.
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
  for (std::size_t at = 0; at + zip::central::kSize <= cd.size();) {
    std::uint8_t* c = cd.data() + at;
    if (!HasSignature(c, zip::central::kSignature)) return false;
    const std::size_t nameLength = dos::GetU16(c, zip::central::kNameLength);
    const std::size_t length = zip::central::kSize + nameLength +
                               dos::GetU16(c, zip::central::kExtraLength) +
                               dos::GetU16(c, zip::central::kCommentLength);
    // Must come before the name is read, and LocalOffset relies on it too.
    if (at + length > cd.size()) return false;
    const std::uint16_t flags = dos::GetU16(c, zip::central::kFlags);
    const std::string name(reinterpret_cast<const char*>(c + zip::central::kSize), nameLength);
    if ((flags & zip::kUtf8Flag) != 0 && names.count(name) != 0) {
      std::uint64_t local = 0;
      std::vector<std::uint8_t> header;
      // The signature check keeps a wrong offset from causing a write into an entry's data.
      if (!LocalOffset(c, local) || !f.Read(local, header, zip::local::kSize) ||
          !HasSignature(header.data(), zip::local::kSignature))
        return false;
      std::uint8_t cleared[2];
      // Starts from the local header's own flags, so its other bits survive even where they differ
      // from the central ones.
      dos::PutU16(cleared, 0,
                  static_cast<std::uint16_t>(dos::GetU16(header.data(), zip::local::kFlags) &
                                             ~zip::kUtf8Flag));
      // The local header goes first: the central flag decides whether an entry is handled, so
      // after a failure between the two writes another run still finds it.
      if (!f.Write(local + zip::local::kFlags, cleared, 2)) return false;
      dos::PutU16(cleared, 0, static_cast<std::uint16_t>(flags & ~zip::kUtf8Flag));
      if (!f.Write(offset + at + zip::central::kFlags, cleared, 2)) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace dostools

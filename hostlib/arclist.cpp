// Walking an ARC archive header by header, in bounded pieces.
#include "hostlib/arclist.h"

#include <cstdint>
#include <optional>
#include <string>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "formats/arc.h"
#include "formats/crc16.h"

namespace host {
namespace {

constexpr const char* kPlace = "ReadArcDirectory";

bool ReadEntries(std::string_view dosPath, std::vector<ZipEntry>& entries) {
  namespace arc = formats::arc;
  dos::ResolvedPath p = dos::ResolvePath(dosPath);
  if (p.error || !p.exists || p.isDirectory) return false;
  dos::RecordFile f(dosPath, dos::RecordFile::Mode::ReadOnly, kPlace);
  const std::uint64_t fileSize = f.Size();
  std::uint64_t pos = 0;
  for (;;) {
    arc::HeaderBytes raw{};
    const std::size_t got = f.ReadSome(pos, raw.data(), raw.size());
    const std::optional<arc::Header> h = arc::Decode(raw.data(), got);
    if (!h) return false;
    // What follows the end mark (padding of some archivers) is not read.
    if (h->method == arc::kMethodEnd) return true;
    if (entries.size() >= kMaxArcEntries) return false;
    pos += arc::HeaderSizeFor(h->method);
    // The data and at least an end mark must still lie in the file.
    if (fileSize < pos || fileSize - pos < std::uint64_t(h->packedSize) + arc::kEndSize)
      return false;
    pos += h->packedSize;
    entries.push_back({h->name, h->originalSize, h->crc});
  }
}

}  // namespace

bool ReadArcDirectory(std::string_view dosPath, std::vector<ZipEntry>& entries) {
  entries.clear();
  bool ok = false;
  try {
    ok = ReadEntries(dosPath, entries);
  } catch (const dos::RunError&) {
    // A file that cannot be read is no archive to rely on; the caller says so.
    ok = false;
  }
  if (!ok) entries.clear();
  return ok;
}

std::uint16_t ArcCrc(const std::uint8_t* data, std::size_t size) {
  formats::Crc16 crc;
  crc.Update(data, size);
  return crc.value();
}

}  // namespace host

// pkarc ARCHIVE FILE...: adds files, stored, to an ARC archive. The old
// entries are copied over as they are (whatever their method) except those
// being replaced; the new ones follow, then the end marker. The whole
// archive is rewritten through a temporary file.
#include <sys/stat.h>

#include <algorithm>

#include "dos/drives.h"
#include "dos/files.h"
#include "dos/linuxfs.h"
#include "dos/text.h"
#include "formats/arc.h"
#include "dostools/archivelock.h"
#include "dostools/common.h"
#include "formats/crc16.h"
#include "dostools/sources.h"
#include "dostools/tools.h"

namespace dostools {

namespace arc = formats::arc;
using formats::Crc16;
namespace {

// Copies the entries of the old archive that are not being replaced.
void CopyOldEntries(const std::string& archive, const std::vector<ArchiveSource>& sources,
                    dos::FileRewrite& out) {
  dos::RecordFile in(archive, dos::RecordFile::Mode::ReadOnly, archive.c_str());
  const std::uint64_t size = in.Size();
  // An empty file counts as an empty archive.
  if (size == 0) return;
  std::uint64_t pos = 0;
  std::vector<std::uint8_t> buf(64 * 1024);
  for (;;) {
    arc::HeaderBytes raw{};
    const std::size_t got = in.ReadSome(pos, raw.data(), raw.size());
    std::optional<arc::Header> h = arc::Decode(raw.data(), got);
    if (!h) {
      if (pos == 0 && (got == 0 || raw[arc::kOffMark] != arc::kMark))
        Fail("Not an ARC archive - " + archive);
      Fail("Damaged ARC archive - " + archive);
    }
    if (h->method == arc::kMethodEnd) break;
    const std::size_t headerSize = arc::HeaderSizeFor(h->method);
    if (pos + headerSize + h->packedSize > size) Fail("Damaged ARC archive - " + archive);
    bool replaced = false;
    for (const ArchiveSource& s : sources)
      if (dos::EqualNoCase(s.entryName, h->name)) replaced = true;
    if (!replaced) {
      out.Write(raw.data(), headerSize);
      std::uint64_t done = 0;
      while (done < h->packedSize) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), h->packedSize - done));
        in.ReadAt(pos + headerSize + done, buf.data(), want);
        out.Write(buf.data(), want);
        done += want;
      }
    }
    pos += headerSize + h->packedSize;
  }
  in.Close();
}

void AddEntry(const ArchiveSource& s, dos::FileRewrite& out) {
  struct stat st {};
  if (dos::Fs().Stat(s.file.linuxPath, st) != 0) Fail("File not found - " + s.file.dosPath);
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (size > UINT32_MAX) Fail("File too large for an ARC archive - " + s.file.dosPath);

  // The header comes first and holds the CRC, so the file is read twice: once
  // for the CRC, then to copy it. A file that changes in between is refused.
  Crc16 first;
  std::uint64_t counted = 0;
  {
    dos::RecordFile in(s.file.dosPath, dos::RecordFile::Mode::ReadOnly, s.file.dosPath.c_str());
    std::vector<std::uint8_t> buf(64 * 1024);
    while (counted < size) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), size - counted));
      const std::size_t got = in.ReadSome(counted, buf.data(), want);
      if (got == 0) break;
      first.Update(buf.data(), got);
      counted += got;
    }
    in.Close();
  }
  if (counted != size) Fail("File changed while being archived - " + s.file.dosPath);

  arc::Header h;
  h.method = arc::kMethodStored;
  h.name = s.entryName;
  h.packedSize = static_cast<std::uint32_t>(size);
  h.originalSize = h.packedSize;
  h.stamp = s.file.stamp;
  h.crc = first.value();
  const arc::HeaderBytes header = arc::Encode(h);
  out.Write(header.data(), header.size());

  Crc16 second;
  const std::uint64_t copied =
      StreamFile(s.file.dosPath, out, false, size,
                 [&](const std::uint8_t* p, std::size_t n) { second.Update(p, n); });
  if (copied != size || second.value() != first.value())
    Fail("File changed while being archived - " + s.file.dosPath);
}

int Pkarc(const std::vector<std::string>& args) {
  const ArchiveRun run = ParseArchiveRun("pkarc", args);
  const std::string& archive = run.archive;
  const std::vector<ArchiveSource>& sources = run.sources;
  // The header holds 12 characters; a cut name could stand for another file,
  // so a name beyond 8.3 is refused rather than shortened.
  for (const ArchiveSource& s : sources)
    if (!Fits83(s.entryName)) Fail("Name is not a DOS 8.3 name - " + s.file.dosPath);

  ArchiveLock lock(archive);
  dos::RemoveStaleTemporaries(archive);
  {
    dos::FileRewrite out(archive, archive.c_str());
    CopyOldEntries(archive, sources, out);
    for (const ArchiveSource& s : sources) AddEntry(s, out);
    const auto end = arc::EncodeEnd();
    out.Write(end.data(), end.size());
    out.SetStamp(StampNow());
    // The new archive is locked before it takes the name, so a run waiting
    // for the old one goes on with this one's entries.
    out.Commit(lock.lock());
  }
  lock.Replaced();
  return 0;
}

}  // namespace

int RunPkarc(const std::vector<std::string>& args) {
  return GuardTool("pkarc", [&] { return Pkarc(args); });
}

}  // namespace dostools

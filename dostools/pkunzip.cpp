// pkunzip ARCHIVE [DIR]: extracts every entry by its bare name into the
// current directory or DIR, each through a temporary file that replaces the
// old one only once the entry has been read whole and its CRC checked.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/dirsearch.h"
#include "dos/files.h"
#include "dos/linuxfs.h"
#include "dostools/common.h"
#include "dostools/tools.h"
#include "dostools/unpacked.h"
#include "dostools/unzipname.h"
#include "dostools/ziparchive.h"
#include "dostools/zipstamp.h"

namespace dostools {
namespace {

namespace zip = formats::zip;

// The entry's stamp read as local time, given back in the calendar the
// programs see.
std::uint32_t EntryStamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  dos::DateTime dt;
  // struct tm counts years from 1900 and months from 0: December 2009 arrives as 109 and 11 and
  // becomes 2009 and 12.
  dt.year = local.tm_year + 1900;
  dt.month = local.tm_mon + 1;
  dt.day = local.tm_mday;
  dt.hour = local.tm_hour;
  dt.minute = local.tm_min;
  dt.second = local.tm_sec;
  return dos::PackStamp(dt);
}

// A DIR that is given must already exist as a directory, since none is created here. Pkunzip calls
// this before it opens the archive, so a bad DIR fails with nothing written.
std::string TargetDirectory(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    if (dos::CurrentDrive() == 0) Fail("Invalid drive");
    return dos::CurrentDir();
  }
  const dos::ResolvedPath dir = dos::ResolvePath(args[1]);
  if (dir.error != 0) Fail(DosMessage(dir.error) + " - " + args[1]);
  if (!dir.exists || !dir.isDirectory) Fail("Path not found - " + args[1]);
  return dir.dosPath;
}

// Read-only as unzip takes it: from the Unix mode of an entry made there
// (no owner write), else from the DOS attributes.
bool EntryReadOnly(const zip::CentralHeader& h) {
  const std::uint32_t mode = h.externalAttributes >> 16;
  if ((h.madeBy >> 8) == zip::kSystemUnix && mode != 0) return (mode & S_IWUSR) == 0;
  return (h.externalAttributes & dos::kAttrReadOnly) != 0;
}

void MakeReadOnly(const std::string& target) {
  const dos::ResolvedPath r = dos::ResolvePath(target);
  struct stat st {};
  if (r.error != 0 || dos::Fs().Stat(r.linuxPath, st) != 0 ||
      dos::Fs().Chmod(r.linuxPath, st.st_mode & 07555) != 0)
    Fail("Access denied - " + target);
}

// An existing file is replaced, as unzip -o replaces it, also one a former
// extraction left read-only: the layer's rewrite refuses a read-only target.
void MakeReplaceable(const std::string& target) {
  const dos::ResolvedPath r = dos::ResolvePath(target);
  struct stat st {};
  if (r.error != 0 || !r.exists || !r.readOnly || r.isDirectory) return;
  if (dos::Fs().Stat(r.linuxPath, st) != 0 || dos::Fs().Chmod(r.linuxPath, st.st_mode | S_IWUSR) != 0)
    Fail("Access denied - " + target);
}

void ExtractEntry(ZipArchive& archive, const zip::Entry& e, const std::string& target) {
  if ((e.header.flags & zip::kEncryptedFlag) != 0) Fail("No password provided - " + target);
  if (e.header.method != zip::kMethodStored && e.header.method != zip::kMethodDeflated)
    Fail("Compression method not supported - " + target);
  zip::LocalRecord record;
  const zip::Fault fault = zip::ReadLocal(archive, e, archive.directory(), record);
  if (fault != zip::Fault::kNone) Fail(FaultText(fault) + " - " + target);
  MakeReplaceable(target);
  dos::FileRewrite out(target, target.c_str());
  std::uint64_t total = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  // The size and CRC are checked here, whatever the stream did: a stream
  // that ends early checks nothing. Bytes beyond the size the directory
  // states are counted but not written, so such an entry cannot fill the
  // disk before it fails.
  UnpackEntry(archive, record.dataAt, e.compressedSize, e.header.method, target,
              [&](const std::uint8_t* data, std::size_t size) {
                if (size <= e.size - std::min(total, e.size)) out.Write(data, size);
                total += size;
                crc = crc32(crc, data, static_cast<uInt>(size));
              });
  // Packed data is judged by its CRC first, an entry without any by its
  // size: the texts damaged archives have always got.
  const bool sizeWrong = total != e.size, crcWrong = crc != e.header.crc;
  if (sizeWrong && (e.compressedSize == 0 || !crcWrong)) Fail("Zip archive inconsistent - " + target);
  if (crcWrong) Fail("CRC error - " + target);
  out.Commit();
  SetStamp(target, EntryStamp(TimeOfDosStamp(e.header.time, e.header.date)));
  if (EntryReadOnly(e.header)) MakeReadOnly(target);
}

// A line for an entry passed over; the run goes on and ends with 1.
void PassOver(const std::string& message, std::string_view name) {
  std::fprintf(stderr, "pkunzip: %s - %s\n", message.c_str(), PrintableName(name).c_str());
  std::fflush(stderr);
}

int Pkunzip(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) Fail(UsageText("pkunzip"));
  const std::string& archive = args[0];
  const dos::ResolvedPath where = dos::ResolvePath(archive);
  if (where.error != 0) Fail(DosMessage(where.error) + " - " + archive);
  if (!where.exists || where.isDirectory) Fail("File not found - " + archive);
  const std::string dir = TargetDirectory(args);

  if (dos::FileSize(archive, archive.c_str()) == 0) Fail("Not a zip archive - " + archive);
  // A name met twice is no fault: unzip reads such an archive, and the CRC
  // still catches damaged data.
  ZipArchive zip(archive);

  struct Entry {
    const zip::Entry* entry;
    EntryTarget target;
  };
  std::vector<Entry> entries;
  // Entries that land on one DOS file: the last one wins, as with unzip
  // overwriting an earlier entry of the same name.
  std::map<std::string, std::size_t> last;
  for (const zip::Entry& e : zip.entries()) {
    entries.push_back({&e, TargetOfEntry(e.name)});
    if (entries.back().target.kind == EntryTarget::Kind::File)
      last[entries.back().target.dosName] = entries.size() - 1;
  }

  bool passedOver = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.target.kind == EntryTarget::Kind::Directory) continue;
    if (e.target.kind == EntryTarget::Kind::Refused) {
      PassOver("Entry name refused", e.entry->name);
      passedOver = true;
      continue;
    }
    const std::size_t winner = last.at(e.target.dosName);
    if (winner != i) {
      // The same name twice is the later copy of one file, as unzip has it.
      if (entries[winner].entry->name != e.entry->name) {
        PassOver("Entry passed over, a later one has the same DOS name", e.entry->name);
        passedOver = true;
      }
      continue;
    }
    ExtractEntry(zip, *e.entry, JoinDos(dir, e.target.name));
  }
  return passedOver ? 1 : 0;
}

}  // namespace

int RunPkunzip(const std::vector<std::string>& args) {
  return GuardTool("pkunzip", [&] { return Pkunzip(args); });
}

}  // namespace dostools

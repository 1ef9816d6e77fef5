// pkunzip ARCHIVE [DIR]: extracts every entry by its bare name into the
// current directory or DIR, each through a temporary file that replaces the
// old one only once the entry has been read whole and its CRC checked.
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <map>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/dirsearch.h"
#include "dos/files.h"
#include "dostools/common.h"
#include "dostools/tools.h"
#include "dostools/unzipname.h"
#include "dostools/zipopen.h"

namespace dostools {
namespace {

class OpenEntry {
 public:
  explicit OpenEntry(zip_file_t* zf) : zf_(zf) {}
  ~OpenEntry() { zip_fclose(zf_); }
  OpenEntry(const OpenEntry&) = delete;
  OpenEntry& operator=(const OpenEntry&) = delete;

 private:
  zip_file_t* zf_;
};

// libzip turns the entry's DOS stamp into local time; turning it back gives
// the stamp as stored, in the calendar the programs see.
std::uint32_t EntryStamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  dos::DateTime dt;
  dt.year = local.tm_year + 1900;
  dt.month = local.tm_mon + 1;
  dt.day = local.tm_mday;
  dt.hour = local.tm_hour;
  dt.minute = local.tm_min;
  dt.second = local.tm_sec;
  return dos::PackStamp(dt);
}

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
bool EntryReadOnly(zip_t* za, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(za, index, 0, &system, &attr) != 0) return false;
  const zip_uint32_t mode = attr >> 16;
  if (system == ZIP_OPSYS_UNIX && mode != 0) return (mode & S_IWUSR) == 0;
  return (attr & dos::kAttrReadOnly) != 0;
}

void MakeReadOnly(const std::string& target) {
  const dos::ResolvedPath r = dos::ResolvePath(target);
  struct stat st {};
  if (r.error != 0 || ::stat(r.linuxPath.c_str(), &st) != 0 ||
      ::chmod(r.linuxPath.c_str(), st.st_mode & 07555) != 0)
    Fail("Access denied - " + target);
}

// An existing file is replaced, as unzip -o replaces it, also one a former
// extraction left read-only: the layer's rewrite refuses a read-only target.
void MakeReplaceable(const std::string& target) {
  const dos::ResolvedPath r = dos::ResolvePath(target);
  struct stat st {};
  if (r.error != 0 || !r.exists || !r.readOnly || r.isDirectory) return;
  if (::stat(r.linuxPath.c_str(), &st) != 0 || ::chmod(r.linuxPath.c_str(), st.st_mode | S_IWUSR) != 0)
    Fail("Access denied - " + target);
}

void ExtractEntry(zip_t* za, zip_uint64_t index, const std::string& target,
                  const std::string& archive) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) != 0) Fail(std::string(zip_strerror(za)) + " - " + archive);
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (zf == nullptr) Fail(std::string(zip_strerror(za)) + " - " + target);
  OpenEntry open(zf);
  MakeReplaceable(target);
  dos::FileRewrite out(target, target.c_str());
  std::vector<std::uint8_t> buf(64 * 1024);
  zip_uint64_t total = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  for (;;) {
    const zip_int64_t got = zip_fread(zf, buf.data(), buf.size());
    if (got < 0) Fail(std::string(zip_file_strerror(zf)) + " - " + target);
    if (got == 0) break;
    out.Write(buf.data(), static_cast<std::size_t>(got));
    total += static_cast<zip_uint64_t>(got);
    crc = crc32(crc, buf.data(), static_cast<uInt>(got));
  }
  // A stream that ends early checks no CRC: an entry whose directory says
  // its data holds nothing would come out empty while its size and CRC
  // say otherwise. Both are checked here, whatever the stream did.
  auto refuse = [&](int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    Fail(text + " - " + target);
  };
  if ((st.valid & ZIP_STAT_SIZE) && total != st.size) refuse(ZIP_ER_INCONS);
  if ((st.valid & ZIP_STAT_CRC) && crc != st.crc) refuse(ZIP_ER_CRC);
  out.Commit();
  if (st.valid & ZIP_STAT_MTIME) SetStamp(target, EntryStamp(st.mtime));
  if (EntryReadOnly(za, index)) MakeReadOnly(target);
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
  // Without libzip's consistency check, which refuses a name met twice:
  // unzip reads such an archive, and the CRC still catches damaged data.
  int code = 0;
  zip_t* za = zip_open(where.linuxPath.c_str(), ZIP_RDONLY, &code);
  if (za == nullptr) Fail(ZipErrorText(code) + " - " + archive);
  OpenZip open(za);

  struct Entry {
    std::string raw;
    EntryTarget target;
  };
  std::vector<Entry> entries;
  // Entries that land on one DOS file: the last one wins, as with unzip
  // overwriting an earlier entry of the same name.
  std::map<std::string, std::size_t> last;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (raw == nullptr) Fail(std::string(zip_strerror(za)) + " - " + archive);
    entries.push_back({raw, TargetOfEntry(raw)});
    if (entries.back().target.kind == EntryTarget::Kind::File)
      last[entries.back().target.dosName] = entries.size() - 1;
  }

  bool passedOver = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.target.kind == EntryTarget::Kind::Directory) continue;
    if (e.target.kind == EntryTarget::Kind::Refused) {
      PassOver("Entry name refused", e.raw);
      passedOver = true;
      continue;
    }
    const std::size_t winner = last.at(e.target.dosName);
    if (winner != i) {
      // The same name twice is the later copy of one file, as unzip has it.
      if (entries[winner].raw != e.raw) {
        PassOver("Entry passed over, a later one has the same DOS name", e.raw);
        passedOver = true;
      }
      continue;
    }
    ExtractEntry(za, static_cast<zip_uint64_t>(i), JoinDos(dir, e.target.name), archive);
  }
  return passedOver ? 1 : 0;
}

}  // namespace

int RunPkunzip(const std::vector<std::string>& args) {
  return GuardTool("pkunzip", [&] { return Pkunzip(args); });
}

}  // namespace dostools

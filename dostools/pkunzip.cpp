// pkunzip ARCHIVE [DIR]: extracts every entry by its bare name into the
// current directory or DIR, each through a temporary file that replaces the
// old one only once the entry has been read whole and its CRC checked.
#include <zip.h>

#include <ctime>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/files.h"
#include "dostools/common.h"
#include "dostools/tools.h"
#include "dostools/unzipname.h"
#include "dostools/zipopen.h"

namespace dostools {
namespace {

// Closes the entry's handle however ExtractEntry ends, also when Fail throws out of the read loop.
// A copy would close the same handle twice, so copying is ruled out.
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

void ExtractEntry(zip_t* za, zip_uint64_t index, const std::string& target,
                  const std::string& archive) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) != 0) Fail(std::string(zip_strerror(za)) + " - " + archive);
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (zf == nullptr) Fail(std::string(zip_strerror(za)) + " - " + target);
  // Declared before the FileRewrite, and only for a handle that is not null: an entry that cannot
  // be opened fails before its target is touched.
  OpenEntry open(zf);
  dos::FileRewrite out(target, target.c_str());
  std::vector<std::uint8_t> buf(64 * 1024);
  for (;;) {
    const zip_int64_t got = zip_fread(zf, buf.data(), buf.size());
    // libzip compares the CRC when it reaches the end of the data and reports a mismatch as a read
    // error. The loop must therefore run until a read gives 0; leaving through Fail skips Commit
    // and the old file stays.
    if (got < 0) Fail(std::string(zip_file_strerror(zf)) + " - " + target);
    if (got == 0) break;
    out.Write(buf.data(), static_cast<std::size_t>(got));
  }
  out.Commit();
  // The stamp goes on after Commit, when the new file stands under its final name.
  if (st.valid & ZIP_STAT_MTIME) SetStamp(target, EntryStamp(st.mtime));
}

int Pkunzip(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) Fail(UsageText("pkunzip"));
  const std::string& archive = args[0];
  const dos::ResolvedPath where = dos::ResolvePath(archive);
  if (where.error != 0) Fail(DosMessage(where.error) + " - " + archive);
  if (!where.exists || where.isDirectory) Fail("File not found - " + archive);
  const std::string dir = TargetDirectory(args);

  // Zero length is refused here, unlike in pkarc and pkzip, which take an empty file as an empty
  // archive.
  if (dos::FileSize(archive, archive.c_str()) == 0) Fail("Not a zip archive - " + archive);
  int code = 0;
  zip_t* za = zip_open(where.linuxPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (za == nullptr) Fail(ZipErrorText(code) + " - " + archive);
  OpenZip open(za);

  // Holds the first refused name. A refused entry does not stop the run: with a good, a refused
  // and another good entry, both good ones are extracted and the tool then fails.
  std::string refused;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) Fail(std::string(zip_strerror(za)) + " - " + archive);
    const EntryTarget t = TargetOfEntry(raw);
    if (t.kind == EntryTarget::Kind::Directory) continue;
    if (t.kind == EntryTarget::Kind::Refused) {
      if (refused.empty()) refused = raw;
      continue;
    }
    // Entries that come down to the same bare name share one target, so the later replaces the
    // earlier.
    ExtractEntry(za, index, JoinDos(dir, t.name), archive);
  }
  if (!refused.empty()) Fail("Entry name refused - " + refused);
  return 0;
}

}  // namespace

int RunPkunzip(const std::vector<std::string>& args) {
  return GuardTool("pkunzip", [&] { return Pkunzip(args); });
}

}  // namespace dostools

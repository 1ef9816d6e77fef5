// doscmd /C COMMAND: the command interpreter's copy, del and dir.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/disk.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/linuxfs.h"
#include "dos/linuxpath.h"
#include "dos/text.h"
#include "dostools/command.h"
#include "dostools/common.h"
#include "dostools/devices.h"
#include "dostools/tools.h"

namespace dostools {
namespace {

// Judges the spelling only. A colon counts because "C:" stands for the current directory of that
// drive.
bool EndsAsDirectory(std::string_view path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

// Fails only when the path cannot be resolved. A file that is merely missing comes back with
// exists false, so callers must test that themselves.
dos::ResolvedPath Resolve(const std::string& path) {
  dos::ResolvedPath r = dos::ResolvePath(path);
  if (r.error != 0) Fail(DosMessage(r.error) + " - " + path);
  return r;
}

// A pattern naming a directory stands for all the files in it, as in DOS.
std::string FilesPattern(const std::string& path) {
  // "C:\GT\" becomes "C:\GT\*.*" and "C:" becomes "C:*.*".
  if (EndsAsDirectory(path)) return path + "*.*";
  if (!HasWildcards(path)) {
    const dos::ResolvedPath r = Resolve(path);
    if (r.exists && r.isDirectory) return JoinDos(path, "*.*");
  }
  return path;
}

// DOS keeps read-only files from being written over or deleted.
bool IsReadOnly(const dos::ResolvedPath& r) {
  struct stat st {};
  return r.exists && dos::Fs().Stat(r.linuxPath, st) == 0 && (st.st_mode & 0222) == 0;
}

// A device in a copy's source list: a found file without a Linux path.
FoundFile DeviceSource(const std::string& word) {
  FoundFile f;
  f.dosPath = word;
  f.name = DeviceName(word);
  return f;
}
bool IsDevice(const FoundFile& f) { return f.linuxPath.empty(); }

// A device in a directory that is not there is "Path not found", as in DOS.
void CheckDevicePath(std::string path) {
  if (path.size() > 2 && path.back() == ':') path.pop_back();
  Resolve(path);
}

// The files a copy source word stands for, or the device it names.
std::vector<FoundFile> SourcesOf(const std::string& word) {
  if (DeviceOf(word) == Device::None) return FindMatchingFiles(FilesPattern(word));
  CheckDevicePath(word);
  return {DeviceSource(word)};
}

// Where a copy's bytes go: a file written beside its old one, or a device.
class CopySink {
 public:
  explicit CopySink(const std::string& target) : target_(target), device_(DeviceOf(target)) {
    if (device_ == Device::Absent)
      Fail("Write fault error writing device " + DeviceName(target));
    if (device_ == Device::None) file_.emplace(target_, target_.c_str());
  }
  bool toFile() const { return device_ == Device::None; }
  void Write(const std::uint8_t* data, std::size_t size) {
    if (file_)
      file_->Write(data, size);
    else if (device_ == Device::Con)
      dos::Write(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  void Commit() {
    if (file_) file_->Commit();
    dos::FlushConsole();
  }

 private:
  std::string target_;
  Device device_;
  std::optional<dos::FileRewrite> file_;
};

// The console gives standard input up to its Ctrl-Z or its end.
void ReadConsole(CopySink& out) {
  dos::FlushConsole();
  std::uint8_t buf[4096];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    const void* z = std::memchr(buf, 0x1A, static_cast<std::size_t>(got));
    if (z != nullptr) {
      out.Write(buf, static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - buf));
      return;
    }
    out.Write(buf, static_cast<std::size_t>(got));
  }
}

void ReadSource(const FoundFile& from, CopySink& out, bool toCtrlZ) {
  if (!IsDevice(from)) {
    ReadPieces(from.dosPath, toCtrlZ, UINT64_MAX,
               [&](const std::uint8_t* data, std::size_t size) { out.Write(data, size); });
    return;
  }
  switch (DeviceOf(from.dosPath)) {
    case Device::Con:
      ReadConsole(out);
      return;
    case Device::Absent:
      Fail("Read fault error reading device " + from.name);
    case Device::Nul:
    case Device::None:
      return;
  }
}

void CheckWritableTarget(const std::string& target, const dos::ResolvedPath& r) {
  if (DeviceOf(target) != Device::None) return;
  if (r.exists && (r.isDirectory || IsReadOnly(r))) Fail("Access denied - " + target);
}

// The target's path, or for a device the check of its directory.
dos::ResolvedPath ResolveTarget(const std::string& target) {
  if (DeviceOf(target) == Device::None) return Resolve(target);
  CheckDevicePath(target);
  return {};
}

void CopyOne(const FoundFile& from, const std::string& target, bool toCtrlZ) {
  const dos::ResolvedPath r = ResolveTarget(target);
  const bool toDevice = DeviceOf(target) != Device::None;
  if (!toDevice && !IsDevice(from) && r.exists && dos::SameFile(from.linuxPath, r.linuxPath))
    Fail("File cannot be copied onto itself - " + target);
  CheckWritableTarget(target, r);
  {
    CopySink out(target);
    ReadSource(from, out, toCtrlZ);
    out.Commit();
  }
  // What came from a device is stamped with the time it was made.
  if (!toDevice && !IsDevice(from)) SetStamp(target, from.stamp);
}

// The destination gets the files one after the other, each up to its first
// Ctrl-Z unless binary. It may be one of the sources: they are read from the
// old file while the new one is written beside it.
void Concatenate(const std::vector<FoundFile>& files, const std::string& target, bool binary) {
  const dos::ResolvedPath r = ResolveTarget(target);
  CheckWritableTarget(target, r);
  {
    CopySink out(target);
    for (const FoundFile& f : files) ReadSource(f, out, !binary);
    out.Commit();
  }
  if (DeviceOf(target) == Device::None) SetStamp(target, StampNow());
}

void CopyJoined(const Command& c) {
  // Sources that are missing are passed over, as DOS does; the copy fails
  // only when none is there.
  std::vector<FoundFile> files;
  for (const std::string& source : c.sources) {
    std::vector<FoundFile> found = SourcesOf(source);
    files.insert(files.end(), found.begin(), found.end());
  }
  if (files.empty()) Fail("File not found - " + c.sources[0]);
  std::string target = c.destination;
  if (target.empty()) target = HasWildcards(c.sources[0]) ? files[0].dosPath : c.sources[0];
  if (HasWildcards(dos::NamePart(target))) Fail("Invalid parameter - " + target);
  // A device is the target as it stands.
  if (DeviceOf(target) == Device::None) {
    if (EndsAsDirectory(target)) {
      target += files[0].name;
    } else {
      const dos::ResolvedPath r = Resolve(target);
      if (r.exists && r.isDirectory) target = JoinDos(target, files[0].name);
    }
  }
  Concatenate(files, target, c.binary);
}

void CopyFiles(const Command& c) {
  const std::string& source = c.sources[0];
  const std::vector<FoundFile> files = SourcesOf(source);
  if (files.empty()) Fail("File not found - " + source);

  const std::string& dest = c.destination;
  bool namesDirectory = false;
  if (dest.empty()) {
    if (dos::CurrentDrive() == 0) Fail("Invalid drive");
  } else if (DeviceOf(dest) != Device::None) {
    CheckDevicePath(dest);
  } else if (EndsAsDirectory(dest)) {
    const dos::ResolvedPath r = Resolve(dest + ".");
    if (!r.exists || !r.isDirectory) Fail("Path not found - " + dest);
  } else {
    const dos::ResolvedPath r = Resolve(dest);
    namesDirectory = r.exists && r.isDirectory;
  }
  CopyTarget target = PlanCopyTarget(dest, namesDirectory);
  if (DeviceOf(dest) != Device::None) {
    target = CopyTarget{};
    target.toFile = true;
    target.file = dest;
  }
  // Several files into one file: DOS joins them. The target itself, when the
  // pattern matches it, is left out, so a second run gives the same file.
  if (target.toFile && files.size() > 1) {
    const dos::ResolvedPath r = ResolveTarget(target.file);
    std::vector<FoundFile> others;
    for (const FoundFile& f : files)
      if (!r.exists || IsDevice(f) || DeviceOf(target.file) != Device::None ||
          !dos::SameFile(f.linuxPath, r.linuxPath))
        others.push_back(f);
    Concatenate(others, target.file, c.binary);
    return;
  }
  for (const FoundFile& f : files) CopyOne(f, CopyTargetPath(target, f.name), c.text);
}

// One file that cannot be deleted does not stop the others. The first failure is kept and reported
// at the end, so an error here does not mean that nothing was deleted.
void Delete(const Command& c) {
  const std::vector<FoundFile> files = FindMatchingFiles(FilesPattern(c.pattern));
  if (files.empty()) Fail("File not found - " + c.pattern);
  std::string firstFailure;
  for (const FoundFile& f : files) {
    int rc = (f.attr & dos::kAttrReadOnly) ? dos::kAccessDenied : dos::DeleteFile(f.dosPath);
    if (rc != 0 && firstFailure.empty()) firstFailure = DosMessage(rc) + " - " + f.dosPath;
  }
  if (!firstFailure.empty()) Fail(firstFailure);
}

std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// An 8.3 name is set in columns: gt.log gives GT padded to 8, a blank, then LOG. Other names are
// written whole and push the columns after them to the right.
std::string DirLine(const dos::DirEntry& e) {
  const std::string upper = dos::Upper(e.name);
  std::string name;
  if (Fits83(upper)) {
    std::string base, ext;
    SplitName(upper, base, ext);
    name = Padded(base, 8) + " " + Padded(ext, 3);
  } else {
    name = upper + " ";
  }
  char size[32];
  // Ten characters wide, like the size it replaces.
  if (e.attr & dos::kAttrDirectory)
    std::snprintf(size, sizeof size, " <DIR>    ");
  else
    std::snprintf(size, sizeof size, "%10lu", static_cast<unsigned long>(e.size));
  const dos::DateTime t = dos::UnpackStamp(e.stamp);
  // Hour 0 shows as 12 with "a", 12 as 12 with "p", and 13 as 1 with "p".
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  char when[40];
  std::snprintf(when, sizeof when, " %02d-%02d-%02d  %2d:%02d%c", t.month % 100, t.day % 100,
                t.year % 100, hour12, t.minute % 100, t.hour < 12 ? 'a' : 'p');
  return name + size + when;
}

int Directory(const Command& c) {
  std::string pattern = c.pattern.empty() ? std::string("*.*") : c.pattern;
  // Must come before the extension is added: a directory GT becomes GT\*.* here, and only a name
  // still without a dot then gets ".*".
  pattern = FilesPattern(pattern);
  // "DIR GT" lists GT with any extension, as in DOS.
  if (dos::NamePart(pattern).find('.') == std::string::npos) pattern += ".*";

  std::vector<dos::DirEntry> entries;
  const int rc = dos::FindFiles(pattern, dos::kAttrDirectory, entries);
  // Finding nothing is not an error yet, because the heading is printed before "File not found".
  if (rc != 0 && rc != dos::kFileNotFound && rc != dos::kNoMoreFiles)
    Fail(DosMessage(rc) + " - " + c.pattern);

  // The dot makes the directory part a path of its own: "GT\" becomes "GT\.", and an empty part
  // becomes ".", the current directory.
  const std::string dir = dos::FullPath(JoinDos(dos::DirectoryPart(pattern), "."));
  const char drive = dir.empty() ? '?' : dir[0];
  dos::WriteLn(std::string(" Volume in drive ") + drive + " has no label");
  dos::WriteLn(" Directory of " + dir);
  dos::WriteLn();
  if (entries.empty()) Fail("File not found");

  std::uint64_t bytes = 0;
  for (const dos::DirEntry& e : entries) {
    dos::WriteLn(DirLine(e));
    // Directories count in the number of files below but add no bytes.
    if (!(e.attr & dos::kAttrDirectory)) bytes += e.size;
  }
  char line[80];
  std::snprintf(line, sizeof line, "%8zu file(s)%11llu bytes", entries.size(),
                static_cast<unsigned long long>(bytes));
  dos::WriteLn(line);
  // The line is left out when the free space is not known.
  if (const auto free = dos::TheDiskQuery().FreeBytes(drive)) {
    // The width 27 lines this number up with the byte total above: 8 digits, 8 characters of "
    // file(s)" and 11 digits.
    std::snprintf(line, sizeof line, "%27llu bytes free", static_cast<unsigned long long>(*free));
    dos::WriteLn(line);
  }
  return 0;
}

int Doscmd(const std::vector<std::string>& args) {
  const std::optional<std::string> line = CommandLineOf(args);
  if (!line) Fail(UsageText("doscmd"));
  const Command c = ParseCommand(*line);
  switch (c.kind) {
    case Command::Kind::None:
      return 0;
    case Command::Kind::Unknown:
      // Fail does not return, so this case and the next cannot fall through.
      Fail("Bad command or file name");
    case Command::Kind::Invalid:
      Fail(c.error);
    case Command::Kind::Copy:
      // concatenate is set only by a plus. CopyFiles can still join files when its pattern matches
      // several and the destination is one file.
      if (c.concatenate)
        CopyJoined(c);
      else
        CopyFiles(c);
      return 0;
    case Command::Kind::Del:
      Delete(c);
      return 0;
    case Command::Kind::Dir:
      return Directory(c);
  }
  return 0;
}

}  // namespace

int RunDoscmd(const std::vector<std::string>& args) {
  // The empty tool name leaves the messages without a prefix.
  return GuardTool("", [&] { return Doscmd(args); });
}

}  // namespace dostools

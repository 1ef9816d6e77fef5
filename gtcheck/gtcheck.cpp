#include "gtcheck/gtcheck.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/env.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/linuxpath.h"
#include "dos/longnames.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "hostlib/launcher.h"

namespace gtcheck {
namespace {

constexpr const char* kTitle = "gtcheck: the board as the suite's programs see it";
constexpr std::uint64_t kMessageRecordSize = 128;

}  // namespace

void WriteUsage() {
  dos::WriteLn(kTitle);
  dos::WriteLn("usage: gtcheck [--help | --version]");
  dos::WriteLn("  prints the drive map, the current drive and directory, GTPATH and gt.cnf");
  dos::WriteLn("  with the folder of every item, the message areas, COMSPEC and the");
  dos::WriteLn("  stand-ins on PATH, the serial ports and the date the programs see");
  dos::WriteLn("exit codes: 0 everything a nightly run needs is there, 1 something is");
  dos::WriteLn("  missing (each listed at the end), 2 an argument it does not take");
}

namespace {

// Keeps the host loader's own lines, to show them under the report.
class CaptureConsole : public dos::Console {
 public:
  // Text is joined as it comes, with no regard to line ends, since a line may arrive in several
  // writes; LoadHost cuts it into lines afterwards.
  void Write(std::string_view bytes) override { text.append(bytes); }
  void Flush() override {}
  // There is no input behind this console. The read calls answer at once, so a question asked
  // during the load cannot hold up the report.
  bool ReadLine(std::string& line) override {
    line.clear();
    return false;
  }
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return 26; }
  std::string text;
};

class Report {
 public:
  void Heading(const std::string& title) {
    dos::WriteLn();
    dos::WriteLn(title);
  }
  void Line(const std::string& text) { dos::WriteLn("  " + text); }
  // A line with its verdict; a failed need is listed again at the end,
  // with the line that mends it.
  void Need(const std::string& text, bool ok, const std::string& problem,
            const std::string& fix = {}) {
    Line(text + (ok ? "  ok" : "  MISSING"));
    if (!ok) Problem(problem, fix);
  }
  // A problem that has no line of its own above.
  void Problem(const std::string& problem, const std::string& fix) {
    problems_.push_back({problem, fix});
  }
  int Finish() {
    dos::WriteLn();
    if (problems_.empty()) {
      dos::WriteLn("everything a nightly run needs is there");
      return 0;
    }
    dos::WriteLn(std::to_string(problems_.size()) +
                 (problems_.size() == 1 ? " problem" : " problems") +
                 ", a nightly run would fail:");
    for (const auto& [problem, fix] : problems_) {
      Line(problem);
      if (!fix.empty()) Line("  fix: " + fix);
    }
    return 1;
  }

 private:
  std::vector<std::pair<std::string, std::string>> problems_;
};

// The folder of the stand-ins that belong to this gtcheck: beside it in a
// build tree, the private libexec/gtsuite folder of an install.
std::string StandInFolder(const std::string& own) {
  if (own.empty()) return {};
  if (dos::KindOf(own + "/pkzip") == dos::LinuxKind::File) return own;
  const std::size_t cut = own.rfind('/');
  const std::string installed = (cut == 0 ? std::string() : own.substr(0, cut)) + "/libexec/gtsuite";
  if (dos::KindOf(installed + "/pkzip") == dos::LinuxKind::File) return installed;
  return {};
}

// A shell word in single quotes, as the fixes are meant to be pasted.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Takes a Linux path, unlike Folder below, which starts from a DOS path and resolves it.
bool IsFolder(const std::string& linuxPath) {
  return dos::KindOf(linuxPath) == dos::LinuxKind::Directory;
}

void DriveMap(Report& r) {
  r.Heading("Drive map");
  bool any = false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("DOS_DRIVE_") + letter;
    if (dos::GetEnv(name.c_str()).empty()) continue;
    any = true;
    const std::string dir = dos::MappedDriveDir(letter).value_or("");
    r.Need(std::string(1, letter) + ": " + dir, IsFolder(dir),
           std::string(1, letter) + ": " + dir + " does not exist (" + name + ")",
           "mkdir -p " + Quoted(dir) + ", or export " + name +
               "= the folder the host's emulator mounts as " + letter + ":");
  }
  if (!any) r.Line("no DOS_DRIVE_x is set: drive C: is the Linux root /, no other drive exists");
}

void CurrentDirectory(Report& r) {
  r.Heading("Current drive and directory");
  if (dos::CurrentDrive() == 0) {
    r.Line("the working directory " + dos::WorkingDirectory() +
           " lies on no drive (bagtrim and relative paths need one)");
    return;
  }
  // The drive alone resolves the directory the programs work in, in its
  // Linux spelling: its upper-cased DOS text would list each folder above it
  // and, beside a name in another case, could find that one instead.
  const std::string dir = dos::CurrentDir();
  r.Line(dir + "  " + dos::ResolvePath(dir.substr(0, 2)).linuxPath);
}

// A DOS folder as the programs reach it (p, its resolution): its Linux
// folder and whether it is one.
bool Folder(Report& r, const std::string& label, const std::string& dosDir,
            const dos::ResolvedPath& p) {
  std::string where = p.linuxPath;
  if (p.error == dos::kInvalidDrive) where = "(on no drive)";
  const bool ok = p.error == 0 && p.exists && p.isDirectory;
  std::string fix;
  if (p.error == dos::kInvalidDrive)
    fix = "map its drive: export DOS_DRIVE_" + std::string(1, p.drive ? p.drive : 'C') + "=FOLDER";
  else if (!p.linuxPath.empty())
    fix = "mkdir -p " + Quoted(p.linuxPath);
  r.Need(label + dosDir + "  " + where, ok, label + dosDir + " is no folder " + where, fix);
  return ok;
}

bool Folder(Report& r, const std::string& label, const std::string& dosDir) {
  return Folder(r, label, dosDir, dos::ResolvePath(dosDir));
}

// The host loader as every program runs it; its lines are shown as they are.
void LoadHost(Report& r) {
  CaptureConsole capture;
  dos::Console& previous = dos::TheConsole();
  dos::SetConsole(&capture);
  int halt = 0;
  try {
    host::LoadHostConfig();
  } catch (const dos::RunError& e) {
    halt = e.code();
  }
  dos::SetConsole(&previous);
  r.Heading("The host configuration, as the programs load it");
  std::size_t start = 0;
  while (start < capture.text.size()) {
    std::size_t end = capture.text.find('\n', start);
    if (end == std::string::npos) end = capture.text.size();
    r.Line("| " + capture.text.substr(start, end - start));
    start = end + 1;
  }
  r.Need(halt == 0 ? std::string("loaded") : "the programs stop here with exit code " +
                                                 std::to_string(halt),
         halt == 0, "the host configuration does not load (exit code " + std::to_string(halt) + ")",
         "mend what the loader's lines above name");
}

// True when gt.cnf is there to be loaded.
bool HostPath(Report& r) {
  r.Heading("GTPATH");
  const std::string value = dos::GetEnv("GTPATH");
  host::FindGtPath();
  const std::string& gtPath = host::Host().gtPath;
  if (gtPath.empty()) {
    r.Need("GTPATH is not set", false, "GTPATH is not set",
           "export GTPATH='C:\\GT' (the host's home as a DOS path, in single quotes)");
    return false;
  }
  r.Line(value + " is " + gtPath);
  // A shell eats the backslash of an unquoted C:\GT and leaves C:GT, a
  // folder below the drive's current directory.
  const dos::ResolvedPath home = dos::ResolvePath(gtPath);
  if (value.size() >= 3 && value[1] == ':' && value[2] != '\\' && value[2] != '/' &&
      !(home.exists && home.isDirectory)) {
    r.Need("GTPATH=" + value + " has no backslash after the drive", false,
           "GTPATH=" + value + " has no backslash after the drive",
           "export GTPATH=" + Quoted(value.substr(0, 2) + "\\" + value.substr(2)));
    return false;
  }
  if (!Folder(r, "", gtPath, home)) return false;
  const dos::ResolvedPath cnf = dos::ResolvePath(gtPath + "gt.cnf");
  const bool there = cnf.exists && !cnf.isDirectory;
  r.Need("gt.cnf  " + cnf.linuxPath, there, gtPath + "gt.cnf is not there",
         "export GTPATH= the host's home, the folder that holds gt.cnf");
  return there;
}

void CnfItems(Report& r) {
  const host::HostConfig& h = host::Host();
  r.Heading("gt.cnf items");
  struct Item {
    const char* key;
    const std::string& path;
    bool found;
  } items[] = {
      {"SM= ", h.sysopMsgPath, h.sysopMsgFound}, {"DD= ", h.defaultFilePath, h.defaultFileFound},
      {"LO= ", h.logPath, h.logFound},           {"MP= ", h.defaultMsgPath, h.defaultMsgFound},
      {"BB= ", h.altBbsPath, h.altBbsFound},     {"LR= ", h.lanPath, !h.lanPath.empty()},
  };
  for (const Item& item : items) {
    if (item.found) {
      Folder(r, item.key, item.path);
    } else {
      r.Need(std::string(item.key) + "not in gt.cnf", false,
             std::string(item.key) + "is not in gt.cnf",
             "set it in the host's own set-up, which writes gt.cnf");
    }
  }
  r.Line("LN= " + (h.noLan ? std::string("no LAN") : std::to_string(h.lanNode)));
  r.Line("CM= " + (h.comPortValid ? "COM" + std::to_string(h.comPort) : std::string("not valid")));
}

void MessageArea(Report& r, const std::string& label, const std::string& dir) {
  if (dir.empty()) return;
  const std::string ctl = dir + "message.ctl";
  const dos::ResolvedPath p = dos::ResolvePath(ctl);
  const bool ok = p.error == 0 && p.exists && !p.isDirectory;
  std::string count;
  if (ok) {
    const std::uint64_t records = dos::FileSize(ctl, "gtcheck") / kMessageRecordSize;
    count = " (" + std::to_string(records) + (records == 1 ? " message)" : " messages)");
  }
  r.Need(label + ctl + count, ok, label + ctl + " is not there",
         "the host makes message.ctl in each area it has; check the area's folder in the host's set-up");
}

void MessageAreas(Report& r) {
  r.Heading("Message areas");
  MessageArea(r, "sysop     ", host::Host().sysopMsgPath);
  MessageArea(r, "net mail  ", host::Host().netMailPath);
}

// Folders that an earlier version of the suite made under a long name.
void LongNamedFolders(Report& r) {
  std::vector<std::string> found;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!dos::DriveRoot(letter)) continue;
    for (const std::string& dir : dos::LongNamedDirs(std::string(1, letter) + ":\\GT_E_DIR.ALL"))
      found.push_back(std::string(1, letter) + ":  " + dir);
  }
  // With nothing found the whole section is left out, heading included. What is found is printed
  // as information and does not count as a problem.
  if (found.empty()) return;
  r.Heading("Folders DOS cannot name (logsave moves them into \\GT_E_DIR.ALL)");
  for (const std::string& f : found) r.Line(f);
}

// The suite's own programs as a shell finds them: another package's program
// of the same name earlier on PATH (e2fsprogs' /usr/sbin/logsave on root's)
// would take the place of the suite's in every batch line that names it.
void SuiteProgramsOnPath(Report& r, const std::string& own, const std::string& standIns,
                         const dos::FolderListings& listings) {
  static const char* const kPrograms[] = {"linkstat", "bagtrim", "logsave", "dskwarn", "onekey",
                                          "opnote",   "tintbul", "uswap",   "tgate",   "zqpurge",
                                          "msglist",  "agview",  "agmap",   "gtcheck"};
  if (own.empty()) return;
  int shadowed = 0;
  for (const char* name : kPrograms) {
    const std::string ours = own + "/" + name;
    // PATH finding our own spelling settles it without a stat of each side:
    // the usual case, and the one a start-up pays for fourteen times.
    const std::string found = dos::FindOnShellPath(name, listings);
    if (found.empty() || found == ours) continue;
    if (dos::KindOf(ours) != dos::LinuxKind::File || dos::SameFile(found, ours)) continue;
    ++shadowed;
    const bool privateCopy = !standIns.empty() && dos::SameFile(standIns + "/" + name, ours);
    r.Need(std::string(name) + "  PATH finds " + found + ", not " + ours, false,
           std::string(name) + ": PATH finds another program, " + found,
           privateCopy ? "export PATH=" + Quoted(standIns) + ":\"$PATH\", or call " + ours
                       : "call " + ours + " by its path");
  }
  if (shadowed == 0) r.Line("PATH finds no other program under a name of the suite");
}

void Programs(Report& r) {
  r.Heading("Programs");
  // Asked of /proc once: the readlink costs a start-up more than a stat.
  const std::string own = dos::OwnProgramDirectory();
  const std::string standIns = StandInFolder(own);
  // Every search below goes from the current folder along PATH: each folder
  // is read once for all of them.
  dos::FolderListings listings;
  std::string comspec = dos::GetEnv("COMSPEC");
  if (comspec.empty()) {
    r.Need("COMSPEC is not set", false, "COMSPEC is not set",
           standIns.empty() ? "export COMSPEC= the path of the stand-in doscmd"
                            : "export COMSPEC=" + Quoted(standIns + "/doscmd"));
  } else {
    // As the launcher runs it: a DOS path expanded, a Linux path as it stands.
    std::string full = comspec;
    if (comspec[0] != '/' && !dos::FullPath(comspec).empty()) full = dos::FullPath(comspec);
    const std::string found = host::FindProgram(full, listings);
    r.Need("COMSPEC  " + comspec + "  " + found, !found.empty(),
           "COMSPEC " + comspec + " names no program",
           standIns.empty() ? "export COMSPEC= the path of the stand-in doscmd"
                            : "export COMSPEC=" + Quoted(standIns + "/doscmd"));
  }
  const std::string path = dos::GetEnv("PATH");
  r.Line("PATH  " + path);
  for (const char* tool : {"pkzip", "pkunzip", "pkarc", "doscmd"}) {
    std::string found = host::FindProgram(std::string(tool) + ".exe", listings);
    if (found.empty()) found = host::FindProgram(std::string(tool) + ".com", listings);
    const std::string label = std::string(tool) + std::string(9 - std::string(tool).size(), ' ');
    // doscmd is started through COMSPEC; on PATH it is only a convenience.
    if (std::string(tool) == "doscmd") {
      r.Line(label + (found.empty() ? "not on PATH" : found));
    } else {
      r.Need(label + (found.empty() ? "not on PATH" : found), !found.empty(),
             std::string(tool) + " is not on PATH",
             standIns.empty() ? "put the folder of the suite's stand-ins on PATH"
                              : "export PATH=" + Quoted(standIns) + ":\"$PATH\"");
    }
  }
  SuiteProgramsOnPath(r, own, standIns, listings);
}

void SerialPorts(Report& r) {
  r.Heading("Serial ports");
  for (int n = 1; n <= 4; ++n) {
    const std::string name = "DOS_COM" + std::to_string(n);
    const std::string device = dos::GetEnv(name.c_str());
    std::string state = "not set: COM" + std::to_string(n) + " reads as absent";
    if (!device.empty()) {
      const dos::LinuxKind kind = dos::KindOf(device);
      // Only a device node is accepted. A path that exists but is something else, such as a
      // regular file, gets its own wording; none of these states is a problem.
      state = device + (kind == dos::LinuxKind::Device    ? "  a device"
                        : kind == dos::LinuxKind::Missing ? "  does not exist: no UART"
                                                          : "  no device: no UART");
    }
    r.Line(name + "  " + state);
  }
}

// Pads to two digits, 7 to "07" and 12 to "12"; meant for values from 0 up.
std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

void Clock(Report& r) {
  static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  r.Heading("Clock");
  const std::string shift = dos::GetEnv("DOS_YEAR_SHIFT");
  r.Line("DOS_YEAR_SHIFT  " + (shift.empty() ? std::string("not set (0)") : shift));
  const std::string date = dos::GetEnv("DOS_DATE");
  if (!date.empty())
    r.Line("DOS_DATE  " + date + " (" + std::to_string(dos::DayShift()) + " days from the clock)");
  const dos::DateTime now = dos::Now();
  r.Line("the programs see " + std::string(kDays[now.dayOfWeek]) + " " + Two(now.month) + "-" +
         Two(now.day) + "-" + std::to_string(now.year) + " " + Two(now.hour) + ":" +
         Two(now.minute) + ", net mail day " + std::to_string(host::TodayNetMailDay()));
}

}  // namespace

int Run(const std::vector<std::string>& args) {
  // Any argument ends the run here, before a single check is made.
  if (!args.empty()) {
    WriteUsage();
    return 2;
  }
  dos::WriteLn(kTitle);
  Report r;
  DriveMap(r);
  CurrentDirectory(r);
  if (HostPath(r)) {
    LoadHost(r);
    CnfItems(r);
    MessageAreas(r);
  }
  // From here on the sections do not need gt.cnf, so they are printed even when HostPath failed.
  LongNamedFolders(r);
  Programs(r);
  SerialPorts(r);
  Clock(r);
  return r.Finish();
}

}  // namespace gtcheck

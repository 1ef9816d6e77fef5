#include "agmap/agmap.h"
#include "agmap/version.h"

#include <set>

#include "agmap/nodelist.h"
#include "agmap/weekpage.h"
#include "dos/clock.h"
#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/files.h"
#include "hostlib/hostconfig.h"

namespace agmap {

namespace {

constexpr char kPlace[] = "ReadReportFiles";

const char* const kUsage[] = {
    " agmap -- one page of the net's week from the hub's report data files ",
    " syntax:   agmap [pattern...] [-o page] [-n list] [-e list] [-w history] ",
    "   pattern    report data files, DOS wildcards allowed; without one: ",
    "              zq??????.rrr ag??????.rrr zq??????.lll ag??????.lll ",
    "   -o page    the page to write (default agmap.htm) ",
    "   -n file    the net's node list (default nodelist.bbs beside GTPATH's gt.cnf) ",
    "   -e file    the net's echo list (default echolist.bbs beside GTPATH's gt.cnf) ",
    "   -w file    the weeks' history (default agmap.csv beside the page) ",
    " page, lists and history: a DOS path, or a Linux path (/... or ./...) ",
    " damaged files are passed over with one line each on standard error ",
    " errorlevel 0 page written, 1 no whole report data file or a wrong command line ",
};


void Complain(const std::string& text) { dos::WriteErrorLine(kProgramName, text); }

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != name.npos; }

// The bytes of an open file, or none with the
// reason when it is too large to be a report data file.
std::optional<dos::Bytes> ReadSmallFile(dos::RecordFile& file, std::string& error) {
  const std::uint64_t size = file.SizeAtOpen();
  if (size > rf::kLargestReportFile) {
    error = "far too large for a report data file";
    return std::nullopt;
  }
  dos::Bytes bytes(static_cast<std::size_t>(size));
  file.ReadAt(0, bytes.data(), bytes.size());
  file.Close();
  return bytes;
}

// Reads one open file into the model; shows the full DOS path.
void ReadOneFile(dos::RecordFile& file, const std::string& path, const std::string& name, HubModel& model) {
  std::string error;
  rf::ReportContents contents;
  const std::optional<dos::Bytes> bytes = ReadSmallFile(file, error);
  if (bytes && rf::DecodeReportFile(*bytes, contents, error)) {
    AddReport(model, contents, path, KindOfName(name));
    return;
  }
  ++model.damagedFiles;
  Complain(path + ": damaged: " + error);
}

// The nodelist the command line names, or the host's when GTPATH names a
// host directory that holds one; empty when there is none.
std::string NodelistPath(const Options& options) {
  if (!options.nodelist.empty()) return options.nodelist;
  // FindGtPath has to run before gtPath is read. File names are appended to it directly, so it
  // must end in its separator.
  host::FindGtPath();
  const std::string& home = host::Host().gtPath;
  if (home.empty() || !dos::PathExists(home + "gt.cnf")) return {};
  const std::string list = home + "nodelist.bbs";
  return dos::PathExists(list) ? list : std::string();
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "-n" || a == "-e" || a == "-w") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return std::nullopt;
      (a == "-o" ? o.page : a == "-n" ? o.nodelist : a == "-e" ? o.echolist : o.history) =
          args[++i];
    } else if (a.empty() || a[0] == '-') {
      return std::nullopt;
    } else {
      o.patterns.push_back(a);
    }
  }
  return o;
}

void ReadReportFiles(const std::vector<std::string>& patterns, HubModel& model) {
  // A file that two patterns match counts once.
  std::set<std::string> seen;
  // Patterns of one folder (the hub's four) list it once.
  dos::FolderListing listing;
  for (const std::string& pattern : patterns) {
    if (HasWildcards(dos::NamePart(pattern))) {
      std::vector<dos::DirEntry> found;
      dos::SearchFolder folder;
      // Normal files only; a search that finds nothing adds nothing. What
      // it found is opened by the folder it listed, not by resolving each
      // name's DOS path again.
      const int code = dos::FindFiles(pattern, 0, found, dos::FindDetail::Names, folder, &listing);
      if (dos::CheckSearch(code, kPlace) != 0) continue;
      for (const dos::DirEntry& e : found) {
        const std::string path = dos::FullPathOf(folder, e.name);
        if (!seen.insert(path).second) continue;
        dos::RecordFile file(folder, e.name, dos::RecordFile::Mode::ReadOnly, kPlace);
        ReadOneFile(file, path, e.name, model);
      }
      continue;
    }
    const dos::ResolvedPath where = dos::ResolvePath(pattern);
    if (where.error != 0 || !where.exists || where.isDirectory) {
      ++model.damagedFiles;
      Complain(pattern + ": not found");
      continue;
    }
    const std::string path = dos::FullPath(pattern);
    if (!seen.insert(path).second) continue;
    dos::RecordFile file(pattern, dos::RecordFile::Mode::ReadOnly, kPlace);
    ReadOneFile(file, path, dos::NamePart(pattern), model);
  }
}

void WriteUsage() {
  for (const char* line : kUsage) dos::WriteLn(line);
}

int Run(const std::vector<std::string>& args) {
  std::optional<Options> options = ParseOptions(args);
  if (!options) {
    WriteUsage();
    return 1;
  }
  if (!ToDosPaths(*options, Complain)) return 1;
  std::vector<std::string> patterns = options->patterns;
  // Without a pattern, the files the hub's purge checks, in its order.
  if (patterns.empty()) patterns.assign(rf::kHubPatterns.begin(), rf::kHubPatterns.end());

  HubModel model;
  ReadReportFiles(patterns, model);
  const int whole = model.nationalFiles + model.localFiles;
  if (whole == 0) {
    if (model.damagedFiles == 0)
      dos::WriteLn(" no report data file found ");
    else
      dos::WriteLn(" no whole report data file among the " + std::to_string(model.damagedFiles) +
                   " named ");
    return 1;
  }

  std::vector<ListedBoard> listed;
  const std::string listPath = NodelistPath(*options);
  if (!listPath.empty()) listed = ReadNodelist(listPath);

  WritePageAndHistory(*options, model, listPath.empty() ? nullptr : &listed, Complain);
  std::string line = " " + dos::FullPath(options->page) + " written: " +
                     std::to_string(model.boards.size()) + " boards from " +
                     std::to_string(whole) + " report files";
  if (model.damagedFiles > 0)
    line += ", " + std::to_string(model.damagedFiles) + " passed over";
  dos::WriteLn(line + " ");
  return 0;
}

}  // namespace agmap

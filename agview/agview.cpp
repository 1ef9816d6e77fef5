/*
 * Prints report data files as text tables of nodes, echoes and sends. Run expands each argument to
 * file names, ShowFile checks and decodes one file, and FormatReport turns the decoded contents
 * into lines without touching the disk. A missing or damaged file doesn't stop the run, but it is
 * remembered for the exit code.
 */
#include "agview/agview.h"

#include <string_view>
#include <vector>

#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/files.h"
#include "formats/text.h"

namespace agview {

namespace rf = formats::report;

namespace {

// Pads to the width but never cuts, so a longer text pushes its column out instead of losing
// digits.
std::string Right(std::string_view text, std::size_t width) {
  std::string s(text);
  while (s.size() < width) s.insert(0, 1, ' ');
  return s;
}

std::string Left(std::string_view text, std::size_t width) {
  std::string s(text);
  while (s.size() < width) s.push_back(' ');
  return s;
}

// The two marker keys stand for no real board and must be caught before the number is formatted.
std::string NodeText(std::int32_t key) {
  if (key == rf::kNoSourceKey) return "no source";
  if (key == rf::kSponsoredKey) return "sponsored";
  return rf::NodeNumberText(key);
}

// kNoBag is tested first, before the status is read as a count of days. So 0 gives "oldest bag 0
// days old", 29 is the last day count, and any other value from 30 up is shown as unknown.
std::string StatusText(std::uint8_t status) {
  if (status == rf::kNoBag) return "no bag in 30 days";
  if (status == 1) return "oldest bag 1 day old";
  if (status < 30) return "oldest bag " + std::to_string(status) + " days old";
  return "unknown status " + std::to_string(status);
}

}  // namespace

std::vector<std::string> FormatReport(const rf::ReportContents& c) {
  std::vector<std::string> out;
  out.push_back(" board " + NodeText(c.board) + ", written " + formats::StampText(c.stamp));
  out.push_back("");
  out.push_back(" " + std::to_string(c.nodes.size()) + " nodes");
  out.push_back("   net/node   days  sources  sends");
  for (const auto& r : c.nodes)
    out.push_back("   " + Left(NodeText(r.key), 9) + Right(std::to_string(r.days), 6) +
                  Right(std::to_string(r.sources), 9) + Right(std::to_string(r.sends), 7));
  out.push_back("");
  out.push_back(" " + std::to_string(c.echoes.size()) + " echoes");
  out.push_back("    pos  echo     status");
  for (std::size_t i = 0; i < c.echoes.size(); ++i)
    out.push_back("   " + Right(std::to_string(i + 1), 4) + "  " +
                  Left(rf::EchoNumberText(c.echoes[i].echo), 9) + StatusText(c.echoes[i].status));
  out.push_back("");
  out.push_back(" " + std::to_string(c.sends.size()) + " sends");
  // The sends form one flat list in node order, and each node takes as many as its own count says.
  // With counts of 2 and 3, the first node takes entries 0 and 1, the second 2 to 4, so this index
  // must run on across nodes.
  std::size_t next = 0;
  for (const auto& r : c.nodes) {
    if (r.sends <= 0) continue;
    std::string line = "   " + Left(NodeText(r.key), 9) + ":";
    for (int k = 0; k < r.sends && next < c.sends.size(); ++k, ++next) {
      // Breaks the line after eight echoes: 17 sends give rows of 8, 8 and 1. The 13 spaces match
      // the margin of 3, the name of 9 and the colon.
      if (k > 0 && k % 8 == 0) {
        out.push_back(line);
        line = std::string(13, ' ');
      }
      const std::int16_t pos = c.sends[next];
      // Positions count from 1, hence the minus 1 below. One outside the echo list is printed raw:
      // with 3 echoes, position 4 shows as "#4".
      const bool known = pos >= 1 && static_cast<std::size_t>(pos) <= c.echoes.size();
      line += " " + (known ? rf::EchoNumberText(c.echoes[static_cast<std::size_t>(pos) - 1].echo)
                           : "#" + std::to_string(pos));
    }
    out.push_back(line);
  }
  return out;
}

namespace {

// Shows one file; false when it is missing or damaged.
bool ShowFile(const std::string& path) {
  dos::ResolvedPath where = dos::ResolvePath(path);
  if (where.error != 0 || !where.exists || where.isDirectory) {
    dos::WriteLn(" " + path + " not found ");
    return false;
  }
  std::uint64_t size = dos::FileSize(path, "agview");
  dos::WriteLn(" report data file " + where.dosPath + ", " + std::to_string(size) + " bytes");
  // Checked before the read, so that a huge file is never loaded into memory.
  if (size > rf::kLargestReportFile) {
    dos::WriteLn(" damaged: far too large for a report data file ");
    return false;
  }
  dos::Bytes bytes = dos::ReadFileBytes(path, "agview");
  rf::ReportContents contents;
  std::string error;
  if (!rf::DecodeReportFile(bytes, contents, error)) {
    dos::WriteLn(" damaged: " + error);
    return false;
  }
  for (const std::string& line : FormatReport(contents)) dos::WriteLn(line);
  return true;
}

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != name.npos; }

// The files a word names: itself, or the normal files its wildcards match
// in the search's name order (none: the word itself, reported missing).
std::vector<std::string> FilesOf(const std::string& word) {
  // Only the name part is searched for wildcards; a word without them is passed on as it is.
  if (!HasWildcards(dos::NamePart(word))) return {word};
  std::vector<dos::DirEntry> found;
  if (dos::CheckSearch(dos::FindFiles(word, 0, found), "ShowReportFiles") != 0) return {word};
  std::vector<std::string> files;
  const std::string dir = dos::DirectoryPart(word);
  // The search gives bare names, so the word's directory is put back in front.
  for (const dos::DirEntry& entry : found) files.push_back(dir + entry.name);
  return files;
}

}  // namespace

void WriteUsage() {
  dos::WriteLn(" agview -- shows a linkstat report data file (AG*.rrr, AG*.lll) ");
  dos::WriteLn(" several files and wildcards (ag*.rrr) are shown one after another; ");
  dos::WriteLn(" errorlevel 2 when any of them is missing or damaged ");
  dos::WriteLn(" syntax:   agview file ");
}

// Returns 1 after showing the usage when there are no arguments, 2 when at least one file failed,
// and 0 otherwise.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    WriteUsage();
    return 1;
  }
  bool allShown = true;
  bool first = true;
  for (const std::string& word : args) {
    for (const std::string& file : FilesOf(word)) {
      // The flag lives outside both loops, so the rule also separates files that come from
      // different words.
      if (!first) {
        dos::WriteLn();
        dos::WriteLn(" " + std::string(70, '-'));
      }
      first = false;
      if (!ShowFile(file)) allShown = false;
    }
  }
  return allShown ? 0 : 2;
}

}  // namespace agview

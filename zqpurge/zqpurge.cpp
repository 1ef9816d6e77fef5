#include "zqpurge/zqpurge.h"

#include <algorithm>
#include <vector>

#include "dos/bytes.h"
#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "formats/reportfile.h"

namespace zqpurge {

namespace {

constexpr char kPlace[] = "CheckReportFile";

namespace rf = formats::report;

// The line the check shows for a bad file, before the zap line.
const char* ReasonText(rf::HubVerdict::Reason reason) {
  switch (reason) {
    case rf::HubVerdict::Reason::FirstSignature:
      return " bad first signature ";
    case rf::HubVerdict::Reason::FirstSectionShort:
      return " file to short -- first section ";
    case rf::HubVerdict::Reason::SecondSignature:
      return " bad second signature ";
    case rf::HubVerdict::Reason::None:
      break;
  }
  return nullptr;
}

// The checks of one open file, with their
// console lines; true when the file is bad. The bytes the check reads are
// taken in one read: a hub holds many thousands of small report files.
bool IsBadReportFile(dos::RecordFile& file, const std::string& name) {
  const std::uint64_t size = file.SizeAtOpen();
  dos::Bytes head(static_cast<std::size_t>(std::min<std::uint64_t>(size, rf::kHubMostRead)));
  if (!head.empty()) file.ReadAt(0, head.data(), head.size());
  const rf::HubVerdict verdict = rf::CheckHubReport(head, size);
  if (!verdict.typeRead) dos::RuntimeError(dos::kReadPastEnd, kPlace);
  dos::WriteLn(name + " TYPE " + std::to_string(verdict.type));
  if (verdict.kind == rf::HubVerdict::Kind::CutInItem) dos::RuntimeError(dos::kReadPastEnd, kPlace);
  if (const char* text = ReasonText(verdict.reason)) dos::WriteLn(text);
  return verdict.kind == rf::HubVerdict::Kind::Bad;
}

// Deletes a bad file, by its DOS path: rare enough not to need the search's.
void Zap(const std::string& dosPath) {
  dos::Check(dos::DeleteFile(dosPath), kPlace);
  dos::WriteLn(" file is bad -- zap it ");
}

}  // namespace

bool CheckReportFile(const std::string& name) {
  dos::RecordFile file(name, dos::RecordFile::Mode::ReadWrite, kPlace);
  const bool bad = IsBadReportFile(file, name);
  file.Close();
  if (bad) Zap(name);
  return bad;
}

bool CheckFoundReportFile(const dos::SearchFolder& folder, const std::string& name) {
  dos::RecordFile file(folder, name, dos::RecordFile::Mode::ReadWrite, kPlace);
  const bool bad = IsBadReportFile(file, name);
  file.Close();
  if (bad) Zap(dos::DosPathOf(folder, name));
  return bad;
}

void PurgeReportFiles() {
  // The four patterns search one folder: it is listed once.
  dos::FolderListing listing;
  for (const char* pattern : rf::kHubPatterns) {
    std::vector<dos::DirEntry> found;
    dos::SearchFolder folder;
    // Normal files only; a search that matches nothing finds nothing, but
    // a folder that could not be read stops the run rather than pass its
    // damaged files for none. The search never lists a Linux name that a
    // DOS path would read as another file; the names are all it must tell.
    const int code = dos::FindFiles(pattern, 0, found, dos::FindDetail::Names, folder, &listing);
    if (dos::CheckSearch(code, kPlace) != 0) continue;
    for (const dos::DirEntry& entry : found) CheckFoundReportFile(folder, entry.name);
  }
}

void WriteBanner() {
  dos::WriteLn(" del old zq*.rrr/lll and ag*.rrr/lll files ver 1.2 10/27/90 ");
  dos::WriteLn(" must run in \\mailin\\filein on a \"national hub\" to do any good");
}

int Run(const std::vector<std::string>&) {
  WriteBanner();
  PurgeReportFiles();
  return 0;
}

}  // namespace zqpurge

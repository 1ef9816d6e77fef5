#include "zqpurge/zqpurge.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dos/bytes.h"
#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"

namespace zqpurge {

namespace {

constexpr char kPlace[] = "CheckReportFile";

using Item = const std::uint8_t*;

// The most the checks read: the items and at most kMaxNodeRecords node
// records.
constexpr std::size_t kMostRead = report::kNodeRecords +
                                  report::kNodeRecordSize * kMaxNodeRecords + report::kItemSize;

// The bytes of a file that the checks read, taken in one read: a hub holds
// many thousands of small report files.
class ReportBytes {
 public:
  explicit ReportBytes(dos::RecordFile& file) : size_(file.Size()) {
    bytes_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kMostRead)));
    if (!bytes_.empty()) file.ReadAt(0, bytes_.data(), bytes_.size());
  }
  std::uint64_t size() const { return size_; }

  // The 5-byte item at pos: none when the file ends exactly there; a file
  // that ends inside it is a read past its end.
  std::optional<Item> ItemAt(std::uint64_t pos) const {
    if (pos >= size_) return std::nullopt;
    return At(pos, report::kItemSize);
  }
  const std::uint8_t* At(std::uint64_t pos, std::size_t count) const {
    if (pos + count > bytes_.size()) dos::RuntimeError(dos::kReadPastEnd, kPlace);
    return bytes_.data() + pos;
  }

 private:
  std::uint64_t size_;
  std::vector<std::uint8_t> bytes_;
};

// The checks of one open file; true when the file is bad.
bool IsBadReportFile(dos::RecordFile& file, const std::string& name) {
  const ReportBytes bytes(file);
  const std::uint64_t size = bytes.size();
  const std::optional<Item> typeItem = bytes.ItemAt(report::kTypeItem);
  // An empty file has no type byte; it shows as type 0.
  const std::uint8_t type = typeItem ? (*typeItem)[report::kCodeByte] : 0;
  dos::WriteLn(name + " TYPE " + std::to_string(type));
  if (!typeItem || type != report::kCurrentType) return true;

  const std::optional<Item> boardItem = bytes.ItemAt(report::kBoardItem);
  if (!boardItem || (*boardItem)[report::kCodeByte] != report::kBoardCode) return true;

  const std::optional<Item> nodeItem = bytes.ItemAt(report::kNodeCountItem);
  if (!nodeItem) return true;
  if ((*nodeItem)[report::kCodeByte] != report::kSignature) {
    dos::WriteLn(" bad first signature ");
    return true;
  }
  const std::int64_t nodeCount = dos::GetI32(*nodeItem, 0);
  // No file holds fewer than no node records; with a negative count the
  // size test below could pass a damaged file.
  if (nodeCount < 0) return true;
  // Sizes are figured in 64 bits so that no count can wrap them into a pass.
  const std::int64_t endOfFirstSection =
      static_cast<std::int64_t>(report::kNodeRecords) +
      static_cast<std::int64_t>(report::kNodeRecordSize) * nodeCount;
  if (static_cast<std::int64_t>(size) <= endOfFirstSection) {
    dos::WriteLn(" file to short -- first section ");
    return true;
  }

  const std::int64_t recordsToRead = nodeCount < kMaxNodeRecords ? nodeCount : kMaxNodeRecords;
  std::uint64_t pos = report::kNodeRecords;
  std::int64_t sendCount = 0;
  for (std::int64_t i = 1; i <= recordsToRead; ++i) {
    sendCount += dos::GetI16(bytes.At(pos, report::kNodeRecordSize), report::kNodeSendCount);
    pos += report::kNodeRecordSize;
  }

  const std::optional<Item> echoItem = bytes.ItemAt(pos);
  if (!echoItem) return true;
  if ((*echoItem)[report::kCodeByte] != report::kSignature) {
    dos::WriteLn(" bad second signature ");
    return true;
  }
  const std::int64_t echoCount = dos::GetI32(*echoItem, 0);
  const std::int64_t wholeSize =
      endOfFirstSection + static_cast<std::int64_t>(report::kSendRecordSize) * sendCount +
      static_cast<std::int64_t>(report::kEchoRecordSize) * (echoCount + 1);
  return static_cast<std::int64_t>(size) != wholeSize;
}

}  // namespace

bool CheckReportFile(const std::string& name) {
  dos::RecordFile file(name, dos::RecordFile::Mode::ReadWrite, kPlace);
  const bool bad = IsBadReportFile(file, name);
  file.Close();
  if (!bad) return false;
  dos::Check(dos::DeleteFile(name), kPlace);
  dos::WriteLn(" file is bad -- zap it ");
  return true;
}

void PurgeReportFiles() {
  for (const char* pattern : kPatterns) {
    std::vector<dos::DirEntry> found;
    // Normal files only; a failed search simply finds nothing. The search
    // never lists a Linux name that a DOS path would read as another file.
    if (dos::FindFiles(pattern, 0, found) != 0) continue;
    for (const dos::DirEntry& entry : found) CheckReportFile(entry.name);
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

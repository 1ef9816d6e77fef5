#include "zqpurge/zqpurge.h"

#include <array>
#include <optional>

#include "dos/bytes.h"
#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"

namespace zqpurge {

namespace {

constexpr char kPlace[] = "CheckReportFile";

using Item = std::array<std::uint8_t, report::kItemSize>;

// The 5-byte item at the read position: none when the file ends exactly
// there; a file that ends inside it is a read past its end.
std::optional<Item> ReadItem(dos::RecordFile& file, std::uint64_t size, std::uint64_t pos) {
  if (pos >= size) return std::nullopt;
  Item item{};
  file.ReadAt(pos, item.data(), item.size());
  return item;
}

// The checks of one open file; true when the file is bad.
bool IsBadReportFile(dos::RecordFile& file, const std::string& name) {
  const std::uint64_t size = file.Size();
  const std::optional<Item> typeItem = ReadItem(file, size, report::kTypeItem);
  // An empty file has no type byte; it shows as type 0.
  const std::uint8_t type = typeItem ? (*typeItem)[report::kCodeByte] : 0;
  dos::WriteLn(name + " TYPE " + std::to_string(type));
  if (!typeItem || type != report::kCurrentType) return true;

  const std::optional<Item> boardItem = ReadItem(file, size, report::kBoardItem);
  if (!boardItem || (*boardItem)[report::kCodeByte] != report::kBoardCode) return true;

  const std::optional<Item> nodeItem = ReadItem(file, size, report::kNodeCountItem);
  if (!nodeItem) return true;
  if ((*nodeItem)[report::kCodeByte] != report::kSignature) {
    dos::WriteLn(" bad first signature ");
    return true;
  }
  const std::int64_t nodeCount = dos::GetI32(nodeItem->data(), 0);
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
  std::array<std::uint8_t, report::kNodeRecordSize> record{};
  for (std::int64_t i = 1; i <= recordsToRead; ++i) {
    file.ReadAt(pos, record.data(), record.size());
    sendCount += dos::GetI16(record.data(), report::kNodeSendCount);
    pos += report::kNodeRecordSize;
  }

  const std::optional<Item> echoItem = ReadItem(file, size, pos);
  if (!echoItem) return true;
  if ((*echoItem)[report::kCodeByte] != report::kSignature) {
    dos::WriteLn(" bad second signature ");
    return true;
  }
  const std::int64_t echoCount = dos::GetI32(echoItem->data(), 0);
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

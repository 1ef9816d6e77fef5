#include "agview/agview.h"

#include <string_view>

#include "dos/console.h"
#include "dos/drives.h"
#include "dos/files.h"
#include "linkstat/state.h"

namespace agview {

namespace rf = linkstat::report;

namespace {

// Far beyond any file a board writes (999 nodes, 999 echoes, 3000 sends);
// anything larger is refused before it is read.
constexpr std::uint64_t kLargestFile = 1u << 20;

// Zero-padded decimal of a value that is never negative here.
std::string Pad(unsigned long value, std::size_t width) {
  std::string s = std::to_string(value);
  while (s.size() < width) s.insert(0, 1, '0');
  return s;
}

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

std::string NodeText(std::int32_t key) {
  if (key == linkstat::NoSource) return "no source";
  if (key == linkstat::SponsoredHere) return "sponsored";
  if (key >= 0 && key <= 999999)
    return Pad(static_cast<unsigned long>(key / 1000), 3) + "/" +
           Pad(static_cast<unsigned long>(key % 1000), 3);
  return std::to_string(key);
}

std::string EchoText(std::int32_t echo) {
  if (echo >= 0 && echo <= 99999)
    return "E" + Pad(static_cast<unsigned long>(echo / 1000), 2) + "/" +
           Pad(static_cast<unsigned long>(echo % 1000), 3);
  return std::to_string(echo);
}

std::string StatusText(std::uint8_t status) {
  if (status == rf::kNoBag) return "no bag in 30 days";
  if (status == 1) return "oldest bag 1 day old";
  if (status < 30) return "oldest bag " + std::to_string(status) + " days old";
  return "unknown status " + std::to_string(status);
}

std::string StampText(std::uint32_t v) {
  // DOS packed date and time: bits 31-25 year - 1980, 24-21 month, 20-16 day,
  // 15-11 hour, 10-5 minute, 4-0 seconds / 2.
  unsigned year = (v >> 25) + 1980, month = (v >> 21) & 0x0F, day = (v >> 16) & 0x1F;
  unsigned hour = (v >> 11) & 0x1F, minute = (v >> 5) & 0x3F, second = (v & 0x1F) * 2;
  return Pad(month, 2) + "/" + Pad(day, 2) + "/" + std::to_string(year) + " " + Pad(hour, 2) + ":" +
         Pad(minute, 2) + ":" + Pad(second, 2);
}

bool CheckItem(const rf::CodedItem& item, std::uint8_t code, const char* what, std::string& error) {
  if (item.code == code) return true;
  error = std::string(what) + " has the code " + std::to_string(item.code) + " instead of " +
          std::to_string(code);
  return false;
}

}  // namespace

bool DecodeReportFile(const dos::Bytes& bytes, ReportContents& contents, std::string& error) {
  contents = {};
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  const std::uint8_t* p = bytes.data();
  if (size < rf::ReportFileSize(0, 0, 0)) {
    error = "only " + std::to_string(size) + " bytes, too short for a report data file";
    return false;
  }
  rf::CodedItem stamp = rf::DecodeItem(p + rf::kStampItem);
  rf::CodedItem board = rf::DecodeItem(p + rf::kBoardItem);
  rf::CodedItem nodeCount = rf::DecodeItem(p + rf::kNodeCountItem);
  if (!CheckItem(stamp, rf::kCodeStamp, "the first item (file type)", error) ||
      !CheckItem(board, rf::kCodeBoard, "the second item (board)", error) ||
      !CheckItem(nodeCount, rf::kCodeCount, "the third item (node count)", error))
    return false;
  const std::int64_t n = nodeCount.value;
  if (n < 0 || rf::ReportFileSize(n, 0, 0) > size) {
    error = "the node count " + std::to_string(n) + " does not fit the file's " +
            std::to_string(size) + " bytes";
    return false;
  }
  std::int64_t s = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    rf::NodeRecord r = rf::DecodeNodeRecord(p + rf::kNodeRecords + rf::kNodeRecordSize * i);
    if (r.sends < 0) {
      error = "node record " + std::to_string(i + 1) + " has a negative send count";
      return false;
    }
    s += r.sends;
    contents.nodes.push_back(r);
  }
  const std::size_t echoItem = rf::kNodeRecords + rf::kNodeRecordSize * static_cast<std::size_t>(n);
  rf::CodedItem echoCount = rf::DecodeItem(p + echoItem);
  if (!CheckItem(echoCount, rf::kCodeCount, "the echo count after the node records", error))
    return false;
  const std::int64_t e = echoCount.value;
  if (e < 0 || rf::ReportFileSize(n, e, 0) > size) {
    error = "the echo count " + std::to_string(e) + " does not fit the file's " +
            std::to_string(size) + " bytes";
    return false;
  }
  const std::int64_t expected = rf::ReportFileSize(n, e, s);
  if (expected != size) {
    error = "the file has " + std::to_string(size) + " bytes where its counts give " +
            std::to_string(expected);
    return false;
  }
  const std::size_t echoStart = echoItem + rf::kItemSize;
  for (std::int64_t i = 0; i < e; ++i)
    contents.echoes.push_back(rf::DecodeEchoRecord(p + echoStart + rf::kEchoRecordSize * i));
  const std::size_t sendStart = echoStart + rf::kEchoRecordSize * static_cast<std::size_t>(e);
  for (std::int64_t i = 0; i < s; ++i) {
    std::int16_t pos =
        dos::GetI16(p, sendStart + rf::kSendRecordSize * static_cast<std::size_t>(i));
    if (pos < 1 || pos > e) {
      error = "send record " + std::to_string(i + 1) + " names the echo position " +
              std::to_string(pos) + ", outside the " + std::to_string(e) + " echo records";
      return false;
    }
    contents.sends.push_back(pos);
  }
  contents.stamp = static_cast<std::uint32_t>(stamp.value);
  contents.board = board.value;
  return true;
}

std::vector<std::string> FormatReport(const ReportContents& c) {
  std::vector<std::string> out;
  out.push_back(" board " + NodeText(c.board) + ", written " + StampText(c.stamp));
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
                  Left(EchoText(c.echoes[i].echo), 9) + StatusText(c.echoes[i].status));
  out.push_back("");
  out.push_back(" " + std::to_string(c.sends.size()) + " sends");
  std::size_t next = 0;
  for (const auto& r : c.nodes) {
    if (r.sends <= 0) continue;
    std::string line = "   " + Left(NodeText(r.key), 9) + ":";
    for (int k = 0; k < r.sends && next < c.sends.size(); ++k, ++next) {
      if (k > 0 && k % 8 == 0) {
        out.push_back(line);
        line = std::string(13, ' ');
      }
      const std::int16_t pos = c.sends[next];
      const bool known = pos >= 1 && static_cast<std::size_t>(pos) <= c.echoes.size();
      line += " " + (known ? EchoText(c.echoes[static_cast<std::size_t>(pos) - 1].echo)
                           : "#" + std::to_string(pos));
    }
    out.push_back(line);
  }
  return out;
}

void WriteUsage() {
  dos::WriteLn(" agview -- shows a linkstat report data file (AG*.rrr, AG*.lll) ");
  dos::WriteLn(" syntax:   agview file ");
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    WriteUsage();
    return 1;
  }
  const std::string path = argv[1];
  dos::ResolvedPath where = dos::ResolvePath(path);
  if (where.error != 0 || !where.exists || where.isDirectory) {
    dos::WriteLn(" " + path + " not found ");
    return 2;
  }
  std::uint64_t size = dos::FileSize(path, "agview");
  dos::WriteLn(" report data file " + where.dosPath + ", " + std::to_string(size) + " bytes");
  if (size > kLargestFile) {
    dos::WriteLn(" damaged: far too large for a report data file ");
    return 2;
  }
  dos::Bytes bytes = dos::ReadFileBytes(path, "agview");
  ReportContents contents;
  std::string error;
  if (!DecodeReportFile(bytes, contents, error)) {
    dos::WriteLn(" damaged: " + error);
    return 2;
  }
  for (const std::string& line : FormatReport(contents)) dos::WriteLn(line);
  return 0;
}

}  // namespace agview

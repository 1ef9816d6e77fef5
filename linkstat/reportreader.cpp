/*
 * Checks and unpacks a report data file, and turns keys and echo numbers into text.
 * DecodeReportFile goes front to back: each count is compared with the file size before the
 * records behind it are read, then the exact size, the send positions and the source counts are
 * checked. The first failure stops it with one message in error. EchoSources relies on these
 * checks, as it pairs nodes with echoes by counting alone.
 */
#include "linkstat/reportreader.h"

namespace linkstat::report {

namespace {

bool CheckItem(const CodedItem& item, std::uint8_t code, const char* what, std::string& error) {
  if (item.code == code) return true;
  error = std::string(what) + " has the code " + std::to_string(item.code) + " instead of " +
          std::to_string(code);
  return false;
}

// Zero-padded decimal of a value that is never negative here.
std::string Pad(long value, std::size_t width) {
  std::string s = std::to_string(value);
  while (s.size() < width) s.insert(0, 1, '0');
  return s;
}

}  // namespace

bool DecodeReportFile(std::span<const std::uint8_t> bytes, ReportContents& contents,
                      std::string& error) {
  // Cleared first, so that old records do not mix with new ones; after a failure it may hold only
  // part of the file.
  contents = {};
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  const std::uint8_t* p = bytes.data();
  // The smallest file is 15 bytes of leading items plus 5 for the echo count, so the three reads
  // below stay inside it.
  if (size < ReportFileSize(0, 0, 0)) {
    error = "only " + std::to_string(size) + " bytes, too short for a report data file";
    return false;
  }
  const CodedItem stamp = DecodeItem(p + kStampItem);
  const CodedItem board = DecodeItem(p + kBoardItem);
  const CodedItem nodeCount = DecodeItem(p + kNodeCountItem);
  if (!CheckItem(stamp, kCodeStamp, "the first item (file type)", error) ||
      !CheckItem(board, kCodeBoard, "the second item (board)", error) ||
      !CheckItem(nodeCount, kCodeCount, "the third item (node count)", error))
    return false;
  // Every size is figured in 64 bits and checked against the bytes before
  // anything at that offset is read, so no count can lead a read astray.
  const std::int64_t n = nodeCount.value;
  // For 3 nodes at least 15 + 27 + 5 = 47 bytes are needed; the last 5 are the echo count item,
  // read at offset 42 below.
  if (n < 0 || ReportFileSize(n, 0, 0) > size) {
    error = "the node count " + std::to_string(n) + " does not fit the file's " +
            std::to_string(size) + " bytes";
    return false;
  }
  contents.nodes.reserve(static_cast<std::size_t>(n));
  std::int64_t s = 0, sources = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const NodeRecord r =
        DecodeNodeRecord(p + kNodeRecords + kNodeRecordSize * static_cast<std::size_t>(i));
    // A negative count could cancel another node's sends in the sum and still give the right file
    // size.
    if (r.sends < 0) {
      error = "node record " + std::to_string(i + 1) + " has a negative send count";
      return false;
    }
    s += r.sends;
    sources += r.sources;
    contents.nodes.push_back(r);
  }
  const std::size_t echoItem = kNodeRecords + kNodeRecordSize * static_cast<std::size_t>(n);
  const CodedItem echoCount = DecodeItem(p + echoItem);
  if (!CheckItem(echoCount, kCodeCount, "the echo count after the node records", error))
    return false;
  const std::int64_t e = echoCount.value;
  if (e < 0 || ReportFileSize(n, e, 0) > size) {
    error = "the echo count " + std::to_string(e) + " does not fit the file's " +
            std::to_string(size) + " bytes";
    return false;
  }
  // With 3 nodes, 4 echoes and 5 sends this is 15 + 27 + 5 + 20 + 10 = 77 bytes. The echo records
  // then start at 47 and the sends at 67.
  const std::int64_t expected = ReportFileSize(n, e, s);
  if (expected != size) {
    error = "the file has " + std::to_string(size) + " bytes where its counts give " +
            std::to_string(expected);
    return false;
  }
  const std::size_t echoStart = echoItem + kItemSize;
  contents.echoes.reserve(static_cast<std::size_t>(e));
  for (std::int64_t i = 0; i < e; ++i)
    contents.echoes.push_back(
        DecodeEchoRecord(p + echoStart + kEchoRecordSize * static_cast<std::size_t>(i)));
  const std::size_t sendStart = echoStart + kEchoRecordSize * static_cast<std::size_t>(e);
  contents.sends.reserve(static_cast<std::size_t>(s));
  for (std::int64_t i = 0; i < s; ++i) {
    const std::int16_t pos = dos::GetI16(p, sendStart + kSendRecordSize * static_cast<std::size_t>(i));
    // Positions count from 1, so with no echo records every send fails here.
    if (pos < 1 || pos > e) {
      error = "send record " + std::to_string(i + 1) + " names the echo position " +
              std::to_string(pos) + ", outside the " + std::to_string(e) + " echo records";
      return false;
    }
    contents.sends.push_back(pos);
  }
  // The echoes' sources follow from the node records' counts only when
  // those add up to the echo records.
  for (std::size_t i = 0; i < contents.nodes.size(); ++i)
    if (contents.nodes[i].sources < 0) {
      // Tested apart from the sum, as 5 and -1 would also add up to 4 echoes.
      error = "node record " + std::to_string(i + 1) + " has a negative source count";
      return false;
    }
  if (sources != e) {
    error = "the node records give sources for " + std::to_string(sources) +
            " echoes where the file has " + std::to_string(e) + " echo records";
    return false;
  }
  contents.stamp = static_cast<std::uint32_t>(stamp.value);
  contents.board = board.value;
  return true;
}

// Repeats a node's key once for each echo it feeds: source counts 2, 0 and 1 give the first node's
// key twice, then the third node's once.
std::vector<std::int32_t> EchoSources(const ReportContents& contents) {
  std::vector<std::int32_t> sources;
  sources.reserve(contents.echoes.size());
  for (const NodeRecord& r : contents.nodes)
    for (std::int16_t k = 0; k < r.sources && sources.size() < contents.echoes.size(); ++k)
      sources.push_back(r.key);
  // Only an undecoded record set can fall short; its echoes have no source.
  sources.resize(contents.echoes.size(), kNoSourceKey);
  return sources;
}

// 12045 gives 012/045. The source markers 9999999 and 8888888 lie above 999999 and come out as
// plain numbers.
std::string NodeNumberText(std::int32_t key) {
  if (key >= 0 && key <= 999999) return Pad(key / 1000, 3) + "/" + Pad(key % 1000, 3);
  return std::to_string(key);
}

// 1001 gives E01/001; 100000 would need a third group digit and is shown as it is.
std::string EchoNumberText(std::int32_t echo) {
  if (echo >= 0 && echo <= 99999) return "E" + Pad(echo / 1000, 2) + "/" + Pad(echo % 1000, 3);
  return std::to_string(echo);
}

}  // namespace linkstat::report

/*
 * Reads report data files in two ways and formats the numbers in them. DecodeReportFile needs the
 * whole file, checks its counts against the size and fills the contents, from which EchoSources
 * then works out the node behind each echo. CheckHubReport works from the file's first bytes and
 * its full size, and gives a verdict on how the hub would take the file instead of decoding it.
 */
#include "formats/reportfile.h"

#include "formats/text.h"

namespace formats::report {

namespace {

bool CheckItem(const CodedItem& item, std::uint8_t code, const char* what, std::string& error) {
  if (item.code == code) return true;
  error = std::string(what) + " has the code " + std::to_string(item.code) + " instead of " +
          std::to_string(code);
  return false;
}

}  // namespace

bool DecodeReportFile(std::span<const std::uint8_t> bytes, ReportContents& contents,
                      std::string& error) {
  // Earlier contents are dropped at once, but a later failure can leave some records filled in, so
  // use them only when the result is true.
  contents = {};
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  const std::uint8_t* p = bytes.data();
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
  // The negative test guards the casts to size_t below, and the size test keeps a damaged count
  // from reserving a huge vector.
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
    // A negative count could hide in the sum: 5 and -2 add up to 3, which might still match the
    // file's size.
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
  // The sends are left out here, so this is a lower bound that gives a bad echo count its own
  // message; the exact test follows.
  if (e < 0 || ReportFileSize(n, e, 0) > size) {
    error = "the echo count " + std::to_string(e) + " does not fit the file's " +
            std::to_string(size) + " bytes";
    return false;
  }
  // Once this matches, all echo and send records lie inside the file, so the loops below read
  // without further size tests.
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
    const std::int16_t pos =
        dos::GetI16(p, sendStart + kSendRecordSize * static_cast<std::size_t>(i));
    // Positions count from 1: with three echo records, 1 to 3 pass while 0 and 4 fail.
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
      error = "node record " + std::to_string(i + 1) + " has a negative source count";
      return false;
    }
  // EchoSources hands echoes to nodes by these counts, so they must cover the echo records
  // exactly.
  if (sources != e) {
    error = "the node records give sources for " + std::to_string(sources) +
            " echoes where the file has " + std::to_string(e) + " echo records";
    return false;
  }
  contents.stamp = static_cast<std::uint32_t>(stamp.value);
  contents.board = board.value;
  return true;
}

// The echo records are taken to follow the order of the nodes: source counts 2, 0 and 1 give the
// first node's key twice, then the third node's key once.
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

// The tests run in file order and the first failure decides the verdict. The caller must pass
// enough of the file in head to hold the leading items, the node records up to kHubMostNodeRecords
// and the echo count after them.
HubVerdict CheckHubReport(std::span<const std::uint8_t> head, std::uint64_t size) {
  using Kind = HubVerdict::Kind;
  using Reason = HubVerdict::Reason;
  HubVerdict v;
  const std::uint64_t held = head.size();
  // Where the hub reads a 5-byte item: none when the file ends exactly there
  // (bad), a read past the end when it ends inside it.
  enum class At { Item, End, Cut };
  auto item = [&](std::uint64_t pos) {
    if (pos >= size) return At::End;
    // Bytes missing from head count as cut even when the file itself goes on, since the comparison
    // is with held and not with size.
    return pos + kItemSize > held ? At::Cut : At::Item;
  };
  auto code = [&](std::uint64_t pos) { return head[static_cast<std::size_t>(pos) + kItemCode]; };
  auto value = [&](std::uint64_t pos) {
    return dos::GetI32(head.data(), static_cast<std::size_t>(pos) + kItemValue);
  };
  auto done = [&](Kind kind, Reason reason = Reason::None) {
    v.kind = kind;
    v.reason = reason;
    return v;
  };

  switch (item(kStampItem)) {
    case At::Cut:
      return done(Kind::CutInItem);
    case At::End:
      // Nothing was there to read, so typeRead is set while type keeps its initial value.
      v.typeRead = true;
      return done(Kind::Bad);
    case At::Item:
      break;
  }
  v.typeRead = true;
  v.type = code(kStampItem);
  if (v.type != kCodeStamp) return done(Kind::Bad);

  switch (item(kBoardItem)) {
    case At::Cut:
      return done(Kind::CutInItem);
    case At::End:
      return done(Kind::Bad);
    case At::Item:
      break;
  }
  if (code(kBoardItem) != kCodeBoard) return done(Kind::Bad);

  switch (item(kNodeCountItem)) {
    case At::Cut:
      return done(Kind::CutInItem);
    case At::End:
      return done(Kind::Bad);
    case At::Item:
      break;
  }
  if (code(kNodeCountItem) != kCodeCount) return done(Kind::Bad, Reason::FirstSignature);
  const std::int64_t n = value(kNodeCountItem);
  // No file holds fewer than no node records; with a negative count the
  // size test below could pass a damaged file.
  if (n < 0) return done(Kind::Bad);
  // Sizes are figured in 64 bits so that no count can wrap them into a pass.
  const std::int64_t endOfFirstSection =
      ReportFileSize(n, 0, 0) - static_cast<std::int64_t>(kItemSize);
  // Equality fails too, because a file ending exactly there has no echo count.
  if (static_cast<std::int64_t>(size) <= endOfFirstSection)
    return done(Kind::Bad, Reason::FirstSectionShort);

  // The records lie before the end of the first section, inside the file,
  // and at most kHubMostNodeRecords of them inside head.
  const std::int64_t records = n < kHubMostNodeRecords ? n : kHubMostNodeRecords;
  std::uint64_t pos = kNodeRecords;
  std::int64_t s = 0;
  for (std::int64_t i = 0; i < records; ++i, pos += kNodeRecordSize) {
    // Here a missing record is always CutInItem, even when the bytes end exactly between two
    // records.
    if (pos + kNodeRecordSize > held) return done(Kind::CutInItem);
    s += dos::GetI16(head.data(), static_cast<std::size_t>(pos) + kNodeSends);
  }

  // With n above the limit, pos stands after the last record summed, so the item is looked for
  // there, while the size below still uses the full n.
  switch (item(pos)) {
    case At::Cut:
      return done(Kind::CutInItem);
    case At::End:
      return done(Kind::Bad);
    case At::Item:
      break;
  }
  if (code(pos) != kCodeCount) return done(Kind::Bad, Reason::SecondSignature);
  const std::int64_t e = value(pos);
  const std::int64_t whole = endOfFirstSection + static_cast<std::int64_t>(kSendRecordSize) * s +
                             static_cast<std::int64_t>(kEchoRecordSize) * (e + 1);
  // The size must match to the byte; a file longer than its counts give is Bad as well.
  return done(static_cast<std::int64_t>(size) == whole ? Kind::Whole : Kind::Bad);
}

std::string NodeNumberText(std::int32_t key) {
  // Key 12045 becomes 012/045. A key that does not fit three digits on each side, such as 1000000
  // or -1, is shown as a plain number instead of being cut.
  if (key >= 0 && key <= 999999) return PadNumber(key / 1000, 3) + "/" + PadNumber(key % 1000, 3);
  return std::to_string(key);
}

std::string EchoNumberText(std::int32_t echo) {
  // The group has two digits, so 99999 is the last number shown as E99/999, and 100000 stays
  // plain.
  if (echo >= 0 && echo <= 99999)
    return "E" + PadNumber(echo / 1000, 2) + "/" + PadNumber(echo % 1000, 3);
  return std::to_string(echo);
}

}  // namespace formats::report

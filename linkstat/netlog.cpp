#include "linkstat/netlog.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/textreader.h"
#include "dos/text.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "linkstat/keyindex.h"
#include "linkstat/numtext.h"

namespace linkstat {

namespace {

constexpr std::size_t kLogLineCapacity = 250;
// A hub's log is read 128 KiB at a time: those reads copy it faster than
// the reader's usual 64 KiB, and larger ones were no faster.
constexpr std::size_t kLogBufferSize = 128 * 1024;
constexpr int kNodeLimit = 999;

// Counts the connects of one scan into the node table.
class ConnectCounter {
 public:
  // The last connect line is taken from the reader at the end, not copied
  // at every connect.
  ConnectCounter(LinkRun& run, dos::TextReader& log) : run_(run) {
    log.Keep(last_);
    ReportState& s = run_.state;
    for (int i = 1; i <= s.nodeCount; ++i) index_.Add(s.nodes(i), i);
    const int remainder = ((run_.Today % 8) + 8) % 8;
    bit_ = static_cast<std::uint8_t>(1u << remainder);
  }

  // Inline up to the board's key: most connects are of a board this scan
  // counted before, and end there.
  void CountConnect(std::string_view netText, std::string_view nodeText, std::string_view line) {
    last_ = line.substr(0, state::kLogResumeLineCapacity);
    counted_ = true;
    long net = 0, node = 0;
    const bool valid = TextToNumber(netText, net) && TextToNumber(nodeText, node) && net > 0 &&
                       net < 1000 && node >= 0 && node < 1000;
    if (!valid) {
      ReportInvalid(netText, nodeText);
      return;
    }
    const std::int32_t key =
        host::NetNodeKey(static_cast<std::int16_t>(net), static_cast<std::int16_t>(node));
    // A board counted once this scan has the run day's bit wherever the
    // table holds it: its next connects change nothing.
    std::uint64_t& seen = seen_[static_cast<std::size_t>(key) / 64];
    const std::uint64_t seenBit = std::uint64_t{1} << (key % 64);
    if ((seen & seenBit) != 0) return;
    seen |= seenBit;
    CountBoard(key);
  }

  // The state's resume line becomes the last connect line counted.
  void TakeResumeLine() {
    if (counted_) run_.state.logResumeLine.assign(last_);
  }

  std::int16_t connects() const { return connects_; }

 private:
  [[gnu::noinline]] static void ReportInvalid(std::string_view netText, std::string_view nodeText) {
    dos::WriteLn(" error in gtnet.log " + std::string(netText) + "/" + std::string(nodeText));
  }

  // The first connect of the board this scan.
  [[gnu::noinline]] void CountBoard(std::int32_t key) {
    ReportState& s = run_.state;
    int i = index_.First(key);
    if (i != 0) {
      for (; i != 0; i = index_.Next(i)) {
        std::uint8_t& days = s.nodeDays(i);
        if ((days & bit_) == 0) ++connects_;
        days = static_cast<std::uint8_t>(days | bit_);
      }
      return;
    }
    ++connects_;
    ++s.nodeCount;
    s.nodes(s.nodeCount) = key;
    s.nodeDays(s.nodeCount) = bit_;
    index_.Add(key, s.nodeCount);
    if (s.nodeCount > kNodeLimit) {
      dos::WriteLn(" sorry, the program can only handle " + std::to_string(kNodeLimit) +
                   " connects ");
      TakeResumeLine();
      FatalStop(run_, " more than 1000 connects  ( boy are you busy !!! ) ");
    }
  }

  LinkRun& run_;
  KeyIndex index_;
  std::uint8_t bit_ = 1;
  std::int16_t connects_ = 0;
  std::string_view last_;
  bool counted_ = false;
  // A bit a valid board key, net * 1000 + node.
  std::vector<std::uint64_t> seen_ = std::vector<std::uint64_t>(1000 * 1000 / 64 + 1);
};

enum class LineKind { Other, Host, Accepted };

// The kind of a log line by its characters 17 to 21, as Copy would take
// them. Looked at before the date: it rules out half a hub's log at once.
LineKind KindOf(std::string_view line) {
  if (line.size() < 21) return LineKind::Other;
  const char* kind = line.data() + 16;
  if (std::memcmp(kind, "HOST ", 5) == 0) return LineKind::Host;
  if (std::memcmp(kind, "ACCEP", 5) == 0) return LineKind::Accepted;
  return LineKind::Other;
}

// A counted line is remembered cut to its field's capacity, so it is found
// again by its first characters.
bool IsResumeLine(std::string_view line, const std::string& resume) {
  if (line.size() < resume.size()) return false;
  for (std::size_t i : {0u, 1u, 3u, 4u})
    if (i < resume.size() && line[i] != resume[i]) return false;
  return line.substr(0, state::kLogResumeLineCapacity) == resume;
}

// A field by its 1-based position, as Copy takes it, without a copy.
std::string_view Field(std::string_view line, std::size_t position, std::size_t count) {
  if (position > line.size()) return {};
  return line.substr(position - 1, count);
}

}  // namespace

void ScanNetworkLog(LinkRun& run) {
  ReportState& s = run.state;
  const dos::DateTime now = dos::Now();
  const std::string path = host::Host().gtPath + "gtnet.log";
  if (!host::FileExists(path)) {
    dos::WriteLn(" gtnet.log not found -- program halted ");
    FatalStop(run, " gtnet.log not found -- may be you just re-started it ");
  }
  std::optional<dos::TextReader> log;
  log.emplace(path, "ScanNetworkLog", kLogBufferSize);
  log->NextLine(kLogLineCapacity);
  const std::string storedIdentity =
      dos::Cut(log->NextLine(kLogLineCapacity), state::kLogIdentityCapacity);

  if (storedIdentity == s.logIdentity && !s.logResumeLine.empty()) {
    bool found = false;
    while (!found && !log->Eof())
      found = IsResumeLine(log->NextLine(kLogLineCapacity), s.logResumeLine);
    if (!found) {
      dos::WriteLn(" gtnet.log has been corrupted ");
      s.logIdentity.clear();
      s.logResumeLine.clear();
      SaveReportState(run);
      log->Close();
      log.emplace(path, "ScanNetworkLog", kLogBufferSize);
      // Once read again from its start the log is known: without its
      // identity the next run would read it all once more and count its
      // old connects on another run day.
      s.logIdentity = storedIdentity;
    }
  } else {
    // A line of another log is never found in this one.
    s.logIdentity = storedIdentity;
    s.logResumeLine.clear();
  }

  ConnectCounter counter(run, *log);
  log->ForEachLine(kLogLineCapacity, [&](std::string_view line) {
    const LineKind kind = KindOf(line);
    if (kind == LineKind::Other) return;
    long month = 0, day = 0;
    if (!TextToNumber(Field(line, 1, 2), month) || month != now.month) return;
    if (!TextToNumber(Field(line, 4, 2), day) || day + 8 <= now.day) return;
    if (kind == LineKind::Host)
      counter.CountConnect(Field(line, 26, 3), Field(line, 30, 3), line);
    else
      counter.CountConnect(Field(line, 28, 3), Field(line, 32, 3), line);
  });
  counter.TakeResumeLine();
  log->Close();
  if (!run.quietMode)
    dos::WriteLn(" found " + std::to_string(counter.connects()) + " connects to other net/nodes ");
}

}  // namespace linkstat

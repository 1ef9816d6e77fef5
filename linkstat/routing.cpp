/*
 * Reads the routing file and its include files and gives the echoes in the run's table their
 * sources. ParseRoutingFile hands the run to a RoutingParser, whose NextLine delivers squeezed
 * lines from a stack of open files. Parse picks out the ACCEPT lines, HandleAccept splits them
 * into ranges and a node, and SetRange stores the source. A later line overwrites what an earlier
 * one set for the same echo. Echoes missing from the table are counted but not stored, so the echo
 * table has to be loaded first.
 */
#include "linkstat/routing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "dos/console.h"
#include "dos/textreader.h"
#include "dos/text.h"
#include "hostlib/consolidation.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "linkstat/fbags.h"

namespace linkstat {

namespace {

constexpr std::size_t kRoutingLineCapacity = 100;
constexpr std::size_t kNameCapacity = 100;

std::string RightAligned(long value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Floor division, for echo numbers of a damaged state below zero.
long long FloorDiv(long long a, long long b) {
  // Division in C++ rounds toward zero: -1 / 1000 is 0, where the floor is -1.
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Drops blanks and control characters; the cast keeps bytes above 127, which would be negative as
// signed char.
void SqueezeInto(std::string_view line, std::string& squeezed) {
  squeezed.clear();
  for (char c : line)
    if (static_cast<unsigned char>(c) > 32) squeezed += dos::UpCase(c);
}

class RoutingParser {
 public:
  explicit RoutingParser(LinkRun& run) : run_(run) {
    const ReportState& s = run_.state;
    // try_emplace keeps the first position of an echo listed twice, the one SetSource would find
    // too.
    for (int i = 1; i <= s.echoCount; ++i) firstPosition_.try_emplace(s.echoes(i), i);
  }

  void Parse() {
    Open(run_.state.routingFile);
    bool started = false, ended = false;
    while (level_ > 0 && !ended) {
      const std::string& line = NextLine();
      if (!started) {
        // Includes are followed even before this heading, since NextLine opens them by itself. An
        // END inside an include file ends the whole parse.
        started = StartsWith(line, "ROUTINGINSTRUCTIONS");
      } else if (StartsWith(line, "END")) {
        ended = true;
      } else if (StartsWith(line, "ACCEPTE")) {
        HandleAccept(line);
      }
    }
    while (level_ > 0) CloseTop();
  }

  std::int16_t count() const { return count_; }

 private:
  void Open(std::string_view name) {
    // Tested before files_ is indexed; the code below counts on FatalStop not returning.
    if (level_ == kRoutingDepth) {
      dos::WriteLn(" sorry, but your routing file is to complex ");
      dos::WriteLn(" please reduce the number of levels of include files ");
      dos::WriteLn(" program halted ");
      FatalStop(run_, " to many include levels in routing file ");
    }
    const std::string completed = CompleteRoutingName(name);
    if (!host::FileExists(completed)) {
      dos::WriteLn(" routing include file " + completed + " not found ");
      dos::WriteLn(" program halted ");
      FatalStop(run_, " routing file " + completed + " not found ");
    }
    files_[level_] = std::make_unique<dos::TextReader>(completed, "ParseRoutingFile");
    ++level_;
  }

  // The next squeezed line, following includes; empty once the main file
  // has ended (its last line is not handled).
  // The line is the parser's own, valid until the next call.
  const std::string& NextLine() {
    for (;;) {
      dos::TextReader& top = *files_[level_ - 1];
      // Copied, because the reader may be closed below before the line is used.
      rawLine_.assign(top.NextLine(kRoutingLineCapacity));
      SqueezeInto(rawLine_, squeezed_);
      // The $ needs at least two characters after it; a shorter line goes to the caller as an
      // ordinary one.
      const bool include = squeezed_.size() > 2 && squeezed_[0] == '$';
      if (top.Eof()) {
        // An include file ended by an include stays on the stack until that
        // include ends, so that it counts against the depth: a file that
        // includes itself on its last line stops as too deep, not loop.
        if (include && level_ > 1) {
          exhausted_[level_ - 1] = true;
        } else {
          CloseTop();
          while (level_ > 0 && exhausted_[level_ - 1]) CloseTop();
          if (level_ == 0) {
            squeezed_.clear();
            return squeezed_;
          }
        }
      }
      if (include) {
        Open(std::string_view(squeezed_).substr(1));
        continue;
      }
      return squeezed_;
    }
  }

  void CloseTop() {
    --level_;
    files_[level_].reset();
    exhausted_[level_] = false;
  }

  void HandleAccept(const std::string& line) {
    // Positions count from 1, and 8 is the first after ACCEPTE. In ACCEPTE01/001->012/045, g1
    // takes 01, and e1 takes 001 and consumes the minus sign; the > that follows shows an arrow,
    // not a range, and ++pos steps over it to the net.
    std::int16_t pos = 8;
    // The separator that the last number read consumed.
    const auto consumed = [&] { return At(line, pos - 1); };
    std::int16_t g1 = 0, g2 = 0, e1 = 0, e2 = 0, net = 0, node = 0;
    host::ReadNumberField(line, pos, g1);
    if (consumed() == '-')
      host::ReadNumberField(line, pos, g2);
    else
      g2 = g1;
    host::ReadNumberField(line, pos, e1);
    if (consumed() == '-' && At(line, pos) != '>')
      host::ReadNumberField(line, pos, e2);
    else
      e2 = e1;
    if (consumed() == '$') {
      // Together these form the key 8888888, the marker for echoes sponsored here.
      net = 8888;
      node = 888;
      MarkSponsored(run_, g1, e1);
      ++run_.sponsorCount;
    } else {
      ++pos;
      host::ReadNumberField(line, pos, net);
      host::ReadNumberField(line, pos, node);
    }
    if (g1 < 0 || g2 < 0 || e1 < 0 || e2 < 0 || net < 0 || node < 0) {
      dos::WriteLn(" error in routing file ");
      dos::WriteLn(rawLine_);
      dos::WriteLn(" = E" + RightAligned(g1, 2) + "-" + RightAligned(g2, 2) + "/" +
                   RightAligned(e1, 3) + "-" + RightAligned(e2, 3) + " -> " + RightAligned(net, 3) +
                   "/" + RightAligned(node, 3));
      dos::WriteLn(" (the -1 indicates the location of the problem )");
      dos::WriteLn(" program halted ");
      FatalStop(run_, " syntax error in routing file , run linkstat r to find ");
    }
    SetRange(g1, g2, e1, e2, host::NetNodeKey(net, node));
  }

  // Every echo g/e of the ranges gets the source, and each counts as one
  // entry. A wide range is matched against the echo table instead of being
  // walked echo by echo.
  void SetRange(int g1, int g2, int e1, int e2, std::int32_t source) {
    // A reversed range, such as 5-3, sets and counts nothing.
    if (g2 < g1 || e2 < e1) return;
    const long long pairs = static_cast<long long>(g2 - g1 + 1) * (e2 - e1 + 1);
    // The count wraps as a 16-bit integer: 40000 entries come out as -25536.
    count_ = static_cast<std::int16_t>(static_cast<std::uint16_t>(count_ + pairs));
    // With 500 different echoes in the table, 1-2/1-100 is walked as 200 lookups, while 1-99/1-999
    // would be 98901 and goes through the table instead. The + 1 lets a single echo be looked up
    // even when the table is empty.
    if (pairs <= static_cast<long long>(firstPosition_.size()) + 1) {
      for (int g = g1; g <= g2; ++g)
        for (int e = e1; e <= e2; ++e) SetFirst(g * 1000 + e, source);
      return;
    }
    ReportState& s = run_.state;
    for (int i = 1; i <= s.echoCount; ++i) {
      const long long v = s.echoes(i);
      // An echo v matches if some group g in g1..g2 leaves v - g * 1000 within e1..e2; low rounds
      // the smallest such g up, high rounds the largest down. For 1-3/1-10, v = 2005 gives 2 and
      // 2, a match; v = 2050 gives 3 and 2, none.
      const long long low = std::max<long long>(g1, -FloorDiv(-(v - e2), 1000));
      const long long high = std::min<long long>(g2, FloorDiv(v - e1, 1000));
      // The position test passes over later duplicates, as SetFirst does.
      if (low <= high && firstPosition_[s.echoes(i)] == i) s.echoSources(i) = source;
    }
  }

  void SetFirst(std::int32_t echo, std::int32_t source) {
    auto found = firstPosition_.find(echo);
    if (found != firstPosition_.end()) run_.state.echoSources(found->second) = source;
  }

  // Counts from 1 like pos; outside the line it gives a zero character, which equals none of the
  // separators.
  static char At(const std::string& line, long pos) {
    return pos >= 1 && static_cast<std::size_t>(pos) <= line.size() ? line[pos - 1] : '\0';
  }

  LinkRun& run_;
  std::array<std::unique_ptr<dos::TextReader>, kRoutingDepth> files_;
  std::array<bool, kRoutingDepth> exhausted_{};
  // Number of open files; the one being read is files_[level_ - 1].
  int level_ = 0;
  std::string rawLine_, squeezed_;
  std::int16_t count_ = 0;
  // Built once in the constructor, so the echo table must not change while the parser is in use.
  std::unordered_map<std::int32_t, int> firstPosition_;
};

}  // namespace

std::string CompleteRoutingName(std::string_view name) {
  std::string packed;
  for (char c : name)
    if (c != ' ') packed += c;
  // A colon in second place marks a drive, and the name is kept; any other name gets gtPath in
  // front, even one that begins with a backslash.
  if (packed.size() < 2 || packed[1] != ':') packed = host::Host().gtPath + packed;
  return dos::Cut(packed, kNameCapacity);
}

std::string SqueezeRoutingLine(std::string_view line) {
  std::string squeezed;
  SqueezeInto(line, squeezed);
  return squeezed;
}

// Changes only the first entry with this number; an unknown echo leaves the table as it was.
void SetSource(LinkRun& run, std::int32_t echo, std::int32_t source) {
  ReportState& s = run.state;
  for (int i = 1; i <= s.echoCount; ++i) {
    if (s.echoes(i) == echo) {
      s.echoSources(i) = source;
      return;
    }
  }
}

void ParseRoutingFile(LinkRun& run) {
  // Tested ahead of Open, so that a missing main file is not reported as an include file.
  const std::string completed = CompleteRoutingName(run.state.routingFile);
  if (!host::FileExists(completed)) {
    dos::WriteLn(" routing file : " + completed + " not found ");
    dos::WriteLn(" program halted ");
    FatalStop(run, " routing file " + completed + " not found");
  }
  RoutingParser parser(run);
  parser.Parse();
  if (!run.quietMode)
    dos::WriteLn(" found " + std::to_string(parser.count()) + " echos in the routing file ");
  run.RunSummary(kSummaryRoutingEchoes) = parser.count();
}

}  // namespace linkstat

// Every kind of report data file, whole and damaged, with the verdicts of
// both readers: the strict decode (agview and agmap show a file only when it
// decodes) and the hub's check (zqpurge keeps a file only when it is whole).
// Where they differ, the row says why the difference stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/reportfile.h"

namespace {

namespace rf = formats::report;

// The sample of the programs' tests, 52 bytes: written by 012/045; 012/034
// feeds one echo and gets two sends, one echo has no source; two echoes.
dos::Bytes Sample() {
  dos::Bytes b;
  const std::uint32_t stamp = ((2009u - 1980u) << 25) | (12u << 21) | (17u << 16) | (10u << 11);
  rf::AppendItem(b, {static_cast<std::int32_t>(stamp), rf::kCodeStamp});
  rf::AppendItem(b, {12045, rf::kCodeBoard});
  rf::AppendItem(b, {2, rf::kCodeCount});
  rf::AppendNodeRecord(b, {12034, 3, 1, 2});
  rf::AppendNodeRecord(b, {rf::kNoSourceKey, 0, 1, 0});
  rf::AppendItem(b, {2, rf::kCodeCount});
  rf::AppendEchoRecord(b, {1123, 4});
  rf::AppendEchoRecord(b, {30007, rf::kNoBag});
  rf::AppendSendRecord(b, 2);
  rf::AppendSendRecord(b, 1);
  return b;
}
// Offsets in the sample.
constexpr std::size_t kSampleEchoCount = 33;
constexpr std::size_t kSampleSends = 48;

// A file of the given type with a node record per send count (the first
// node feeds every echo), echoCount echoes, and as many send records as the
// counts add up to, each naming an echo that exists.
dos::Bytes File(const std::vector<std::int16_t>& sendCounts, std::int32_t echoCount,
                std::uint8_t type = rf::kCodeStamp) {
  dos::Bytes b;
  rf::AppendItem(b, {0x3B2A5000, type});
  rf::AppendItem(b, {12045, rf::kCodeBoard});
  rf::AppendItem(b, {static_cast<std::int32_t>(sendCounts.size()), rf::kCodeCount});
  int sends = 0;
  for (std::size_t i = 0; i < sendCounts.size(); ++i) {
    const auto sources = static_cast<std::int16_t>(i == 0 ? echoCount : 0);
    rf::AppendNodeRecord(b, {static_cast<std::int32_t>(1000 + i), 7, sources, sendCounts[i]});
    sends += sendCounts[i];
  }
  rf::AppendItem(b, {echoCount, rf::kCodeCount});
  for (std::int32_t i = 0; i < echoCount; ++i) rf::AppendEchoRecord(b, {1000 + i, rf::kNoBag});
  for (int i = 0; i < sends; ++i)
    rf::AppendSendRecord(b, static_cast<std::int16_t>(1 + i % std::max(echoCount, 1)));
  return b;
}

dos::Bytes With(dos::Bytes b, std::size_t off, std::uint8_t v) {
  b.at(off) = v;
  return b;
}
dos::Bytes WithValue(dos::Bytes b, std::size_t off, std::int32_t v) {
  dos::PutI32(b.data(), off, v);
  return b;
}
dos::Bytes WithI16(dos::Bytes b, std::size_t off, std::int16_t v) {
  dos::PutI16(b.data(), off, v);
  return b;
}
dos::Bytes Cut(dos::Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}
dos::Bytes Plus(dos::Bytes b, std::initializer_list<std::uint8_t> more) {
  b.insert(b.end(), more);
  return b;
}
dos::Bytes Items(std::initializer_list<rf::CodedItem> items) {
  dos::Bytes b;
  for (const rf::CodedItem& i : items) rf::AppendItem(b, i);
  return b;
}

// What the hub makes of a file: keeps it, deletes it (with the line it
// shows first, if any), or stops with a read past the end (before or after
// it shows the type).
enum class Hub {
  Keep,
  Zap,
  ZapFirstSignature,
  ZapShortFirstSection,
  ZapSecondSignature,
  Stop,
  StopBeforeType
};

Hub HubOf(const rf::HubVerdict& v) {
  using K = rf::HubVerdict::Kind;
  using R = rf::HubVerdict::Reason;
  if (v.kind == K::CutInItem) return v.typeRead ? Hub::Stop : Hub::StopBeforeType;
  if (v.kind == K::Whole) return Hub::Keep;
  switch (v.reason) {
    case R::FirstSignature:
      return Hub::ZapFirstSignature;
    case R::FirstSectionShort:
      return Hub::ZapShortFirstSection;
    case R::SecondSignature:
      return Hub::ZapSecondSignature;
    case R::None:
      break;
  }
  return Hub::Zap;
}

struct Row {
  const char* name;
  dos::Bytes bytes;
  const char* strict;  // nullptr: decodes; else a part of its reason
  Hub hub;
  const char* why;  // where one reader takes what the other refuses
};

std::vector<Row> Rows() {
  const dos::Bytes whole = File({1, 2, 2}, 4);  // 77 bytes
  const dos::Bytes empty = File({}, 0);         // 20 bytes
  return {
      // Whole files.
      {"sample", Sample(), nullptr, Hub::Keep, nullptr},
      {"whole", whole, nullptr, Hub::Keep, nullptr},
      {"empty week", empty, nullptr, Hub::Keep, nullptr},
      {"send to the last echo", WithI16(Sample(), kSampleSends, 2), nullptr, Hub::Keep, nullptr},

      // Other types and codes.
      {"empty", {}, "only 0 bytes", Hub::Zap, nullptr},
      {"cut to 19", Cut(Sample(), 19), "too short", Hub::ZapShortFirstSection, nullptr},
      {"type 1", File({1}, 1, 1), "the first item (file type) has the code 1", Hub::Zap, nullptr},
      {"type 2", File({1}, 1, 2), "the first item (file type) has the code 2", Hub::Zap, nullptr},
      {"type 255, one item", Items({{0, 255}}), "only 5 bytes", Hub::Zap, nullptr},
      {"old type in the sample", With(Sample(), 4, 1), "the first item (file type) has the code 1",
       Hub::Zap, nullptr},
      {"board code 0", With(Sample(), 9, 0), "the second item (board)", Hub::Zap, nullptr},
      {"board code 5", With(whole, 9, 5), "the second item (board) has the code 5", Hub::Zap,
       nullptr},
      {"first signature 0", With(Sample(), 14, 0), "the third item (node count)",
       Hub::ZapFirstSignature, nullptr},
      {"first signature 0xFE", With(whole, 14, 0xFE), "the third item (node count)",
       Hub::ZapFirstSignature, nullptr},
      {"second signature 7", With(Sample(), kSampleEchoCount + 4, 7), "the echo count after",
       Hub::ZapSecondSignature, nullptr},
      {"second signature 0", With(whole, 46, 0), "the echo count after", Hub::ZapSecondSignature,
       nullptr},

      // Sizes.
      {"byte added", Plus(Sample(), {0}), "53 bytes where its counts give 52", Hub::Zap, nullptr},
      {"byte missing", Cut(Sample(), 51), "51 bytes where its counts give 52", Hub::Zap, nullptr},
      {"x added", Plus(whole, {'x'}), "78 bytes where its counts give 77", Hub::Zap, nullptr},
      {"only the type item", Cut(whole, 5), "only 5 bytes", Hub::Zap, nullptr},
      {"ends before the node count", Cut(whole, 10), "only 10 bytes", Hub::Zap, nullptr},
      {"ends before the echo count", Cut(empty, 15), "only 15 bytes", Hub::ZapShortFirstSection,
       nullptr},
      {"cut in the node records", Cut(whole, 30), "the node count 3 does not fit the file's 30",
       Hub::ZapShortFirstSection, nullptr},
      {"cut after the node records", Cut(whole, 42), "the node count 3 does not fit",
       Hub::ZapShortFirstSection, nullptr},

      // Counts out of their range.
      {"huge node count", With(Sample(), 13, 0x7F), "the node count 2130706434",
       Hub::ZapShortFirstSection, nullptr},
      {"largest node count", WithValue(whole, 10, 2147483647), "the node count 2147483647",
       Hub::ZapShortFirstSection, nullptr},
      // 15 + 9N wraps to 20 in 32 bits; it must not pass as a short file.
      {"node count wrapping", WithValue(File({}, 1), 10, 477218589), "the node count 477218589",
       Hub::ZapShortFirstSection, nullptr},
      {"negative node count", With(Sample(), 13, 0xFF), "the node count -", Hub::Zap, nullptr},
      {"node count -1", WithValue(empty, 10, -1), "the node count -1", Hub::Zap, nullptr},
      // 15 - 9 + 5 x (2 + 1) is 21, the size of these bytes: still damage.
      {"negative node count of a fitting size",
       Plus(Items({{0, 3}, {12045, 4}, {-1, 255}, {2, 255}}), {'x'}), "the node count -1", Hub::Zap,
       nullptr},
      {"huge echo count", With(Sample(), kSampleEchoCount + 3, 0x40), "the echo count 1073741826",
       Hub::Zap, nullptr},
      {"largest echo count", WithValue(empty, 15, 2147483647), "the echo count 2147483647",
       Hub::Zap, nullptr},
      {"negative sends, sizes off", With(Sample(), 15 + 8, 0x80), "negative send count", Hub::Zap,
       nullptr},

      // Ends inside an item: the hub stops, the file stays for its next run.
      {"inside the first item", Cut(File({2}, 1), 3), "only 3 bytes", Hub::StopBeforeType, nullptr},
      {"inside the board item", Cut(File({2}, 1), 7), "only 7 bytes", Hub::Stop, nullptr},
      {"inside the node count", Cut(File({2}, 1), 14), "only 14 bytes", Hub::Stop, nullptr},
      {"inside the echo count", Cut(File({2}, 1), 25), "the node count 1 does not fit", Hub::Stop,
       nullptr},

      // The hub keeps these: its check reads only the codes and the sizes.
      // agview and agmap pass them over as damaged, for the reason each row
      // gives: what they would show of the file has no meaning.
      {"negative send count of a fitting size", File({3, -1}, 2),
       "node record 2 has a negative send count", Hub::Keep,
       "sends are grouped by the nodes' counts, so a negative one leaves send records no node "
       "owns"},
      {"negative echo count of a fitting size",
       Plus(Items({{0, 3}, {12045, 4}, {1, 255}}),
            // node 001/001 with three sends; the echo count -1; one byte
            {0xE9, 0x03, 0, 0, 0, 0, 0, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       "the echo count -1", Hub::Keep,
       "fewer than no echo records has no layout: 5 x (E + 1) merely cancels against the sends"},
      {"send names position 3 of 2", WithI16(Sample(), kSampleSends + 2, 3),
       "names the echo position 3", Hub::Keep,
       "a send names its echo by position in the echo records; one past them names no echo"},
      {"send names position 0", WithI16(Sample(), kSampleSends + 2, 0), "names the echo position 0",
       Hub::Keep, "positions count from 1: position 0 names no echo"},
      {"sources for too few echoes", WithI16(Sample(), 15 + 5, 0),
       "the node records give sources for 1 echoes where the file has 2", Hub::Keep,
       "each echo's source is read from the nodes' source counts in order; short counts misname "
       "them"},
      {"negative source count", WithI16(Sample(), 15 + 5, -1),
       "node record 1 has a negative source count", Hub::Keep,
       "each echo's source is read from the nodes' source counts in order; a negative count has "
       "none"},
  };
}

TEST(ReportFileCases, BothVerdictsOfEveryRow) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    // Exactly the bytes, with no slack behind them for a read past the end.
    const dos::Bytes exact(row.bytes.begin(), row.bytes.end());
    rf::ReportContents contents;
    std::string error;
    const bool decoded = rf::DecodeReportFile(exact, contents, error);
    if (row.strict == nullptr) {
      EXPECT_TRUE(decoded) << error;
    } else {
      EXPECT_FALSE(decoded);
      EXPECT_NE(error.find(row.strict), std::string::npos) << error;
    }
    const std::span<const std::uint8_t> head(exact.data(),
                                             std::min(exact.size(), rf::kHubMostRead));
    const rf::HubVerdict verdict = rf::CheckHubReport(head, exact.size());
    EXPECT_EQ(HubOf(verdict), row.hub);
    if (verdict.typeRead) {
      EXPECT_EQ(verdict.type, exact.size() > 4 ? exact[4] : 0);
    }
    // A row on which one reader takes what the other refuses says why.
    const bool differ = decoded != (row.hub == Hub::Keep);
    EXPECT_EQ(differ, row.why != nullptr);
  }
}

// Every byte of two whole files set to every value, and every cut: the two
// readers never read past the bytes, and what the strict decode takes the
// hub keeps (52 x 256 + 77 x 256 files, bounded and quick).
TEST(ReportFileCases, WhatTheStrictDecodeTakesTheHubKeeps) {
  int taken = 0;
  auto check = [&](const dos::Bytes& b) {
    rf::ReportContents contents;
    std::string error;
    const bool decoded = rf::DecodeReportFile(b, contents, error);
    const std::span<const std::uint8_t> head(b.data(), std::min(b.size(), rf::kHubMostRead));
    const rf::HubVerdict verdict = rf::CheckHubReport(head, b.size());
    if (decoded) {
      ++taken;
      EXPECT_EQ(verdict.kind, rf::HubVerdict::Kind::Whole) << testing::PrintToString(b);
    }
  };
  for (const dos::Bytes& whole : {Sample(), File({1, 2, 2}, 4)}) {
    for (std::size_t i = 0; i < whole.size(); ++i) {
      for (int v = 0; v < 256; ++v) check(With(whole, i, static_cast<std::uint8_t>(v)));
      check(Cut(whole, i));
    }
  }
  // The stamp, board, key, days, statuses and echo numbers take any value.
  EXPECT_GT(taken, 40 * 256);
}

// The hub counts node records as a 16-bit loop bound: past 32767 it looks
// for the echo count among the node records, and deletes a file the strict
// decode takes. No board writes more than 999 nodes.
TEST(ReportFileCases, MoreThan32767NodesOnlyTheStrictDecodeTakes) {
  const std::int32_t n = 40000;
  dos::Bytes b = Items({{0, 3}, {12045, 4}, {n, 255}});
  b.resize(b.size() + static_cast<std::size_t>(9) * n);
  rf::AppendItem(b, {0, 255});
  rf::ReportContents contents;
  std::string error;
  EXPECT_TRUE(rf::DecodeReportFile(b, contents, error)) << error;
  const std::span<const std::uint8_t> head(b.data(), std::min(b.size(), rf::kHubMostRead));
  EXPECT_EQ(HubOf(rf::CheckHubReport(head, b.size())), Hub::ZapSecondSignature);
}

}  // namespace

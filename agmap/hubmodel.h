// The hub's week as one model: every board's report, taken from its newest
// whole file, and the views the page draws from it: links, echo flows,
// echoes and boards, with their flags.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/reportfile.h"

namespace agmap {

namespace rf = formats::report;

// A bag older than this many days makes its echo, board and link stand out.
inline constexpr int kStaleDays = 7;
bool IsStale(std::uint8_t status);

// How old the oldest bag is, graded so that the worst stand out: within a
// week, over a week, over two weeks, over a month (days past 30).
enum class AgeGrade { Fresh = 0, Week = 1, TwoWeeks = 2, Month = 3 };
inline constexpr int kTwoWeeksDays = 14;
inline constexpr int kMonthDays = 30;
// An age in days (-1 or kNoBag: no bag) as its grade.
AgeGrade GradeOfAge(int days);
// The grade's CSS class ("g0".."g3") and its words for the legend.
const char* GradeClass(AgeGrade grade);
const char* GradeText(AgeGrade grade);
// A net/node key of a real board (the markers and odd values are not).
bool IsBoardKey(std::int32_t key);

enum class FileKind { National, Local };  // .rrr, .lll
FileKind KindOfName(std::string_view name);

struct EchoAtBoard {
  std::int32_t echo = 0;
  std::uint8_t status = rf::kNoBag;  // age of the oldest bag in days, or kNoBag
  std::int32_t source = rf::kNoSourceKey;  // a board, kSponsoredKey or kNoSourceKey
};

struct Send {
  std::int32_t to = 0;
  std::int32_t echo = 0;
};

// One reporting board, as its chosen file tells it.
struct BoardReport {
  std::int32_t board = 0;
  std::uint32_t stamp = 0;
  std::string file;  // DOS path of the file read
  FileKind kind = FileKind::National;
  std::vector<rf::NodeRecord> links;  // node records of real boards
  std::vector<EchoAtBoard> echoes;
  std::vector<Send> sends;
};

struct HubModel {
  std::map<std::int32_t, BoardReport> boards;
  int nationalFiles = 0, localFiles = 0;  // whole files read
  int damagedFiles = 0;
  std::uint32_t newestStamp = 0, oldestStamp = 0;  // of the whole files
};

// Takes a whole file into the model. A board's newest file stands for it;
// of two written at the same time the one with more echoes (the local file
// carries every echo, the national only part of them).
void AddReport(HubModel& model, const rf::ReportContents& contents, const std::string& file,
               FileKind kind);

// A pair of boards that named each other (a < b), with the mail between them.
struct Link {
  std::int32_t a = 0, b = 0;
  int days = 0;                      // connect days, the larger of both views
  bool stale = false;                // an echo fed over it has old bags
  int oldest = -1;                   // days of the oldest bag of an echo fed over it
  std::set<std::int32_t> toB, toA;   // echoes flowing a -> b and b -> a
};

struct Carrier {
  std::int32_t board = 0;
  std::uint8_t status = rf::kNoBag;
  std::int32_t source = rf::kNoSourceKey;
};

struct EchoRow {
  std::int32_t echo = 0;
  // Where the echo enters the reporting net: the boards that sponsor it and
  // the feeds named for it that do not report carrying it themselves.
  std::set<std::int32_t> sources;
  std::vector<Carrier> carriers;  // in board order
  bool noSource = false;          // no source at all: no sponsor, no feed from outside
  bool stale = false;             // some board's bags are older than a week
  int oldest = -1;                // days of its oldest bag anywhere; -1: none
};

struct BoardRow {
  std::int32_t board = 0;
  std::uint32_t stamp = 0;
  std::string file;
  int links = 0;        // boards connected on at least one day
  int connectDays = 0;  // summed over those links
  int echoes = 0;
  int fed = 0;          // echoes it gets from a named board
  int sends = 0;
  int sponsored = 0;
  int noSource = 0;     // echoes it lists without a source
  int staleEchoes = 0;  // echoes whose bags are older than a week
  int oldest = -1;      // days of its oldest bag; -1: none
};

struct HubView {
  std::vector<BoardRow> boards;            // reporting boards, by key
  std::vector<std::int32_t> otherBoards;   // named by reports, not reporting
  std::vector<Link> links;                 // by (a, b)
  std::vector<EchoRow> echoes;             // by echo number
};

HubView BuildView(const HubModel& model);

}  // namespace agmap

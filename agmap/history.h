// The weeks before: a small text file beside the page, one line per board
// and week, from which the page draws each board's last weeks and the boards
// that stopped reporting. The format (CSV, CR LF, this header first):
//
//   week,board,written,connect_days,links,echoes,old_bags
//   2009-12-14,001/002,2009-12-17 10:00,5,2,31,1
//
// week: the Monday of the week the page's newest file was written in;
// written: the date of the board's file; old_bags: its echoes with bags
// older than a week. A run replaces the lines of its own week, so the file
// holds one set of lines per week however often agmap runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agmap/hubmodel.h"

namespace agmap {

inline constexpr char kHistoryName[] = "agmap.csv";
inline constexpr char kHistoryHeader[] = "week,board,written,connect_days,links,echoes,old_bags";
// Weeks kept: a year and a bit; older lines go at the next rewrite.
inline constexpr std::size_t kKeptWeeks = 60;
// Weeks a board's sparkline shows.
inline constexpr std::size_t kShownWeeks = 8;

struct WeekLine {
  std::string week;  // YYYY-MM-DD, a Monday
  std::int32_t board = 0;
  std::string written;  // YYYY-MM-DD HH:MM
  int connectDays = 0, links = 0, echoes = 0, oldBags = 0;
};

// The Monday of the week a DOS stamp falls in, as YYYY-MM-DD.
std::string WeekOf(std::uint32_t stamp);

// One line of the file, or false when it is not one.
bool ParseWeekLine(std::string_view line, WeekLine& out);
std::string WeekLineText(const WeekLine& line);

struct HistoryRead {
  std::vector<WeekLine> lines;
  bool found = false;    // the file is there
  bool foreign = false;  // it is there but is no history of ours: left alone
  int damaged = 0;       // lines passed over
};

// Reads the history; a missing file is an empty history, never an error.
HistoryRead ReadHistory(const std::string& dosPath);

// This week's lines of the page's boards.
std::vector<WeekLine> LinesOfWeek(const HubView& view, const std::string& week);

// The history with the week's lines in place of any it held for that week,
// by week and board, the oldest weeks beyond kKeptWeeks dropped.
std::vector<WeekLine> MergeWeek(const std::vector<WeekLine>& old, const std::string& week,
                                const std::vector<WeekLine>& now);

// The file's whole text.
std::string HistoryText(const std::vector<WeekLine>& lines);

}  // namespace agmap

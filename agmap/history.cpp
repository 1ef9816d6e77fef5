/*
 * Keeps the weekly history as text lines and as WeekLine records. ReadHistory takes the old lines
 * in through ParseWeekLine, LinesOfWeek makes the current ones from the view, MergeWeek joins the
 * two, and HistoryText gives the text to store. Dates stay fixed-width text, year first, so
 * comparing strings compares dates; sorting and dropping old weeks rest on that.
 */
#include "agmap/history.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "agmap/html.h"
#include "dos/clock.h"
#include "dos/files.h"
#include "formats/lists.h"

namespace agmap {

namespace {

// The table is indexed by month - 1, so month must be 1 to 12; WeekOf checks this before its first
// call.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string DateText(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsDate(std::string_view s) {
  return s.size() == 10 && IsDigits(s.substr(0, 4)) && s[4] == '-' && IsDigits(s.substr(5, 2)) &&
         s[7] == '-' && IsDigits(s.substr(8, 2));
}

bool Count(std::string_view s, int& out) {
  // Six digits at most keep the value well inside an int, so the conversion cannot overflow.
  if (!IsDigits(s) || s.size() > 6) return false;
  std::from_chars(s.data(), s.data() + s.size(), out);
  return true;
}

}  // namespace

std::string WeekOf(std::uint32_t stamp) {
  const dos::DateTime t = dos::UnpackStamp(stamp);
  int year = t.year, month = t.month, day = t.day;
  // A stamp no writer makes (month 0, day 31 of April) keeps its own date.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return DateText(year, month, day);
  // Thursday 2009-12-17 is weekday 4, counted from Sunday as 0: (4 + 6) % 7 = 3 days back gives
  // the 14th. A Sunday goes back six days, to the Monday before it.
  day -= (dos::DayOfWeek(year, month, day) + 6) % 7;  // back to Monday
  // The Monday can lie in the month or year before: Friday 2010-01-01 goes back 4 days to day -3,
  // and December's 31 days make that 2009-12-28.
  if (day < 1) {
    if (--month < 1) {
      month = 12;
      --year;
    }
    day += DaysInMonth(year, month);
  }
  return DateText(year, month, day);
}

bool ParseWeekLine(std::string_view line, WeekLine& out) {
  std::vector<std::string_view> f;
  while (true) {
    const std::size_t comma = line.find(',');
    // Pushed before the test for the end, so the last field, which no comma follows, is kept too.
    f.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  if (f.size() != 7 || !IsDate(f[0])) return false;
  const std::optional<std::int32_t> key = formats::lists::NodeLineKey(f[1]);
  // The field must be the key and nothing more, seven characters such as 001/002.
  if (!key || f[1].size() != 7) return false;
  if (f[2].size() != 16 || !IsDate(f[2].substr(0, 10)) || f[2][10] != ' ' ||
      !IsDigits(f[2].substr(11, 2)) || f[2][13] != ':' || !IsDigits(f[2].substr(14, 2)))
    return false;
  WeekLine w;
  w.week = f[0];
  w.board = *key;
  w.written = f[2];
  if (!Count(f[3], w.connectDays) || !Count(f[4], w.links) || !Count(f[5], w.echoes) ||
      !Count(f[6], w.oldBags))
    return false;
  // Assigned only after every field has passed, so a false return leaves the caller's record as it
  // was.
  out = std::move(w);
  return true;
}

std::string WeekLineText(const WeekLine& l) {
  return l.week + "," + NodeText(l.board) + "," + l.written + "," +
         std::to_string(l.connectDays) + "," + std::to_string(l.links) + "," +
         std::to_string(l.echoes) + "," + std::to_string(l.oldBags);
}

HistoryRead ReadHistory(const std::string& dosPath) {
  HistoryRead h;
  if (!dos::PathExists(dosPath)) return h;
  h.found = true;
  dos::TextReader reader(dosPath, "ReadHistory");
  bool first = true;
  while (!reader.Eof()) {
    const std::string_view line = reader.NextLine(250);
    if (first) {
      first = false;
      // Only an exact header makes the file ours. Otherwise reading stops at once and no line is
      // taken or counted as damaged.
      if (line != kHistoryHeader) {
        h.foreign = true;
        break;
      }
      continue;
    }
    if (line.empty()) continue;
    WeekLine w;
    if (ParseWeekLine(line, w))
      h.lines.push_back(std::move(w));
    else
      ++h.damaged;
  }
  reader.Close();
  // An empty file is no history of anybody's; it is taken as a new one.
  if (first) h.foreign = false;
  return h;
}

std::vector<WeekLine> LinesOfWeek(const HubView& view, const std::string& week) {
  std::vector<WeekLine> out;
  for (const BoardRow& b : view.boards) {
    WeekLine w;
    w.week = week;
    w.board = b.board;
    w.written = StampText(b.stamp);
    w.connectDays = b.connectDays;
    w.links = b.links;
    w.echoes = b.echoes;
    w.oldBags = b.staleEchoes;
    out.push_back(std::move(w));
  }
  return out;
}

std::vector<WeekLine> MergeWeek(const std::vector<WeekLine>& old, const std::string& week,
                                const std::vector<WeekLine>& now) {
  std::vector<WeekLine> out;
  std::set<std::pair<std::string, std::int32_t>> seen;
  // The new lines go in first, so they win. Old lines of the same week are all dropped below, even
  // those of a board that now has none.
  for (const WeekLine& w : now)
    if (seen.insert({w.week, w.board}).second) out.push_back(w);
  // Of two lines of one board and week the first stands.
  for (const WeekLine& w : old)
    if (w.week != week && seen.insert({w.week, w.board}).second) out.push_back(w);
  std::sort(out.begin(), out.end(), [](const WeekLine& a, const WeekLine& b) {
    return a.week != b.week ? a.week < b.week : a.board < b.board;
  });
  std::set<std::string> weeks;
  for (const WeekLine& w : out) weeks.insert(w.week);
  // The limit counts the distinct weeks that have lines, not calendar weeks. With 62 weeks held,
  // the iterator moves on by 2 to the third oldest, and the two before it go.
  if (weeks.size() > kKeptWeeks) {
    const std::string first = *std::next(weeks.begin(), weeks.size() - kKeptWeeks);
    std::erase_if(out, [&](const WeekLine& w) { return w.week < first; });
  }
  return out;
}

std::string HistoryText(const std::vector<WeekLine>& lines) {
  std::string out = std::string(kHistoryHeader) + "\r\n";
  for (const WeekLine& w : lines) out += WeekLineText(w) + "\r\n";
  return out;
}

}  // namespace agmap

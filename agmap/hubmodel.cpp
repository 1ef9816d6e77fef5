/*
 * Gathers decoded reports into one model and derives from it the rows the page shows. AddReport is
 * called for each whole file and keeps one report per board, converted by ReportOf. BuildView
 * needs the finished model, because a board's feeds can only be judged when all the reports are
 * in. It collects links and echoes in ordered maps keyed by board pair and echo number, which
 * gives the view its order.
 */
#include "agmap/hubmodel.h"

#include <algorithm>
#include <utility>

namespace agmap {

// kNoBag is a marker and not an age, so it is ruled out before the comparison. A bag of exactly
// kStaleDays is not yet stale.
bool IsStale(std::uint8_t status) { return status != rf::kNoBag && status > kStaleDays; }

AgeGrade GradeOfAge(int days) {
  // Each limit belongs to the milder grade: 7 days is Fresh, 8 to 14 Week, 15 to 30 TwoWeeks, and
  // 31 starts Month.
  if (days < 0 || days == rf::kNoBag || days <= kStaleDays) return AgeGrade::Fresh;
  if (days <= kTwoWeeksDays) return AgeGrade::Week;
  if (days <= kMonthDays) return AgeGrade::TwoWeeks;
  return AgeGrade::Month;
}

const char* GradeClass(AgeGrade grade) {
  static const char* const kClasses[] = {"g0", "g1", "g2", "g3"};
  // The grade's value is the index, so the table must follow the order of AgeGrade.
  return kClasses[static_cast<int>(grade)];
}

const char* GradeText(AgeGrade grade) {
  static const char* const kTexts[] = {"a week or less", "over a week", "over two weeks",
                                       "over a month"};
  return kTexts[static_cast<int>(grade)];
}

// The top value, 999999, is 999/999: three digits of net and three of node.
bool IsBoardKey(std::int32_t key) { return key >= 0 && key <= 999999; }

FileKind KindOfName(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  std::string ext(dot == name.npos ? std::string_view{} : name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // Any other extension, or none, counts as National.
  return ext == "lll" ? FileKind::Local : FileKind::National;
}

namespace {

BoardReport ReportOf(const rf::ReportContents& c, const std::string& file, FileKind kind) {
  BoardReport r;
  r.board = c.board;
  r.stamp = c.stamp;
  r.file = file;
  r.kind = kind;
  // The loop reads sources[i] beside echoes[i], so both lists must run in the same order and
  // length.
  const std::vector<std::int32_t> sources = rf::EchoSources(c);
  for (std::size_t i = 0; i < c.echoes.size(); ++i)
    r.echoes.push_back({c.echoes[i].echo, c.echoes[i].status, sources[i]});
  // The sends of all nodes lie in one list, in node order. If the first two nodes have 2 and 3
  // sends, they own entries 0 to 1 and 2 to 4. The index also moves on for a node that is no real
  // board, or the later nodes would get the wrong entries.
  std::size_t next = 0;
  for (const rf::NodeRecord& n : c.nodes) {
    // A send names its echo by position counted from 1, so 3 means echoes[2]; it must lie within 1
    // and the number of echoes.
    for (std::int16_t k = 0; k < n.sends && next < c.sends.size(); ++k, ++next)
      if (IsBoardKey(n.key))
        r.sends.push_back({n.key, c.echoes[static_cast<std::size_t>(c.sends[next]) - 1].echo});
    if (IsBoardKey(n.key) && n.key != c.board) r.links.push_back(n);
  }
  return r;
}

}  // namespace

void AddReport(HubModel& model, const rf::ReportContents& contents, const std::string& file,
               FileKind kind) {
  (kind == FileKind::Local ? model.localFiles : model.nationalFiles) += 1;
  // The counter was raised just above, so 1 means the first file. It has to set both stamps, as
  // oldestStamp starts at 0 and no later stamp would be smaller.
  const bool first = model.nationalFiles + model.localFiles == 1;
  // Stamps compare as dates: the packed fields run from year down to seconds.
  if (first || contents.stamp > model.newestStamp) model.newestStamp = contents.stamp;
  if (first || contents.stamp < model.oldestStamp) model.oldestStamp = contents.stamp;
  auto it = model.boards.find(contents.board);
  if (it != model.boards.end()) {
    const BoardReport& old = it->second;
    // When stamp and echo count are both equal, the report already held stays.
    const bool newer = contents.stamp > old.stamp ||
                       (contents.stamp == old.stamp && contents.echoes.size() > old.echoes.size());
    if (!newer) return;
  }
  model.boards[contents.board] = ReportOf(contents, file, kind);
}

namespace {

Link& LinkOf(std::map<std::pair<std::int32_t, std::int32_t>, Link>& links, std::int32_t x,
             std::int32_t y) {
  // Both directions share one entry: 5 to 2 and 2 to 5 both give the key (2, 5).
  const auto key = std::minmax(x, y);
  Link& l = links[{key.first, key.second}];
  l.a = key.first;
  l.b = key.second;
  return l;
}

void AddFlow(std::map<std::pair<std::int32_t, std::int32_t>, Link>& links, std::int32_t from,
             std::int32_t to, std::int32_t echo) {
  // The smaller key is a, so a flow from 5 to 2 goes into toA. The sets hold an echo once, even
  // when sender and receiver both report it.
  Link& l = LinkOf(links, from, to);
  (from == l.a ? l.toB : l.toA).insert(echo);
}

}  // namespace

HubView BuildView(const HubModel& model) {
  HubView view;
  std::map<std::pair<std::int32_t, std::int32_t>, Link> links;
  std::map<std::int32_t, EchoRow> echoes;
  std::set<std::int32_t> named;
  // Which reporting board carries which echo, for telling relays from feeds.
  std::set<std::pair<std::int32_t, std::int32_t>> carried;
  // Filled for all boards before the main loop, since a feed may be a board that comes later in
  // the order.
  for (const auto& [key, r] : model.boards)
    for (const EchoAtBoard& e : r.echoes) carried.insert({key, e.echo});

  for (const auto& [key, r] : model.boards) {
    BoardRow row;
    row.board = key;
    row.stamp = r.stamp;
    row.file = r.file;
    row.echoes = static_cast<int>(r.echoes.size());
    row.sends = static_cast<int>(r.sends.size());
    for (const rf::NodeRecord& n : r.links) {
      named.insert(n.key);
      Link& l = LinkOf(links, key, n.key);
      l.days = std::max(l.days, static_cast<int>(n.days));
      // A node with no connect days still has its Link, but does not count among the board's
      // links.
      if (n.days > 0) {
        ++row.links;
        row.connectDays += n.days;
      }
    }
    for (const EchoAtBoard& e : r.echoes) {
      EchoRow& er = echoes[e.echo];
      er.echo = e.echo;
      er.carriers.push_back({key, e.status, e.source});
      const bool stale = IsStale(e.status);
      // No bag becomes -1, below any real age, so the maximum passes over it.
      const int age = e.status == rf::kNoBag ? -1 : e.status;
      er.oldest = std::max(er.oldest, age);
      row.oldest = std::max(row.oldest, age);
      if (stale) {
        er.stale = true;
        ++row.staleEchoes;
      }
      if (e.source == rf::kSponsoredKey) {
        ++row.sponsored;
        er.sources.insert(key);
      } else if (e.source == rf::kNoSourceKey || !IsBoardKey(e.source)) {
        ++row.noSource;
      } else if (e.source != key) {
        ++row.fed;
        named.insert(e.source);
        AddFlow(links, e.source, key, e.echo);
        if (stale) {
          Link& l = LinkOf(links, e.source, key);
          l.stale = true;
          l.oldest = std::max(l.oldest, age);
        }
        // A feed that reports the echo itself only relays it; one that does not is where the echo
        // enters the reporting net.
        if (!carried.contains({e.source, e.echo})) er.sources.insert(e.source);
      }
    }
    for (const Send& s : r.sends) {
      named.insert(s.to);
      if (s.to != key) AddFlow(links, key, s.to, s.echo);
    }
    view.boards.push_back(row);
  }
  for (std::int32_t k : named)
    if (!model.boards.contains(k)) view.otherBoards.push_back(k);
  for (auto& [k, l] : links) view.links.push_back(std::move(l));
  for (auto& [k, e] : echoes) {
    e.noSource = e.sources.empty();
    view.echoes.push_back(std::move(e));
  }
  return view;
}

}  // namespace agmap

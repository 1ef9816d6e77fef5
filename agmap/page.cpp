/*
 * Builds the whole page as one string of HTML with its style, script and maps inline. RenderPage
 * gathers the problems first, then has the sections append to the same string in page order. The
 * sections are tied together by ids: links written in one lead to rows, lists or figures written
 * in another, and the script finds its elements by the same ids, classes and data attributes, so
 * both ends must change together. The model and the view must be set, while node list, history and
 * echo titles may be absent, and the parts that rest on them are then left out or stay empty.
 */
#include "agmap/page.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "agmap/html.h"
#include "agmap/netmap.h"
#include "agmap/version.h"

namespace agmap {

namespace {

// The class names here are shared with the markup below and with the script, which opens an echo
// group by adding "open" to its tbody. The order of the stale row rules matters: the ones for
// grades 1 and 2 are no more specific than the tr.stale rule, so they override its red border only
// because they come after it.
constexpr char kStyle[] = R"(
body{font:14px/1.4 Helvetica,Arial,sans-serif;margin:1em 2em;color:#1d2733;background:#fbfbf8}
h1{font-size:1.5em;margin:0}h2{font-size:1.25em;margin:1.4em 0 .5em;border-bottom:2px solid #2c4f77}
h3{font-size:1em;margin:.8em 0 .3em}
.made{color:#5b6675;margin:0 0 .4em}
nav.jump{margin:0 0 .6em}nav.jump a{margin-right:1.2em}
a{color:#1f5a99}
table{border-collapse:collapse;margin:.4em 0}th,td{padding:.2em .6em;border-bottom:1px solid #d7dce2;text-align:left;vertical-align:top}
table.sortable thead th{cursor:pointer;background:#e9eef4;position:sticky;top:0}
table.sortable th[aria-sort=ascending]::after{content:" \25B2"}table.sortable th[aria-sort=descending]::after{content:" \25BC"}
td.n{text-align:right}.facts th{background:none;font-weight:normal;color:#5b6675}
.facts{float:left;margin-right:3em}#week::after{content:"";display:block;clear:both}
.flag{display:inline-block;padding:0 .4em;border-radius:3px;font-size:.85em;margin-right:.3em}
.flag.nosource{background:#fbe3a6;color:#5c4100}.flag.old{background:#f6c5a8;color:#6b1a0c}
.g1{background:#fbe6a2}.g2{background:#f5b27a}.g3{background:#e8604c;color:#fff}
.age{display:inline-block;padding:0 .35em;border-radius:3px;white-space:nowrap}
tr.stale td:first-child{border-left:4px solid #c0392b}tr[data-grade="1"] td:first-child{border-left-color:#e2b93b}
tr[data-grade="2"] td:first-child{border-left-color:#d9731f}
.ages span{white-space:nowrap;margin-right:.5em;font-size:.9em}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(15em,1fr));gap:.8em}
.card{border:1px solid #d7dce2;border-radius:4px;background:#fff;padding:.4em .8em}
.card h3{margin:.2em 0}.card ul{margin:.2em 0;padding-left:1.1em}.card li{margin:.1em 0}
.card .count{font-size:1.4em;font-weight:bold;margin-right:.2em}.card.ok .count{color:#2e7d32}
.card.bad .count{color:#a3341f}
.legend span{margin-right:1.2em;white-space:nowrap}
.key{display:inline-block;width:1.6em;height:.9em;vertical-align:middle;margin-right:.3em;border:1px solid #2c4f77;border-radius:3px}
.note{color:#4a5563;max-width:60em}
figure.map{margin:.6em 0 1em}figure.map figcaption{font-weight:bold;margin:.2em 0}
.frame{overflow:auto;max-height:80vh;border:1px solid #d7dce2;background:#fff}
.frame svg{display:block;max-width:100%;height:auto;margin:auto}
.zoom button{margin-right:.3em}
svg g.node:target path,svg g.node:target polygon{stroke:#e67e22;stroke-width:5}
tr:target td{background:#fff3cd}
ul.missing{columns:3 16em}
tbody.rest tr.e{display:none}tbody.rest.open tr.e{display:table-row}
tbody.rest th{background:#f2f5f8;font-weight:normal}
svg.spark{vertical-align:middle}svg.spark circle.miss{fill:#fff;stroke:#a3341f}
@media print{
body{margin:0;font-size:11px}nav.jump,#map,#echoes,.zoom,button{display:none}
table.sortable thead th{position:static}
}
)";

// Sorts a table by the column whose heading is clicked (numbers by their
// data-v value, each body on its own); opens the echo groups; zooms a map.
constexpr char kScript[] = R"(
document.querySelectorAll("table.sortable thead th").forEach(function (th) {
  th.addEventListener("click", function () {
    var table = th.closest("table"), col = th.cellIndex;
    var up = th.getAttribute("aria-sort") !== "ascending";
    table.querySelectorAll("thead th").forEach(function (h) { h.removeAttribute("aria-sort"); });
    th.setAttribute("aria-sort", up ? "ascending" : "descending");
    function key(r) {
      var c = r.cells[col], v = c.getAttribute("data-v");
      return v !== null ? Number(v) : c.textContent;
    }
    Array.prototype.forEach.call(table.tBodies, function (body) {
      var rows = Array.prototype.filter.call(body.rows, function (r) { return r.cells.length > col && r.cells[0].tagName === "TD"; });
      rows.sort(function (a, b) {
        var x = key(a), y = key(b);
        var d = typeof x === "number" ? x - y : x.localeCompare(y);
        return up ? d : -d;
      });
      rows.forEach(function (r) { body.appendChild(r); });
    });
  });
});
document.querySelectorAll("button[data-group]").forEach(function (b) {
  b.addEventListener("click", function () { b.closest("tbody").classList.toggle("open"); });
});
var all = document.getElementById("show-all");
if (all) all.addEventListener("click", function () {
  var rest = document.querySelectorAll("tbody.rest"), open = !rest[0] || !rest[0].classList.contains("open");
  rest.forEach(function (t) { t.classList.toggle("open", open); });
});
document.querySelectorAll(".zoom button").forEach(function (b) {
  b.addEventListener("click", function () {
    var svg = document.getElementById(b.parentNode.getAttribute("data-map")).querySelector("svg");
    if (b.value === "fit") { svg.style.width = ""; svg.style.maxWidth = ""; return; }
    var now = svg.getBoundingClientRect().width;
    svg.style.maxWidth = "none";
    svg.style.width = Math.max(200, Math.min(20000, now * Number(b.value))) + "px";
  });
});
function openTarget() {
  var t = location.hash && document.getElementById(decodeURIComponent(location.hash.slice(1)));
  if (t && t.closest("tbody.rest")) t.closest("tbody.rest").classList.add("open");
  if (t && t.scrollIntoView && t.closest("svg")) t.scrollIntoView({block: "center", inline: "center"});
}
window.addEventListener("hashchange", openTarget);
openTarget();
)";

// Items a problem card lists before "and N more".
constexpr std::size_t kCardItems = 8;

// The script compares data-v as a number. Without it the cell would sort as text, with 14 before
// 2.
std::string Num(long v) {
  return "<td class=\"n\" data-v=\"" + std::to_string(v) + "\">" + std::to_string(v) + "</td>";
}

// Takes finished HTML, since some callers pass links: plain text must go through HtmlEscape first.
std::string Cell(const std::string& escaped) { return "<td>" + escaped + "</td>"; }

// The id goes on the value's cell, not on the row, so the bare value can be looked up by it; it
// must be unique on the page.
std::string Fact(const char* what, const std::string& escaped, const char* id) {
  return std::string("<tr><th>") + what + "</th><td id=\"" + id + "\">" + escaped + "</td></tr>\n";
}

// A negative age stands for no bag at all, while 0 is a real age and gives "0d".
std::string AgeText(int days) { return days < 0 ? "no bag" : std::to_string(days) + "d"; }

// An age with its grade's colour.
std::string AgeSpan(int days) {
  const AgeGrade g = GradeOfAge(days);
  // Fresh ages stay plain text, so that colour marks just the ages that have a higher grade.
  if (g == AgeGrade::Fresh) return AgeText(days);
  return std::string("<span class=\"age ") + GradeClass(g) + "\" title=\"" + GradeText(g) +
         "\">" + AgeText(days) + "</span>";
}

// Leads to the id that BoardSection puts on the board's table row, not to its node on the map.
std::string BoardLink(std::int32_t key) {
  return "<a href=\"#" + BoardAnchor(key) + "\">" + NodeText(key) + "</a>";
}

// The target is the row id set by EchoRowHtml. That row may lie in a closed group, in which case
// the script's openTarget opens the group when the link is followed.
std::string EchoLink(std::int32_t echo) {
  return "<a href=\"#" + EchoText(echo) + "\">" + EchoText(echo) + "</a>";
}

// Takes its colours from the functions the map uses, so the swatches match the nodes. The text is
// GradeText, the same as in the tooltip of AgeSpan.
std::string GradeLegend() {
  std::string out = "<p class=\"legend\">Oldest bag: ";
  for (AgeGrade g : {AgeGrade::Fresh, AgeGrade::Week, AgeGrade::TwoWeeks, AgeGrade::Month})
    out += std::string("<span><i class=\"key\" style=\"background:") + GradeFill(g) +
           ";border-color:" + GradeLine(g) + "\"></i>" + GradeText(g) + "</span>";
  return out + "</p>\n";
}

// The weeks of the history a board's sparkline spans: the last kShownWeeks
// weeks in which agmap ran, up to this one.
std::vector<std::string> ShownWeeks(const PageInput& in) {
  // The set drops duplicates and sorts the weeks as text, so the week strings must sort in the
  // order of time.
  std::set<std::string> all;
  if (in.history)
    for (const WeekLine& w : *in.history)
      if (w.week <= in.week) all.insert(w.week);
  // This week goes in even when the history has no line for it yet; as later weeks were skipped
  // above, it is the last one.
  all.insert(in.week);
  std::vector<std::string> weeks(all.begin(), all.end());
  // Drops the oldest weeks from the front: under a limit of 12, a list of 15 weeks loses its first
  // 3.
  if (weeks.size() > kShownWeeks) weeks.erase(weeks.begin(), weeks.end() - kShownWeeks);
  return weeks;
}

using Weeks = std::map<std::int32_t, std::map<std::string, const WeekLine*>>;

// The map points into the history itself, so it is good only as long as the history is neither
// freed nor changed. A second line for the same board and week replaces the first.
Weeks WeeksByBoard(const PageInput& in) {
  Weeks out;
  if (in.history)
    for (const WeekLine& w : *in.history) out[w.board][w.week] = &w;
  return out;
}

// Connect days week by week since the board first shows in the weeks shown:
// a dot for each week it reported, a ring on the line for each it did not.
std::string Sparkline(const std::vector<std::string>& weeks,
                      const std::map<std::string, const WeekLine*>& lines) {
  // Weeks before the board's first line get no mark, so a new board does not look like one that
  // failed to report.
  std::size_t first = 0;
  while (first < weeks.size() && !lines.contains(weeks[first])) ++first;
  // With no line in the weeks shown there is nothing to draw, and the caller's cell stays empty.
  if (first == weeks.size()) return {};
  // The scale reaches at least 7, so a board with few connect days stays low instead of filling
  // the height. It takes in the board's weeks outside the range shown too, and starting above 0
  // keeps the division below valid.
  int top = 7;
  for (const auto& [week, w] : lines) top = std::max(top, w->connectDays);
  constexpr int kStep = 12, kHeight = 22;
  const std::size_t width = weeks.size() * kStep;
  std::string title, dots, line;
  for (std::size_t i = first; i < weeks.size(); ++i) {
    // The middle of the week's 12 wide column: 6 for the first week, 18 for the second. It counts
    // from the start of the range, not from the board's first week, so the same week lines up from
    // row to row.
    const int x = static_cast<int>(i) * kStep + kStep / 2;
    auto it = lines.find(weeks[i]);
    title += (title.empty() ? "" : "; ") + weeks[i] + ": ";
    // A missed week puts a ring at the bottom but adds no point to the line, which therefore runs
    // straight from the last reported week to the next one.
    if (it == lines.end()) {
      title += "no report";
      dots += "<circle class=\"miss\" cx=\"" + std::to_string(x) + "\" cy=\"" +
              std::to_string(kHeight - 4) + "\" r=\"2.5\"/>";
      continue;
    }
    const int days = it->second->connectDays;
    // SVG counts y downwards, so more days give a smaller y, from 18 for no days up to 4 for the
    // top. With top 7, 3 days give 22 - 4 - 3 * 14 / 7 = 12. Multiplying before dividing keeps the
    // integer division from losing the fraction.
    const int y = kHeight - 4 - days * (kHeight - 8) / top;
    title += std::to_string(days) + " connect days";
    dots += "<circle cx=\"" + std::to_string(x) + "\" cy=\"" + std::to_string(y) +
            "\" r=\"2.5\" fill=\"#2c4f77\"/>";
    line += std::to_string(x) + "," + std::to_string(y) + " ";
  }
  return "<svg class=\"spark\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(kHeight) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(kHeight) + "\" role=\"img\"><title>" + title +
         "</title><polyline fill=\"none\" stroke=\"#8aa2bf\" points=\"" + line + "\"/>" + dots +
         "</svg>";
}

// The boards of the history's week before this one that sent nothing now.
std::vector<std::int32_t> StoppedBoards(const PageInput& in) {
  std::vector<std::int32_t> out;
  if (!in.history) return out;
  std::string before;
  // Finds the latest recorded week before this one, which need not be the calendar week before: if
  // agmap skipped a week, the comparison is with the last week on record.
  for (const WeekLine& w : *in.history)
    if (w.week < in.week) before = std::max(before, w.week);
  // In the first week on record there is nothing to compare with, so no board counts as stopped.
  if (before.empty()) return out;
  for (const WeekLine& w : *in.history)
    if (w.week == before && !in.model->boards.contains(w.board)) out.push_back(w.board);
  return out;
}

// What FindProblems found, shared by the problem cards and the week section so that their counts
// agree. The pointers lead into the node list and the view of the PageInput, which must outlive
// this.
struct Problems {
  std::vector<const ListedBoard*> missing;
  std::vector<std::int32_t> stopped;
  std::vector<const EchoRow*> noSource;
  struct Bag {
    int days;
    std::int32_t echo, board;
  };
  std::vector<Bag> oldBags;  // worst first
  std::vector<const Link*> down;  // links between two reporting boards, no connect all week
};

Problems FindProblems(const PageInput& in) {
  Problems p;
  // Without a node list this stays empty, which does not mean that all boards reported; the
  // sections therefore test in.nodelist before they show the count.
  if (in.nodelist)
    for (const ListedBoard& b : *in.nodelist)
      if (!in.model->boards.contains(b.key)) p.missing.push_back(&b);
  p.stopped = StoppedBoards(in);
  for (const EchoRow& e : in.view->echoes) {
    // An echo can appear under both problems, and it adds one old bag for each board whose bag is
    // stale: three such boards make three entries.
    if (e.noSource) p.noSource.push_back(&e);
    for (const Carrier& c : e.carriers)
      if (IsStale(c.status)) p.oldBags.push_back({c.status, e.echo, c.board});
  }
  // Being stable, the sort keeps bags of equal age in the view's order of echoes and carriers.
  std::stable_sort(p.oldBags.begin(), p.oldBags.end(),
                   [](const Problems::Bag& a, const Problems::Bag& b) { return a.days > b.days; });
  // Both boards must have reported. A link to a board that is merely named by others is not
  // counted as down.
  for (const Link& l : in.view->links)
    if (l.days == 0 && in.model->boards.contains(l.a) && in.model->boards.contains(l.b))
      p.down.push_back(&l);
  return p;
}

// The item function turns one entry into finished HTML and does its own escaping. The count is of
// all entries even though the list is cut: 11 items show 8 and "and 3 more", while exactly 8 show
// no such line. An empty list gives the "ok" card with a bare 0.
template <typename T, typename F>
std::string Card(const char* id, const char* what, const std::vector<T>& items,
                 const std::string& more, F item) {
  std::string out = std::string("<div class=\"card ") + (items.empty() ? "ok" : "bad") +
                    "\" id=\"" + id + "\"><h3><span class=\"count\">" +
                    std::to_string(items.size()) + "</span>" + what + "</h3>";
  if (!items.empty()) {
    out += "<ul>";
    for (std::size_t i = 0; i < items.size() && i < kCardItems; ++i)
      out += "<li>" + item(items[i]) + "</li>";
    if (items.size() > kCardItems)
      out += "<li><a href=\"" + more + "\">and " + std::to_string(items.size() - kCardItems) +
             " more</a></li>";
    out += "</ul>";
  }
  return out + "</div>\n";
}

void ProblemSection(const PageInput& in, const Problems& p, std::string& out) {
  out += "<section id=\"problems\">\n<h2>What needs you this week</h2>\n<div class=\"cards\">\n";
  // Left out without a node list, as a 0 here would read as a full report. The "#missing" list is
  // written by WeekSection whenever a board is missing, so the "more" link has its target.
  if (in.nodelist)
    out += Card("problem-missing", " of the node list did not report", p.missing, "#missing",
                [](const ListedBoard* b) {
                  return NodeText(b->key) + (b->sysop.empty() ? "" : " " + HtmlEscape(b->sysop));
                });
  // A stopped board sent no report, so its link goes to its entry in the week section's list. The
  // "-stopped" suffix must match the id written there and keeps it distinct from the id of a
  // board's row.
  out += Card("problem-stopped", " stopped reporting since last week", p.stopped, "#stopped",
              [](std::int32_t k) { return "<a href=\"#" + BoardAnchor(k) + "-stopped\">" +
                                          NodeText(k) + "</a>"; });
  out += Card("problem-nosource", " echoes with no source", p.noSource, "#echoes",
              [](const EchoRow* e) { return EchoLink(e->echo); });
  out += Card("problem-oldbags", " bags older than a week", p.oldBags, "#echoes",
              [](const Problems::Bag& b) {
                // The age comes first because the entries are sorted by it; the echo and the board
                // each link to their own table row.
                return AgeSpan(b.days) + " " + EchoLink(b.echo) + " at " + BoardLink(b.board);
              });
  out += Card("problem-down", " links down all week", p.down, "#boards", [](const Link* l) {
    return BoardLink(l->a) + " &ndash; " + BoardLink(l->b);
  });
  out += "</div>\n" + GradeLegend() + "</section>\n";
}

void WeekSection(const PageInput& in, const Problems& p, std::string& out) {
  const HubModel& m = *in.model;
  const HubView& v = *in.view;
  // An empty week gives the plain heading "The week".
  out += "<section id=\"week\">\n<h2>The week" + (in.week.empty() ? "" : " of " + in.week) +
         "</h2>\n<table class=\"facts\">\n";
  out += Fact("Boards reported", std::to_string(v.boards.size()), "boards-reported");
  out += Fact("National files (.rrr)", std::to_string(m.nationalFiles), "national-files");
  out += Fact("Local files (.lll)", std::to_string(m.localFiles), "local-files");
  out += Fact("Damaged files passed over", std::to_string(m.damagedFiles), "damaged-files");
  out += Fact("Newest file", StampText(m.newestStamp), "newest-file");
  out += Fact("Oldest file", StampText(m.oldestStamp), "oldest-file");
  out += Fact("Boards named but not reporting", std::to_string(v.otherBoards.size()),
              "named-boards");
  out += "</table>\n";
  if (in.nodelist) {
    out += "<h3>Boards of the node list that did not report: <span id=\"missing-count\">" +
           std::to_string(p.missing.size()) + "</span> of " + std::to_string(in.nodelist->size()) +
           "</h3>\n";
    // The id "missing" is what the problem card's "more" link points to.
    if (!p.missing.empty()) {
      out += "<ul class=\"missing\" id=\"missing\">\n";
      for (const ListedBoard* b : p.missing)
        out += "<li data-board=\"" + NodeText(b->key) + "\">" + NodeText(b->key) +
               (b->sysop.empty() ? "" : " " + HtmlEscape(b->sysop)) + "</li>\n";
      out += "</ul>\n";
    }
  }
  if (!p.stopped.empty()) {
    // The history is looked through here only when there are stopped boards to draw.
    const std::vector<std::string> weeks = ShownWeeks(in);
    const Weeks byBoard = WeeksByBoard(in);
    out += "<h3>Boards that reported the week before and not this one: " +
           std::to_string(p.stopped.size()) + "</h3>\n<ul class=\"missing\" id=\"stopped\">\n";
    for (std::int32_t k : p.stopped) {
      auto it = byBoard.find(k);
      // The sparkline is shown here because the board's own row, where it would otherwise stand,
      // is for boards that reported.
      out += "<li id=\"" + BoardAnchor(k) + "-stopped\" data-board=\"" + NodeText(k) + "\">" +
             NodeText(k) + " " + (it == byBoard.end() ? "" : Sparkline(weeks, it->second)) +
             "</li>\n";
    }
    out += "</ul>\n";
  }
  out += "</section>\n";
}

void MapSection(const PageInput& in, std::string& out) {
  out += "<section id=\"map\">\n<h2>The map</h2>\n" + GradeLegend() +
         "<p class=\"legend\">"
         "<span><i class=\"key\" style=\"border-style:dashed;border-color:#8a8a8a\"></i>"
         "named by others, no report</span>"
         "<span><i class=\"key\" style=\"border-style:dotted;border-color:#8a8a8a\"></i>"
         "board of another net (a link to its node)</span>"
         "<span>line width: connect days; dashed: no connect; colour: oldest bag fed over it; "
         "arrows: echo flow</span></p>\n"
         "<p class=\"note\">A board's node leads to its row; the board's number in its row leads "
         "back. Each map fits the width; the buttons above it zoom it within its frame.</p>\n";
  // No maps at all gives one message here; a single map that failed has an empty svg and gets its
  // message in its own figure below, so the other maps still show.
  if (in.maps.empty()) {
    out += "<p class=\"maperror\">The map could not be drawn: " + HtmlEscape(in.mapError) +
           ".</p>\n";
  } else if (in.maps.size() > 1) {
    out += "<p class=\"jump\">Maps: ";
    // Starts at 1 because the first map follows directly below and needs no link.
    for (std::size_t i = 1; i < in.maps.size(); ++i)
      out += "<a href=\"#" + in.maps[i].id + "\">" + HtmlEscape(in.maps[i].title) + "</a> ";
    out += "</p>\n";
  }
  for (const DrawnMap& m : in.maps) {
    out += "<figure class=\"map\" id=\"" + m.id + "\">";
    if (!m.title.empty()) out += "<figcaption>" + HtmlEscape(m.title) + "</figcaption>";
    // The script finds the svg through data-map, which must equal the figure's id. A button's
    // value is the factor applied to the present width: 600 becomes 900 with "+", and "-" brings
    // it back to about 600. "fit" clears the width instead.
    out += "<div class=\"zoom\" data-map=\"" + m.id +
           "\"><button type=\"button\" value=\"fit\">fit</button>"
           "<button type=\"button\" value=\"0.6667\">&minus;</button>"
           "<button type=\"button\" value=\"1.5\">+</button></div>";
    // The svg goes in unescaped because it is markup, whereas the title and the error are text and
    // are escaped.
    if (m.svg.empty())
      out += "<p class=\"maperror\">The map could not be drawn: " + HtmlEscape(in.mapError) +
             ".</p>";
    else
      out += "<div class=\"frame\">\n" + m.svg + "</div>";
    out += "</figure>\n";
  }
  out += "</section>\n";
}

void BoardSection(const PageInput& in, std::string& out) {
  const HubView& v = *in.view;
  // Points at the names in the node list instead of copying them, for lookup by board in the rows
  // below.
  std::map<std::int32_t, const std::string*> sysops;
  if (in.nodelist)
    for (const ListedBoard& b : *in.nodelist) sysops[b.key] = &b.sysop;
  // Worked out once for the whole table, since each row draws from the same weeks and history.
  const std::vector<std::string> weeks = ShownWeeks(in);
  const Weeks byBoard = WeeksByBoard(in);
  out += "<section id=\"boards\">\n<h2>Boards: " + std::to_string(v.boards.size()) +
         "</h2>\n<table class=\"sortable\" id=\"board-table\">\n<thead><tr><th>Board</th>";
  // The rows below add their sysop cell under the same condition. Both must change together, or
  // the cells after it shift against their headings, and the script, which sorts by column
  // position, would use the wrong ones.
  if (in.nodelist) out += "<th>Sysop</th>";
  out += "<th>File</th><th>Written</th><th>Links</th>"
         "<th title=\"days with a mail session, counted per link and summed\">Connect days</th>"
         "<th>Echoes</th><th>Fed by others</th><th>Sends</th><th>Sponsored</th><th>No source</th>"
         "<th>Old bags</th><th>Oldest bag</th><th title=\"connect days of the last " +
         std::to_string(kShownWeeks) + " weeks\">Weeks</th></tr></thead>\n<tbody>\n";
  for (const BoardRow& b : v.boards) {
    // The row id is the target of BoardLink, and the first cell leads to the board's node on the
    // map. A row gets its class and grade only when it has stale echoes; the style sheet turns
    // them into the coloured left border.
    out += "<tr id=\"" + BoardAnchor(b.board) + "\" data-board=\"" + NodeText(b.board) + "\"" +
           (b.staleEchoes > 0 ? " class=\"stale\" data-grade=\"" +
                                    std::to_string(static_cast<int>(GradeOfAge(b.oldest))) + "\""
                              : "") +
           "><td><a href=\"#" +
           NodeAnchor(b.board) + "\">" + NodeText(b.board) + "</a></td>";
    if (in.nodelist) {
      auto it = sysops.find(b.board);
      out += Cell(it == sysops.end() ? "" : HtmlEscape(*it->second));
    }
    auto hist = byBoard.find(b.board);
    // The stamp goes into data-v so that "Written" sorts by its number and not by the text shown.
    // The cells must keep the order of the headings above.
    out += Cell(HtmlEscape(b.file)) + "<td data-v=\"" + std::to_string(b.stamp) + "\">" +
           StampText(b.stamp) + "</td>" + Num(b.links) + Num(b.connectDays) + Num(b.echoes) +
           Num(b.fed) + Num(b.sends) + Num(b.sponsored) + Num(b.noSource) + Num(b.staleEchoes) +
           "<td class=\"n\" data-v=\"" + std::to_string(b.oldest) + "\">" + AgeSpan(b.oldest) +
           "</td><td class=\"weeks\">" +
           (hist == byBoard.end() ? "" : Sparkline(weeks, hist->second)) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n"
         "<p class=\"note\" id=\"connect-days\">Connect days: for each link, the days of the "
         "week on which the two boards had a mail session (at most 7), summed over the board's "
         "links; a board with two links up every day has 14. The last weeks show a dot for "
         "each week's connect days and a ring for a week without a report.</p>\n</section>\n";
}

// Decides whether an echo stands in the open list at the top or in a closed group; the two
// conditions are the ones that give a row its flags.
bool Flagged(const EchoRow& e) { return e.noSource || e.stale; }

// With rest set, the row gets the class "e", which the style sheet hides until the row's group is
// opened.
std::string EchoRowHtml(const PageInput& in, const EchoRow& e, bool rest) {
  std::string sources;
  for (std::int32_t s : e.sources) sources += (sources.empty() ? "" : " ") + BoardLink(s);
  std::string ages;
  for (const Carrier& c : e.carriers) {
    // A carrier's status is its bag's age in days except for kNoBag, which is turned into the -1
    // that AgeText shows as "no bag".
    const int days = c.status == rf::kNoBag ? -1 : c.status;
    ages += "<span>" + NodeText(c.board) + ": " + AgeSpan(days) + "</span>";
  }
  std::string flags;
  if (e.noSource) flags += "<span class=\"flag nosource\">no source</span>";
  if (e.stale) flags += "<span class=\"flag old\">bags older than a week</span>";
  std::string row = "<tr id=\"" + EchoText(e.echo) + "\" data-echo=\"" + EchoText(e.echo) + "\"" +
                    (rest ? " class=\"e\"" : "") + ">" + Cell(EchoText(e.echo));
  // Depends on the same condition as the Title heading. An echo without a known title still gets
  // an empty cell, which keeps the columns in line.
  if (in.echoTitles) {
    auto it = in.echoTitles->find(e.echo);
    row += Cell(it == in.echoTitles->end() ? "" : HtmlEscape(it->second));
  }
  return row + Cell(sources) + Num(static_cast<long>(e.carriers.size())) +
         "<td class=\"n\" data-v=\"" + std::to_string(e.oldest) + "\">" + AgeSpan(e.oldest) +
         "</td><td class=\"ages\">" + ages + "</td><td class=\"flags\">" + flags + "</td></tr>\n";
}

void EchoSection(const PageInput& in, std::string& out) {
  const HubView& v = *in.view;
  std::vector<const EchoRow*> flagged;
  std::map<std::int32_t, std::vector<const EchoRow*>> groups;
  // Each echo goes to exactly one place. Integer division by 1000 gives the group, so echo 12045
  // falls in group 12, and the map keeps the groups in number order.
  for (const EchoRow& e : v.echoes) {
    if (Flagged(e))
      flagged.push_back(&e);
    else
      groups[e.echo / 1000].push_back(&e);
  }
  // Echoes without a source come first whatever their age, then the oldest bag decides: one
  // without a source at 2 days stands before a sourced one at 30.
  std::stable_sort(flagged.begin(), flagged.end(), [](const EchoRow* a, const EchoRow* b) {
    return a->noSource != b->noSource ? a->noSource : a->oldest > b->oldest;
  });
  // The width of the group heading rows. It must equal the number of headings below: six, and one
  // more with titles.
  const int columns = in.echoTitles ? 7 : 6;
  out += "<section id=\"echoes\">\n<h2>Echoes: " + std::to_string(v.echoes.size()) +
         "</h2>\n<p class=\"note\">The " + std::to_string(flagged.size()) +
         " flagged echoes first; the others by group, each opened by its button. "
         "<button type=\"button\" id=\"show-all\">show all</button></p>\n"
         "<table class=\"sortable\" id=\"echo-table\">\n<thead><tr><th>Echo</th>";
  if (in.echoTitles) out += "<th>Title</th>";
  out += "<th>Source board(s)</th><th>Boards</th><th>Oldest bag</th>"
         "<th>Oldest bag per board</th><th>Flags</th></tr></thead>\n<tbody>\n";
  for (const EchoRow* e : flagged) out += EchoRowHtml(in, *e, false);
  out += "</tbody>\n";
  for (const auto& [group, rows] : groups) {
    // Names the group by the first three characters of the text of its echo number 0: for group
    // 12, that of echo 12000.
    const std::string name = EchoText(group * 1000).substr(0, 3);
    // Each group is a tbody of its own because the script sorts body by body, which keeps echoes
    // within their group. The button sits in a th, so the script's test for a leading TD leaves
    // this row out of the sort and it stays on top.
    out += "<tbody class=\"rest\"><tr><th colspan=\"" + std::to_string(columns) +
           "\"><button type=\"button\" data-group=\"" + name + "\">" + name + ": " +
           std::to_string(rows.size()) + (rows.size() == 1 ? " echo" : " echoes") +
           " without a flag</button></th></tr>\n";
    for (const EchoRow* e : rows) out += EchoRowHtml(in, *e, true);
    out += "</tbody>\n";
  }
  out += "</table>\n</section>\n";
}

}  // namespace

// Only builds the string and writes no file. The maps must already be drawn and stand in the
// input, as they are placed on the page as they are.
std::string RenderPage(const PageInput& in) {
  const HubModel& m = *in.model;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>The net's mail week</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>The net's mail week</h1>\n<p class=\"made\">Made " +
         StampText(dos::PackStamp(in.made)) + " by " + kProgramName + " " + kVersion + " from " +
         std::to_string(m.nationalFiles + m.localFiles) + " report files of " +
         std::to_string(m.boards.size()) + " boards.</p>\n"
         "<nav class=\"jump\"><a href=\"#problems\">What needs you</a><a href=\"#week\">The week</a>"
         "<a href=\"#boards\">Boards</a><a href=\"#map\">Map</a><a href=\"#echoes\">Echoes</a></nav>\n";
  // Found once and handed to both sections that show problems, so the cards and the lists they
  // link to hold the same entries.
  const Problems problems = FindProblems(in);
  ProblemSection(in, problems, out);
  WeekSection(in, problems, out);
  BoardSection(in, out);
  MapSection(in, out);
  EchoSection(in, out);
  // The script looks up its tables, buttons and the link target as soon as it runs, so it must
  // come after the sections; placed in the head it would find none of them.
  out += "<script>";
  out += kScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace agmap

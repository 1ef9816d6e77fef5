/*
 * Builds the whole page as one string, with style, script and map inline. RenderPage writes the
 * head and then calls the four section functions in page order, each appending to the same string.
 * They only read the PageInput: model and view must be set, while the node list may be null and
 * the map may be empty. Text from files is escaped where it is put in, because the small cell
 * helpers add their tags without escaping.
 */
#include "agmap/page.h"

#include <algorithm>
#include <map>

#include "agmap/html.h"
#include "agmap/version.h"

namespace agmap {

namespace {

// The class names here are the ones the section functions write, so a rename has to be made in
// both places. The text goes into the style element unescaped.
constexpr char kStyle[] = R"(
body{font:14px/1.4 Helvetica,Arial,sans-serif;margin:1.5em 2em;color:#1d2733;background:#fbfbf8}
h1{font-size:1.6em;margin:0 0 .2em}h2{font-size:1.25em;margin:1.6em 0 .5em;border-bottom:2px solid #2c4f77}
.made{color:#5b6675;margin:0 0 1em}
table{border-collapse:collapse;margin:.4em 0}th,td{padding:.2em .6em;border-bottom:1px solid #d7dce2;text-align:left;vertical-align:top}
table.sortable th{cursor:pointer;background:#e9eef4;position:sticky;top:0}
table.sortable th[aria-sort=ascending]::after{content:" \25B2"}table.sortable th[aria-sort=descending]::after{content:" \25BC"}
td.n{text-align:right}.facts th{background:none;font-weight:normal;color:#5b6675}
.flag{display:inline-block;padding:0 .4em;border-radius:3px;font-size:.85em;margin-right:.3em}
.flag.nosource{background:#fbe3a6;color:#5c4100}.flag.old{background:#f6c5a8;color:#6b1a0c}
tr.stale td:first-child{border-left:4px solid #c0392b}
.ages span{white-space:nowrap;margin-right:.5em;font-size:.9em}.ages span.old{color:#a3341f;font-weight:bold}
.map{overflow:auto;max-height:88vh;border:1px solid #d7dce2;background:#fff;padding:.5em}
.map svg{display:block;margin:auto;max-width:none;height:auto}
.legend span{margin-right:1.2em}.key{display:inline-block;width:1.6em;height:.9em;vertical-align:middle;margin-right:.3em;border:1px solid #2c4f77;border-radius:3px}
ul.missing{columns:3 16em}
)";

// Sorts a table by the column whose heading is clicked; numbers sort by
// their data-v value.
constexpr char kScript[] = R"(
document.querySelectorAll("table.sortable th").forEach(function (th) {
  th.addEventListener("click", function () {
    var table = th.closest("table"), body = table.tBodies[0], col = th.cellIndex;
    var up = th.getAttribute("aria-sort") !== "ascending";
    table.querySelectorAll("th").forEach(function (h) { h.removeAttribute("aria-sort"); });
    th.setAttribute("aria-sort", up ? "ascending" : "descending");
    function key(r) {
      var c = r.cells[col], v = c.getAttribute("data-v");
      return v !== null ? Number(v) : c.textContent;
    }
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (a, b) {
      var x = key(a), y = key(b);
      var d = typeof x === "number" ? x - y : x.localeCompare(y);
      return up ? d : -d;
    });
    rows.forEach(function (r) { body.appendChild(r); });
  });
});
)";

// The value appears twice: as text for the reader and in data-v, which makes the script sort the
// column as numbers. Without it 10 would come before 9.
std::string Num(long v) {
  return "<td class=\"n\" data-v=\"" + std::to_string(v) + "\">" + std::to_string(v) + "</td>";
}

// Takes finished HTML; the caller must have escaped it.
std::string Cell(const std::string& escaped) { return "<td>" + escaped + "</td>"; }

// The id names the value's cell, not the row, and must be unique in the page.
std::string Fact(const char* what, const std::string& escaped, const char* id) {
  return std::string("<tr><th>") + what + "</th><td id=\"" + id + "\">" + escaped + "</td></tr>\n";
}

// The marker for no bag must not be printed as a number of days.
std::string AgeText(std::uint8_t status) {
  return status == rf::kNoBag ? "no bag" : std::to_string(status) + "d";
}

void WeekSection(const PageInput& in, std::string& out) {
  const HubModel& m = *in.model;
  const HubView& v = *in.view;
  out += "<section id=\"week\">\n<h2>The week</h2>\n<table class=\"facts\">\n";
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
    // A board counts as missing when no whole file of it was read, so one whose only file was
    // damaged is listed too. The pointers refer into the caller's list, which does not change
    // here.
    std::vector<const ListedBoard*> missing;
    for (const ListedBoard& b : *in.nodelist)
      if (!m.boards.contains(b.key)) missing.push_back(&b);
    out += "<h3>Boards of the node list that did not report: <span id=\"missing-count\">" +
           std::to_string(missing.size()) + "</span> of " + std::to_string(in.nodelist->size()) +
           "</h3>\n";
    // An empty list element is avoided; the heading with its count of 0 stays.
    if (!missing.empty()) {
      out += "<ul class=\"missing\" id=\"missing\">\n";
      for (const ListedBoard* b : missing)
        out += "<li data-board=\"" + NodeText(b->key) + "\">" + NodeText(b->key) +
               (b->sysop.empty() ? "" : " " + HtmlEscape(b->sysop)) + "</li>\n";
      out += "</ul>\n";
    }
  }
  out += "</section>\n";
}

// The colours of the legend repeat those BuildDot gives the nodes, and its last entry describes
// the edge attributes set there. A change to either has to be made in both.
void MapSection(const PageInput& in, std::string& out) {
  out += "<section id=\"map\">\n<h2>The map</h2>\n<p class=\"legend\">"
         "<span><i class=\"key\" style=\"background:#dbe8f5\"></i>reported</span>"
         "<span><i class=\"key\" style=\"background:#f6c5a8;border-color:#a3341f\"></i>"
         "bags older than a week</span>"
         "<span><i class=\"key\" style=\"border-style:dashed;border-color:#8a8a8a\"></i>"
         "named by others, no report</span>"
         "<span>line width: connect days; dashed: no connect; red: old bags fed over it; "
         "arrows: echo flow</span></p>\n";
  // The reason is escaped as text, while the SVG goes in as it stands because it has to act as
  // markup.
  if (in.svg.empty())
    out += "<p class=\"maperror\">The map could not be drawn: " + HtmlEscape(in.mapError) +
           ".</p>\n";
  else
    out += "<div class=\"map\">\n" + in.svg + "</div>\n";
  out += "</section>\n";
}

// Echoes come in number order and the carriers within each in board order, both as BuildView left
// them.
void EchoSection(const PageInput& in, std::string& out) {
  const HubView& v = *in.view;
  out += "<section id=\"echoes\">\n<h2>Echoes: " + std::to_string(v.echoes.size()) +
         "</h2>\n<table class=\"sortable\" id=\"echo-table\">\n<thead><tr><th>Echo</th>"
         "<th>Source board(s)</th><th>Boards</th><th>Oldest bag</th>"
         "<th>Oldest bag per board (days)</th><th>Flags</th></tr></thead>\n<tbody>\n";
  for (const EchoRow& e : v.echoes) {
    std::string sources;
    for (std::int32_t s : e.sources) sources += (sources.empty() ? "" : " ") + NodeText(s);
    // Stays at -1 when no carrier has a bag. The cell then reads "no bag", and the -1 in data-v
    // sorts it below an age of 0 days.
    int oldest = -1;
    std::string ages;
    for (const Carrier& c : e.carriers) {
      // Carriers without a bag are left out of the maximum but still get their entry in the list
      // of ages. With ages 3 and 9 and one without a bag, the oldest is 9 and only the 9 is marked
      // old.
      if (c.status != rf::kNoBag) oldest = std::max(oldest, static_cast<int>(c.status));
      ages += std::string("<span") + (IsStale(c.status) ? " class=\"old\"" : "") + ">" +
              NodeText(c.board) + ": " + AgeText(c.status) + "</span>";
    }
    std::string flags;
    if (e.noSource) flags += "<span class=\"flag nosource\">no source</span>";
    if (e.stale) flags += "<span class=\"flag old\">bags older than a week</span>";
    // The oldest age is written by hand instead of through Num because its text differs from its
    // sort value.
    out += "<tr id=\"" + EchoText(e.echo) + "\" data-echo=\"" + EchoText(e.echo) + "\">" +
           Cell(EchoText(e.echo)) + Cell(sources) +
           Num(static_cast<long>(e.carriers.size())) + "<td class=\"n\" data-v=\"" +
           std::to_string(oldest) + "\">" + (oldest < 0 ? "no bag" : std::to_string(oldest) + "d") +
           "</td><td class=\"ages\">" + ages + "</td><td class=\"flags\">" + flags + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n</section>\n";
}

void BoardSection(const PageInput& in, std::string& out) {
  const HubView& v = *in.view;
  // Maps each key to the name inside the caller's list, without copying, so a row finds its sysop
  // by key.
  std::map<std::int32_t, const std::string*> sysops;
  if (in.nodelist)
    for (const ListedBoard& b : *in.nodelist) sysops[b.key] = &b.sysop;
  out += "<section id=\"boards\">\n<h2>Boards: " + std::to_string(v.boards.size()) +
         "</h2>\n<table class=\"sortable\" id=\"board-table\">\n<thead><tr><th>Board</th>";
  // The heading and the cell in each row hang on the same condition. If only one of them were
  // written, every later column would stand under the wrong heading, and the script, which sorts
  // by cell index, would use the wrong cells.
  if (in.nodelist) out += "<th>Sysop</th>";
  out += "<th>File</th><th>Written</th><th>Links</th><th>Connect days</th><th>Echoes</th>"
         "<th>Fed by others</th><th>Sends</th><th>Sponsored</th><th>No source</th>"
         "<th>Old bags</th></tr></thead>\n<tbody>\n";
  for (const BoardRow& b : v.boards) {
    // The row's id is the target of the map's node links.
    out += "<tr id=\"" + BoardAnchor(b.board) + "\" data-board=\"" + NodeText(b.board) + "\"" +
           (b.staleEchoes > 0 ? " class=\"stale\"" : "") + ">" + Cell(NodeText(b.board));
    if (in.nodelist) {
      // A reporting board that the node list does not have gets an empty cell, which keeps the
      // columns aligned.
      auto it = sysops.find(b.board);
      out += Cell(it == sysops.end() ? "" : HtmlEscape(*it->second));
    }
    // The raw stamp serves as the sort value: its fields run from year down to seconds, so number
    // order is date order, finer than the minutes shown.
    out += Cell(HtmlEscape(b.file)) + "<td data-v=\"" + std::to_string(b.stamp) + "\">" +
           StampText(b.stamp) + "</td>" + Num(b.links) + Num(b.connectDays) + Num(b.echoes) +
           Num(b.fed) + Num(b.sends) + Num(b.sponsored) + Num(b.noSource) + Num(b.staleEchoes) +
           "</tr>\n";
  }
  out += "</tbody>\n</table>\n</section>\n";
}

}  // namespace

std::string RenderPage(const PageInput& in) {
  const HubModel& m = *in.model;
  // The page is declared as UTF-8, while the texts from files arrive as ASCII with character
  // references, so no conversion of the host's code page is needed here.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>The net's mail week</title>\n<style>";
  out += kStyle;
  // Both counts are of whole files. The number of files can exceed that of boards, since several
  // files of one board leave a single report.
  out += "</style>\n</head>\n<body>\n<h1>The net's mail week</h1>\n<p class=\"made\">Made " +
         StampText(dos::PackStamp(in.made)) + " by " + kProgramName + " " + kVersion + " from " +
         std::to_string(m.nationalFiles + m.localFiles) + " report files of " +
         std::to_string(m.boards.size()) + " boards.</p>\n";
  WeekSection(in, out);
  MapSection(in, out);
  EchoSection(in, out);
  BoardSection(in, out);
  // The script looks up the table headings as soon as it runs, so it has to stand after the
  // tables; in the head it would find none.
  out += "<script>";
  out += kScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace agmap

// The page's texts: escaping of everything that comes from a file, the
// numbers as the suite writes them, the graph's attributes, the options.
#include <gtest/gtest.h>

#include "agmap/agmap.h"
#include "agmap/html.h"
#include "agmap/netmap.h"
#include "agmap/page.h"

namespace {

namespace rf = formats::report;

// Markup characters become entities in a single pass: "&" gives "&amp;" once, and the ampersand of
// "&lt;" is not escaped again. Bytes above ASCII become numeric references, so they read the same
// whatever charset the page is shown in.
TEST(AgmapHtml, EscapesMarkupBytesAndControls) {
  struct Case {
    std::string in, out;
  };
  // The case with controls gives its length of 6 because a plain C string would end at the zero
  // byte. Zero, tab and 0x7F each turn into one space, so the text keeps its length, and an empty
  // text stays empty.
  const Case cases[] = {
      {"Lee Second", "Lee Second"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"A & B \"quoted\" 'single'", "A &amp; B &quot;quoted&quot; &#39;single&#39;"},
      {"Jos\x82", "Jos&#233;"},             // code page 437 e acute
      {"\xB0\xFF", "&#9617;&#160;"},        // shade block, no-break space
      {std::string("a\0b\tc\x7F", 6), "a b c "},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(agmap::HtmlEscape(c.in), c.out) << c.in;
}

// Keys are net * 1000 + node, so 12045 splits into 12 and 45, padded to three digits each. A key
// that doesn't fit the pattern, such as -3, 1000000 or echo 100000, is written as the plain number
// instead of being cut.
TEST(AgmapHtml, NumbersAsTheSuiteWritesThem) {
  EXPECT_EQ(agmap::NodeText(12045), "012/045");
  EXPECT_EQ(agmap::NodeText(0), "000/000");
  EXPECT_EQ(agmap::NodeText(-3), "-3");
  EXPECT_EQ(agmap::NodeText(1000000), "1000000");
  EXPECT_EQ(agmap::EchoText(1123), "E01/123");
  EXPECT_EQ(agmap::EchoText(30007), "E30/007");
  EXPECT_EQ(agmap::EchoText(100000), "100000");
  EXPECT_EQ(agmap::BoardAnchor(12045), "b012045");
  // A DOS packed stamp: years since 1980 from bit 25 (here 29), month from bit 21, day from 16,
  // hour from 11, minute from 5. The low five bits, the seconds, stay zero and aren't shown.
  const std::uint32_t stamp =
      ((2009u - 1980u) << 25) | (12u << 21) | (17u << 16) | (10u << 11) | (5u << 5);
  EXPECT_EQ(agmap::StampText(stamp), "2009-12-17 10:05");
}

// Fills a view by hand, without AddReport or BuildView, so that the map tests depend on the
// drawing alone. It holds one old link between two reporting boards, and one board that is only
// named by others.
agmap::HubView OneLinkView() {
  agmap::HubView v;
  agmap::BoardRow a;
  a.board = 1001;
  a.staleEchoes = 1;
  a.oldest = 40;
  agmap::BoardRow b;
  b.board = 1002;
  v.boards = {a, b};
  v.otherBoards = {9009};
  agmap::Link l;
  l.a = 1001;
  l.b = 1002;
  l.days = 3;
  l.stale = true;
  l.oldest = 40;
  // Echoes in toA travel from b to a, here from 1002 to 1001; toB stays empty, so the link has one
  // direction only.
  l.toA = {2002};
  v.links = {l};
  return v;
}

TEST(AgmapMap, GraphMarksOldBagsAndSilentBoards) {
  const std::string dot = agmap::BuildDot(OneLinkView());
  EXPECT_NE(dot.find("\"b1001\" [label=\"001/001\", URL=\"#b001001\""), std::string::npos) << dot;
  // The oldest bag is 40 days old, past the 30 day limit, which puts it in the highest grade, g3.
  EXPECT_NE(dot.find("class=\"stale g3\""), std::string::npos);
  EXPECT_NE(dot.find("\"b9009\" [label=\"009/009\", tooltip=\"009/009: sent no report\", "
                     "style=\"rounded,dashed\""),
            std::string::npos);
  // The edge is still written from a to b although the echo flows the other way; dir=back turns
  // the arrowhead round. The tooltip text names the true direction, sender first.
  EXPECT_NE(dot.find("\"b1001\" -> \"b1002\" [dir=back"), std::string::npos);
  EXPECT_NE(dot.find("001/002 to 001/001: E02/002"), std::string::npos);
  EXPECT_NE(dot.find("color=\"#c0392b\""), std::string::npos);
}

// Each limit belongs to the lower grade: 7 is still Fresh, 14 still Week, 30 still TwoWeeks.
// Negative values and kNoBag are no ages and grade as Fresh, while 255 is graded as an ordinary
// large age.
TEST(AgmapMap, AgesAreGraded) {
  struct Case {
    int days;
    agmap::AgeGrade grade;
  };
  const Case cases[] = {{-1, agmap::AgeGrade::Fresh},    {rf::kNoBag, agmap::AgeGrade::Fresh},
                        {0, agmap::AgeGrade::Fresh},     {7, agmap::AgeGrade::Fresh},
                        {8, agmap::AgeGrade::Week},      {14, agmap::AgeGrade::Week},
                        {15, agmap::AgeGrade::TwoWeeks}, {30, agmap::AgeGrade::TwoWeeks},
                        {31, agmap::AgeGrade::Month},    {253, agmap::AgeGrade::Month},
                        {255, agmap::AgeGrade::Month}};
  for (const Case& c : cases) EXPECT_EQ(agmap::GradeOfAge(c.days), c.grade) << c.days;
}

// A net too large for one readable map gets an overview and a map per net,
// each board a node once, on its own net's map.
TEST(AgmapMap, LargeNetsGetAMapPerNet) {
  agmap::HubView v;
  // Makes 120 boards, 1001 to 1040, 2001 to 2040 and 3001 to 3040, in net order. The resize
  // further down relies on that order.
  for (int net = 1; net <= 3; ++net)
    for (int node = 1; node <= 40; ++node) {
      agmap::BoardRow b;
      b.board = net * 1000 + node;
      v.boards.push_back(b);
    }
  agmap::Link across;
  across.a = 1001;
  across.b = 2001;
  v.links = {across};
  const std::vector<agmap::NetMap> maps = agmap::BuildMaps(v);
  // One overview and three nets make four maps, with the overview first and the nets in rising
  // order.
  ASSERT_EQ(maps.size(), 4u);
  EXPECT_EQ(maps[0].id, "map-overview");
  // On the overview the link from 1001 to 2001 shows as an edge between their nets.
  EXPECT_NE(maps[0].dot.find("\"net001\" -> \"net002\""), std::string::npos) << maps[0].dot;
  EXPECT_NE(maps[0].dot.find("[label=\"net 003\\n40 reporting\""), std::string::npos);
  EXPECT_EQ(maps[1].id, "map-net001");
  EXPECT_NE(maps[1].dot.find("id=\"n001001\""), std::string::npos);
  // 002/001 is on net 1's map as a link to its own node on net 2's.
  EXPECT_NE(maps[1].dot.find("URL=\"#n002001\""), std::string::npos);
  // An id may occur only once in the page that holds all maps, or a jump to "#n002001" could land
  // on the wrong map. So net 1's map has the URL but not the id.
  EXPECT_EQ(maps[1].dot.find("id=\"n002001\""), std::string::npos);
  EXPECT_NE(maps[2].dot.find("id=\"n002001\""), std::string::npos);
  // No link touches net 3, so its map has nodes but no edge at all.
  EXPECT_EQ(maps[3].dot.find("->"), std::string::npos);
  // A small net is one map with a box per net.
  v.boards.resize(10);
  // The first ten boards are all of net 1, 1001 to 1010. The link to 2001 stays in the view
  // although that board's row is gone.
  ASSERT_EQ(agmap::BuildMaps(v).size(), 1u);
  EXPECT_NE(agmap::BuildMaps(v)[0].dot.find("subgraph \"cluster_1\""), std::string::npos);
}

TEST(AgmapMap, LaysOutAndDrawsSvg) {
  std::string error;
  const std::string svg = agmap::DrawMap(agmap::BuildDot(OneLinkView()), error);
  ASSERT_FALSE(svg.empty()) << error;
  // rfind from position 0 tests the start of the text: the drawing begins with its svg element,
  // with no XML prologue before it, so it can stand inside an HTML page.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("001/002"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // A graph with an unclosed brace gives an empty drawing and a filled error text; callers tell
  // failure by the empty result.
  EXPECT_TRUE(agmap::DrawMap("digraph {", error).empty());
  EXPECT_FALSE(error.empty());
}

TEST(AgmapPage, TextsFromFilesAreEscaped) {
  agmap::HubModel m;
  rf::ReportContents c;
  c.board = 1001;
  agmap::AddReport(m, c, "C:\\<B>&.RRR", agmap::FileKind::National);
  const agmap::HubView v = agmap::BuildView(m);
  // 1001 has a report and 1002 has none, so the two names reach the page by different ways and
  // both need the escaping.
  const std::vector<agmap::ListedBoard> listed = {{1001, "<i>Pat</i>"}, {1002, "Lee \"Q\""}};
  agmap::PageInput in;
  in.model = &m;
  in.view = &v;
  in.nodelist = &listed;
  in.mapError = "<nothing>";
  const std::string page = agmap::RenderPage(in);
  EXPECT_EQ(page.find("<i>Pat"), std::string::npos);
  EXPECT_EQ(page.find("<B>&"), std::string::npos);
  EXPECT_NE(page.find("&lt;i&gt;Pat&lt;/i&gt;"), std::string::npos);
  EXPECT_NE(page.find("C:\\&lt;B&gt;&amp;.RRR"), std::string::npos);
  EXPECT_NE(page.find("<li data-board=\"001/002\">001/002 Lee &quot;Q&quot;</li>"),
            std::string::npos);
  EXPECT_NE(page.find("The map could not be drawn: &lt;nothing&gt;."), std::string::npos);
  // No maps are given to this page, so no namespace address of a drawn map can trip the search.
  EXPECT_EQ(page.find("http"), std::string::npos);  // nothing from elsewhere
}

// Three weeks of history: 001/002 reported the first two and not the third.
TEST(AgmapPage, StoppedBoardsAndTheWeeksBefore) {
  agmap::HubModel m;
  rf::ReportContents c;
  c.board = 1001;
  // Of the ages 3, 20 and 40 days only the last two are over a week, so just these belong among
  // the old bags.
  c.echoes = {{1100, 3}, {1200, 20}, {1300, 40}};
  agmap::AddReport(m, c, "C:\\A.RRR", agmap::FileKind::National);
  const agmap::HubView v = agmap::BuildView(m);
  std::vector<agmap::WeekLine> history;
  for (const char* week : {"2009-12-07", "2009-12-14", "2009-12-21"})
    for (std::int32_t board : {1001, 1002}) {
      // Leaves five lines: three weeks for 1001 and two for 1002, whose last week is absent, not
      // stored as an empty line.
      if (board == 1002 && std::string(week) == "2009-12-21") continue;
      agmap::WeekLine w;
      w.week = week;
      w.board = board;
      w.written = std::string(week) + " 10:00";
      w.connectDays = 3;
      history.push_back(w);
    }
  agmap::PageInput in;
  in.model = &m;
  in.view = &v;
  in.history = &history;
  in.week = "2009-12-21";
  const std::string page = agmap::RenderPage(in);
  const std::size_t stopped = page.find("<li id=\"b001002-stopped\"");
  ASSERT_NE(stopped, std::string::npos) << page;
  // Cuts out this board's item up to its closing tag, so that circles drawn for other boards
  // aren't counted.
  const std::string item = page.substr(stopped, page.find("</li>", stopped) - stopped);
  std::size_t points = 0, rings = 0;
  for (std::size_t p = item.find("<circle"); p != std::string::npos; p = item.find("<circle", p + 1))
    ++points;
  for (std::size_t p = item.find("class=\"miss\""); p != std::string::npos;
       p = item.find("class=\"miss\"", p + 1))
    ++rings;
  // Three weeks give three circles, the missed one included, and the single missing week gives one
  // miss mark.
  EXPECT_EQ(points, 3u) << item;
  EXPECT_EQ(rings, 1u) << item;
  EXPECT_NE(page.find("id=\"problem-stopped\"><h3><span class=\"count\">1</span>"),
            std::string::npos);
  // The problems come before everything else, the worst bag first.
  EXPECT_LT(page.find("id=\"problems\""), page.find("id=\"week\""));
  EXPECT_LT(page.find("id=\"boards\""), page.find("id=\"echoes\""));
  const std::string bags = page.substr(page.find("id=\"problem-oldbags\""));
  // 1300 has the bag of 40 days and 1200 the one of 20, so the order follows age and not echo
  // number.
  EXPECT_LT(bags.find("E01/300"), bags.find("E01/200"));
  EXPECT_NE(bags.find("<span class=\"age g3\" title=\"over a month\">40d</span>"),
            std::string::npos);
}

// No arguments at all is valid and leaves the patterns empty with the default page name. An option
// without its value, or with an empty one, is refused, as are unknown options and --help followed
// by another word.
TEST(AgmapOptions, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool valid;
    std::vector<std::string> patterns;
    std::string page, nodelist;
  };
  const Case cases[] = {
      {{}, true, {}, "agmap.htm", ""},
      {{"*.rrr", "C:\\IN\\ag*.lll"}, true, {"*.rrr", "C:\\IN\\ag*.lll"}, "agmap.htm", ""},
      {{"-o", "WEEK.HTM", "x.rrr", "-n", "C:\\NL.BBS"}, true, {"x.rrr"}, "WEEK.HTM",
       "C:\\NL.BBS"},
      {{"-w"}, false, {}, "", ""},
      {{"-o"}, false, {}, "", ""},
      {{"-n", ""}, false, {}, "", ""},
      {{"-x"}, false, {}, "", ""},
      {{"--help", "x"}, false, {}, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<agmap::Options> o = agmap::ParseOptions(c.args);
    ASSERT_EQ(o.has_value(), c.valid) << testing::PrintToString(c.args);
    // A refused command line has no options to compare.
    if (!o) continue;
    EXPECT_EQ(o->patterns, c.patterns);
    EXPECT_EQ(o->page, c.page);
    EXPECT_EQ(o->nodelist, c.nodelist);
  }
  const std::optional<agmap::Options> o =
      agmap::ParseOptions({"-e", "/srv/gt/echolist.bbs", "-w", "./weeks.csv", "-o", "/srv/x.htm"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->echolist, "/srv/gt/echolist.bbs");
  EXPECT_EQ(o->history, "./weeks.csv");
  EXPECT_EQ(o->page, "/srv/x.htm");
}

}  // namespace

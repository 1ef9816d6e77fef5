// The page's texts: escaping of everything that comes from a file, the
// numbers as the suite writes them, the graph's attributes, the options.
#include <gtest/gtest.h>

#include "agmap/agmap.h"
#include "agmap/html.h"
#include "agmap/netmap.h"
#include "agmap/page.h"

namespace {

namespace rf = formats::report;

TEST(AgmapHtml, EscapesMarkupBytesAndControls) {
  struct Case {
    std::string in, out;
  };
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

TEST(AgmapHtml, NumbersAsTheSuiteWritesThem) {
  EXPECT_EQ(agmap::NodeText(12045), "012/045");
  EXPECT_EQ(agmap::NodeText(0), "000/000");
  EXPECT_EQ(agmap::NodeText(-3), "-3");
  EXPECT_EQ(agmap::NodeText(1000000), "1000000");
  EXPECT_EQ(agmap::EchoText(1123), "E01/123");
  EXPECT_EQ(agmap::EchoText(30007), "E30/007");
  EXPECT_EQ(agmap::EchoText(100000), "100000");
  EXPECT_EQ(agmap::BoardAnchor(12045), "b012045");
  const std::uint32_t stamp =
      ((2009u - 1980u) << 25) | (12u << 21) | (17u << 16) | (10u << 11) | (5u << 5);
  EXPECT_EQ(agmap::StampText(stamp), "2009-12-17 10:05");
}

agmap::HubView OneLinkView() {
  agmap::HubView v;
  agmap::BoardRow a;
  a.board = 1001;
  a.staleEchoes = 1;
  agmap::BoardRow b;
  b.board = 1002;
  v.boards = {a, b};
  v.otherBoards = {9009};
  agmap::Link l;
  l.a = 1001;
  l.b = 1002;
  l.days = 3;
  l.stale = true;
  l.toA = {2002};
  v.links = {l};
  return v;
}

TEST(AgmapMap, GraphMarksOldBagsAndSilentBoards) {
  const std::string dot = agmap::BuildDot(OneLinkView());
  EXPECT_NE(dot.find("\"b1001\" [label=\"001/001\", URL=\"#b001001\""), std::string::npos) << dot;
  EXPECT_NE(dot.find("class=\"stale\""), std::string::npos);
  EXPECT_NE(dot.find("\"b9009\" [label=\"009/009\", tooltip=\"009/009: sent no report\", "
                     "style=\"rounded,dashed\""),
            std::string::npos);
  EXPECT_NE(dot.find("\"b1001\" -> \"b1002\" [dir=back"), std::string::npos);
  EXPECT_NE(dot.find("001/002 to 001/001: E02/002"), std::string::npos);
  EXPECT_NE(dot.find("color=\"#c0392b\""), std::string::npos);
}

TEST(AgmapMap, LaysOutAndDrawsSvg) {
  std::string error;
  const std::string svg = agmap::DrawMap(agmap::BuildDot(OneLinkView()), error);
  ASSERT_FALSE(svg.empty()) << error;
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("001/002"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_TRUE(agmap::DrawMap("digraph {", error).empty());
  EXPECT_FALSE(error.empty());
}

TEST(AgmapPage, TextsFromFilesAreEscaped) {
  agmap::HubModel m;
  rf::ReportContents c;
  c.board = 1001;
  agmap::AddReport(m, c, "C:\\<B>&.RRR", agmap::FileKind::National);
  const agmap::HubView v = agmap::BuildView(m);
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
  EXPECT_EQ(page.find("http"), std::string::npos);  // nothing from elsewhere
}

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
      {{"-o"}, false, {}, "", ""},
      {{"-n", ""}, false, {}, "", ""},
      {{"-x"}, false, {}, "", ""},
      {{"--help", "x"}, false, {}, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<agmap::Options> o = agmap::ParseOptions(c.args);
    ASSERT_EQ(o.has_value(), c.valid) << testing::PrintToString(c.args);
    if (!o) continue;
    EXPECT_EQ(o->patterns, c.patterns);
    EXPECT_EQ(o->page, c.page);
    EXPECT_EQ(o->nodelist, c.nodelist);
  }
}

}  // namespace

// agmap on a collecting hub: report files that linkstat itself wrote for a
// small generated net of boards, one of them damaged, read into the page;
// the page's content checked by parsing its HTML, and rendered in headless
// Chromium.
//
// The net: 001/001 sponsors E01/001 and sends it to 001/002 and 001/003;
// 001/002 sponsors E02/002 and feeds it back to 001/001; 001/003 keeps
// E01/001's bags for two weeks and carries E03/003 with no source. The
// week of 14 December 2009; Thursday the 17th is the report day.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dos/testing/bytes.h"
#include "harness.h"

namespace {

using dos::testing::Le16;

struct ConsolEntry {
  int net, node, group, index, day;
};

struct BoardSpec {
  int net, node;
  std::string routing;                       // the lines after "Routing Instructions"
  std::vector<ConsolEntry> sends;            // gconsol.ctl
  std::vector<std::string> bags;             // F-bag names in \mailin
  std::map<std::string, std::vector<std::string>> connects;  // day -> boards
};

std::string Pad3(int v) {
  std::string s = std::to_string(v);
  return std::string(3 - s.size(), '0') + s;
}
std::string FileName(int net, int node) { return "AG" + Pad3(net) + Pad3(node) + ".rrr"; }

std::vector<BoardSpec> Net() {
  return {
      {1, 1, "ACCEPT E01/001 $\r\nACCEPT E02/002 -> 001/002\r\n",
       {{1, 2, 1, 1, 8381}, {1, 3, 1, 1, 8381}}, {"F8381001.E01", "F8381002.E02"},
       {{"14", {"001/002", "001/003"}}, {"15", {"001/002"}}, {"16", {"001/002"}}}},
      {1, 2, "ACCEPT E01/001 -> 001/001\r\nACCEPT E02/002 $\r\n", {{1, 1, 2, 2, 8381}},
       {"F8382001.E01", "F8381002.E02"}, {{"14", {"001/001"}}, {"15", {"001/001"}}}},
      {1, 3, "ACCEPT E01/001 -> 001/001\r\n", {}, {"F8370001.E01", "F8381003.E03"},
       {{"14", {"001/001"}}}},
  };
}

// Runs one board's week with linkstat and returns its national report file.
std::string LinkstatWeek(const BoardSpec& b) {
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  tree.WriteFile('C', "GT\\schedule.bbs",
                 "NET=" + std::to_string(b.net) + "\r\nNODE=" + std::to_string(b.node) + "\r\n");
  tree.MakeDir('C', "MAILOUT\\FILEOUT");
  std::string consol;
  for (const ConsolEntry& s : b.sends)
    consol += Le16(s.net) + Le16(s.node) + Le16(s.group) + Le16(s.index) + Le16(s.day);
  tree.WriteFile('C', "MAILOUT\\gconsol.ctl", consol);
  for (const std::string& bag : b.bags) tree.WriteFile('C', "MAILIN\\" + bag, "bag");
  tree.WriteFile('C', "GT\\routing.bbs", "Routing Instructions\r\n" + b.routing + "END\r\n");
  std::string log = "GT network log\r\nlog started 12/01/09\r\n";
  tree.WriteFile('C', "GT\\gtnet.log", log);
  auto run = [&](const char* letter, const std::string& day) {
    auto it = b.connects.find(day);
    if (it != b.connects.end())
      for (const std::string& other : it->second)
        log += "12/" + day + "/09 10:00  HOST     " + other + " mail session\r\n";
    tree.WriteFile('C', "GT\\gtnet.log", log);
    e2e::RunOptions o;
    o.args = {letter};
    o.fakeTime = "2009-12-" + day + " 10:00:00";
    e2e::RunResult r = e2e::Run(tree, "linkstat", o);
    EXPECT_EQ(r.exitCode, 0) << letter << " " << day << ": " << r.out;
  };
  run("I", "14");
  for (const char* day : {"14", "15", "16", "17"}) run("R", day);
  return tree.ReadFile('C', "MAILOUT\\FILEOUT\\" + FileName(b.net, b.node));
}

// Tiny HTML reading: enough to take the page apart the way a reader sees it.
std::string Unescape(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + 1))
      s.replace(p, std::string(from).size(), to);
  return s;
}
std::string TextOf(const std::string& html) {
  std::string out;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    if (!inTag) out += c;
    if (c == '>') inTag = false;
  }
  return Unescape(out);
}
// The element's inner HTML from the tag that carries id="id".
std::string ElementById(const std::string& page, const std::string& id, const std::string& tag) {
  const std::size_t at = page.find("id=\"" + id + "\"");
  if (at == std::string::npos) return {};
  const std::size_t start = page.find('>', at) + 1;
  const std::size_t end = page.find("</" + tag + ">", start);
  return page.substr(start, end - start);
}

struct Row {
  std::string attrs;
  std::vector<std::string> cells;
};
// The body rows of the table with the id, keyed by their first cell.
std::map<std::string, Row> TableRows(const std::string& page, const std::string& id) {
  std::map<std::string, Row> rows;
  const std::string table = ElementById(page, id, "table");
  const std::size_t body = table.find("<tbody>");
  for (std::size_t p = table.find("<tr", body); p != std::string::npos;
       p = table.find("<tr", p + 1)) {
    Row row;
    const std::size_t open = table.find('>', p);
    row.attrs = table.substr(p, open - p);
    const std::size_t close = table.find("</tr>", open);
    for (std::size_t c = table.find("<td", open); c != std::string::npos && c < close;
         c = table.find("<td", c + 1)) {
      const std::size_t s = table.find('>', c) + 1;
      row.cells.push_back(TextOf(table.substr(s, table.find("</td>", s) - s)));
    }
    if (!row.cells.empty()) rows[row.cells[0]] = row;
  }
  return rows;
}

class AgmapE2e : public ::testing::Test {
 protected:
  // linkstat's files for the net, written once for every test.
  static void SetUpTestSuite() {
    files = new std::map<std::string, std::string>;
    for (const BoardSpec& b : Net()) (*files)[FileName(b.net, b.node)] = LinkstatWeek(b);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    tree.MakeStandardHost();
    tree.MakeDir('C', "MAILIN\\FILEIN");
    for (const auto& [name, bytes] : *files) tree.WriteFile('C', "MAILIN\\FILEIN\\" + name, bytes);
    // 001/004's file lost its last byte on the way.
    std::string cut = files->at("AG001003.rrr");
    cut.pop_back();
    tree.WriteFile('C', "MAILIN\\FILEIN\\AG001004.rrr", cut);
    tree.WriteFile('C', "GT\\nodelist.bbs",
                   Line("001/001 Alpha", "Ann Alpha") + Line("001/002 Beta", "Bo <Beta>") +
                       Line("001/003 Gamma", "Cy Gamma") + Line("001/004 Delta", "Di Delta") +
                       Line("001/005 Epsilon", "Ed \x82psilon"));
  }
  static std::string Line(std::string head, const std::string& sysop) {
    head.resize(61, ' ');
    return head + sysop + "\r\n";
  }

  e2e::RunResult Agmap(std::vector<std::string> args, const std::string& cwd = "MAILIN\\FILEIN") {
    e2e::RunOptions o;
    o.args = std::move(args);
    o.fakeTime = "2009-12-18 08:00:00";
    o.cwd = tree.PathOf('C', cwd);
    return e2e::Run(tree, "agmap", o);
  }
  std::string Page(const std::string& rel = "MAILIN\\FILEIN\\agmap.htm") {
    return tree.ReadFile('C', rel);
  }

  static std::map<std::string, std::string>* files;
  e2e::BoardTree tree;
};
std::map<std::string, std::string>* AgmapE2e::files = nullptr;

TEST_F(AgmapE2e, LinkstatWroteWholeReports) {
  for (const auto& [name, bytes] : *files) EXPECT_GT(bytes.size(), 20u) << name;
}

TEST_F(AgmapE2e, PageShowsTheWeekTheMapTheEchoesAndTheBoards) {
  e2e::RunResult r = Agmap({});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, " C:\\MAILIN\\FILEIN\\AGMAP.HTM written: 3 boards from 3 report files, 1 "
                   "passed over \n");
  EXPECT_EQ(r.err, "agmap: C:\\MAILIN\\FILEIN\\AG001004.RRR: damaged: the echo count 2 does "
                   "not fit the file's " +
                       std::to_string(files->at("AG001003.rrr").size() - 1) + " bytes\n");
  const std::string page = Page();
  ASSERT_FALSE(page.empty());

  // The week, and the node list's boards that did not report (found
  // through GTPATH), their sysop names escaped.
  EXPECT_EQ(ElementById(page, "boards-reported", "td"), "3");
  EXPECT_EQ(ElementById(page, "national-files", "td"), "3");
  EXPECT_EQ(ElementById(page, "local-files", "td"), "0");
  EXPECT_EQ(ElementById(page, "damaged-files", "td"), "1");
  EXPECT_EQ(ElementById(page, "newest-file", "td"), "2009-12-17 10:00");
  EXPECT_EQ(ElementById(page, "missing-count", "span"), "2");
  EXPECT_EQ(TextOf(ElementById(page, "missing", "ul")),
            "\n001/004 Di Delta\n001/005 Ed &#233;psilon\n");
  EXPECT_NE(page.find("Bo &lt;Beta&gt;"), std::string::npos);

  // The map: every board a node of the inline SVG.
  const std::string map = ElementById(page, "map", "section");
  ASSERT_NE(map.find("<svg"), std::string::npos);
  for (const char* board : {"001/001", "001/002", "001/003"})
    EXPECT_NE(map.find(std::string(">") + board + "</text>"), std::string::npos) << board;

  // The echoes: sources, carriers, flags.
  std::map<std::string, Row> echoes = TableRows(page, "echo-table");
  ASSERT_EQ(echoes.size(), 3u) << ElementById(page, "echo-table", "table");
  EXPECT_EQ(echoes["E01/001"].cells[1], "001/001");
  EXPECT_EQ(echoes["E01/001"].cells[2], "3");
  EXPECT_EQ(echoes["E01/001"].cells[5], "bags older than a week");
  EXPECT_EQ(echoes["E02/002"].cells[1], "001/002");
  EXPECT_EQ(echoes["E02/002"].cells[5], "");
  EXPECT_EQ(echoes["E03/003"].cells[1], "");
  EXPECT_EQ(echoes["E03/003"].cells[5], "no source");

  // The boards, with the node list's sysops.
  std::map<std::string, Row> boards = TableRows(page, "board-table");
  ASSERT_EQ(boards.size(), 3u);
  const Row& gamma = boards["001/003"];
  EXPECT_NE(gamma.attrs.find("class=\"stale\""), std::string::npos);
  EXPECT_EQ(gamma.cells[1], "Cy Gamma");
  EXPECT_EQ(gamma.cells[2], "C:\\MAILIN\\FILEIN\\AG001003.RRR");
  EXPECT_EQ(gamma.cells[10], "1");  // no source: E03/003
  EXPECT_EQ(gamma.cells[11], "1");  // old bags: E01/001
  EXPECT_EQ(boards["001/001"].attrs.find("stale"), std::string::npos);
  EXPECT_EQ(boards["001/001"].cells[9], "1");   // sponsored
  EXPECT_EQ(boards["001/002"].cells[9], "1");
}

TEST_F(AgmapE2e, PatternsPageAndNodelistOnTheCommandLine) {
  tree.WriteFile('C', "NL.BBS", Line("001/001 Alpha", "Ann Alpha"));
  e2e::RunResult r =
      Agmap({"C:\\mailin\\filein\\ag00100?.rrr", "-o", "C:\\WEEK.HTM", "-n", "C:\\NL.BBS"}, "");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string page = Page("WEEK.HTM");
  EXPECT_EQ(ElementById(page, "boards-reported", "td"), "3");
  EXPECT_EQ(ElementById(page, "missing-count", "span"), "0");
  EXPECT_FALSE(tree.Exists('C', "MAILIN\\FILEIN\\agmap.htm"));

  // Without a node list (no host under GTPATH) nothing is said of silent boards.
  e2e::RunOptions o;
  o.args = {"-o", "C:\\NOLIST.HTM"};
  o.cwd = tree.PathOf('C', "MAILIN\\FILEIN");
  o.unsetEnv = {"GTPATH"};
  r = e2e::Run(tree, "agmap", o);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Page("NOLIST.HTM").find("missing-count"), std::string::npos);
}

TEST_F(AgmapE2e, NoWholeFileWritesNoPage) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    bool complains;
  };
  const Case cases[] = {
      {{"C:\\GT\\*.rrr"}, 1, " no report data file found \n", false},
      {{"AG001004.RRR"}, 1, " no whole report data file among the 1 named \n", true},
      {{"C:\\NONE.RRR"}, 1, " no whole report data file among the 1 named \n", true},
      {{"--version"}, 0, "agmap 1.0.0\n", false},
  };
  for (const Case& c : cases) {
    e2e::RunResult r = Agmap(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(!r.err.empty(), c.complains) << c.args[0] << r.err;
    EXPECT_FALSE(tree.Exists('C', "MAILIN\\FILEIN\\agmap.htm"));
  }
  e2e::RunResult help = Agmap({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind(" agmap -- ", 0), 0u);
  e2e::RunResult wrong = Agmap({"-q"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.out, help.out);
}

// The page in a real browser: it loads without a console message and its
// screenshot holds far more than a blank page's.
TEST_F(AgmapE2e, ChromiumRendersThePage) {
  const char* chromium = "/usr/bin/chromium";
  if (access(chromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  ASSERT_EQ(Agmap({}).exitCode, 0);
  tree.WriteFile('C', "BLANK.HTM", "<!DOCTYPE html><html><body></body></html>");
  tree.MakeDir('C', "PROFILE");
  tree.MakeDir('C', "HOME");
  auto shoot = [&](const std::string& page, const std::string& png) {
    e2e::RunOptions o;
    o.programPath = chromium;
    o.args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--user-data-dir=" + tree.PathOf('C', "PROFILE"), "--enable-logging=stderr",
              "--v=0", "--screenshot=" + tree.PathOf('C', png), "--window-size=1400,3000"};
    if (geteuid() == 0) o.args.push_back("--no-sandbox");
    o.args.push_back("file://" + tree.PathOf('C', page));
    o.env = {{"HOME", tree.PathOf('C', "HOME")}};
    o.timeoutSeconds = 90;
    return e2e::Run(tree, "chromium", o);
  };
  e2e::RunResult r = shoot("MAILIN\\FILEIN\\agmap.htm", "PAGE.PNG");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find(":CONSOLE"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Uncaught"), std::string::npos) << r.err;
  ASSERT_EQ(shoot("BLANK.HTM", "BLANK.PNG").exitCode, 0);
  const std::string shot = tree.ReadFile('C', "PAGE.PNG");
  const std::string blank = tree.ReadFile('C', "BLANK.PNG");
  ASSERT_EQ(shot.substr(0, 8), "\x89PNG\r\n\x1A\n");
  ASSERT_FALSE(blank.empty());
  EXPECT_GT(shot.size(), 4 * blank.size()) << shot.size() << " against " << blank.size();
}

}  // namespace

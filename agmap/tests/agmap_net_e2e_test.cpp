// agmap on generated nets of a hub's size (the project's generator): the
// page of 3, 50 and 300 boards in headless Chromium at 1400 pixels, three
// weeks of runs and their history, and Linux paths on the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kChromium[] = "/usr/bin/chromium";

class AgmapNet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
    tree.MakeStandardHost();
  }

  // The generator's files for a net in a fresh folder of C:.
  void Generate(const std::string& folder, int boards, int week = 0,
                const std::string& skip = "") {
    tree.MakeDir('C', folder);
    e2e::RunOptions o;
    o.args = {std::string(AGMAP_SOURCE_DIR) + "/scripts/gen_reports.py", tree.PathOf('C', folder),
              std::to_string(boards), "--week", std::to_string(week)};
    if (!skip.empty()) o.args.insert(o.args.end(), {"--skip", skip});
    const e2e::RunResult r = e2e::RunAt(tree, kPython, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  e2e::RunResult Agmap(const std::string& folder, std::vector<std::string> args,
                       const std::string& when = "2009-12-18 08:00:00") {
    e2e::RunOptions o;
    o.args = std::move(args);
    o.fakeTime = when;
    o.cwd = tree.PathOf('C', folder);
    // A 300-board net under the sanitizers takes its time.
    o.timeoutSeconds = 280;
    return e2e::Run(tree, "agmap", o);
  }

  // What the browser makes of the page at 1400 x 900: its console, and the
  // sizes a copy of the page with one more script at its end writes into its
  // body: the document's width, the window's, the bottom of the problem
  // summary and the window's height.
  struct Shown {
    std::string console;
    int width = -1, window = -1, problemsBottom = -1, height = -1;
  };
  Shown Show(const std::string& page) {
    Shown s;
    std::string html = tree.ReadFile('C', page);
    const std::size_t end = html.rfind("</body>");
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) return s;
    html.insert(end,
                "<script>(function(){var d=document.documentElement,"
                "p=document.getElementById('problems').getBoundingClientRect();"
                "document.body.setAttribute('data-probe',"
                "[d.scrollWidth,window.innerWidth,Math.ceil(p.bottom),window.innerHeight]"
                ".join(' '));})();</script>");
    tree.WriteFile('C', "PROBE.HTM", html);
    tree.MakeDir('C', "PROFILE");
    tree.MakeDir('C', "HOME");
    e2e::RunOptions o;
    o.args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--user-data-dir=" + tree.PathOf('C', "PROFILE"), "--enable-logging=stderr",
              "--v=0", "--hide-scrollbars", "--window-size=1400,900", "--dump-dom"};
    if (geteuid() == 0) o.args.push_back("--no-sandbox");
    o.args.push_back("file://" + tree.PathOf('C', "PROBE.HTM"));
    o.env = {{"HOME", tree.PathOf('C', "HOME")}};
    o.timeoutSeconds = 120;
    const e2e::RunResult r = e2e::RunAt(tree, kChromium, o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* bad : {":CONSOLE", "Uncaught"})
      if (r.err.find(bad) != std::string::npos) s.console = r.err;
    const std::size_t at = r.out.find("data-probe=\"");
    if (at != std::string::npos &&
        std::sscanf(r.out.c_str() + at + 12, "%d %d %d %d", &s.width, &s.window,
                    &s.problemsBottom, &s.height) != 4)
      s.width = -1;
    return s;
  }

  e2e::BoardTree tree;
};

TEST_F(AgmapNet, PagesOfGeneratedNetsFitTheWindowWithTheProblemsOnTheFirstScreen) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  for (int boards : {3, 50, 300}) {
    const std::string folder = "NET" + std::to_string(boards);
    Generate(folder, boards);
    const e2e::RunResult r = Agmap(folder, {});
    ASSERT_EQ(r.exitCode, 0) << boards << r.out << r.err;
    EXPECT_EQ(r.err, "") << boards;
    const std::string page = folder + "\\agmap.htm";
    // Far below what a hub puts on its web site, and the benchmark's figure.
    EXPECT_LT(tree.ReadFile('C', page).size(), 4u << 20) << boards;
    const Shown s = Show(page);
    EXPECT_EQ(s.console, "") << boards;
    ASSERT_GT(s.width, 0) << boards;
    EXPECT_EQ(s.window, 1400) << boards;
    EXPECT_LE(s.width, s.window) << boards;
    EXPECT_GT(s.problemsBottom, 0) << boards;
    EXPECT_LE(s.problemsBottom, s.height) << boards;
  }
}

// Three weeks: 001/003 reports the first two and not the third. A second run
// in a week replaces that week's lines, and the history's own rewrite is the
// only way it changes.
TEST_F(AgmapNet, ThreeWeeksOfHistory) {
  tree.MakeDir('C', "WWW");
  const char* const when[] = {"2009-12-18 08:00:00", "2009-12-25 08:00:00",
                              "2010-01-01 08:00:00"};
  for (int week = 0; week < 3; ++week) {
    const std::string folder = "WEEK" + std::to_string(week + 1);
    Generate(folder, 5, week, week == 2 ? "001/003" : "");
    const e2e::RunResult r = Agmap(folder, {"-o", "C:\\WWW\\AGMAP.HTM"}, when[week]);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
  }
  const std::string history = tree.ReadFile('C', "WWW\\agmap.csv");
  EXPECT_EQ(history.rfind("week,board,written,connect_days,links,echoes,old_bags\r\n", 0), 0u);
  std::size_t lines = 0;
  for (char c : history) lines += c == '\n';
  EXPECT_EQ(lines, 1u + 5 + 5 + 4) << history;
  EXPECT_NE(history.find("\r\n2009-12-14,001/001,2009-12-17 10:00,"), std::string::npos);
  EXPECT_NE(history.find("\r\n2009-12-28,001/005,2009-12-31 10:04,"), std::string::npos);
  EXPECT_EQ(history.find("2009-12-28,001/003"), std::string::npos);

  const std::string page = tree.ReadFile('C', "WWW\\AGMAP.HTM");
  const std::size_t at = page.find("<li id=\"b001003-stopped\"");
  ASSERT_NE(at, std::string::npos) << page.substr(0, 4000);
  const std::string item = page.substr(at, page.find("</li>", at) - at);
  std::size_t points = 0;
  for (std::size_t p = item.find("<circle"); p != std::string::npos; p = item.find("<circle", p + 1))
    ++points;
  EXPECT_EQ(points, 3u) << item;
  EXPECT_NE(item.find("2009-12-28: no report"), std::string::npos) << item;
  EXPECT_NE(page.find("id=\"problem-stopped\"><h3><span class=\"count\">1</span>"),
            std::string::npos);
  // A board that reported every week has eight weeks' room and three dots.
  const std::size_t row = page.find("<tr id=\"b001001\"");
  ASSERT_NE(row, std::string::npos);
  const std::string cells = page.substr(row, page.find("</tr>", row) - row);
  EXPECT_NE(cells.find("<title>2009-12-14: "), std::string::npos) << cells;

  // Once more in the third week: still one set of lines for it.
  ASSERT_EQ(Agmap("WEEK3", {"-o", "C:\\WWW\\AGMAP.HTM"}, "2010-01-02 09:00:00").exitCode, 0);
  EXPECT_EQ(tree.ReadFile('C', "WWW\\agmap.csv"), history);

  // A damaged line is passed over with one line on standard error and
  // dropped at the next rewrite; a file that is no history is left alone.
  tree.WriteFile('C', "WWW\\agmap.csv", history + "2009-12-28,garbage\r\n");
  e2e::RunResult r = Agmap("WEEK3", {"-o", "C:\\WWW\\AGMAP.HTM"}, "2010-01-02 09:00:00");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err,
            "agmap: C:\\WWW\\AGMAP.CSV: 1 damaged line of the history passed over\n");
  EXPECT_EQ(tree.ReadFile('C', "WWW\\agmap.csv"), history);
  tree.WriteFile('C', "WWW\\NOTES.TXT", "my notes\r\n");
  r = Agmap("WEEK3", {"-o", "C:\\WWW\\AGMAP.HTM", "-w", "C:\\WWW\\NOTES.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "agmap: C:\\WWW\\NOTES.TXT: no history of agmap's, left as it is\n");
  EXPECT_EQ(tree.ReadFile('C', "WWW\\NOTES.TXT"), "my notes\r\n");
}

TEST_F(AgmapNet, LinuxPathsForThePageTheListAndTheHistory) {
  Generate("IN", 3);
  tree.MakeDir('C', "WWW");
  std::string list;
  for (const char* board : {"001/001", "001/008", "001/009"})
    list += board + std::string(54, ' ') + "A Sysop\r\n";
  tree.WriteFile('C', "NL.BBS", list);
  tree.WriteFile('C', "EL.BBS", "E01/001  Old chat                     \r\n");
  const std::string www = tree.PathOf('C', "WWW");
  e2e::RunResult r = Agmap("IN", {"-o", www + "/index.htm", "-n", tree.PathOf('C', "NL.BBS"),
                                  "-e", tree.PathOf('C', "EL.BBS"), "-w", "./weeks.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, " C:\\WWW\\INDEX.HTM written: 3 boards from 3 report files \n");
  EXPECT_EQ(r.err, "");
  const std::string page = tree.ReadFile('C', "WWW\\index.htm");
  EXPECT_NE(page.find("<span class=\"count\">2</span> of the node list did not report"),
            std::string::npos);
  EXPECT_NE(page.find("<th>Title</th>"), std::string::npos);
  EXPECT_NE(page.find("<tr id=\"E01/001\" data-echo=\"E01/001\" class=\"e\"><td>E01/001</td><td>Old chat</td>"),
            std::string::npos);
  EXPECT_TRUE(tree.Exists('C', "IN\\weeks.csv"));
  EXPECT_FALSE(tree.Exists('C', "WWW\\agmap.csv"));

  struct Case {
    std::string arg, err;
  };
  const Case cases[] = {
      {"/nowhere/agmap.htm", "agmap: /nowhere/agmap.htm: on no drive of the drive map\n"},
      {www + "/index.html", "agmap: " + www + "/index.html: index.html is no DOS name (8.3)\n"},
  };
  for (const Case& c : cases) {
    r = Agmap("IN", {"-o", c.arg});
    EXPECT_EQ(r.exitCode, 1) << c.arg;
    EXPECT_EQ(r.out, "") << c.arg;
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace

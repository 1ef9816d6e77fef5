// The manual pages are the programs' reference, so they must say what the
// programs do: every word of the usage's command line and every command the
// usage lists stands in the page's SYNOPSIS or DESCRIPTION, EXIT STATUS
// names every code the program returns, ENVIRONMENT every variable it reads.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// A command the usage lists: the usage's own words that introduce it, and
// the word the page gives it.
struct Command {
  std::string inUsage;
  std::string inPage;
};

struct PageRow {
  std::string program;
  std::string page;  // under man/
  std::vector<Command> commands;
  std::vector<int> exitCodes;
  std::vector<std::string> environment;
};

// Read by every program through the DOS layer.
const std::vector<std::string> kLayer = {"DOS_DRIVE_A",    "DOS_DRIVE_Z", "DOS_YEAR_SHIFT",
                                         "DOS_WIDE_LINKS", "DOS_DATE",    "TZ"};

std::vector<std::string> Env(std::vector<std::string> own, bool drives = true) {
  for (const std::string& name : kLayer)
    if (drives || (name.rfind("DOS_DRIVE_", 0) != 0 && name != "DOS_WIDE_LINKS")) own.push_back(name);
  return own;
}

// From each program's source and tests: the codes it exits with (run-time
// errors its tests see included; 3 is also the layer's stop on a bad date
// setting, for every program).
const std::vector<PageRow>& Rows() {
  static const std::vector<PageRow> rows = {
      {"linkstat",
       "linkstat.1",
       {{"C  ->", "C"},
        {"I  ->", "I"},
        {"F  ->", "F"},
        {"R  ->", "R"},
        {"U  ->", "U"},
        {"D  ->", "D"},
        {"M  ->", "M"}},
       {0, 1, 2, 3, 4, 5, 100, 201},
       Env({"GTPATH", "PATH"})},
      {"bagtrim", "bagtrim.1", {}, {0, 1, 2, 3, 5, 100, 106, 201}, Env({"GTPATH"})},
      {"logsave",
       "logsave.1",
       {{"s  for", "S"}, {"r  for", "R"}},
       {0, 1, 2, 3, 4, 5, 100, 106},
       Env({"GTPATH", "PATH", "COMSPEC"})},
      {"dskwarn", "dskwarn.1", {}, {0, 2, 3, 101}, Env({"GTPATH"})},
      {"onekey",
       "onekey.1",
       {{"$ = ", "$"}, {"@ = ", "@"}, {"! = ", "!"}},
       {0, 127, 200, 202, 204, 205, 2, 3},
       Env({"GTPATH", "DOS_COM1", "DOS_COM4"})},
      {"opnote", "opnote.1", {}, {0, 2, 3, 5, 100, 101}, Env({"GTPATH"})},
      {"tintbul", "tintbul.1", {}, {0, 1, 2, 3}, Env({"GTPATH"})},
      {"uswap", "uswap.1", {}, {0, 2, 3, 5, 101}, Env({"GTPATH"})},
      {"tgate",
       "tgate.1",
       {{"S - second", "s"},
        {"M - minute", "m"},
        {"H - hour", "h"},
        {"D - day of month", "d"},
        {"N - month", "n"},
        {"Y - year", "y"},
        {"W - day of week", "w"},
        {"E - equal", "e"},
        {"G - greater", "g"},
        {"L - less", "l"}},
       {0, 1, 3, 200},
       Env({}, false)},
      {"zqpurge", "zqpurge.1", {}, {0, 3, 4, 5, 100}, Env({})},
      {"msglist", "msglist.1", {}, {0, 1, 2, 3, 10}, Env({})},
      {"agview", "agview.1", {}, {0, 1, 2, 3, 4, 5}, Env({})},
      {"agmap", "agmap.1", {{"-o page", "-o"}, {"-n file", "-n"}}, {0, 1, 3, 4, 5}, Env({"GTPATH"})},
      {"gtcheck",
       "gtcheck.1",
       {},
       {0, 1, 2},
       Env({"GTPATH", "PATH", "COMSPEC", "DOS_COM1", "DOS_COM4"})},
      {"pkzip", "gtsuite.7", {}, {0, 1, 3}, Env({})},
      {"pkunzip", "gtsuite.7", {}, {0, 1, 3}, Env({})},
      {"pkarc", "gtsuite.7", {}, {0, 1, 3}, Env({})},
      {"doscmd", "gtsuite.7", {{"/C", "/C"}}, {0, 1, 3}, Env({})},
  };
  return rows;
}

// Failures name the program, not the row's bytes.
void PrintTo(const PageRow& row, std::ostream* os) { *os << row.program; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The lines of one section: from its .Sh to the next.
std::vector<std::string> Section(const std::string& source, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(source);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".Sh ", 0) == 0) {
      inside = line == ".Sh " + name;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

bool IsMacro(const std::string& token) {
  return token.size() >= 2 && token.size() <= 3 && std::isupper(static_cast<unsigned char>(token[0])) &&
         std::islower(static_cast<unsigned char>(token[1])) &&
         (token.size() == 2 || std::islower(static_cast<unsigned char>(token[2])));
}

// The words a reader sees, lower-cased: macro names dropped, the flags of
// .Fl given their dash, escapes undone, punctuation around a word cut.
std::set<std::string> Words(const std::vector<std::string>& lines, const std::string& program) {
  std::set<std::string> words;
  auto add = [&](std::string w) {
    static const std::string cut = ",;:()[]|\"'`.";
    while (!w.empty() && cut.find(w.back()) != std::string::npos) w.pop_back();
    while (!w.empty() && cut.find(w.front()) != std::string::npos) w.erase(0, 1);
    if (!w.empty()) words.insert(Lower(w));
  };
  for (std::string line : lines) {
    line = std::regex_replace(line, std::regex(R"(\\&)"), "");
    line = std::regex_replace(line, std::regex(R"(\\e)"), "\\");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    const bool macroLine = line.rfind('.', 0) == 0;
    if (macroLine) line.erase(0, 1);
    std::istringstream in(line);
    bool flag = false;
    for (std::string token; in >> token;) {
      if (macroLine && IsMacro(token)) {
        flag = token == "Fl";
        if (token == "Nm") words.insert(program);
        continue;
      }
      add(flag ? "-" + token : token);
      // A word glued to others by slashes or wildcards counts by its parts.
      std::string part;
      for (char c : token + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
          part += c;
        } else {
          if (!part.empty()) add(part);
          part.clear();
        }
      }
    }
  }
  return words;
}

std::set<std::string> Numbers(const std::vector<std::string>& lines) {
  std::set<std::string> numbers;
  const std::regex digits("[0-9]+");
  for (const std::string& line : lines)
    for (std::sregex_iterator it(line.begin(), line.end(), digits), end; it != end; ++it)
      numbers.insert(it->str());
  return numbers;
}

// The words after the program's name on the usage's command lines
// ("syntax: tgate parameter (control number)", "usage: pkzip ARCHIVE FILE...").
std::vector<std::string> UsageWords(const std::string& help, const std::string& program) {
  std::vector<std::string> result;
  const std::regex line(R"(^\s*(syntax|usage)\s*:\s*(\S+)(.*)$)", std::regex::icase);
  std::istringstream in(help);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line) || m[2] != program) continue;
    std::istringstream words(m[3].str());
    for (std::string w; words >> w;) {
      static const std::string cut = "()[]|;";
      std::string clean;
      for (char c : w)
        if (cut.find(c) == std::string::npos) clean += c;
      while (!clean.empty() && clean.back() == '.') clean.pop_back();
      if (!clean.empty()) result.push_back(Lower(clean));
    }
  }
  return result;
}

class ManPagesE2e : public ::testing::TestWithParam<PageRow> {
 protected:
  void SetUp() override {
    const PageRow& row = GetParam();
    if (!fs::exists(e2e::BinDir() + "/" + row.program)) GTEST_SKIP() << row.program << " is not built";
    page_ = e2e::Slurp(std::string(SUITE_SOURCE_DIR) + "/man/" + row.page);
    ASSERT_FALSE(page_.empty()) << row.page;
  }
  std::string page_;
};

TEST_P(ManPagesE2e, UsageWordsAndCommandsStandInSynopsisOrDescription) {
  const PageRow& row = GetParam();
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  e2e::RunOptions options;
  options.args = {"--help"};
  const e2e::RunResult r = e2e::Run(tree, row.program, options);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<std::string> lines = Section(page_, "SYNOPSIS");
  for (const std::string& line : Section(page_, "DESCRIPTION")) lines.push_back(line);
  const std::set<std::string> words = Words(lines, row.program);
  for (const std::string& word : UsageWords(r.out, row.program))
    EXPECT_TRUE(words.count(word)) << row.page << " lacks the usage's word " << word;
  for (const Command& command : row.commands) {
    EXPECT_NE(r.out.find(command.inUsage), std::string::npos)
        << row.program << "'s usage no longer lists " << command.inUsage << ":\n"
        << r.out;
    EXPECT_TRUE(words.count(Lower(command.inPage)))
        << row.page << " lacks the command " << command.inPage;
  }
}

TEST_P(ManPagesE2e, ExitStatusNamesEveryCode) {
  const PageRow& row = GetParam();
  const std::set<std::string> numbers = Numbers(Section(page_, "EXIT STATUS"));
  for (int code : row.exitCodes)
    EXPECT_TRUE(numbers.count(std::to_string(code)))
        << row.page << "'s EXIT STATUS does not name " << code << " of " << row.program;
}

TEST_P(ManPagesE2e, EnvironmentNamesEveryVariable) {
  const PageRow& row = GetParam();
  const std::set<std::string> words = Words(Section(page_, "ENVIRONMENT"), row.program);
  for (const std::string& name : row.environment)
    EXPECT_TRUE(words.count(Lower(name)))
        << row.page << "'s ENVIRONMENT does not name " << name << ", which " << row.program << " reads";
}

std::string RowName(const ::testing::TestParamInfo<PageRow>& info) { return info.param.program; }

INSTANTIATE_TEST_SUITE_P(Programs, ManPagesE2e, ::testing::ValuesIn(Rows()), RowName);

// A page without a row would go unchecked.
TEST(ManPagesE2eRows, EveryProgramPageHasARow) {
  std::set<std::string> covered;
  for (const PageRow& row : Rows()) covered.insert(row.page);
  for (const auto& entry : fs::directory_iterator(std::string(SUITE_SOURCE_DIR) + "/man"))
    EXPECT_TRUE(covered.count(entry.path().filename().string())) << entry.path();
}

// Each program page's NAME is the program it is checked against.
TEST(ManPagesE2eRows, EachPageNamesItsProgram) {
  for (const PageRow& row : Rows()) {
    if (row.page == "gtsuite.7") continue;
    const std::string page = e2e::Slurp(std::string(SUITE_SOURCE_DIR) + "/man/" + row.page);
    const std::vector<std::string> name = Section(page, "NAME");
    ASSERT_FALSE(name.empty()) << row.page;
    EXPECT_EQ(name.front(), ".Nm " + row.program) << row.page;
  }
}

}  // namespace

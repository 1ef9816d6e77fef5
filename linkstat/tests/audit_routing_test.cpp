// The routing file, case by case: the start keyword, END, includes to five
// files, ACCEPT and sponsor lines with wrapping numbers and backward ranges,
// the counters, the stops; and wide ranges matched against the echo table
// give exactly what walking every echo of the range gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fakes.h"
#include "linkstat/routing.h"

namespace linkstat::testing {
namespace {

// Each string gets CR LF put after it, so L({"x"}) is x and a line end, and L({""}) is one empty
// line. A case that needs an open last line, a lone CR or a control-Z spells out its bytes
// instead.
std::string L(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

struct File {
  std::string rel;  // on drive C:
  std::string bytes;
};

struct Echo {
  // Group times 1000 plus the number within the group: E05/010 is 5010. A number above 999 runs on
  // into the next group, so E04/998-1001 means 4998 to 5001.
  std::int32_t echo;
  // Net times 1000 plus node, so a board written 6/2 is 6002; NoSource or SponsoredHere can stand
  // in its place.
  std::int32_t source;  // before the parse, and the expected one after it
};

struct FBag {
  std::int32_t echo;
  std::uint8_t age;
};

// Filled by position in the list of cases, so a new field belongs at the end with a default; put
// in the middle it would shift the values that follow it.
struct ParseCase {
  const char* name;
  std::vector<File> files;
  std::vector<Echo> before;
  // Must be as long as before, as the test asserts that the parse leaves the echo count alone.
  std::vector<std::int32_t> after;  // sources, position by position
  // Counts the echoes the ranges name, carried here or not, and again for each line that names
  // them. E01-03/005 and E04/998-1001 make 3 + 4 = 7 although 4998 is not in that case's table. A
  // backward range such as E01/002-001 adds 0.
  std::int16_t count;
  bool quiet = false;
  std::vector<FBag> bagsBefore = {};
  // Left empty, it means the bags must come out as they went in. In the sponsor case E05/020-022$
  // sets the age of both rows of 5020 to 0 and adds no row for 5021 or 5022, while the lines for
  // 5010 and 6001 find no row and append one of age 0.
  std::vector<FBag> bagsAfter = {};
  std::int16_t sponsorsBefore = 0;
  // Goes up by one for each sponsor line, not for each echo: three lines naming five echoes take
  // it from 2 to 5.
  std::int16_t sponsorsAfter = 0;
};

constexpr std::int32_t N = NoSource;
constexpr std::int32_t S = SponsoredHere;
const std::string kMain = "GT/routing.bbs";
const std::string kStart = "ROUTINGINSTRUCTIONS";

class RoutingAudit : public LinkstatTest {
 protected:
  // Not gtest's SetUp: it runs when a test body calls it. It writes the given files but removes
  // none, and it leaves the bags and the sponsor count alone, so a test that calls it in a loop
  // has to reset those itself where they matter.
  void Setup(const std::vector<File>& files, const std::vector<Echo>& echoes) {
    for (const File& f : files) WriteFile(f.rel, f.bytes);
    // Starting from 0 lets a second call replace the table of the first. The count is raised
    // before each store, which puts the first echo at position 1, where the table begins.
    run.state.echoCount = 0;
    for (const Echo& e : echoes) {
      ++run.state.echoCount;
      run.state.echoes(run.state.echoCount) = e.echo;
      run.state.echoSources(run.state.echoCount) = e.source;
    }
  }
};

class RoutingCases : public RoutingAudit, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(RoutingCases, SetsTheSourcesAndCounters) {
  const ParseCase& c = GetParam();
  Setup(c.files, c.before);
  for (const FBag& b : c.bagsBefore) {
    ++run.fbagCount;
    run.fbagEchoes(run.fbagCount) = b.echo;
    run.fbagAges(run.fbagCount) = b.age;
  }
  run.quietMode = c.quiet;
  run.sponsorCount = c.sponsorsBefore;
  run.RunSummary(kSummaryRoutingEchoes) = 999;  // set, not added to
  console_->output.clear();
  // Stops is expected to give 0 when the parse returns and 1 when it halts the program. On a
  // failure the console text is printed too, as it names the reason.
  EXPECT_EQ(Stops([&] { ParseRoutingFile(run); }), 0) << console_->output;
  // An assertion and not an expectation, because the loop below reads as many positions as after
  // has and could run beyond the filled part of the table.
  ASSERT_EQ(run.state.echoCount, static_cast<std::int16_t>(c.after.size()));
  for (std::size_t i = 0; i < c.after.size(); ++i)
    EXPECT_EQ(run.state.echoSources(static_cast<int>(i + 1)), c.after[i]) << "position " << i + 1;
  EXPECT_EQ(run.RunSummary(kSummaryRoutingEchoes), c.count);
  // Full equality also shows that lines passed over leave no message. In quiet mode the text must
  // be empty although the summary above is still set.
  EXPECT_EQ(console_->output,
            c.quiet ? std::string()
                    : " found " + std::to_string(c.count) + " echos in the routing file \n");
  EXPECT_EQ(run.sponsorCount, c.sponsorsAfter);
  const std::vector<FBag>& bags = c.bagsAfter.empty() ? c.bagsBefore : c.bagsAfter;
  ASSERT_EQ(run.fbagCount, static_cast<std::int16_t>(bags.size()));
  for (std::size_t i = 0; i < bags.size(); ++i) {
    EXPECT_EQ(run.fbagEchoes(static_cast<int>(i + 1)), bags[i].echo) << "bag " << i + 1;
    EXPECT_EQ(run.fbagAges(static_cast<int>(i + 1)), bags[i].age) << "bag " << i + 1;
  }
}

// Five nested files: the main one and l1 to l4; l4 holds the given lines.
std::vector<File> FiveDeep(std::initializer_list<std::string> main,
                           std::initializer_list<std::string> innermost) {
  // The given main lines must hold $l1.bbs themselves; from there each level includes the next. l1
  // is "; level 2", "$l2.bbs" and "; back in 1", so a line follows its include and l1 is read
  // further once l2 has ended.
  std::vector<File> files{{kMain, L(main)}};
  // Ends at 3 because l4 gets the caller's lines: main, l1, l2, l3 and l4 are five files open
  // together.
  for (int i = 1; i <= 3; ++i)
    files.push_back({"GT/l" + std::to_string(i) + ".bbs",
                     L({"; level " + std::to_string(i + 1), "$l" + std::to_string(i + 1) + ".bbs",
                        "; back in " + std::to_string(i)})});
  files.push_back({"GT/l4.bbs", L(innermost)});
  return files;
}

// The lambda at the end makes each name part of a test name, so names must be unique and hold
// letters, digits and underscores alone. Numbers in the lines are 16 bits wide: 65537 reads as
// 65537 - 65536 = 1, so E01/65537 is echo 1001, and board 65542/65539 is 6/3, source 6003.
INSTANTIATE_TEST_SUITE_P(
    Audit, RoutingCases,
    ::testing::Values(
        ParseCase{"AcceptBeforeTheStartIsPassedOver",
                  {{kMain, L({"ACCEPT E01/001 -> 1/1", kStart, "ACCEPT E01/002 -> 2/2", "END"})}},
                  {{1001, N}, {1002, N}},
                  {N, 2002},
                  1},
        ParseCase{"IncludeBeforeTheStartIsFollowed",
                  {{kMain, L({"$ head.bbs", "ACCEPT E01/001 -> 1/1", "END"})},
                   {"GT/HEAD.BBS", L({"; head", "routing instructions:"})}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"StartKeywordInAnyCaseAndBlanks",
                  {{kMain, L({"  r O u T i N g\tinstruc tions", "ACCEPT E01/001 -> 1/1", "END"})}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"StartKeywordBeginningALine",
                  {{kMain, L({"Routing Instructions for 012/045", "ACCEPT E01/001->1/1", "END"})}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"StartKeywordCutShortIsNone",
                  {{kMain, L({"Routing Instruction", "ACCEPT E01/001->1/1", "END", ""})}},
                  {{1001, N}},
                  {N},
                  0},
        ParseCase{"EndBeforeTheStartDoesNotEnd",
                  {{kMain, L({"END", kStart, "ACCEPT E01/001->1/1", "END"})}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"AnyLineBeginningWithEndEnds",
                  {{kMain, L({kStart, "end of section", "ACCEPT E01/001->1/1", "END"})}},
                  {{1001, N}},
                  {N},
                  0},
        ParseCase{"EndTwoIncludesDownEndsEverything",
                  {{kMain, L({kStart, "$a.bbs", "ACCEPT E01/003->3/3", "END"})},
                   {"GT/a.bbs", L({"$b.bbs", "ACCEPT E01/002->2/2"})},
                   {"GT/b.bbs", L({"ACCEPT E01/001->1/1", "END", "ACCEPT E01/004->4/4"})}},
                  {{1001, N}, {1002, N}, {1003, N}, {1004, N}},
                  {1001, N, N, N},
                  1},
        ParseCase{"AfterAnIncludeTheIncludingFileGoesOn",
                  {{kMain, L({kStart, "$a.bbs", "ACCEPT E01/002->2/2", "END"})},
                   {"GT/a.bbs", L({"x", "ACCEPT E01/001->1/1"})}},
                  {{1001, N}, {1002, N}},
                  {1001, 2002},
                  2},
        ParseCase{"AnIncludesLastLineWithoutLineEndIsHandled",
                  {{kMain, L({kStart, "$a.bbs", "END"})},
                   {"GT/a.bbs", "ACCEPT E01/001->1/1"}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"EmptyIncludeAndEmptyLines",
                  {{kMain, L({"", kStart, "", "$e.bbs", "ACCEPT E01/001->1/1", "END"})},
                   {"GT/e.bbs", ""}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"EmptyMainFile", {{kMain, ""}}, {{1001, 5005}}, {5005}, 0},
        ParseCase{"IncludeOnTheMainFilesLastLineIsNotFollowed",
                  {{kMain, L({kStart, "ACCEPT E01/001->1/1", "$missing.bbs"})}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"FiveFilesOpenAtOnce",
                  FiveDeep({kStart, "$l1.bbs", "ACCEPT E01/002->2/2", "END"},
                           {"ACCEPT E01/001->1/1", "x"}),
                  {{1001, N}, {1002, N}},
                  {1001, 2002},
                  2},
        ParseCase{"FiveDeepAgainAfterReturning",
                  [] {
                    // The same chain of includes is gone down twice from the main file. The count
                    // of 2 comes from E01/001 being accepted on each descent; a level not given
                    // back on return would make the second descent stop.
                    auto files = FiveDeep({kStart, "$l1.bbs", "$l1.bbs", "END"},
                                          {"ACCEPT E01/001->1/1", "x"});
                    return files;
                  }(),
                  {{1001, N}},
                  {1001},
                  2},
        ParseCase{"DollarAndOneCharacterIsNoInclude",
                  {{kMain, L({kStart, "$X", "$ y", "$\t.", "ACCEPT E01/001->1/1", "END"})}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"IncludeNameSqueezedAndFromTheHome",
                  {{kMain, L({"$ sub dir.bbs", "END"})},
                   {"GT/SUBDIR.BBS", L({kStart, "ACCEPT E01/001 -> 1/1"})}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"IncludeInsideASubdirectoryIncludeIsFromTheHome",
                  {{kMain, L({kStart, "$sub\\a.bbs", "END"})},
                   {"GT/sub/a.bbs", L({"$b.bbs", "x"})},
                   {"GT/b.bbs", L({"ACCEPT E01/001->1/1", "x"})},
                   {"GT/sub/b.bbs", L({"ACCEPT E01/001->9/9", "x"})}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"IncludeWithADrive",
                  {{kMain, L({kStart, "$c:\\other\\inc.bbs", "END"})},
                   {"other/inc.bbs", L({"ACCEPT E01/001->1/1", "x"})}},
                  {{1001, N}},
                  {1001},
                  1},
        ParseCase{"BlanksTabsAndCaseAreSqueezedOut",
                  {{kMain, L({kStart, "ACCEPT E01/123 -> 6/2", "ACCEPTE01/124->006/002",
                              "a c c e p t\te 0 1 / 1 2 5 - > 0 0 6 / 0 0 2", "END"})}},
                  {{1123, N}, {1124, N}, {1125, N}},
                  {6002, 6002, 6002},
                  3},
        ParseCase{"AcceptWithoutTheEIsPassedOver",
                  {{kMain, L({kStart, "ACCEPT 01/123 -> 6/2", "ACCEPTING E01/123 -> 6/2",
                              "; ACCEPT E01/123 -> 6/2", "END"})}},
                  {{1123, N}},
                  {N},
                  0},
        ParseCase{"ALongRawLineIsCutBeforeItIsSqueezed",
                  {{kMain, L({kStart, "ACCEPT" + std::string(95, ' ') + "E01/001->1/1",
                              "ACCEPT E01/002->2/2" + std::string(200, ' ') + "x", "END"})}},
                  {{1001, N}, {1002, N}},
                  {N, 2002},
                  1},
        ParseCase{"EchoesNotCarriedAreCountedAndOthersKeepTheirSource",
                  {{kMain, L({kStart, "ACCEPT E02/001->2/2", "ACCEPT E01/001->1/1", "END"})}},
                  {{1001, 7007}, {1002, 7007}},
                  {1001, 7007},
                  2},
        ParseCase{"EchoNumbersWrapAt16Bits",
                  {{kMain, L({kStart, "ACCEPT E01/65537 -> 6/2", "ACCEPT E65538/002 -> 6/3",
                              "ACCEPT E03/65536-65537 -> 6/4", "END"})}},
                  {{1001, N}, {2002, N}, {3000, N}, {3001, N}},
                  {6002, 6003, 6004, 6004},
                  4},
        ParseCase{"NetAndNodeWrapAt16Bits",
                  {{kMain, L({kStart, "ACCEPT E01/001 -> 65542/65539", "END"})}},
                  {{1001, N}},
                  {6003},
                  1},
        ParseCase{"BackwardRangesGiveNothing",
                  {{kMain, L({kStart, "ACCEPT E02-01/001 -> 1/1", "ACCEPT E01/002-001 -> 1/1",
                              "ACCEPT E02-01/002-001 -> 1/1", "ACCEPT E01-01/001-001 -> 3/3",
                              "END"})}},
                  {{1001, N}, {1002, N}, {2001, N}},
                  {3003, N, N},
                  1},
        ParseCase{"GroupAndNumberRanges",
                  {{kMain, L({kStart, "ACCEPT E01-03/005 -> 1/1", "ACCEPT E04/998-1001 -> 2/2",
                              "END"})}},
                  {{1005, N}, {2005, N}, {3005, N}, {4005, N}, {4999, N}, {5000, N}, {5001, N},
                   {5002, N}},
                  {1001, 1001, 1001, N, 2002, 2002, 2002, N},
                  7},
        ParseCase{"SponsorLinesRegisterTheFirstEchoAndCount",
                  {{kMain, L({kStart, "ACCEPT E05/010 $", "ACCEPT E05/020-022$",
                              "accept e06/001$ any text", "END"})}},
                  {{5010, N}, {5021, 3003}, {5022, N}, {6001, N}, {6002, N}},
                  {S, S, S, S, N},
                  5,
                  false,
                  {{5020, 7}, {9001, 3}, {5020, 12}},
                  {{5020, 0}, {9001, 3}, {5020, 0}, {5010, 0}, {6001, 0}},
                  2,
                  5},
        ParseCase{"QuietStillCountsAndSetsTheSummary",
                  {{kMain, L({kStart, "ACCEPT E01/001-002 -> 1/1", "END"})}},
                  {{1001, N}},
                  {1001},
                  2,
                  true},
        ParseCase{"ControlZEndsAFile",
                  {{kMain, L({kStart, "$a.bbs", "END"})},
                   {"GT/a.bbs", "ACCEPT E01/001->1/1\r\n\x1A"
                                "ACCEPT E01/002->2/2\r\n"}},
                  {{1001, N}, {1002, N}},
                  {1001, N},
                  1},
        ParseCase{"LoneCrAndLfEndLines",
                  {{kMain, kStart + "\rACCEPT E01/001->1/1\nACCEPT E01/002->2/2\r\nEND\r\n"}},
                  {{1001, N}, {1002, N}},
                  {1001, 2002},
                  2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- stops

struct StopCase {
  const char* name;
  std::vector<File> files;
  std::string console;  // what comes before the error box
  // Looked for with a line end on both sides, so it has to be the whole line, down to the blank
  // that ends some of these texts.
  std::string sysopText;
};

class RoutingStops : public RoutingAudit, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RoutingStops, WriteTheirLinesAndTheErrorBox) {
  const StopCase& c = GetParam();
  Setup(c.files, {{1001, N}});
  MakeSysopArea();
  run.stateLoaded = true;
  console_->output.clear();
  EXPECT_EQ(Stops([&] { ParseRoutingFile(run); }), 1);
  const std::string expected = c.console + "\n ******************* ERROR *****************\n";
  EXPECT_EQ(console_->output.substr(0, expected.size()), expected);
  EXPECT_EQ(console_->output.find(" echos in the routing file"), std::string::npos);
  EXPECT_NE(ReadFile("GT/MSGS/GTMSGS/00001.MES").find("\r\n" + c.sysopText + "\r\n"),
            std::string::npos);
  // The echo must still have no source. Where the fifth file ends with an include, the file behind
  // it holds ACCEPT E01/001->1/1, so 1001 here would show that a sixth file had been read.
  EXPECT_EQ(run.state.echoSources(1), N);
}

// The missing include written "$ no where.bbs" is reported as C:\GT\NOWHERE.BBS: the name is
// squeezed and put in capitals before the file is looked for.
INSTANTIATE_TEST_SUITE_P(
    Audit, RoutingStops,
    ::testing::Values(
        StopCase{"MainFileMissing",
                 {},
                 " routing file : C:\\GT\\routing.bbs not found \n program halted \n",
                 " routing file C:\\GT\\routing.bbs not found"},
        StopCase{"IncludeMissingBeforeTheStart",
                 {{kMain, L({"$ no where.bbs", kStart, "ACCEPT E01/001->1/1", "END"})}},
                 " routing include file C:\\GT\\NOWHERE.BBS not found \n program halted \n",
                 " routing file C:\\GT\\NOWHERE.BBS not found "},
        StopCase{"SixthFileOpenAtOnce",
                 [] {
                   // l5.bbs exists, so this stop comes from the number of open files and not from
                   // a failed lookup: main and l1 to l4 are five, and l5 would be the sixth.
                   auto files = FiveDeep({kStart, "$l1.bbs", "END"}, {"x", "$l5.bbs", "x"});
                   files.push_back({"GT/l5.bbs", L({"x", "x"})});
                   return files;
                 }(),
                 " sorry, but your routing file is to complex \n"
                 " please reduce the number of levels of include files \n program halted \n",
                 " to many include levels in routing file "},
        StopCase{"SixthFileTooDeepBeforeItIsLookedFor",
                 FiveDeep({kStart, "$l1.bbs", "END"}, {"$nowhere.bbs", "x"}),
                 " sorry, but your routing file is to complex \n"
                 " please reduce the number of levels of include files \n program halted \n",
                 " to many include levels in routing file "},
        StopCase{"AFileIncludingItself",
                 {{kMain, L({kStart, "$routing.bbs", "END"})}},
                 " sorry, but your routing file is to complex \n"
                 " please reduce the number of levels of include files \n program halted \n",
                 " to many include levels in routing file "},
        // A file ended by an include stays open until that include ends.
        StopCase{"AnIncludeOnTheLastLineOfTheFifthFileIsASixth",
                 [] {
                   // Here no line follows the include in l4. If l4 were closed before l5 is
                   // opened, l5 would be the fifth file and the parse would go on.
                   auto files = FiveDeep({kStart, "$l1.bbs", "END"}, {"x", "$l5.bbs"});
                   files.push_back({"GT/l5.bbs", L({"ACCEPT E01/001->1/1", "x"})});
                   return files;
                 }(),
                 " sorry, but your routing file is to complex \n"
                 " please reduce the number of levels of include files \n program halted \n",
                 " to many include levels in routing file "},
        StopCase{"AnIncludeIncludingItselfOnItsLastLine",
                 {{kMain, L({kStart, "$a.bbs", "END"})}, {"GT/a.bbs", L({"x", "$a.bbs"})}},
                 " sorry, but your routing file is to complex \n"
                 " please reduce the number of levels of include files \n program halted \n",
                 " to many include levels in routing file "},
        StopCase{"TwoIncludesIncludingEachOtherOnTheirLastLines",
                 {{kMain, L({kStart, "$a.bbs", "END"})},
                  {"GT/a.bbs", L({"$b.bbs"})},
                  {"GT/b.bbs", L({"ACCEPT E01/002->2/2", "$a.bbs"})}},
                 " sorry, but your routing file is to complex \n"
                 " please reduce the number of levels of include files \n program halted \n",
                 " to many include levels in routing file "}),
    [](const auto& info) { return std::string(info.param.name); });

struct SyntaxCase {
  const char* name;
  std::string line;
  // The numbers as the parser read them, with -1 for one it did not get. Without an arrow, E01/123
  // 006/002 squeezes to E01/123006/002, and 123006 - 2 * 65536 = -8066 is below zero, so the line
  // is refused.
  std::string display;
  // Needed where the line is longer than the 100 characters shown: "  Accept E01/123 -> 6" takes
  // 21, and 79 of the blanks after it make up the rest.
  std::string raw = {};  // the line as shown, when not the line itself
  std::int16_t sponsors = 0;
  // The -990 in the list is -1 * 1000 + 10: ACCEPT E/010$ has no group, yet its echo is registered
  // with the -1 before the check refuses the line.
  std::vector<std::int32_t> bags = {};
};

class RoutingSyntaxAudit : public RoutingAudit, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(RoutingSyntaxAudit, ShowsTheNumbersAndStops) {
  const SyntaxCase& c = GetParam();
  // The line stands last in an include: its raw form is still the one shown.
  Setup({{kMain, L({kStart, "$inc.bbs", "END"})}, {"GT/inc.bbs", L({"x", c.line})}}, {{1001, N}});
  console_->output.clear();
  EXPECT_EQ(Stops([&] { ParseRoutingFile(run); }), 1);
  const std::string expected = " error in routing file \n" + (c.raw.empty() ? c.line : c.raw) +
                               "\n" + c.display +
                               "\n (the -1 indicates the location of the problem )\n"
                               " program halted \n\n ******************* ERROR";
  EXPECT_EQ(console_->output.substr(0, expected.size()), expected);
  EXPECT_EQ(run.sponsorCount, c.sponsors);
  ASSERT_EQ(run.fbagCount, static_cast<std::int16_t>(c.bags.size()));
  for (std::size_t i = 0; i < c.bags.size(); ++i)
    EXPECT_EQ(run.fbagEchoes(static_cast<int>(i + 1)), c.bags[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Audit, RoutingSyntaxAudit,
    ::testing::Values(
        SyntaxCase{"NoArrowWrapsTheEchoBelowZero", "ACCEPT E01/123 006/002",
                   " = E 1- 1/-8066--8066 ->   2/ -1"},
        SyntaxCase{"EchoWrapsTo32768Below", "ACCEPT E01/32768 -> 1/1",
                   " = E 1- 1/-32768--32768 ->   1/  1"},
        SyntaxCase{"NodeWrapsBelowZero", "ACCEPT E01/001 -> 6/32768",
                   " = E 1- 1/  1-  1 ->   6/-32768"},
        SyntaxCase{"TwoDashesBeforeTheArrow", "ACCEPT E01/005--> 6/2",
                   " = E 1- 1/  5- -1 ->   6/  2"},
        SyntaxCase{"RangeWithoutEnd", "ACCEPT E01/123-", " = E 1- 1/123- -1 ->  -1/ -1"},
        SyntaxCase{"KeywordAlone", "ACCEPT E", " = E-1--1/ -1- -1 ->  -1/ -1"},
        SyntaxCase{"SponsorIsRegisteredBeforeTheCheck",
                   "ACCEPT E/010$",
                   " = E-1--1/ 10- 10 -> 8888/888",
                   {},
                   1,
                   {-990}},
        SyntaxCase{"TheRawLineIsShownCutTo100",
                   "  Accept E01/123 -> 6" + std::string(100, ' ') + "/2",
                   " = E 1- 1/123-123 ->   6/ -1", "  Accept E01/123 -> 6" + std::string(79, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- wide ranges

// Every echo of every range, one after the other, as the host's parser
// walks them: the first position of each echo gets the source.
struct Walked {
  std::vector<std::int32_t> sources;
  std::int16_t count = 0;
};

struct Range {
  // Both ends belong to the range. With g2 below g1 or e2 below e1 the loops in Walk do not run,
  // so the range sets nothing and adds nothing to the count.
  long g1, g2, e1, e2;
  std::int32_t source;
};

Walked Walk(const std::vector<std::int32_t>& echoes, std::vector<std::int32_t> sources,
            const std::vector<Range>& ranges) {
  // try_emplace keeps the position stored first. With echoes {5005, 5005} a range over 5005
  // changes the source of the first row, and the second row keeps what it had.
  std::unordered_map<std::int32_t, std::size_t> first;
  for (std::size_t i = 0; i < echoes.size(); ++i) first.try_emplace(echoes[i], i);
  Walked w;
  // The ranges are taken in file order, so where two of them name the same echo the later source
  // replaces the earlier one.
  for (const Range& r : ranges)
    for (long g = r.g1; g <= r.g2; ++g)
      for (long e = r.e1; e <= r.e2; ++e) {
        auto found = first.find(static_cast<std::int32_t>(g * 1000 + e));
        if (found != first.end()) sources[found->second] = r.source;
        // Echoes absent from the table count as well. The sum is cut to 16 bits like the counter
        // it is compared with, but the test below stays under 32767: at most two wide lines of 9 *
        // 1601 echoes and two narrow ones of 2 * 16 make 28882.
        w.count = static_cast<std::int16_t>(w.count + 1);
      }
  w.sources = std::move(sources);
  return w;
}

// All trials share one fixture, with the routing file and the echo table written anew each time.
// The seed is fixed, so a failing trial comes back on the next run with the same library; the
// random numbers of another library may differ.
TEST_F(RoutingAudit, MatchedRangesGiveWhatWalkingGives) {
  std::mt19937 rng(20261222);
  const auto pick = [&](long low, long high) {
    return std::uniform_int_distribution<long>(low, high)(rng);
  };
  // A number as written in the file: sometimes with 65536 more, which the
  // 16-bit reader wraps back.
  const auto written = [&](long v) {
    // One number in six is written 65536 higher, so 7 may stand in the file as 65543. The Range
    // keeps the plain 7, which is what Walk needs.
    return std::to_string(v < 32768 && pick(0, 5) == 0 ? v + 65536 : v);
  };
  for (int trial = 0; trial < 150; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::vector<std::int32_t> echoes, sources;
    const long size = pick(0, 40);
    for (long i = 0; i < size; ++i) {
      std::int32_t v = 0;
      switch (pick(0, 9)) {
        case 0:  // twice in the table
          // Each pass appends one echo, so at pass i the table holds i of them and 0 to i - 1 are
          // valid. The first pass has nothing to repeat and takes 0.
          v = echoes.empty() ? 0 : echoes[static_cast<std::size_t>(pick(0, i - 1))];
          break;
        case 1:  // a damaged state
          // No range reaches these: the highest echo a line can name is 38 * 1000 + 3100 = 41100
          // and the lowest is 0. Their sources must come out unchanged.
          v = static_cast<std::int32_t>(pick(0, 1) ? pick(-3000, -1) : pick(50000, 200000));
          break;
        default:
          v = static_cast<std::int32_t>(pick(0, 30) * 1000 + pick(0, 999));
      }
      echoes.push_back(v);
      // Different for each row and above 999999, the highest net and node together, so a row left
      // alone can be told from one that a line has set.
      sources.push_back(static_cast<std::int32_t>(1000000 + i));
    }
    std::vector<Range> ranges;
    std::string text = L({kStart});
    const long lines = pick(1, 4);
    for (long k = 0; k < lines; ++k) {
      Range r{};
      r.g1 = pick(0, 30);
      r.e1 = pick(0, 1500);
      // Lines alternate between narrow and wide, and the trial number decides which comes first,
      // so both kinds meet in one file in either order and can overwrite each other's sources.
      if ((trial + k) % 2 == 0) {  // narrow: walked by the parser too
        r.g2 = r.g1 + pick(0, 1);
        r.e2 = std::max(0L, r.e1 + pick(-1, 15));
      } else {  // wide: matched against the table; the ends stay numbers
        r.g2 = std::max(0L, r.g1 + pick(-1, 8));
        // A draw of -1 or -2 makes a backward range, such as 5-4, that must give nothing. The
        // floor of 0 keeps a minus sign out of the written line.
        r.e2 = std::max(0L, r.e1 + pick(-2, 1600));
      }
      const long net = pick(1, 999), node = pick(0, 999);
      const bool sponsor = pick(0, 7) == 0;
      r.source = sponsor ? SponsoredHere : static_cast<std::int32_t>(net * 1000 + node);
      std::string line = "ACCEPT E" + written(r.g1);
      // A range of a single value is written sometimes as E5 and sometimes as E5-5, and both have
      // to mean the same.
      if (r.g2 != r.g1 || pick(0, 1)) line += "-" + written(r.g2);
      line += "/" + written(r.e1);
      if (r.e2 != r.e1 || pick(0, 1)) line += "-" + written(r.e2);
      line += sponsor ? "$" : " -> " + written(net) + "/" + written(node);
      text += line + "\r\n";
      ranges.push_back(r);
    }
    text += "END\r\n";
    std::vector<Echo> table;
    for (std::size_t i = 0; i < echoes.size(); ++i) table.push_back({echoes[i], sources[i]});
    Setup({{kMain, text}}, table);
    // Sponsor lines add bags that Setup does not take away; without this they would pile up from
    // trial to trial.
    run.fbagCount = 0;
    console_->output.clear();
    ASSERT_EQ(Stops([&] { ParseRoutingFile(run); }), 0) << console_->output << "\n" << text;
    const Walked w = Walk(echoes, sources, ranges);
    for (std::size_t i = 0; i < echoes.size(); ++i)
      ASSERT_EQ(run.state.echoSources(static_cast<int>(i + 1)), w.sources[i])
          << "echo " << echoes[i] << " at " << i + 1 << " in\n"
          << text;
    ASSERT_EQ(run.RunSummary(kSummaryRoutingEchoes), w.count) << text;
    ASSERT_EQ(console_->output,
              " found " + std::to_string(w.count) + " echos in the routing file \n");
  }
}

}  // namespace
}  // namespace linkstat::testing

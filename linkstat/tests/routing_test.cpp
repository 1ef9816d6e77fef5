// The routing file: start keyword, ACCEPT lines, sponsors, includes, END,
// and its errors.
#include "linkstat/routing.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace linkstat::testing {
namespace {

// Ends each line with CR LF, the last one included, so a file built here has no unterminated line;
// an empty string gives a blank line.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text;
}

class Routing : public LinkstatTest {
 protected:
  // Replaces the echo table but leaves the sources alone, so the tests see what the parse itself
  // assigns.
  void CarryEchoes(std::initializer_list<std::int32_t> echoes) {
    run.state.echoCount = 0;
    for (std::int32_t e : echoes) run.state.echoes(++run.state.echoCount) = e;
  }
  std::int32_t SourceOf(int position) { return run.state.echoSources(position); }
};

// E07/777 is accepted once before the start keyword and once after END, and neither counts. The
// total of 7 is 1 for E01/123, 2 groups times 2 numbers for the range, 1 for E05/010 and 1 for
// E88/001, which is counted although the board does not carry it. The SEND line adds nothing.
TEST_F(Routing, AcceptLinesGiveSourcesAfterTheStartKeyword) {
  CarryEchoes({1123, 1100, 1101, 2100, 2101, 5010, 7777});
  WriteFile("GT/routing.bbs", Lines({
                                  "; routing for 012/045",
                                  "ACCEPT E07/777 -> 9/9",
                                  "  Routing Instructions",
                                  "ACCEPT E01/123 -> 006/002",
                                  "accept e01-02/100-101->6/3",
                                  "ACCEPT E05/010 $",
                                  "SEND E01/123 -> 1/1",
                                  "ACCEPT E88/001 -> 1/1",
                                  "END",
                                  "ACCEPT E07/777 -> 9/9",
                                  "",
                              }));
  ParseRoutingFile(run);
  EXPECT_EQ(console_->output, " found 7 echos in the routing file \n");
  EXPECT_EQ(run.RunSummary(kSummaryRoutingEchoes), 7);
  EXPECT_EQ(SourceOf(1), 6002);
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(SourceOf(i), 6003) << i;
  EXPECT_EQ(SourceOf(6), SponsoredHere);
  EXPECT_EQ(SourceOf(7), NoSource);
  EXPECT_EQ(run.sponsorCount, 1);
  ASSERT_EQ(run.fbagCount, 1);  // the sponsored echo counts as a fresh bag
  EXPECT_EQ(run.fbagEchoes(1), 5010);
}

// Both echoes of the range are marked as sponsored; the limit applies to the bag entry, which is
// made for E05/010 alone.
TEST_F(Routing, OnlyTheFirstEchoOfASponsorRangeIsRegistered) {
  CarryEchoes({5010, 5011});
  WriteFile("GT/routing.bbs", Lines({"ROUTINGINSTRUCTIONS", "ACCEPT E05/010-011$", "END"}));
  ParseRoutingFile(run);
  EXPECT_EQ(SourceOf(1), SponsoredHere);
  EXPECT_EQ(SourceOf(2), SponsoredHere);
  EXPECT_EQ(run.fbagCount, 1);
  EXPECT_EQ(run.fbagEchoes(1), 5010);
}

TEST_F(Routing, OnlyTheFirstPositionOfAnEchoGetsItsSource) {
  CarryEchoes({1123, 1123});
  // Written without blanks on purpose: spacing in a routing line carries no meaning.
  WriteFile("GT/routing.bbs", Lines({"ROUTINGINSTRUCTIONS", "ACCEPTE01/123->6/2", "END"}));
  ParseRoutingFile(run);
  EXPECT_EQ(SourceOf(1), 6002);
  EXPECT_EQ(SourceOf(2), NoSource);
}

// A range covers the keys group * 1000 + number, and numbers may run past 999 into the next group.
// E00-01/990-1500 thus covers 990 to 1500 and 1990 to 2500, which takes in 1000, 2002 and 2400.
// Later lines override earlier ones, so 1999 to 2001 end at 2/2. Reversed ranges match nothing and
// count nothing, and 100000 lies beyond E99/999.
TEST_F(Routing, WideRangesMatchLikeNarrowOnes) {
  CarryEchoes({0, 1999, 2000, 2001, 2002, 1000, 1600, 2400, 2600, 99999, 100000});
  WriteFile("GT/routing.bbs",
            Lines({"ROUTINGINSTRUCTIONS", "ACCEPT E00-99/000-999 -> 1/1",
                   "ACCEPT E00-01/990-1500 -> 3/3", "ACCEPT E01/999-1001 -> 2/2",
                   "ACCEPT E05-04/001 -> 4/4", "ACCEPT E05/009-008 -> 4/4", "END"}));
  ParseRoutingFile(run);
  const std::int32_t expected[] = {1001, 2002, 2002, 2002, 3003,    3003,
                                   1001, 3003, 1001, 1001, NoSource};
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(SourceOf(i), expected[i - 1]) << i;
  // 100000 + 3 + 1022 entries, counted in 16 bits.
  EXPECT_EQ(run.RunSummary(kSummaryRoutingEchoes), static_cast<std::int16_t>(101025 & 0xFFFF));
}

TEST_F(Routing, IncludesAreFollowedFromTheHomeDirectory) {
  CarryEchoes({1001, 1002, 1003});
  // The first include stands before the start keyword, so the ACCEPT lines in that file give 1003
  // no source and do not raise the count. No file is written for $X, and the parse carries on past
  // it. The include with a drive and path is taken from there, not from the home directory.
  WriteFile("GT/routing.bbs", Lines({"$ sub dir.bbs", "ROUTING INSTRUCTIONS", "$X",
                                     "ACCEPT E01/001 -> 1/1", "$C:\\other\\more.bbs", "END"}));
  WriteFile("GT/SUBDIR.BBS", Lines({"ACCEPT E01/003 -> 3/3", "ACCEPT E01/003 -> 3/3"}));
  WriteFile("other/more.bbs", Lines({"ACCEPT E01/002 -> 2/2"}));
  ParseRoutingFile(run);
  EXPECT_EQ(SourceOf(1), 1001);
  // The last line of an include is handled (only the main file's is not).
  EXPECT_EQ(SourceOf(2), 2002);
  EXPECT_EQ(SourceOf(3), NoSource);
  EXPECT_EQ(console_->output, " found 2 echos in the routing file \n");
}

// END closes the whole parse, not just the include that holds it, so the main file is not resumed
// and E01/002 gets no source.
TEST_F(Routing, EndInsideAnIncludeEndsTheParse) {
  CarryEchoes({1001, 1002});
  WriteFile("GT/routing.bbs",
            Lines({"ROUTINGINSTRUCTIONS", "$inc.bbs", "ACCEPT E01/002 -> 2/2", "END"}));
  WriteFile("GT/inc.bbs", Lines({"ACCEPT E01/001 -> 1/1", "END", "more"}));
  ParseRoutingFile(run);
  EXPECT_EQ(SourceOf(1), 1001);
  EXPECT_EQ(SourceOf(2), NoSource);
}

TEST_F(Routing, WithoutEndTheMainFilesLastLineIsDropped) {
  CarryEchoes({1001, 1002});
  WriteFile("GT/routing.bbs",
            Lines({"ROUTINGINSTRUCTIONS", "ACCEPT E01/001 -> 1/1", "ACCEPT E01/002 -> 2/2"}));
  // The lost line is a valid ACCEPT, so it is missing from the count as well as from the sources.
  ParseRoutingFile(run);
  EXPECT_EQ(SourceOf(1), 1001);
  EXPECT_EQ(SourceOf(2), NoSource);
  EXPECT_EQ(console_->output, " found 1 echos in the routing file \n");
}

TEST_F(Routing, WithoutStartKeywordNothingIsSet) {
  CarryEchoes({1001});
  WriteFile("GT/routing.bbs", Lines({"ACCEPT E01/001 -> 1/1", "END", ""}));
  // Quiet mode suppresses the "found" line, so the result is checked through the run summary
  // instead.
  run.quietMode = true;
  ParseRoutingFile(run);
  EXPECT_EQ(SourceOf(1), NoSource);
  EXPECT_EQ(console_->output, "");
  EXPECT_EQ(run.RunSummary(kSummaryRoutingEchoes), 0);
}

TEST_F(Routing, FiveFilesDeepIsTheLimit) {
  WriteFile("GT/routing.bbs", Lines({"ROUTINGINSTRUCTIONS", "$l1.bbs", "END"}));
  // Builds l1 to l3, each including the next. The x after the include leaves every one of them
  // with a line still to read while the deeper files are open.
  for (int i = 1; i <= 3; ++i)
    WriteFile("GT/l" + std::to_string(i) + ".bbs", "$l" + std::to_string(i + 1) + ".bbs\r\nx\r\n");
  WriteFile("GT/l4.bbs", Lines({"ACCEPT E01/001 -> 1/1", "x"}));
  CarryEchoes({1001});
  ParseRoutingFile(run);
  // routing.bbs and l1 to l4 make five files, and the ACCEPT in the fifth still takes effect.
  EXPECT_EQ(SourceOf(1), 1001);

  // Turning l4 into another link makes l5 the sixth file, which stops the run.
  WriteFile("GT/l4.bbs", Lines({"$l5.bbs", "x"}));
  WriteFile("GT/l5.bbs", Lines({"x", "x"}));
  console_->output.clear();
  EXPECT_EQ(Stops([&] { ParseRoutingFile(run); }), 1);
  const std::string expected =
      " sorry, but your routing file is to complex \n"
      " please reduce the number of levels of include files \n"
      " program halted \n\n ******************* ERROR";
  EXPECT_EQ(console_->output.substr(0, expected.size()), expected);
}

// When l3 ends, l2 and l1 have no lines left either, so the parse has to step back through both to
// reach the E01/003 line of the main file. Stepping back one level only would lose it.
TEST_F(Routing, IncludesOnLastLinesReturnToTheFileBelow) {
  CarryEchoes({1001, 1002, 1003});
  WriteFile("GT/routing.bbs",
            Lines({"ROUTINGINSTRUCTIONS", "$l1.bbs", "ACCEPT E01/003 -> 3/3", "END"}));
  WriteFile("GT/l1.bbs", Lines({"ACCEPT E01/001 -> 1/1", "$l2.bbs"}));
  WriteFile("GT/l2.bbs", Lines({"$l3.bbs"}));
  WriteFile("GT/l3.bbs", Lines({"ACCEPT E01/002 -> 2/2"}));
  ParseRoutingFile(run);
  EXPECT_EQ(SourceOf(1), 1001);
  EXPECT_EQ(SourceOf(2), 2002);
  EXPECT_EQ(SourceOf(3), 3003);
  EXPECT_EQ(console_->output, " found 3 echos in the routing file \n");
}

TEST_F(Routing, MissingFilesStop) {
  EXPECT_EQ(Stops([&] { ParseRoutingFile(run); }), 1);
  EXPECT_EQ(
      console_->output.find(" routing file : C:\\GT\\routing.bbs not found \n program halted \n"),
      0u);
  console_->output.clear();
  WriteFile("GT/routing.bbs", Lines({"ROUTINGINSTRUCTIONS", "$ nothere.bbs", "END"}));
  EXPECT_EQ(Stops([&] { ParseRoutingFile(run); }), 1);
  // An include name is taken from the squeezed line, so it is reported in capitals and without its
  // blank, while the main file's name keeps its case.
  EXPECT_EQ(console_->output.find(
                " routing include file C:\\GT\\NOTHERE.BBS not found \n program halted \n"),
            0u);
}

// name becomes part of the gtest name, so it may hold letters and digits only; display is the line
// of parsed numbers the error shows for line.
struct SyntaxCase {
  const char* name;
  const char* line;
  const char* display;
};

class RoutingSyntax : public Routing, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(RoutingSyntax, ShowsWhereTheNumberIsMissing) {
  const SyntaxCase& c = GetParam();
  WriteFile("GT/routing.bbs", Lines({"ROUTINGINSTRUCTIONS", c.line, "END"}));
  // The error is also expected as a message on disk, so the test needs a message area and a run
  // marked as loaded.
  MakeSysopArea();
  run.stateLoaded = true;
  EXPECT_EQ(Stops([&] { ParseRoutingFile(run); }), 1);
  // The routing line is shown as written, blanks included, not in the squeezed form that is
  // parsed.
  const std::string expected = std::string(" error in routing file \n") + c.line + "\n" +
                               c.display +
                               "\n (the -1 indicates the location of the problem )\n"
                               " program halted \n\n ******************* ERROR";
  EXPECT_EQ(console_->output.substr(0, expected.size()), expected);
  EXPECT_NE(ReadFile("GT/MSGS/GTMSGS/00001.MES")
                .find(" syntax error in routing file , run linkstat r to find \r\n"),
            std::string::npos);
}

// A single number fills both ends of its range. Without the arrow, 123 and 006 join into 123006,
// which wraps to -8066 in 16 bits; the 2 then lands in the net's place and the node is missing. A
// net of 40000 wraps to -25536 and is refused for being negative, though no -1 appears.
INSTANTIATE_TEST_SUITE_P(
    Routing, RoutingSyntax,
    ::testing::Values(
        SyntaxCase{"NoArrow", "ACCEPT E01/123 006/002", " = E 1- 1/-8066--8066 ->   2/ -1"},
        SyntaxCase{"NoNode", "ACCEPT E01/123 -> 6", " = E 1- 1/123-123 ->   6/ -1"},
        SyntaxCase{"NoGroup", "ACCEPT E/123 -> 6/2", " = E-1--1/123-123 ->   6/  2"},
        SyntaxCase{"NoRangeEnd", "ACCEPT E01-/123 -> 6/2", " = E 1--1/123-123 ->   6/  2"},
        SyntaxCase{"WrappedNet", "ACCEPT E01/123 -> 40000/2", " = E 1- 1/123-123 -> -25536/  2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name without a drive gets the home directory in front, one with a drive keeps its own path,
// and both lose their blanks but not their case. The result is cut to 100 characters, prefix
// included. Squeezing also drops tabs and control characters and capitalises plain letters, but
// leaves bytes such as 0xE9 unchanged.
TEST_F(Routing, NameCompletionAndSqueeze) {
  EXPECT_EQ(CompleteRoutingName("routing.bbs"), "C:\\GT\\routing.bbs");
  EXPECT_EQ(CompleteRoutingName(" d: \\r t.bbs"), "d:\\rt.bbs");
  EXPECT_EQ(CompleteRoutingName(""), "C:\\GT\\");
  EXPECT_EQ(CompleteRoutingName(std::string(120, 'a')).size(), 100u);
  EXPECT_EQ(SqueezeRoutingLine(" accept\te01 / 1\x01\xE9x "), "ACCEPTE01/1\xE9X");
}

}  // namespace
}  // namespace linkstat::testing

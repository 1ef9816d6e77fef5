// agview run as a sysop runs it, on files of a temporary drive.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "dos/testing/bytes.h"

namespace {

using dos::testing::Le32;


// One node 006/002 (3 days, 1 source, 1 send), one echo E01/001, one send.
std::string Whole() {
  // The items take 5 bytes each (a little-endian value and a code), the node record 9, the echo
  // record 5 and the send 2: 15 + 9 + 5 + 5 + 2 = 36 bytes. The explicit lengths 5 and 3 are
  // needed because a literal with zero bytes would otherwise end at the first of them.
  return Le32(0x3B916000) + "\x03" + Le32(12045) + "\x04" + Le32(1) + "\xFF" + Le32(6002) +
         std::string("\x03\x01\x00\x01\x00", 5) + Le32(1) + "\xFF" + Le32(1001) +
         std::string("\x02\x01\x00", 3);
}

// The caller owns the tree, so one test can run the program several times on the same files.
e2e::RunResult Agview(e2e::BoardTree& tree, std::vector<std::string> args) {
  e2e::RunOptions o;
  o.args = std::move(args);
  return e2e::Run(tree, "agview", o);
}

TEST(AgviewE2e, ShowsAWholeFile) {
  e2e::BoardTree tree;
  tree.WriteFile('C', "MAILIN\\FILEIN\\AG012045.RRR", Whole());
  // The path is typed in lower case, while the expected heading has the name as stored on the
  // drive.
  e2e::RunResult r = Agview(tree, {"C:\\mailin\\filein\\ag012045.rrr"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            " report data file C:\\MAILIN\\FILEIN\\AG012045.RRR, 36 bytes\n"
            " board 012/045, written 12/17/2009 12:00:00\n"
            "\n"
            " 1 nodes\n"
            "   net/node   days  sources  sends\n"
            "   006/002       3        1      1\n"
            "\n"
            " 1 echoes\n"
            "    pos  echo     status\n"
            "      1  E01/001  oldest bag 2 days old\n"
            "\n"
            " 1 sends\n"
            "   006/002  : E01/001\n");
}

TEST(AgviewE2e, RefusesWhatItCannotShow) {
  e2e::BoardTree tree;
  std::string cut = Whole();
  // One byte less leaves the counts intact but makes them disagree with the length, 35 against 36.
  cut.pop_back();
  tree.WriteFile('C', "CUT.RRR", cut);
  // A directory exists, yet it has to be refused with the same message as a missing file.
  tree.MakeDir('C', "ADIR");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string lastLine;
  };
  const Case cases[] = {
      {{}, 1, " syntax:   agview file \n"},
      {{"C:\\NONE.RRR"}, 2, " C:\\NONE.RRR not found \n"},
      {{"Q:\\AG.RRR"}, 2, " Q:\\AG.RRR not found \n"},
      {{"C:\\ADIR"}, 2, " C:\\ADIR not found \n"},
      {{"C:\\CUT.RRR"}, 2, " damaged: the file has 35 bytes where its counts give 36\n"},
  };
  for (const Case& c : cases) {
    e2e::RunResult r = Agview(tree, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    // Just the tail is compared, since other lines can come before the reason. Without this size
    // check a short output would make the subtraction wrap and substr throw.
    ASSERT_GE(r.out.size(), c.lastLine.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.lastLine.size()), c.lastLine);
  }
}

}  // namespace

namespace {

// Several files and wildcards: each file as it shows alone, a ruler between
// them, in the directory search's name order; errorlevel 2 when any of them
// is missing or damaged.
TEST(AgviewE2e, SeveralFilesAndWildcards) {
  e2e::BoardTree tree;
  std::string cut = Whole();
  cut.pop_back();
  // AG012045 is written before AG006002, so the expected order below can't come from the order of
  // creation.
  tree.WriteFile('C', "IN\\AG012045.RRR", Whole());
  tree.WriteFile('C', "IN\\AG006002.RRR", Whole());
  tree.WriteFile('C', "IN\\AG099001.LLL", cut);
  // The single runs supply the expected pieces, so this test doesn't depend on the table layout.
  const std::string one = Agview(tree, {"C:\\IN\\AG006002.RRR"}).out;
  const std::string other = Agview(tree, {"C:\\IN\\AG012045.RRR"}).out;
  // The leading newline is the empty line Run writes before the dashes.
  const std::string ruler = "\n " + std::string(70, '-') + "\n";

  // The pattern leaves out the damaged .LLL file, which is why the exit code is still 0.
  e2e::RunResult r = Agview(tree, {"C:\\in\\ag*.rrr"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, one + ruler + other);

  // A wildcard that matches one file shows it exactly as alone.
  r = Agview(tree, {"C:\\IN\\AG0060??.RRR"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, one);

  // A good file, a damaged one and a pattern without a match: the run goes through all three and
  // then reports 2. The unmatched pattern appears as it was typed.
  r = Agview(tree, {"C:\\IN\\AG012045.RRR", "C:\\IN\\*.LLL", "C:\\IN\\NONE*.RRR"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, other + ruler +
                       " report data file C:\\IN\\AG099001.LLL, 35 bytes\n"
                       " damaged: the file has 35 bytes where its counts give 36\n" +
                       ruler + " C:\\IN\\NONE*.RRR not found \n");

  // A missing file in first place still counts as shown for the ruler, and the good file after it
  // doesn't lower the exit code to 0.
  r = Agview(tree, {"C:\\IN\\MISSING.RRR", "C:\\IN\\AG006002.RRR"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, " C:\\IN\\MISSING.RRR not found \n" + ruler + one);
}

}  // namespace

namespace {

using dos::testing::Le16;

// The hub's purge checks only the codes and the sizes, so it keeps a file
// whose second node has a negative send count (3 + -1 sends, 2 send
// records); agview cannot tell whose the sends are and refuses it.
TEST(AgviewE2e, AFileTheHubKeepsButCannotBeShown) {
  const std::string file = Le32(0x3B916000) + "\x03" + Le32(12045) + "\x04" + Le32(2) + "\xFF" +
                           Le32(6002) + "\x03" + Le16(1) + Le16(3) + Le32(7001) + "\x01" +
                           Le16(0) + Le16(-1) + Le32(1) + "\xFF" + Le32(1001) + "\x02" + Le16(1) +
                           Le16(1);
  ASSERT_EQ(file.size(), 47u);
  e2e::BoardTree tree;
  tree.WriteFile('C', "MAILIN\\FILEIN\\AG012045.RRR", file);

  e2e::RunOptions hub;
  hub.cwd = tree.PathOf('C', "MAILIN\\FILEIN");
  e2e::RunResult r = e2e::Run(tree, "zqpurge", hub);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("\nAG012045.RRR TYPE 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("zap"), std::string::npos) << r.out;
  EXPECT_EQ(tree.ReadFile('C', "MAILIN\\FILEIN\\AG012045.RRR"), file);

  r = Agview(tree, {"C:\\MAILIN\\FILEIN\\AG012045.RRR"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out,
            " report data file C:\\MAILIN\\FILEIN\\AG012045.RRR, 47 bytes\n"
            " damaged: node record 2 has a negative send count\n");
}

}  // namespace

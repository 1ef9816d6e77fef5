// zqpurge run on a hub's \mailin\filein.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "harness.h"

namespace {

// A char array rather than a pointer, so sizeof(kBanner) - 1 is the text length without its
// closing zero byte. Each run here must print it first, even one that ends in a run-time error.
const char kBanner[] =
    " del old zq*.rrr/lll and ag*.rrr/lll files ver 1.2 10/27/90 \n"
    " must run in \\mailin\\filein on a \"national hub\" to do any good\n";
const char kFileIn[] = "MAILIN\\FILEIN\\";

// Puts the lowest byte first and the code byte fifth: Item(12045, 4) gives 0D 2F 00 00 04.
std::string Item(std::uint32_t v, std::uint8_t code) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s + static_cast<char>(code);
}
// One node with one send and one echo: 15 + 9 + 5 + 5 + 2 bytes.
std::string WholeReport(std::uint8_t type = 3) {
  // The explicit lengths keep the zero bytes; without them the node record would end at its first
  // zero, after 2 bytes instead of 9. Its last two bytes are the send count 1, which the single
  // send record at the end must match.
  return Item(0x3B2A5000, type) + Item(12045, 4) + Item(1, 0xFF) +
         std::string("\x10\x27\0\0\x07\x01\0\x01\0", 9) + Item(1, 0xFF) +
         std::string("\xE9\x03\0\0\x00", 5) + std::string("\x01\0", 2);
}

class ZqpurgeRun : public ::testing::Test {
 protected:
  void SetUp() override { tree_.MakeDir('C', kFileIn); }
  void Put(const std::string& name, const std::string& bytes) {
    tree_.WriteFile('C', kFileIn + name, bytes);
  }
  bool Has(const std::string& name) { return tree_.Exists('C', kFileIn + name); }
  // The purge looks only at its current directory, hence the cwd. The two arguments are there to
  // show that parameters change nothing.
  e2e::RunResult Purge() {
    e2e::RunOptions options;
    options.cwd = tree_.PathOf('C', kFileIn);
    options.args = {"ignored", "words"};
    return e2e::Run(tree_, "zqpurge", options);
  }
  e2e::BoardTree tree_;
};

TEST_F(ZqpurgeRun, NoReportFilesPrintsOnlyTheBanner) {
  Put("readme.txt", "x");
  // One character too many for the pattern, and for a DOS name: the file
  // is made by its Linux name, which the harness would cut.
  const std::string longName = tree_.PathOf('C', kFileIn) + "/zq1234567.rrr";
  // The unnamed stream closes at the end of the statement, so the file exists before the run. An
  // empty file that matched would be deleted, so its survival proves that the pattern did not
  // match.
  std::ofstream(longName, std::ios::binary) << "";
  const e2e::RunResult r = Purge();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kBanner);
  struct stat st {};
  EXPECT_EQ(::stat(longName.c_str(), &st), 0);
}

// The files are created in another order than they must be reported: pattern by pattern, and
// zq1.rrr ahead of zq999999.rrr although it is written later. AG012045.RRR shows that case does
// not matter for a match, and that one extra byte is damage.
TEST_F(ZqpurgeRun, PatternsInTheirOrderAndOnlyBadFilesGo) {
  const std::string whole = WholeReport();
  Put("ag000002.lll", whole);
  Put("zq000001.lll", WholeReport(2));
  Put("AG012045.RRR", whole + "!");
  Put("ag012046.rrr", whole);
  Put("zq999999.rrr", "");
  Put("zq1.rrr", WholeReport(1));  // "?" also matches nothing at the end
  Put("ag012045.txt", "");
  tree_.MakeDir('C', std::string(kFileIn) + "zq000000.rrr");  // directories are not listed
  const e2e::RunResult r = Purge();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string(kBanner) +
                       "zq1.rrr TYPE 1\n file is bad -- zap it \n"
                       "zq999999.rrr TYPE 0\n file is bad -- zap it \n"
                       "AG012045.RRR TYPE 3\n file is bad -- zap it \n"
                       "ag012046.rrr TYPE 3\n"
                       "zq000001.lll TYPE 2\n file is bad -- zap it \n"
                       "ag000002.lll TYPE 3\n");
  EXPECT_FALSE(Has("zq1.rrr"));
  EXPECT_FALSE(Has("zq999999.rrr"));
  EXPECT_FALSE(Has("AG012045.RRR"));
  EXPECT_FALSE(Has("zq000001.lll"));
  EXPECT_EQ(tree_.ReadFile('C', std::string(kFileIn) + "ag012046.rrr"), whole);
  EXPECT_EQ(tree_.ReadFile('C', std::string(kFileIn) + "ag000002.lll"), whole);
  EXPECT_TRUE(Has("ag012045.txt"));
  EXPECT_TRUE(Has("zq000000.rrr"));
}

TEST_F(ZqpurgeRun, FileEndingInsideAnItemStopsTheRunAndLeavesTheRest) {
  // Deleted before the error, and it stays deleted: a stopped run undoes nothing.
  Put("ag000001.rrr", WholeReport(1));
  // Seven bytes hold the whole type item and two bytes of the board item, so the TYPE line still
  // appears before error 100.
  Put("ag000002.rrr", WholeReport().substr(0, 7));
  Put("ag000003.rrr", WholeReport(1));
  Put("zq000001.lll", WholeReport(1));
  const e2e::RunResult r = Purge();
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_EQ(r.out.substr(0, sizeof(kBanner) - 1), kBanner);
  EXPECT_EQ(r.out, std::string(kBanner) +
                       "ag000001.rrr TYPE 1\n file is bad -- zap it \n"
                       "ag000002.rrr TYPE 3\n"
                       "Runtime error 100 at CheckReportFile.\n");
  EXPECT_FALSE(Has("ag000001.rrr"));
  EXPECT_EQ(tree_.ReadFile('C', std::string(kFileIn) + "ag000002.rrr"), WholeReport().substr(0, 7));
  EXPECT_TRUE(Has("ag000003.rrr"));
  EXPECT_TRUE(Has("zq000001.lll"));
}

TEST_F(ZqpurgeRun, ReadOnlyFileStopsTheRunAndStays) {
  // DOS cannot open a read-only file for reading and writing, nor delete it.
  Put("ag000001.rrr", WholeReport(1));
  // Also bad, so it would be gone if the run went on after the first file. No TYPE line is
  // expected for either file.
  Put("ag000002.rrr", WholeReport(1));
  ::chmod(tree_.PathOf('C', kFileIn + std::string("ag000001.rrr")).c_str(), 0444);
  const e2e::RunResult r = Purge();
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.out, std::string(kBanner) + "Runtime error 5 at CheckReportFile.\n");
  EXPECT_TRUE(Has("ag000001.rrr"));
  EXPECT_TRUE(Has("ag000002.rrr"));
}

// A Linux name that DOS would read as a directory and a file must not lead
// the purge to another file than the one it found.
TEST_F(ZqpurgeRun, NamesThatAreNoDosNamesAreLeftAlone) {
  Put("zq\\abcd.rrr", WholeReport(1));
  std::ofstream(tree_.PathOf('C', kFileIn) + "/zq\\abcd.rrr", std::ios::binary) << WholeReport(1);
  const e2e::RunResult r = Purge();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_TRUE(Has("zq\\abcd.rrr"));
  EXPECT_EQ(e2e::Slurp(tree_.PathOf('C', kFileIn) + "/zq\\abcd.rrr"), WholeReport(1));
}

}  // namespace

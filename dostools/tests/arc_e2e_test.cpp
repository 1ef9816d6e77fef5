// pkarc against nomarch, and what pkarc and pkzip do alike.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "harness.h"

namespace dostools {
namespace {

using namespace e2e_support;

// nomarch -lv lines: name -> "method size date time".
std::map<std::string, std::string> ArcListing(const std::string& archive) {
  const PeerResult r = RunPeer({"nomarch", "-lvU", archive}, "/");
  std::map<std::string, std::string> entries;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string name, method, kind, packed, size, date, time;
    // kind and packed are read to get past them to size. A line with fewer than seven words is
    // skipped; a kept entry looks like "2 19 2009-12-17 04:05".
    if (!(f >> name >> method >> kind >> packed >> size >> date >> time)) continue;
    entries[name] = method + " " + size + " " + date + " " + time;
  }
  return entries;
}

// Extracts with nomarch into a fresh directory and returns name -> bytes.
std::map<std::string, std::string> NomarchExtract(e2e::BoardTree& tree,
                                                  const std::string& archive) {
  // The counter goes on across calls, so a second extraction from one tree cannot pick up files
  // left by the first. nomarch writes into its working directory.
  static int round = 0;
  const std::string dir = "X" + std::to_string(++round);
  tree.MakeDir('Z', dir);
  const std::string where = tree.PathOf('Z', dir);
  const PeerResult r = RunPeer({"nomarch", "-U", archive}, where);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDir(where)) files[name] = ReadAll(where + "/" + name);
  return files;
}

// Counts the ok results besides the exit code, since an archive that lost an entry could still
// pass its test.
void ExpectTestedOk(const std::string& archive, std::size_t entries) {
  const PeerResult r = RunPeer({"nomarch", "-t", archive}, "/");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::size_t ok = 0;
  for (std::size_t at = r.out.find("\tok"); at != std::string::npos;
       at = r.out.find("\tok", at + 1))
    ++ok;
  EXPECT_EQ(ok, entries) << r.out;
}

// The explicit length keeps the bytes behind the embedded null: 6 binary bytes and 13 of text make
// 19. The 0x1A in both constants is also the byte that opens an ARC header, so data containing it
// must come through whole.
const std::string kReport = std::string("\x01\x02\x03\x00\x1A\xFF report bytes", 19);
const std::string kLog = "12/16/09 connect\r\n\x8E\x99\r\n\x1A trailing";

TEST(Pkarc, BagIsReadByNomarchAndExtendedRunByRun) {
  REQUIRE_PEER("nomarch");
  e2e::BoardTree tree;
  tree.WriteFile('C', "MAILOUT/FILEOUT/AG123045.rrr", kReport);
  tree.WriteFile('C', "GT/gt.log", kLog);
  SetMtime(tree.PathOf('C', "MAILOUT/FILEOUT/AG123045.rrr"), UtcTime("2009-12-17 04:05:06"));
  SetMtime(tree.PathOf('C', "GT/gt.log"), UtcTime("2009-12-16 23:59:58"));
  const std::string bag = "C:\\MAILOUT\\B0001045.123";

  e2e::RunOptions o;
  o.args = {bag, "C:\\MAILOUT\\FILEOUT\\AG123045.rrr"};
  o.fakeTime = "2009-12-17 05:00:00";
  e2e::RunResult r = e2e::Run(tree, "pkarc", o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::string archive = tree.PathOf('C', "MAILOUT/B0001045.123");
  const std::string bytes = ReadAll(archive);
  // The header takes 29 bytes: marker, method, 13 of name, 4 of size, 4 of date and time, 2 of
  // CRC, 4 of original length. With 19 bytes of data and the two-byte end marker the bag has 50.
  EXPECT_EQ(bytes.size(), 29 + kReport.size() + 2);
  // The name field is 13 bytes with its null, so marker, method and name make 15. The literal is
  // split after \x02 because the escape would otherwise take the A as a further hex digit.
  EXPECT_EQ(bytes.substr(0, 15), std::string("\x1A\x02"
                                             "AG123045.RRR\0",
                                             15));
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x1A\x00", 2));
  ExpectTestedOk(archive, 1);
  // The archive's own stamp comes from the faked clock, not from the report's 04:05:06; ten
  // seconds are allowed for the run.
  EXPECT_GE(MtimeOf(archive), UtcTime("2009-12-17 05:00:00"));
  EXPECT_LE(MtimeOf(archive), UtcTime("2009-12-17 05:00:10"));

  // A second run adds to the bag.
  o.args = {bag, "C:\\GT\\GT.LOG"};
  r = e2e::Run(tree, "pkarc", o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectTestedOk(archive, 2);
  EXPECT_EQ(ArcListing(archive),
            (std::map<std::string, std::string>{
                {"AG123045.RRR", "2 " + std::to_string(kReport.size()) + " 2009-12-17 04:05"},
                {"GT.LOG", "2 " + std::to_string(kLog.size()) + " 2009-12-16 23:59"}}));

  // A third replaces the report: the old entry is dropped.
  const std::string newer = "the next week's report";
  tree.WriteFile('C', "MAILOUT/FILEOUT/AG123045.rrr", newer);
  // The name differs from the first run's in case alone, yet has to hit the same entry, as names
  // are stored in upper case.
  o.args = {bag, "C:\\MAILOUT\\FILEOUT\\ag123045.RRR"};
  r = e2e::Run(tree, "pkarc", o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectTestedOk(archive, 2);
  EXPECT_EQ(NomarchExtract(tree, archive),
            (std::map<std::string, std::string>{{"AG123045.RRR", newer}, {"GT.LOG", kLog}}));
  // 29 + 32 + 29 + 22 + 2 gives 114 bytes; the old report, if left in, would add 48.
  EXPECT_EQ(ReadAll(archive).size(), 29 + kLog.size() + 29 + newer.size() + 2);
}

TEST(Pkarc, WildcardsAndTheYearShift) {
  REQUIRE_PEER("nomarch");
  e2e::BoardTree tree;
  tree.WriteFile('C', "GT/user.dat", "users");
  tree.WriteFile('C', "GT/user.cfg", "config");
  SetMtime(tree.PathOf('C', "GT/user.dat"), UtcTime("2026-03-01 12:00:00"));
  SetMtime(tree.PathOf('C', "GT/user.cfg"), UtcTime("2026-03-01 12:00:00"));
  e2e::RunOptions o;
  o.args = {"USERS.ARC", "gt\\USER.*"};
  o.env["DOS_YEAR_SHIFT"] = "-28";
  ASSERT_EQ(e2e::Run(tree, "pkarc", o).exitCode, 0);
  const std::string archive = tree.PathOf('C', "USERS.ARC");
  ExpectTestedOk(archive, 2);
  // 2026 shifted by -28 is stored as 1998, with month, day and time unchanged. The map sorts by
  // name, so the order of the two entries in the archive is not checked.
  EXPECT_EQ(ArcListing(archive),
            (std::map<std::string, std::string>{{"USER.CFG", "2 6 1998-03-01 12:00"},
                                                {"USER.DAT", "2 5 1998-03-01 12:00"}}));
}

TEST(Pkarc, EntriesOfOtherArchiversAreKeptAsTheyAre) {
  REQUIRE_PEER("nomarch");
  e2e::BoardTree tree;
  // A stored entry as an older ARC program wrote it (method 1, short header).
  std::string old = std::string(
                        "\x1A\x01"
                        "OLD.TXT\0\0\0\0\0\0",
                        15) +
                    std::string("\x05\x00\x00\x00", 4) +  // size
                    std::string("\x90\x3B\x00\x50", 4) +  // 2009-12-16 10:00
                    std::string("\x00\x00", 2) +          // CRC, filled below
                    "hello";
  // CRC-16 of "hello" is 0x34D2.
  old[23] = '\xD2';
  // The CRC is stored low byte first at offset 23, behind marker, method, name, size, date and
  // time. A method 1 header ends here at 25 bytes, without the original length.
  old[24] = '\x34';
  tree.WriteFile('C', "BAG.ARC", old + std::string("\x1A\x00", 2));
  tree.WriteFile('C', "NEW.TXT", "new");
  e2e::RunOptions o;
  o.args = {"BAG.ARC", "NEW.TXT"};
  ASSERT_EQ(e2e::Run(tree, "pkarc", o).exitCode, 0);
  const std::string archive = tree.PathOf('C', "BAG.ARC");
  // All 30 old bytes must reappear unchanged; an entry written afresh with method 2 would carry a
  // 29-byte header. The old end marker is not compared, because the new entry starts in its place.
  EXPECT_EQ(ReadAll(archive).substr(0, old.size()), old);
  ExpectTestedOk(archive, 2);
  EXPECT_EQ(NomarchExtract(tree, archive),
            (std::map<std::string, std::string>{{"NEW.TXT", "new"}, {"OLD.TXT", "hello"}}));
}

TEST(Pkarc, FailuresLeaveTheOldArchiveAsItWas) {
  // A whole archive of 32 bytes: a 29-byte header, the single data byte and the end marker. The
  // damaged cases below cut it by these offsets.
  const std::string goodArc =
      std::string(
          "\x1A\x02"
          "A.TXT\0\0\0\0\0\0\0\0",
          15) +
      std::string("\x01\x00\x00\x00\x90\x3B\x00\x50\xC0\x30\x01\x00\x00\x00", 14) + "A" +
      std::string("\x1A\x00", 2);
  // Cut at 20 the header itself is incomplete, at 29 it stands without its data byte, and at 30
  // the entry is whole but the end marker is gone. A good GT.LOG beside a bad word does not save
  // the run.
  ExpectFailuresLeaveTheTree(
      "pkarc", "BAG.ARC",
      [](e2e::BoardTree& tree) {
        tree.WriteFile('C', "gt.log", kLog);
        // A Linux name DOS cannot hold (the harness would cut it).
        std::ofstream(tree.Drive('C') + "/longername.text", std::ios::binary) << "long";
      },
      {
      {"LongName",
       "",
       {"BAG.ARC", "longername.text"},
       "pkarc: File not found - longername.text\n"},
      {"LongNameBesideAGoodOne",
       goodArc,
       {"BAG.ARC", "GT.LOG", "longername.text"},
       "pkarc: File not found - longername.text\n"},
      {"ZipNotArc",
       "PK\x03\x04 and the rest of a zip",
       {"BAG.ARC", "GT.LOG"},
       "pkarc: Not an ARC archive - BAG.ARC\n"},
      {"TruncatedEntry",
       goodArc.substr(0, 20),
       {"BAG.ARC", "GT.LOG"},
       "pkarc: Damaged ARC archive - BAG.ARC\n"},
      {"DataCutShort",
       goodArc.substr(0, 29),
       {"BAG.ARC", "GT.LOG"},
       "pkarc: Damaged ARC archive - BAG.ARC\n"},
      {"NoEndMarker",
       goodArc.substr(0, 30),
       {"BAG.ARC", "GT.LOG"},
       "pkarc: Damaged ARC archive - BAG.ARC\n"},
      {"MissingFile", goodArc, {"BAG.ARC", "NOPE.TXT"}, "pkarc: File not found - NOPE.TXT\n"},
      {"NoFiles", goodArc, {"BAG.ARC"}, "pkarc: usage: pkarc ARCHIVE FILE...\n"},
      {"WildcardArchive", "", {"B?G.ARC", "GT.LOG"}, "pkarc: Invalid archive name - B?G.ARC\n"},
      });
}

// ---- what pkarc and pkzip do alike, each archive read by its own peer

struct Archiver {
  const char* tool;
  const char* extension;  // of the archive's name
  // The peer's test of the archive passes for so many entries.
  std::function<void(const std::string& archive, std::size_t entries)> expectTested;
  // What the peer takes out of it: name -> bytes.
  std::function<std::map<std::string, std::string>(e2e::BoardTree&, const std::string&)> contents;
};

// Pairs each tool with its outside reader, so the tests below run one body over both. nomarch
// extracts into a directory of the tree, while unzip -p prints to standard output and needs no
// tree.
std::vector<Archiver> Archivers() {
  return {
      {"pkarc", "ARC", ExpectTestedOk, NomarchExtract},
      {"pkzip", "ZIP",
       [](const std::string& archive, std::size_t entries) {
         EXPECT_EQ(RunPeer({"unzip", "-t", archive}, "/").exitCode, 0);
         std::istringstream names(RunPeer({"unzip", "-Z1", archive}, "/").out);
         std::size_t n = 0;
         for (std::string name; std::getline(names, name);) ++n;
         EXPECT_EQ(n, entries);
       },
       [](e2e::BoardTree&, const std::string& archive) {
         std::map<std::string, std::string> files;
         std::istringstream names(RunPeer({"unzip", "-Z1", archive}, "/").out);
         for (std::string name; std::getline(names, name);)
           files[name] = RunPeer({"unzip", "-p", archive, name}, "/").out;
         return files;
       }},
  };
}

TEST(Archivers, AnEmptyFileCountsAsAnEmptyArchive) {
  REQUIRE_PEER("nomarch");
  REQUIRE_PEER("unzip");
  for (const Archiver& a : Archivers()) {
    SCOPED_TRACE(a.tool);
    e2e::BoardTree tree;
    const std::string name = std::string("BAG.") + a.extension;
    // For pkzip a length of zero leaves hasEntries false, so no directory is looked for and the
    // new entry becomes the whole content.
    tree.WriteFile('C', name, "");
    tree.WriteFile('C', "A.TXT", "a");
    e2e::RunOptions o;
    o.args = {name, "A.TXT"};
    const e2e::RunResult r = e2e::Run(tree, a.tool, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string archive = tree.PathOf('C', name);
    a.expectTested(archive, 1);
    EXPECT_EQ(a.contents(tree, archive), (std::map<std::string, std::string>{{"A.TXT", "a"}}));
  }
}

TEST(Archivers, TheArchiveIsNotAddedToItself) {
  REQUIRE_PEER("nomarch");
  REQUIRE_PEER("unzip");
  for (const Archiver& a : Archivers()) {
    SCOPED_TRACE(a.tool);
    e2e::BoardTree tree;
    tree.WriteFile('C', "GT/a.txt", "a");
    tree.WriteFile('C', "GT/b.txt", "b");
    const std::string name = std::string("ALL.") + a.extension;
    e2e::RunOptions o;
    o.args = {"GT\\" + name, "GT\\*.*"};
    // The second run's *.* also matches the archive made by the first, which has to be left out.
    // It adds A.TXT and B.TXT again, so the count of 2 shows they replaced the old entries.
    for (int run = 0; run < 2; ++run) ASSERT_EQ(e2e::Run(tree, a.tool, o).exitCode, 0);
    const std::string archive = tree.PathOf('C', "GT/" + name);
    a.expectTested(archive, 2);
    EXPECT_EQ(a.contents(tree, archive),
              (std::map<std::string, std::string>{{"A.TXT", "a"}, {"B.TXT", "b"}}));
    EXPECT_EQ(ListDir(tree.PathOf('C', "GT")), (std::vector<std::string>{name, "a.txt", "b.txt"}));
  }
}

TEST(Pkarc, LargeFileInBoundedMemory) {
  REQUIRE_PEER("nomarch");
  REQUIRE_PEER("time");
  e2e::BoardTree tree;
  tree.MakeDir('C', "GT");
  // The pattern is 34 bytes long and does not divide 48 MiB evenly, so later checks use the length
  // returned rather than the one asked for.
  const std::uint64_t size = WriteRepeated(tree.Drive('C') + "/GT/gt.log",
                                           "12/16/09 10:00 a line of the log\r\n", 48u << 20);
  const long peak = PeakRssKiB(tree.Environment(), e2e::BinDir() + "/pkarc",
                               {"GT\\LOGS.ARC", "GT\\GT.LOG"}, tree.Drive('C'));
  // A measurement of zero would pass the upper bound, so it is refused first. The limit of 40 MiB
  // lies below the 48 MiB input, so holding the whole file in memory fails.
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 40 * 1024);
  const std::string archive = tree.PathOf('C', "GT/LOGS.ARC");
  EXPECT_EQ(ReadAll(archive).size(), 29 + size + 2);
  ExpectTestedOk(archive, 1);
}

}  // namespace
}  // namespace dostools

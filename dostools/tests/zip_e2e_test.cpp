// pkzip and pkunzip against Info-ZIP zip and unzip.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "e2e_support.h"
#include "harness.h"

namespace dostools {
namespace {

using namespace e2e_support;

// zipinfo -T lines: name -> "yyyymmdd.hhmmss method size".
std::map<std::string, std::string> ZipListing(const std::string& archive) {
  const PeerResult r = RunPeer({"unzip", "-Z", "-T", archive}, "/");
  std::map<std::string, std::string> entries;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string perm, version, fs, size, kind, method, date, name;
    if (!(f >> perm >> version >> fs >> size >> kind >> method >> date)) continue;
    if (perm.size() != 7 && perm.size() != 10) continue;
    std::getline(f >> std::ws, name);
    entries[name] = date + " " + method.substr(0, 3) + " " + size;
  }
  return entries;
}

std::string Unzipped(const std::string& archive, const std::string& name) {
  return RunPeer({"unzip", "-p", archive, name}, "/").out;
}

const std::string kLogText = "12/16/09 10:00 connect 012/045\r\n\x8E\x99 8-bit text\r\n\x1A";

TEST(Pkzip, ArchiveIsReadByUnzipWithUpperCaseNamesAndStamps) {
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.WriteFile('C', "GT/gt.log", kLogText);
  tree.WriteFile('C', "GT/user.dat", std::string(5000, 'U'));
  tree.WriteFile('C', "GT/User.Cfg", "cfg");
  tree.WriteFile('C', "GT/USER.NEW", "");
  tree.WriteFile('C', "GT/other.txt", "not asked for");
  tree.MakeDir('C', "BAK");
  SetMtime(tree.PathOf('C', "GT/gt.log"), UtcTime("2009-12-16 10:00:06"));
  SetMtime(tree.PathOf('C', "GT/user.dat"), UtcTime("2009-11-01 23:59:58"));
  SetMtime(tree.PathOf('C', "GT/User.Cfg"), UtcTime("2008-02-29 12:34:56"));
  SetMtime(tree.PathOf('C', "GT/USER.NEW"), UtcTime("2009-12-16 11:30:00"));

  e2e::RunOptions o;
  o.args = {"\\bak\\1L.ZIP", "C:\\GT\\GT.LOG", "gt\\user.*"};
  o.fakeTime = "2009-12-16 11:30:00";
  const e2e::RunResult r = e2e::Run(tree, "pkzip", o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  const std::string archive = tree.PathOf('C', "BAK/1L.ZIP");
  EXPECT_EQ(ReadAll(archive).substr(0, 2), "PK");
  const PeerResult test = RunPeer({"unzip", "-t", archive}, "/");
  EXPECT_EQ(test.exitCode, 0) << test.out;
  EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;

  const std::map<std::string, std::string> expected = {
      {"GT.LOG", "20091216.100006 def " + std::to_string(kLogText.size())},
      {"USER.DAT", "20091101.235958 def 5000"},
      {"USER.CFG", "20080229.123456 def 3"},
      {"USER.NEW", "20091216.113000 def 0"},
  };
  EXPECT_EQ(ZipListing(archive), expected);
  EXPECT_EQ(Unzipped(archive, "GT.LOG"), kLogText);
  EXPECT_EQ(Unzipped(archive, "USER.DAT"), std::string(5000, 'U'));

  const std::time_t stamp = MtimeOf(archive);
  EXPECT_GE(stamp, UtcTime("2009-12-16 11:30:00"));
  EXPECT_LE(stamp, UtcTime("2009-12-16 11:30:10"));
}

TEST(Pkzip, ReplacesTheEntryOfTheSameNameWhateverItsCase) {
  REQUIRE_PEER("zip");
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.WriteFile('C', "OLD/gt.log", "old log\r\n");
  tree.WriteFile('C', "OLD/keep.txt", "kept\r\n");
  const PeerResult made =
      RunPeer({"zip", "-q", "bag.zip", "gt.log", "keep.txt"}, tree.PathOf('C', "OLD"));
  ASSERT_EQ(made.exitCode, 0) << made.out;
  tree.WriteFile('C', "GT/GT.LOG", "new log\r\n");
  SetMtime(tree.PathOf('C', "GT/GT.LOG"), UtcTime("2009-12-16 10:00:00"));

  e2e::RunOptions o;
  o.args = {"C:\\OLD\\BAG.ZIP", "C:\\GT\\gt.log"};
  const e2e::RunResult r = e2e::Run(tree, "pkzip", o);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::string archive = tree.PathOf('C', "OLD/bag.zip");
  const auto listing = ZipListing(archive);
  ASSERT_EQ(listing.size(), 2u) << RunPeer({"unzip", "-l", archive}, "/").out;
  EXPECT_EQ(listing.count("keep.txt"), 1u);
  EXPECT_EQ(listing.count("GT.LOG"), 1u);
  EXPECT_EQ(Unzipped(archive, "GT.LOG"), "new log\r\n");
  EXPECT_EQ(Unzipped(archive, "keep.txt"), "kept\r\n");
  EXPECT_EQ(RunPeer({"unzip", "-t", archive}, "/").exitCode, 0);
  // Nothing of the old entry stays behind, not even the stamp zip keeps in
  // its extra field.
  tree.MakeDir('C', "X");
  ASSERT_EQ(RunPeer({"unzip", "-q", archive, "GT.LOG"}, tree.PathOf('C', "X")).exitCode, 0);
  EXPECT_EQ(MtimeOf(tree.PathOf('C', "X/GT.LOG")), UtcTime("2009-12-16 10:00:00"));
}

TEST(Pkzip, StampsFollowTheYearShiftAndComeBackThroughPkunzip) {
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.WriteFile('C', "GT/gt.log", kLogText);
  const std::time_t written = UtcTime("2026-12-16 10:00:06");
  SetMtime(tree.PathOf('C', "GT/gt.log"), written);

  e2e::RunOptions o;
  o.args = {"C:\\GT\\1L.ZIP", "C:\\GT\\GT.LOG"};
  o.env["DOS_YEAR_SHIFT"] = "-28";
  o.fakeTime = "2026-12-16 11:00:00";
  ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  const std::string archive = tree.PathOf('C', "GT/1L.ZIP");
  // The programs see 1998; the archive holds the stamp they see.
  EXPECT_EQ(ZipListing(archive).at("GT.LOG").substr(0, 15), "19981216.100006");
  // The archive's own stamp is the clock's time on the true calendar.
  EXPECT_GE(MtimeOf(archive), UtcTime("2026-12-16 11:00:00"));
  EXPECT_LE(MtimeOf(archive), UtcTime("2026-12-16 11:00:10"));

  tree.MakeDir('C', "OUT");
  e2e::RunOptions u;
  u.args = {"C:\\GT\\1L.ZIP", "C:\\OUT"};
  u.env["DOS_YEAR_SHIFT"] = "-28";
  ASSERT_EQ(e2e::Run(tree, "pkunzip", u).exitCode, 0);
  EXPECT_EQ(tree.ReadFile('C', "OUT/GT.LOG"), kLogText);
  EXPECT_EQ(MtimeOf(tree.PathOf('C', "OUT/GT.LOG")), written);
}

TEST(Pkzip, FailuresLeaveTheOldArchiveAsItWas) {
  ExpectFailuresLeaveTheTree(
      "pkzip", "BAG.ZIP",
      [](e2e::BoardTree& tree) {
        tree.WriteFile('C', "gt.log", kLogText);
        tree.MakeDir('C', "GT");
      },
      {
      {"NotAZip",
       "this is no zip file at all",
       {"BAG.ZIP", "GT.LOG"},
       "pkzip: Not a zip archive - BAG.ZIP\n"},
      {"MissingFile", "", {"BAG.ZIP", "GT.LOG", "NOPE.TXT"}, "pkzip: File not found - NOPE.TXT\n"},
      {"NoMatch", "", {"BAG.ZIP", "*.XYZ"}, "pkzip: File not found - *.XYZ\n"},
      {"MissingDirectory",
       "",
       {"\\NODIR\\BAG.ZIP", "GT.LOG"},
       "pkzip: Path not found - \\NODIR\\BAG.ZIP\n"},
      {"NoFiles", "", {"BAG.ZIP"}, "pkzip: usage: pkzip ARCHIVE FILE...\n"},
      {"ArchiveIsADirectory", "", {"GT", "GT.LOG"}, "pkzip: Access denied - GT\n"},
      {"WildcardArchive", "", {"*.ZIP", "GT.LOG"}, "pkzip: Invalid archive name - *.ZIP\n"},
      });
}

// A bag that linkstat extends while the board's mailer looks for B0001*.*:
// whatever a stop half way leaves must be hidden from wildcard searches.
TEST(Pkzip, AStopHalfWayLeavesOnlyHiddenWorkFiles) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "MAILOUT");
  tree.WriteFile('C', "A.TXT", "a");
  {
    // Noise that deflate cannot shrink keeps the archiver busy long enough.
    std::ofstream big(tree.PathOf('C', "BIG.DAT"), std::ios::binary);
    std::uint64_t x = 88172645463325252ULL;
    for (int i = 0; i < (64 << 17); ++i) {  // 64 MiB
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      big.write(reinterpret_cast<const char*>(&x), sizeof x);
    }
  }
  e2e::RunOptions o;
  o.args = {"\\MAILOUT\\B0001045.123", "A.TXT"};
  ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  const std::string bag = tree.ReadFile('C', "MAILOUT/B0001045.123");
  const std::string dir = tree.PathOf('C', "MAILOUT");

  const pid_t pid = StartProgram(e2e::BinDir() + "/pkzip", {"\\MAILOUT\\B0001045.123", "BIG.DAT"},
                                 tree.Environment(), tree.Drive('C'));
  std::vector<std::string> seen;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    // Killed once the new archive is being written beside the bag.
    const std::vector<std::string> names = ListDir(dir);
    bool writing = false;
    for (const std::string& name : names) {
      struct stat st {};
      if (::stat((dir + "/" + name).c_str(), &st) == 0 &&
          static_cast<std::size_t>(st.st_size) > bag.size())
        writing = true;
    }
    if (writing) {
      seen = names;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(1000);
  }
  ASSERT_FALSE(seen.empty()) << "pkzip ended before its work file was seen";
  std::vector<std::string> visible;
  for (const std::string& name : ListDir(dir))
    if (name[0] != '.') visible.push_back(name);
  EXPECT_EQ(visible, std::vector<std::string>{"B0001045.123"});
  EXPECT_EQ(tree.ReadFile('C', "MAILOUT/B0001045.123"), bag);
}

// A new bag being made: a stop half way leaves no bag at all, not even an
// empty one the mailer would send or linkstat could not read.
TEST(Pkzip, AStopWhileMakingANewArchiveLeavesNoArchive) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "MAILOUT");
  WriteNoise(tree.PathOf('C', "BIG.DAT"), 48u << 20);
  const std::string dir = tree.PathOf('C', "MAILOUT");
  e2e::RunOptions killed;
  killed.args = {"\\MAILOUT\\B0001045.123", "BIG.DAT"};
  killed.killWhen = [&] { return TemporaryGrown(dir, 1u << 20); };
  EXPECT_EQ(e2e::Run(tree, "pkzip", killed).exitCode, -1);
  for (const std::string& name : ListDir(dir)) EXPECT_EQ(name.substr(0, 2), ".~") << name;
}

// A bad year shift is the layer's configuration fault, as in the programs
// that start the stand-ins: one line naming the variable, exit code 3.
TEST(StandIns, ABadYearShiftStopsBeforeAnythingIsWritten) {
  for (const char* tool : {"pkzip", "pkunzip", "pkarc", "doscmd"}) {
    e2e::BoardTree tree;
    tree.WriteFile('C', "A.TXT", "a");
    const std::vector<std::string> before = ListDir(tree.Drive('C'));
    e2e::RunOptions o;
    o.args = std::string(tool) == "doscmd"
                 ? std::vector<std::string>{"/C", "copy", "A.TXT", "B.TXT"}
                 : std::vector<std::string>{"BAG", "A.TXT"};
    o.env["DOS_YEAR_SHIFT"] = "-100";
    const e2e::RunResult r = e2e::Run(tree, tool, o);
    EXPECT_EQ(r.exitCode, 3) << tool;
    EXPECT_EQ(r.err, " DOS_YEAR_SHIFT must be a whole number from -99 to 99 \n") << tool;
    EXPECT_EQ(r.out, "") << tool;
    EXPECT_EQ(ListDir(tree.Drive('C')), before) << tool;
  }
}

TEST(Pkzip, AnEmptyFileCountsAsAnEmptyArchive) {
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.WriteFile('C', "BAG.ZIP", "");
  tree.WriteFile('C', "A.TXT", "a");
  e2e::RunOptions o;
  o.args = {"BAG.ZIP", "A.TXT"};
  const e2e::RunResult r = e2e::Run(tree, "pkzip", o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string archive = tree.PathOf('C', "BAG.ZIP");
  EXPECT_EQ(RunPeer({"unzip", "-t", archive}, "/").exitCode, 0);
  EXPECT_EQ(Unzipped(archive, "A.TXT"), "a");
}

TEST(Pkzip, TheArchiveIsNotAddedToItself) {
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.WriteFile('C', "GT/a.txt", "a");
  tree.WriteFile('C', "GT/b.txt", "b");
  e2e::RunOptions o;
  o.args = {"GT\\ALL.ZIP", "GT\\*.*"};
  for (int run = 0; run < 2; ++run) ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  const auto listing = ZipListing(tree.PathOf('C', "GT/ALL.ZIP"));
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(listing.begin()->first, "A.TXT");
  EXPECT_EQ(listing.rbegin()->first, "B.TXT");
  EXPECT_EQ(ListDir(tree.PathOf('C', "GT")),
            (std::vector<std::string>{"ALL.ZIP", "a.txt", "b.txt"}));
}

TEST(Pkzip, LargeLogIsArchivedAndExtractedInBoundedMemory) {
  REQUIRE_PEER("unzip");
  REQUIRE_PEER("time");
  e2e::BoardTree tree;
  tree.MakeDir('C', "GT");
  tree.MakeDir('C', "OUT");
  // Written and compared in pieces: a forked child counts the parent's pages.
  const std::string line = "12/16/09 10:00 connect 012/045 and the rest of a long log line\r\n";
  const std::uint64_t size = WriteRepeated(tree.Drive('C') + "/GT/gt.log", line, 64u << 20);

  const auto env = tree.Environment();
  const std::string root = tree.Drive('C');
  const long zipPeak =
      PeakRssKiB(env, e2e::BinDir() + "/pkzip", {"GT\\1L.ZIP", "GT\\GT.LOG"}, root);
  const long unzipPeak = PeakRssKiB(env, e2e::BinDir() + "/pkunzip", {"GT\\1L.ZIP", "OUT"}, root);
  // The file is 64 MiB; the programs stay well below it.
  EXPECT_GT(zipPeak, 0);
  EXPECT_LT(zipPeak, 40 * 1024);
  EXPECT_GT(unzipPeak, 0);
  EXPECT_LT(unzipPeak, 40 * 1024);

  const std::string archive = tree.PathOf('C', "GT/1L.ZIP");
  EXPECT_EQ(RunPeer({"unzip", "-t", archive}, "/").exitCode, 0);
  EXPECT_EQ(ZipListing(archive).at("GT.LOG").substr(20), std::to_string(size));
  EXPECT_TRUE(SameContents(tree.PathOf('C', "OUT/GT.LOG"), tree.PathOf('C', "GT/gt.log")));
}

TEST(Pkunzip, ExtractsAnInfoZipArchiveByBareNamesWithStamps) {
  REQUIRE_PEER("zip");
  e2e::BoardTree tree;
  tree.WriteFile('D', "SRC/logs/gt.log", kLogText);
  tree.WriteFile('D', "SRC/USER.DAT", "user data");
  SetMtime(tree.PathOf('D', "SRC/logs/gt.log"), UtcTime("2009-12-16 10:00:06"));
  SetMtime(tree.PathOf('D', "SRC/USER.DAT"), UtcTime("2009-12-01 08:15:00"));
  const PeerResult made =
      RunPeer({"zip", "-q", "-r", "the.zip", "logs", "USER.DAT"}, tree.PathOf('D', "SRC"));
  ASSERT_EQ(made.exitCode, 0) << made.out;
  // An older copy whose name differs in case is replaced, not doubled.
  tree.WriteFile('C', "GT/GT.LOG", "old log");

  for (const bool withDir : {true, false}) {
    e2e::RunOptions o;
    o.args = {"D:\\SRC\\THE.ZIP"};
    if (withDir)
      o.args.push_back("c:\\gt");
    else
      o.cwd = tree.PathOf('C', "GT");
    const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ListDir(tree.PathOf('C', "GT")), (std::vector<std::string>{"GT.LOG", "USER.DAT"}));
    EXPECT_EQ(tree.ReadFile('C', "GT/GT.LOG"), kLogText);
    EXPECT_EQ(tree.ReadFile('C', "GT/USER.DAT"), "user data");
    EXPECT_EQ(MtimeOf(tree.PathOf('C', "GT/GT.LOG")), UtcTime("2009-12-16 10:00:06"));
    EXPECT_EQ(MtimeOf(tree.PathOf('C', "GT/USER.DAT")), UtcTime("2009-12-01 08:15:00"));
    tree.WriteFile('C', "GT/GT.LOG", "old log");
  }
}

TEST(Pkunzip, NoEntryWritesOutsideTheTargetDirectory) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "OUT");
  tree.MakeDir('D', "");
  const std::string absolute = tree.Root() + "/abs.txt";
  MakeZip(tree.Drive('C') + "/evil.zip",
          {{"../evil1.txt", "1"},
           {"..\\..\\evil2.txt", "2"},
           {absolute, "3"},
           {"sub/../../evil4.txt", "4"},
           {"C:\\evil5.txt", "5"},
           {"D:evil6.txt", "6"},
           {"x/...", "7"},
           {" ..", "8"},
           {"logs/", ""},
           {"GOOD.TXT", "good"}},
          true);
  e2e::RunOptions o;
  o.args = {"EVIL.ZIP", "OUT"};
  const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
  // "..." is a name DOS refuses: that entry stops the run, as on DOS.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "pkunzip: File not found - C:\\OUT\\...\n");
  EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")),
            (std::vector<std::string>{"abs.txt", "evil1.txt", "evil2.txt", "evil4.txt",
                                      "evil5.txt", "evil6.txt"}));
  EXPECT_EQ(tree.ReadFile('C', "OUT/evil5.txt"), "5");
  EXPECT_EQ(ListDir(tree.Drive('C')), (std::vector<std::string>{"OUT", "evil.zip"}));
  EXPECT_EQ(ListDir(tree.Drive('D')), std::vector<std::string>{});
  EXPECT_EQ(ListDir(tree.Root()), (std::vector<std::string>{"drive_c", "drive_d"}));
}

TEST(Pkunzip, RefusesDotNamesButExtractsTheRest) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "OUT");
  MakeZip(tree.Drive('C') + "/dots.zip", {{"..", "x"}, {"a/.", "y"}, {"GOOD.TXT", "good"}}, true);
  e2e::RunOptions o;
  o.args = {"DOTS.ZIP", "OUT"};
  const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.err, "pkunzip: Entry name refused - ..\n");
  EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")), std::vector<std::string>{"GOOD.TXT"});
  EXPECT_EQ(ListDir(tree.Drive('C')), (std::vector<std::string>{"OUT", "dots.zip"}));
}

TEST(Pkunzip, DamagedArchiveLeavesTheGoodFileInPlace) {
  const std::string payload = "new content of the log that the archive carries\r\n";
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
    const char* error;
  } cases[] = {
      {"BadData",
       [&](std::string z) {
         z[z.find(payload) + 5] ^= 0x55;
         return z;
       },
       "pkunzip: CRC error - C:\\OUT\\GT.LOG\n"},
      {"Truncated", [](std::string z) { return z.substr(0, z.size() / 2); },
       "pkunzip: Not a zip archive - BAG.ZIP\n"},
      {"NotAZip", [](std::string) { return std::string("plain text, no archive"); },
       "pkunzip: Not a zip archive - BAG.ZIP\n"},
      {"Empty", [](std::string) { return std::string(); },
       "pkunzip: Not a zip archive - BAG.ZIP\n"},
  };
  for (const Case& c : cases) {
    e2e::BoardTree tree;
    tree.WriteFile('C', "OUT/GT.LOG", "good old log");
    MakeZip(tree.Drive('C') + "/bag.zip", {{"GT.LOG", payload}}, true);
    tree.WriteFile('C', "bag.zip", c.damage(tree.ReadFile('C', "bag.zip")));
    e2e::RunOptions o;
    o.args = {"BAG.ZIP", "OUT"};
    const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
    EXPECT_NE(r.exitCode, 0) << c.what;
    EXPECT_EQ(r.err, c.error) << c.what;
    EXPECT_EQ(tree.ReadFile('C', "OUT/GT.LOG"), "good old log") << c.what;
    EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")), std::vector<std::string>{"GT.LOG"}) << c.what;
  }
}

TEST(Pkunzip, MissingArchiveOrDirectory) {
  e2e::BoardTree tree;
  MakeZip(tree.Drive('C') + "/BAG.ZIP", {{"A.TXT", "a"}}, false);
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"NONE.ZIP"}, "pkunzip: File not found - NONE.ZIP\n"},
      {{"BAG.ZIP", "NODIR"}, "pkunzip: Path not found - NODIR\n"},
      {{}, "pkunzip: usage: pkunzip ARCHIVE [DIR]\n"},
  };
  for (const Case& c : cases) {
    e2e::RunOptions o;
    o.args = c.args;
    const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, c.error);
  }
  EXPECT_EQ(ListDir(tree.Drive('C')), std::vector<std::string>{"BAG.ZIP"});
}

// A pkzip killed while it deflates a big log leaves its work file and
// libzip's half-made archive, hidden and apart from every wildcard; the next
// pkzip of that archive clears them once they are stale, and only them.
TEST(Pkzip, TemporariesOfAKilledRunGoWithTheNextRun) {
  e2e::BoardTree tree;
  tree.WriteFile('C', "GT/small.log", "one line\r\n");
  tree.MakeDir('C', "BAK");
  WriteNoise(tree.PathOf('C', "GT") + "/big.log", 48u << 20);
  e2e::RunOptions o;
  o.args = {"C:\\BAK\\1L.ZIP", "C:\\GT\\SMALL.LOG"};
  ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  const std::string bak = tree.PathOf('C', "BAK");
  const std::string before = ReadAll(bak + "/1L.ZIP");

  e2e::RunOptions killed;
  killed.args = {"C:\\BAK\\1L.ZIP", "C:\\GT\\BIG.LOG"};
  killed.killWhen = [&] { return TemporaryGrown(bak, 1u << 20); };
  EXPECT_EQ(e2e::Run(tree, "pkzip", killed).exitCode, -1);
  EXPECT_FALSE(HiddenTemporaries(bak).empty());
  EXPECT_EQ(ReadAll(bak + "/1L.ZIP"), before);

  AgeTemporaries(bak);
  WriteAll(bak + "/.~1L.ZIP.Ab12Cd", "stale work file");
  WriteAll(bak + "/.~2L.ZIP.Ab12Cd", "another archive's");
  SetMtime(bak + "/.~1L.ZIP.Ab12Cd", std::time(nullptr) - 120);
  SetMtime(bak + "/.~2L.ZIP.Ab12Cd", std::time(nullptr) - 120);
  WriteAll(bak + "/.~1L.ZIP.Fresh1", "a run under way");
  ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  EXPECT_EQ(HiddenTemporaries(bak),
            (std::vector<std::string>{".~1L.ZIP.Fresh1", ".~2L.ZIP.Ab12Cd"}));
  EXPECT_EQ(Unzipped(bak + "/1L.ZIP", "SMALL.LOG"), "one line\r\n");
}

}  // namespace
}  // namespace dostools

// pkzip and pkunzip against Info-ZIP zip and unzip.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "dos/testing/bytes.h"
#include "e2e_support.h"
#include "harness.h"

namespace dostools {
namespace {

using namespace e2e_support;

// zipinfo -T lines: name -> "yyyymmdd.hhmmss method size".
std::map<std::string, std::string> ZipListing(const std::string& archive) {
  // The peer runs in the root directory, so the archive has to be an absolute path. Its exit code
  // isn't looked at: a listing that fails gives no usable lines and so an empty map.
  const PeerResult r = RunPeer({"unzip", "-Z", "-T", archive}, "/");
  std::map<std::string, std::string> entries;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string perm, version, fs, size, kind, method, date, name;
    // An entry has seven fields before its name. A shorter line, such as the "Archive:" heading,
    // fails to parse and is skipped.
    if (!(f >> perm >> version >> fs >> size >> kind >> method >> date)) continue;
    // The first field of an entry is a mode string: ten characters for Unix modes such as
    // -rw-r--r--, seven for DOS attributes such as -rw-a--. This drops the heading with the file
    // size and the closing totals, which have enough words to parse but begin with "Zip" or a
    // number.
    if (perm.size() != 7 && perm.size() != 10) continue;
    // The rest of the line is the name, so a name with blanks in it stays whole.
    std::getline(f >> std::ws, name);
    // zipinfo adds a letter for the deflate level, as in "defN"; three letters make the value the
    // same at every level. The date takes 15 characters, so the size begins at 15 + 1 + 3 + 1 =
    // 20, which the large log test relies on. A name listed twice keeps its last line.
    entries[name] = date + " " + method.substr(0, 3) + " " + size;
  }
  return entries;
}

// With -p unzip writes just the member's bytes to standard output. The exit code is dropped, so a
// caller notices a failed extraction by comparing the contents.
std::string Unzipped(const std::string& archive, const std::string& name) {
  return RunPeer({"unzip", "-p", archive, name}, "/").out;
}

// Carriage returns, bytes above 0x7F and a closing 0x1A, the DOS end-of-file mark: a tool that
// converts line ends, strips the eighth bit or stops at Ctrl-Z gives back something else.
const std::string kLogText = "12/16/09 10:00 connect 012/045\r\n\x8E\x99 8-bit text\r\n\x1A";

// The names of a zip archive's central directory as stored, each with
// whether its UTF-8 flag (bit 11) is set.
std::map<std::string, bool> StoredNames(const std::string& archive) {
  const std::string z = ReadAll(archive);
  // Reads a little-endian 16-bit value. The casts to unsigned char keep a byte such as 0x99 from
  // being sign-extended and spoiling the upper bits: 00 08 gives 0x0800.
  auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(z[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(z[at + 1])) << 8;
  };
  std::map<std::string, bool> names;
  // Headers are found by their signature rather than by walking from the end record, so this suits
  // small test archives whose data does not hold those four bytes. Stepping on by 4 keeps the
  // search from finding the same header again.
  for (std::size_t at = 0; (at = z.find("PK\x01\x02", at)) != std::string::npos; at += 4) {
    // The fixed part of a central header is 46 bytes and the name follows it. A header cut short
    // by the end of the file is left out, which also keeps the reads at offsets 8 and 28 inside
    // the string.
    if (at + 46 > z.size()) break;
    names[z.substr(at + 46, word(at + 28))] = (word(at + 8) & 0x800) != 0;
  }
  return names;
}

// The names of an archive in its order, as unzip lists them (a name twice
// is listed twice).
std::vector<std::string> UnzipNames(const std::string& archive) {
  // -Z1 prints bare names, one to a line, with no heading or totals to filter out. A vector keeps
  // the order and the duplicates that the map of ZipListing would lose.
  std::istringstream lines(RunPeer({"unzip", "-Z1", archive}, "/").out);
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

// Looks at the mode bits instead of trying to write, because root may write to a read-only file. A
// file that is missing counts as not read-only.
bool WriteBitsOff(const std::string& linuxPath) {
  struct stat st {};
  return ::stat(linuxPath.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

// Checks the whole way from arguments to archive: a full path and a wildcard in differing case
// select four files, and unzip has to see upper-case names, the files' stamps and the same
// contents.
TEST(Pkzip, ArchiveIsReadByUnzipWithUpperCaseNamesAndStamps) {
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.WriteFile('C', "GT/gt.log", kLogText);
  tree.WriteFile('C', "GT/user.dat", std::string(5000, 'U'));
  tree.WriteFile('C', "GT/User.Cfg", "cfg");
  tree.WriteFile('C', "GT/USER.NEW", "");
  // Matches neither argument; the exact comparison of the listing below fails if it gets in.
  tree.WriteFile('C', "GT/other.txt", "not asked for");
  tree.MakeDir('C', "BAK");
  // The seconds in these stamps are even because a DOS stamp counts in steps of two seconds; an
  // odd one could not come back exactly.
  SetMtime(tree.PathOf('C', "GT/gt.log"), UtcTime("2009-12-16 10:00:06"));
  SetMtime(tree.PathOf('C', "GT/user.dat"), UtcTime("2009-11-01 23:59:58"));
  // A leap day, so that the date conversion is tried on 29 February too.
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

  // The comparison covers the whole map, so an extra entry fails as much as a missing one. The
  // empty USER.NEW is expected as deflated too, not as stored.
  const std::map<std::string, std::string> expected = {
      {"GT.LOG", "20091216.100006 def " + std::to_string(kLogText.size())},
      {"USER.DAT", "20091101.235958 def 5000"},
      {"USER.CFG", "20080229.123456 def 3"},
      {"USER.NEW", "20091216.113000 def 0"},
  };
  EXPECT_EQ(ZipListing(archive), expected);
  EXPECT_EQ(Unzipped(archive, "GT.LOG"), kLogText);
  EXPECT_EQ(Unzipped(archive, "USER.DAT"), std::string(5000, 'U'));

  // The archive gets the time of the faked clock, not that of its newest member. Ten seconds are
  // allowed for the run itself.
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
  // zip runs inside OLD so that the entries carry bare lower-case names, without a directory in
  // front.
  const PeerResult made =
      RunPeer({"zip", "-q", "bag.zip", "gt.log", "keep.txt"}, tree.PathOf('C', "OLD"));
  ASSERT_EQ(made.exitCode, 0) << made.out;
  tree.WriteFile('C', "GT/GT.LOG", "new log\r\n");
  SetMtime(tree.PathOf('C', "GT/GT.LOG"), UtcTime("2009-12-16 10:00:00"));

  e2e::RunOptions o;
  // BAG.ZIP has to find the existing bag.zip: the result is read back below under the lower-case
  // name.
  o.args = {"C:\\OLD\\BAG.ZIP", "C:\\GT\\gt.log"};
  const e2e::RunResult r = e2e::Run(tree, "pkzip", o);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::string archive = tree.PathOf('C', "OLD/bag.zip");
  const auto listing = ZipListing(archive);
  // Had the old entry stayed beside the new one, gt.log, GT.LOG and keep.txt would make three.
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
  // 2026 - 28 = 1998. The shift goes in through the environment, and both runs need the same value
  // for the stamps to come back.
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
  // The archive says 1998; pkunzip takes the shift off again, 1998 + 28 = 2026, and so the file
  // gets exactly the stamp it started with.
  EXPECT_EQ(MtimeOf(tree.PathOf('C', "OUT/GT.LOG")), written);
}

TEST(Pkzip, FailuresLeaveTheOldArchiveAsItWas) {
  // Each row gives a case name, the archive's starting content, the arguments and the exact error
  // line. The error repeats the argument as it was typed, not as a full path.
  ExpectFailuresLeaveTheTree(
      "pkzip", "BAG.ZIP",
      [](e2e::BoardTree& tree) {
        // Present so that GT.LOG can be found in the other cases and the intended fault is what
        // stops the run. In MissingFile it stands before the missing name: one file not found
        // fails the whole command, even after a good one.
        tree.WriteFile('C', "gt.log", kLogText);
        // Lets ArchiveIsADirectory name an existing directory as its archive.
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
    // A xorshift generator: the state must not be zero, since it would then stay zero and give a
    // file that shrinks to almost nothing. The fixed seed gives the same bytes on every run.
    std::uint64_t x = 88172645463325252ULL;
    // 64 << 17 is 8388608 rounds of 8 bytes, 67108864 bytes in all.
    for (int i = 0; i < (64 << 17); ++i) {  // 64 MiB
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      big.write(reinterpret_cast<const char*>(&x), sizeof x);
    }
  }
  e2e::RunOptions o;
  o.args = {"\\MAILOUT\\B0001045.123", "A.TXT"};
  // The first run makes a small, complete bag. Its bytes are kept as the state that the killed run
  // must leave behind.
  ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  const std::string bag = tree.ReadFile('C', "MAILOUT/B0001045.123");
  const std::string dir = tree.PathOf('C', "MAILOUT");

  // Started without waiting for it, because the loop below has to watch the directory while the
  // program works.
  const pid_t pid = StartProgram(e2e::BinDir() + "/pkzip", {"\\MAILOUT\\B0001045.123", "BIG.DAT"},
                                 tree.Environment(), tree.Drive('C'));
  std::vector<std::string> seen;
  int status = 0;
  // With WNOHANG waitpid gives 0 as long as the child runs. If pkzip ends by itself the loop stops
  // with seen still empty, and the assertion after it reports that the test saw nothing.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    // Killed once the new archive is being written beside the bag.
    const std::vector<std::string> names = ListDir(dir);
    bool writing = false;
    for (const std::string& name : names) {
      struct stat st {};
      // The untouched bag is exactly bag.size() bytes long, so a file larger than that has to be
      // the new archive growing under another name.
      if (::stat((dir + "/" + name).c_str(), &st) == 0 &&
          static_cast<std::size_t>(st.st_size) > bag.size())
        writing = true;
    }
    if (writing) {
      // Marks that the kill came in the middle of writing. The blocking waitpid then reaps the
      // child, so the directory can't change any more when it is listed again.
      seen = names;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(1000);
  }
  // Without this a pkzip that finished too quickly would let the test go on without having tried
  // the interruption.
  ASSERT_FALSE(seen.empty()) << "pkzip ended before its work file was seen";
  std::vector<std::string> visible;
  for (const std::string& name : ListDir(dir))
    if (name[0] != '.') visible.push_back(name);
  // ListDir also returns names that begin with a dot; they are taken out here because wildcard
  // searches must not see them. Just the bag may be left.
  EXPECT_EQ(visible, std::vector<std::string>{"B0001045.123"});
  EXPECT_EQ(tree.ReadFile('C', "MAILOUT/B0001045.123"), bag);
}

// A new bag being made: a stop half way leaves no bag at all, not even an
// empty one the mailer would send or linkstat could not read.
TEST(Pkzip, AStopWhileMakingANewArchiveLeavesNoArchive) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "MAILOUT");
  // 48 << 20 is 48 MiB of noise, large enough for the run to be caught while it still writes.
  WriteNoise(tree.PathOf('C', "BIG.DAT"), 48u << 20);
  const std::string dir = tree.PathOf('C', "MAILOUT");
  e2e::RunOptions killed;
  killed.args = {"\\MAILOUT\\B0001045.123", "BIG.DAT"};
  // Asks for the kill once a work file in the directory has passed 1 MiB, so the stop falls in the
  // middle of the output and not before it.
  killed.killWhen = [&] { return TemporaryGrown(dir, 1u << 20); };
  // An exit code of -1 shows that the run was killed; a pkzip that finished first would give
  // another code and fail here.
  EXPECT_EQ(e2e::Run(tree, "pkzip", killed).exitCode, -1);
  // An empty directory passes as well: a work file may be left, but nothing without the ".~"
  // prefix, so no B0001045.123.
  for (const std::string& name : ListDir(dir)) EXPECT_EQ(name.substr(0, 2), ".~") << name;
}

// A bad year shift is the layer's configuration fault, as in the programs
// that start the stand-ins: one line naming the variable, exit code 3.
TEST(StandIns, ABadYearShiftStopsBeforeAnythingIsWritten) {
  // The same fault must give the same answer in all four tools, so the expected text carries no
  // program name.
  for (const char* tool : {"pkzip", "pkunzip", "pkarc", "doscmd"}) {
    e2e::BoardTree tree;
    tree.WriteFile('C', "A.TXT", "a");
    const std::vector<std::string> before = ListDir(tree.Drive('C'));
    e2e::RunOptions o;
    // doscmd takes a command after /C, the others an archive and a file. With a good shift the
    // copy would make B.TXT, so a write that comes before the check shows in the listing.
    o.args = std::string(tool) == "doscmd"
                 ? std::vector<std::string>{"/C", "copy", "A.TXT", "B.TXT"}
                 : std::vector<std::string>{"BAG", "A.TXT"};
    // One step outside the allowed range of -99 to 99.
    o.env["DOS_YEAR_SHIFT"] = "-100";
    const e2e::RunResult r = e2e::Run(tree, tool, o);
    EXPECT_EQ(r.exitCode, 3) << tool;
    EXPECT_EQ(r.err, " DOS_YEAR_SHIFT must be a whole number from -99 to 99 \n") << tool;
    EXPECT_EQ(r.out, "") << tool;
    // Compares the whole drive with its state before the run, so a new archive, a copy or a hidden
    // work file would be noticed.
    EXPECT_EQ(ListDir(tree.Drive('C')), before) << tool;
  }
}

TEST(Pkzip, LargeLogIsArchivedAndExtractedInBoundedMemory) {
  REQUIRE_PEER("unzip");
  REQUIRE_PEER("time");
  e2e::BoardTree tree;
  tree.MakeDir('C', "GT");
  tree.MakeDir('C', "OUT");
  // Written and compared in pieces: a forked child counts the parent's pages.
  const std::string line = "12/16/09 10:00 connect 012/045 and the rest of a long log line\r\n";
  // The size written is kept to be compared with the size that the archive states.
  const std::uint64_t size = WriteRepeated(tree.Drive('C') + "/GT/gt.log", line, 64u << 20);

  const auto env = tree.Environment();
  const std::string root = tree.Drive('C');
  // Both runs are measured in KiB. A peak above 0 shows that a figure was really obtained;
  // otherwise a failed measurement could pass the upper limit.
  const long zipPeak =
      PeakRssKiB(env, e2e::BinDir() + "/pkzip", {"GT\\1L.ZIP", "GT\\GT.LOG"}, root);
  const long unzipPeak = PeakRssKiB(env, e2e::BinDir() + "/pkunzip", {"GT\\1L.ZIP", "OUT"}, root);
  // The file is 64 MiB; the programs stay well below it.
  EXPECT_GT(zipPeak, 0);
  // 40 * 1024 KiB is 40 MiB, so a program that held the whole 64 MiB log in memory would fail.
  EXPECT_LT(zipPeak, 40 * 1024);
  EXPECT_GT(unzipPeak, 0);
  EXPECT_LT(unzipPeak, 40 * 1024);

  const std::string archive = tree.PathOf('C', "GT/1L.ZIP");
  EXPECT_EQ(RunPeer({"unzip", "-t", archive}, "/").exitCode, 0);
  // Cuts off stamp and method, 20 characters, and leaves the size.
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
  // -r stores the log as logs/gt.log; the extraction below must drop the directory and use the
  // bare name.
  const PeerResult made =
      RunPeer({"zip", "-q", "-r", "the.zip", "logs", "USER.DAT"}, tree.PathOf('D', "SRC"));
  ASSERT_EQ(made.exitCode, 0) << made.out;
  // An older copy whose name differs in case is replaced, not doubled.
  tree.WriteFile('C', "GT/GT.LOG", "old log");

  // The first pass names the target directory, the second leaves it out and runs from inside it.
  // Both must end with the same files.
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
    // An exact listing: a logs directory, a second copy of the log in other case or a left-over
    // work file would fail it.
    EXPECT_EQ(ListDir(tree.PathOf('C', "GT")), (std::vector<std::string>{"GT.LOG", "USER.DAT"}));
    EXPECT_EQ(tree.ReadFile('C', "GT/GT.LOG"), kLogText);
    EXPECT_EQ(tree.ReadFile('C', "GT/USER.DAT"), "user data");
    EXPECT_EQ(MtimeOf(tree.PathOf('C', "GT/GT.LOG")), UtcTime("2009-12-16 10:00:06"));
    EXPECT_EQ(MtimeOf(tree.PathOf('C', "GT/USER.DAT")), UtcTime("2009-12-01 08:15:00"));
    // Puts the old content back, so the second pass has to replace the log itself and can't pass
    // on what the first one left.
    tree.WriteFile('C', "GT/GT.LOG", "old log");
  }
}

// Entry names are cut to what follows the last slash, backslash or drive colon, so
// "sub/../../evil4.txt" becomes evil4.txt in OUT. What is left is then judged as a DOS name, and
// "logs/", which leaves nothing, is passed over without a message.
TEST(Pkunzip, NoEntryWritesOutsideTheTargetDirectory) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "OUT");
  // Drive D has to exist, so that D:evil6.txt would have somewhere to land if its drive letter
  // were followed.
  tree.MakeDir('D', "");
  // The absolute name points into the test's own root, where a stray file would show in the last
  // listing.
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
  // "..." and " .." are names DOS refuses: passed over, the rest extracted.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "pkunzip: Entry name refused - x/...\n"
            "pkunzip: Entry name refused -  ..\n");
  // ListDir sorts by byte value, which puts GOOD.TXT before the lower-case names. The names on
  // disk keep the case they have in the archive.
  EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")),
            (std::vector<std::string>{"GOOD.TXT", "abs.txt", "evil1.txt", "evil2.txt",
                                      "evil4.txt", "evil5.txt", "evil6.txt"}));
  EXPECT_EQ(tree.ReadFile('C', "OUT/evil5.txt"), "5");
  // These three listings cover the places the names aim at: the parent of OUT, the other drive and
  // the root above both.
  EXPECT_EQ(ListDir(tree.Drive('C')), (std::vector<std::string>{"OUT", "evil.zip"}));
  EXPECT_EQ(ListDir(tree.Drive('D')), std::vector<std::string>{});
  EXPECT_EQ(ListDir(tree.Root()), (std::vector<std::string>{"drive_c", "drive_d"}));
}

TEST(Pkunzip, RefusesDotNamesButExtractsTheRest) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "OUT");
  // The directory part is cut off first, so "a/." is left as "." and is refused like "..". The
  // message still shows the name as the archive has it.
  MakeZip(tree.Drive('C') + "/dots.zip", {{"..", "x"}, {"a/.", "y"}, {"GOOD.TXT", "good"}}, true);
  e2e::RunOptions o;
  o.args = {"DOTS.ZIP", "OUT"};
  const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.err,
            "pkunzip: Entry name refused - ..\n"
            "pkunzip: Entry name refused - a/.\n");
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
         // Changes one byte inside the data and leaves headers and directory intact, so the
         // archive opens normally and the fault comes out in the CRC check, after data has been
         // unpacked.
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
    // The payload must lie uncompressed in the archive, or BadData could not find it to damage it.
    MakeZip(tree.Drive('C') + "/bag.zip", {{"GT.LOG", payload}}, true);
    tree.WriteFile('C', "bag.zip", c.damage(tree.ReadFile('C', "bag.zip")));
    e2e::RunOptions o;
    o.args = {"BAG.ZIP", "OUT"};
    const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
    EXPECT_NE(r.exitCode, 0) << c.what;
    EXPECT_EQ(r.err, c.error) << c.what;
    // The existing file may be replaced once the new data has proved good, not before. The listing
    // after this shows that no work file stays behind either.
    EXPECT_EQ(tree.ReadFile('C', "OUT/GT.LOG"), "good old log") << c.what;
    EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")), std::vector<std::string>{"GT.LOG"}) << c.what;
  }
}

// An entry whose data gives far more than the size its directory states
// (a bomb, or a damaged size) fails without writing more than that size:
// it cannot fill the disk first. Its bytes are whole, so the CRC agrees.
TEST(Pkunzip, AnEntryGivingMoreThanItsSizeFailsBeforeItFillsTheDisk) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "OUT");
  // Eight MiB of one letter, compressed to very little: the archive is small and the output large.
  MakeZip(tree.Drive('C') + "/bomb.zip", {{"BIG.DAT", std::string(8u << 20, 'x')}}, false);
  std::string z = tree.ReadFile('C', "bomb.zip");
  const std::size_t central = z.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  z.replace(central + 24, 4, std::string("\x64\0\0\0", 4));  // uncompressed size 100
  // The single entry's local header starts at byte 0 and has its uncompressed size at offset 22.
  // Both places are changed so that they agree with each other and just the data contradicts them.
  // The length 4 is given because the zero bytes would otherwise end the string.
  z.replace(22, 4, std::string("\x64\0\0\0", 4));
  tree.WriteFile('C', "bomb.zip", z);
  e2e::RunOptions o;
  o.args = {"BOMB.ZIP", "OUT"};
  e2e::RunResult r;
  {
    // Files may not grow past 1 MiB while this block runs. An extractor that wrote out all 8 MiB
    // would run into the limit instead of ending with the message expected below. The result is
    // declared outside so that it outlives the block.
    FileSizeLimit disk(1u << 20);
    r = e2e::Run(tree, "pkunzip", o);
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "pkunzip: Zip archive inconsistent - C:\\OUT\\BIG.DAT\n");
  EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")), std::vector<std::string>{});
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
  // The cases share one tree because none of them may change it; the listing at the end checks
  // that for all three, including that NODIR was not created.
  for (const Case& c : cases) {
    e2e::RunOptions o;
    o.args = c.args;
    const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, c.error);
  }
  EXPECT_EQ(ListDir(tree.Drive('C')), std::vector<std::string>{"BAG.ZIP"});
}

// A pkzip killed while it deflates a big log leaves its work file, hidden
// and apart from every wildcard; the next pkzip of that archive clears such
// files once they are stale, and only them.
TEST(Pkzip, TemporariesOfAKilledRunGoWithTheNextRun) {
  e2e::BoardTree tree;
  tree.WriteFile('C', "GT/small.log", "one line\r\n");
  tree.MakeDir('C', "BAK");
  WriteNoise(tree.PathOf('C', "GT") + "/big.log", 48u << 20);
  e2e::RunOptions o;
  o.args = {"C:\\BAK\\1L.ZIP", "C:\\GT\\SMALL.LOG"};
  // Makes a good archive first, so that the killed run is an update and has something to preserve.
  ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  const std::string bak = tree.PathOf('C', "BAK");
  const std::string before = ReadAll(bak + "/1L.ZIP");

  e2e::RunOptions killed;
  killed.args = {"C:\\BAK\\1L.ZIP", "C:\\GT\\BIG.LOG"};
  // The watch is on BAK: the work file grows beside the archive, not beside the log.
  killed.killWhen = [&] { return TemporaryGrown(bak, 1u << 20); };
  EXPECT_EQ(e2e::Run(tree, "pkzip", killed).exitCode, -1);
  EXPECT_FALSE(HiddenTemporaries(bak).empty());
  EXPECT_EQ(ReadAll(bak + "/1L.ZIP"), before);

  // The killed run's own leftovers are made to look old; fresh ones would count as a run under way
  // and stay, as the Fresh1 file does.
  AgeTemporaries(bak);
  WriteAll(bak + "/.~1L.ZIP.Ab12Cd", "stale work file");
  WriteAll(bak + "/.~2L.ZIP.Ab12Cd", "another archive's");
  // Two minutes back on the real clock is enough to count as stale. The next run has no faked
  // time, so both use the same clock.
  SetMtime(bak + "/.~1L.ZIP.Ab12Cd", std::time(nullptr) - 120);
  SetMtime(bak + "/.~2L.ZIP.Ab12Cd", std::time(nullptr) - 120);
  WriteAll(bak + "/.~1L.ZIP.Fresh1", "a run under way");
  ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  // Of the three planted files one goes: it is stale and belongs to 1L.ZIP. Fresh1 stays because
  // it is new, the 2L.ZIP file because another archive owns it. The killed run's file must be gone
  // too.
  EXPECT_EQ(HiddenTemporaries(bak),
            (std::vector<std::string>{".~1L.ZIP.Fresh1", ".~2L.ZIP.Ab12Cd"}));
  EXPECT_EQ(Unzipped(bak + "/1L.ZIP", "SMALL.LOG"), "one line\r\n");
}

// A name whose bytes happen to be valid UTF-8 is a code page name like any
// other: stored byte for byte, without the UTF-8 flag, as Info-ZIP zip
// stores it, and extracted under the same bytes.
TEST(Pkzip, NamesAreStoredAsTheirBytes) {
  REQUIRE_PEER("zip");
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  // The first name is valid UTF-8, the second is not, since 0x8E can't begin a character, and the
  // third is plain ASCII.
  const std::vector<std::string> names = {"\xC3\xA9.TXT", "\x8E\x99.TXT", "USER.DAT"};
  // The content repeats the name, so two files swapped on the way would be noticed.
  for (const std::string& name : names) tree.WriteFile('C', "IN/" + name, "bytes of " + name);
  e2e::RunOptions o;
  o.args = {"C:\\A.ZIP", "C:\\IN\\*.*"};
  const e2e::RunResult r = e2e::Run(tree, "pkzip", o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string archive = tree.PathOf('C', "A.ZIP");
  const std::map<std::string, bool> stored = StoredNames(archive);
  EXPECT_EQ(stored, (std::map<std::string, bool>{
                        {"\xC3\xA9.TXT", false}, {"\x8E\x99.TXT", false}, {"USER.DAT", false}}));
  EXPECT_EQ(RunPeer({"unzip", "-t", archive}, "/").exitCode, 0);
  const PeerResult made = RunPeer({"zip", "-q", "../REF.ZIP", names[0], names[1], names[2]},
                                  tree.PathOf('C', "IN"));
  ASSERT_EQ(made.exitCode, 0) << made.out;
  // Just the bytes of the names are compared with Info-ZIP's; the flag is checked on pkzip's own
  // archive above.
  std::set<std::string> peerNames;
  for (const auto& [name, utf8] : StoredNames(tree.PathOf('C', "REF.ZIP"))) peerNames.insert(name);
  EXPECT_EQ(peerNames, std::set<std::string>(names.begin(), names.end()));

  tree.MakeDir('C', "OUT");
  o.args = {"C:\\A.ZIP", "C:\\OUT"};
  const e2e::RunResult back = e2e::Run(tree, "pkunzip", o);
  ASSERT_EQ(back.exitCode, 0) << back.err;
  std::vector<std::string> sorted = names;
  // ListDir gives byte order: USER.DAT, then the name with 0x8E, then the one with 0xC3, the
  // reverse of the list above.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")), sorted);
  for (const std::string& name : names)
    EXPECT_EQ(tree.ReadFile('C', "OUT/" + name), "bytes of " + name);
}

// The entries pkzip keeps go into the new archive as they were, local
// header, data and data descriptor byte for byte (as a streaming archiver
// writes them: sizes after the data), and the archive comment stays.
TEST(Pkzip, KeepsTheOtherEntriesByteForByte) {
  REQUIRE_PEER("unzip");
  using dos::testing::Le16;
  using dos::testing::Le32;
  const std::string data = "kept as it was\r\n";
  // Must be the CRC of the text in data; the unzip test before pkzip runs fails if the two stop
  // matching.
  const std::uint32_t crc = 0x63D53A15;
  // 16 bytes. The entry is stored, so the one number serves as compressed and as uncompressed
  // size.
  const auto size = static_cast<std::uint32_t>(data.size());
  // Stored, flag 3: the local header has no CRC or sizes, the descriptor
  // after the data has them.
  const std::string kept = Le32(0x04034b50) + Le16(10) + Le16(8) + Le16(0) + Le16(0) +
                           Le16(0x3B90) + Le32(0) + Le32(0) + Le32(0) + Le16(7) + Le16(0) +
                           "OLD.TXT" + data + Le32(0x08074b50) + Le32(crc) + Le32(size) +
                           Le32(size);
  // Unlike the local header, this one has the real CRC and sizes, so a reader has to take them
  // from here. The last number before the name is the offset of the local header, 0. With its name
  // the header is 46 + 7 = 53 bytes.
  const std::string central = Le32(0x02014b50) + Le16(0x031E) + Le16(10) + Le16(8) + Le16(0) +
                              Le16(0) + Le16(0x3B90) + Le32(crc) + Le32(size) + Le32(size) +
                              Le16(7) + Le16(0) + Le16(0) + Le16(0) + Le16(0) +
                              Le32(0x81A40000) + Le32(0) + "OLD.TXT";
  const std::string comment = "made elsewhere";
  e2e::BoardTree tree;
  // The end record states the directory's size, 53, and its offset, which is the length of the
  // entry: 30 for the header, 7 for the name, 16 for the data and 16 for the descriptor, 69 in
  // all.
  tree.WriteFile('C', "BAG.ZIP",
                 kept + central + Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(1) + Le16(1) +
                     Le32(static_cast<std::uint32_t>(central.size())) +
                     Le32(static_cast<std::uint32_t>(kept.size())) +
                     Le16(static_cast<std::uint32_t>(comment.size())) + comment);
  const std::string bag = tree.PathOf('C', "BAG.ZIP");
  // Tests the hand-made archive before pkzip touches it, so that a wrong number above isn't taken
  // for a fault in pkzip.
  ASSERT_EQ(RunPeer({"unzip", "-tq", bag}, "/").exitCode, 0);
  tree.WriteFile('C', "GT.LOG", kLogText);
  e2e::RunOptions o;
  o.args = {"BAG.ZIP", "GT.LOG"};
  const e2e::RunResult r = e2e::Run(tree, "pkzip", o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string after = ReadAll(bag);
  // The kept entry stays at the front, so its 69 bytes must be found unchanged at offset 0, with
  // the zero sizes in the header and the descriptor after the data.
  EXPECT_EQ(after.substr(0, kept.size()), kept);
  EXPECT_EQ(after.substr(after.size() - comment.size()), comment);
  EXPECT_EQ(UnzipNames(bag), (std::vector<std::string>{"OLD.TXT", "GT.LOG"}));
  EXPECT_EQ(RunPeer({"unzip", "-tq", bag}, "/").exitCode, 0);
  EXPECT_EQ(Unzipped(bag, "OLD.TXT"), data);
  EXPECT_EQ(Unzipped(bag, "GT.LOG"), kLogText);
}

// A read-only archive that Info-ZIP made stays as it was, also for root.
TEST(Pkzip, AReadOnlyInfoZipArchiveIsRefused) {
  REQUIRE_PEER("zip");
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.WriteFile('C', "A.TXT", "a");
  tree.WriteFile('C', "B.TXT", "b");
  ASSERT_EQ(RunPeer({"zip", "-q", "BAG.ZIP", "A.TXT"}, tree.Drive('C')).exitCode, 0);
  const std::string bag = tree.PathOf('C', "BAG.ZIP");
  // Root can open a file without write bits for writing, so pkzip has to look at the mode itself
  // to refuse it.
  ASSERT_EQ(::chmod(bag.c_str(), 0444), 0);
  const std::string before = ReadAll(bag);
  e2e::RunOptions o;
  o.args = {"BAG.ZIP", "B.TXT"};
  const e2e::RunResult r = e2e::Run(tree, "pkzip", o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "pkzip: Access denied - BAG.ZIP\n");
  EXPECT_EQ(ReadAll(bag), before);
  EXPECT_EQ(UnzipNames(bag), std::vector<std::string>{"A.TXT"});
}

// Names DOS cannot hold are passed over one line each, control bytes shown
// in caret form, and every other entry is extracted as unzip extracts it.
TEST(Pkunzip, NamesDosRefusesArePassedOverAndTheRestExtracted) {
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.MakeDir('C', "OUT");
  tree.MakeDir('C', "REF");
  // The refused names have two dots, a blank or control bytes. They stand between two good
  // entries, so the run must go on past them to reach LAST.LOG.
  MakeZip(tree.Drive('C') + "/bag.zip",
          {{"FIRST.TXT", "first"},
           {"backup.tar.gz", "tar"},
           {"MY FILE.TXT", "blank"},
           {"A\x1B[2J.TXT", "escape"},
           {"TAB\t.TXT", "tab"},
           {"logs/LAST.LOG", "last"}},
          false);
  e2e::RunOptions o;
  o.args = {"BAG.ZIP", "OUT"};
  const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  // Caret form adds 0x40 to the control byte: 0x1B becomes ^[ and 0x09 becomes ^I. The second
  // bracket in the third line belongs to the name itself.
  EXPECT_EQ(r.err,
            "pkunzip: Entry name refused - backup.tar.gz\n"
            "pkunzip: Entry name refused - MY FILE.TXT\n"
            "pkunzip: Entry name refused - A^[[2J.TXT\n"
            "pkunzip: Entry name refused - TAB^I.TXT\n");
  EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")), (std::vector<std::string>{"FIRST.TXT", "LAST.LOG"}));
  const std::string bag = tree.PathOf('C', "bag.zip");
  // -j drops directories, so unzip puts logs/LAST.LOG under its bare name as pkunzip does. unzip
  // may also write the names that DOS refuses, so just the two common files are compared.
  ASSERT_EQ(RunPeer({"unzip", "-o", "-q", "-j", bag}, tree.PathOf('C', "REF")).exitCode, 0);
  for (const char* name : {"FIRST.TXT", "LAST.LOG"})
    EXPECT_EQ(tree.ReadFile('C', std::string("OUT/") + name),
              tree.ReadFile('C', std::string("REF/") + name))
        << name;
}

// An archive that names an entry twice: unzip tests it and extracts the
// later copy over the earlier; pkunzip does the same, and pkzip goes on
// updating it.
TEST(Pkunzip, ANameTwiceIsReadAsUnzipReadsIt) {
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.MakeDir('C', "OUT");
  tree.MakeDir('C', "REF");
  tree.WriteFile('C', "NEW.TXT", "new");
  MakeZip(tree.Drive('C') + "/twice.zip",
          {{"A.TXT", "first"}, {"B.TXT", "second"}, {"C.TXT", "c"}}, false);
  std::string bytes = tree.ReadFile('C', "twice.zip");
  // Renames the second entry in both its local header and the directory; the loop ends when no
  // B.TXT is left. The length stays the same, so the offsets still hold, and the CRC covers the
  // data, not the name.
  for (std::size_t at; (at = bytes.find("B.TXT")) != std::string::npos;) bytes[at] = 'A';
  tree.WriteFile('C', "twice.zip", bytes);
  const std::string archive = tree.PathOf('C', "twice.zip");
  ASSERT_EQ(UnzipNames(archive), (std::vector<std::string>{"A.TXT", "A.TXT", "C.TXT"}));
  EXPECT_EQ(RunPeer({"unzip", "-t", archive}, "/").exitCode, 0);
  // -o overwrites without asking; the second A.TXT would otherwise bring up a prompt.
  ASSERT_EQ(RunPeer({"unzip", "-o", "-q", archive}, tree.PathOf('C', "REF")).exitCode, 0);

  e2e::RunOptions o;
  o.args = {"TWICE.ZIP", "OUT"};
  const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")), ListDir(tree.PathOf('C', "REF")));
  EXPECT_EQ(tree.ReadFile('C', "OUT/A.TXT"), "second");
  EXPECT_EQ(tree.ReadFile('C', "REF/A.TXT"), "second");

  o.args = {"TWICE.ZIP", "NEW.TXT"};
  const e2e::RunResult added = e2e::Run(tree, "pkzip", o);
  EXPECT_EQ(added.exitCode, 0) << added.err;
  // Adding an unrelated file leaves both copies of A.TXT in place and puts the new entry at the
  // end.
  EXPECT_EQ(UnzipNames(archive), (std::vector<std::string>{"A.TXT", "A.TXT", "C.TXT", "NEW.TXT"}));
  EXPECT_EQ(RunPeer({"unzip", "-t", archive}, "/").exitCode, 0);
  tree.WriteFile('C', "A.TXT", "replaced");
  o.args = {"TWICE.ZIP", "A.TXT"};
  const e2e::RunResult replaced = e2e::Run(tree, "pkzip", o);
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  // Replacing takes out both copies and adds one at the end: 4 - 2 + 1 = 3 entries.
  EXPECT_EQ(UnzipNames(archive), (std::vector<std::string>{"C.TXT", "NEW.TXT", "A.TXT"}));
  EXPECT_EQ(Unzipped(archive, "A.TXT"), "replaced");
}

// Read-only comes back as unzip brings it back: from the Unix mode of an
// Info-ZIP archive and from the DOS attribute pkzip stores.
TEST(Pkunzip, RestoresTheReadOnlyAttributeAsUnzipDoes) {
  REQUIRE_PEER("zip");
  REQUIRE_PEER("unzip");
  e2e::BoardTree tree;
  tree.WriteFile('C', "IN/RO.TXT", "kept as it is");
  tree.WriteFile('C', "IN/RW.TXT", "may change");
  // Both archives are made from this one file, UNIX.ZIP by zip and DOS.ZIP by pkzip, so the
  // attribute reaches pkunzip in two forms.
  ASSERT_EQ(::chmod(tree.PathOf('C', "IN/RO.TXT").c_str(), 0444), 0);
  ASSERT_EQ(RunPeer({"zip", "-q", "../UNIX.ZIP", "RO.TXT", "RW.TXT"}, tree.PathOf('C', "IN")).exitCode,
            0);
  e2e::RunOptions o;
  o.args = {"DOS.ZIP", "IN\\*.*"};
  ASSERT_EQ(e2e::Run(tree, "pkzip", o).exitCode, 0);
  for (const char* archive : {"UNIX.ZIP", "DOS.ZIP"}) {
    SCOPED_TRACE(archive);
    // The first letter keeps the passes apart: OUT_U and REF_U for UNIX.ZIP, OUT_D and REF_D for
    // DOS.ZIP.
    const std::string out = std::string("OUT_") + archive[0];
    const std::string ref = std::string("REF_") + archive[0];
    tree.MakeDir('C', out);
    tree.MakeDir('C', ref);
    ASSERT_EQ(RunPeer({"unzip", "-o", "-q", tree.PathOf('C', archive)}, tree.PathOf('C', ref)).exitCode,
              0);
    o.args = {archive, out};
    const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"RO.TXT", "RW.TXT"}) {
      const bool ours = WriteBitsOff(tree.PathOf('C', out + "/" + name));
      // Agreement with unzip alone would also hold if both lost the attribute, so the next line
      // states which of the two files must be read-only.
      EXPECT_EQ(ours, WriteBitsOff(tree.PathOf('C', ref + "/" + name))) << name;
      EXPECT_EQ(ours, std::string(name) == "RO.TXT") << name;
    }
    EXPECT_EQ(tree.ReadFile('C', out + "/RO.TXT"), "kept as it is");
    // A second extraction replaces the read-only file it made, as unzip -o
    // does; a restore that runs twice must not stop on it.
    ASSERT_EQ(RunPeer({"unzip", "-o", "-q", tree.PathOf('C', archive)}, tree.PathOf('C', ref)).exitCode,
              0);
    const e2e::RunResult again = e2e::Run(tree, "pkunzip", o);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(WriteBitsOff(tree.PathOf('C', out + "/RO.TXT")));
  }
}

// Two entries cut to one DOS name: the later one is extracted, as unzip
// extracts the later of two entries of one name, and the earlier one is
// said; the run then ends with 1.
TEST(Pkunzip, EntriesCutToOneDosNameAreSaid) {
  e2e::BoardTree tree;
  tree.MakeDir('C', "OUT");
  // Cut to eight letters, longname1.txt and sub/LONGNAME2.TXT both become LONGNAME.TXT. The other
  // pair differs just in case and clashes in the same way. In the test of a name given twice the
  // spellings are identical, and there pkunzip says nothing and ends with 0.
  MakeZip(tree.Drive('C') + "/cut.zip",
          {{"longname1.txt", "one"}, {"other.txt", "o"}, {"sub/LONGNAME2.TXT", "two"},
           {"OTHER.TXT", "O"}},
          false);
  e2e::RunOptions o;
  o.args = {"CUT.ZIP", "OUT"};
  const e2e::RunResult r = e2e::Run(tree, "pkunzip", o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "pkunzip: Entry passed over, a later one has the same DOS name - longname1.txt\n"
            "pkunzip: Entry passed over, a later one has the same DOS name - other.txt\n");
  // The surviving files carry the spelling of the later entries, which are upper case here.
  EXPECT_EQ(ListDir(tree.PathOf('C', "OUT")), (std::vector<std::string>{"LONGNAME.TXT", "OTHER.TXT"}));
  EXPECT_EQ(tree.ReadFile('C', "OUT/LONGNAME.TXT"), "two");
  EXPECT_EQ(tree.ReadFile('C', "OUT/OTHER.TXT"), "O");
}

}  // namespace
}  // namespace dostools

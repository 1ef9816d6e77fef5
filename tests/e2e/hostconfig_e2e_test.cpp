// The host configuration loader's failure boxes, seen through `opnote word`:
// every program that loads the host stops the same way.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Alters the configuration of a standard host, runs opnote on it and compares its output and exit
// code exactly. A HostCase holds the file contents to put in place and the output to expect; Check
// builds a fresh tree from it, runs the program and then looks at the message base. The text for
// standard error is not stored in the case: ExpectedCause derives it from the expected output, so
// the wording of these constants also steers that choice. Tests that do not fit this pattern build
// their tree and run the program themselves.
const std::string kGtCnfBox =
    "\n"
    " **************** ERROR **************** \n"
    "  your gt.cnf file is corrupted \n"
    "  or your gtpath is set wrong in DOS \n"
    "  please fix it so the program can run\n"
    " *************************************** \n"
    "\n";
// The order counts, since the output is compared as a whole: a case that lacks only some of the
// items, such as the truncated gt.cnf, lists its lines in this same order.
const std::string kAllItemsMissing =
    " lan path not found in gt.cnf \n"
    " lan pid number not found in gt.cnf\n"
    " Sysop message path not found \n"
    " Default file path not found \n"
    " log path not found \n"
    " Com. port number not found \n"
    " default message path not found \n"
    " alternate bbs/cbs area entry not found \n";
// Unlike the gt.cnf box, which follows other lines, this text and the three after it are the whole
// output of their stop, so ExpectedCause can match them with ==.
const std::string kScheduleMissing =
    " ******************** ERROR ***************** \n"
    " schedule.bbs not found, program halted \n";
const std::string kNoNetNode =
    " ***************** ERROR **************** \n"
    " net and node not found in schedule.bbs -- program halted\n";
const std::string kGtmdirMissing =
    " ************************* ERROR ****************\n"
    "error --- gtmdir.bbs not found \n";
const std::string kNoNetMailArea =
    " ************************* ERROR ****************\n"
    " error --- net mail area definition not found in gtmdir.bbs \n";

// gt.cnf of the standard host without the lines whose key is listed.
std::string GtCnfWithout(const std::vector<std::string>& keys) {
  // Every line of the text must end in a newline: on an unterminated last line find would give
  // npos, end would wrap to 0 and the loop would start over.
  std::string cnf = e2e::StandardGtCnf(), kept;
  for (std::size_t pos = 0; pos < cnf.size();) {
    // One past the newline, so a kept line is copied with its own line ending.
    std::size_t end = cnf.find('\n', pos) + 1;
    std::string line = cnf.substr(pos, end - pos);
    bool drop = false;
    // A case-sensitive match at the start of the line only, so keys are passed with their equals
    // sign, as "SM=". A line shorter than the key compares unequal.
    for (const auto& k : keys) drop = drop || line.compare(0, k.size(), k) == 0;
    if (!drop) kept += line;
    pos = end;
  }
  return kept;
}

// Markers that stand in for file contents in a HostCase. They are needed because an empty string
// is a real content here: it makes an empty file, which is a different case from a missing one.
const std::string kKeep = "<keep>";
const std::string kRemove = "<remove>";

// One altered host and its outcome. The three file fields take literal contents, kKeep or kRemove;
// expected is the complete standard output; exitCode is 3 for a stop over GTPATH or gt.cnf, 2 for
// one over schedule.bbs or gtmdir.bbs, and 0 when the load succeeds.
struct HostCase {
  const char* name;
  std::string gtCnf;
  std::string schedule;
  std::string gtmdir;
  std::string expected;
  int exitCode;
};

// The one line on standard error that names a set-up stop's cause beside the
// host's own box on standard output, by the kind of stop the case shows.
std::string ExpectedCause(const HostCase& c, e2e::BoardTree& tree, const e2e::RunOptions& o) {
  // Decided by the exit code, not by the output: blank LAN entries print notices on standard
  // output yet leave standard error empty.
  if (c.exitCode == 0) return "";
  const std::string gt = tree.PathOf('C', "GT");
  std::string cause;
  // This test and the next must come before the one for kGtCnfBox, because their outputs end in
  // that box too and would otherwise get the wrong cause.
  if (c.expected.find("gtpath not found in envirment") != std::string::npos) {
    cause = "GTPATH is not set: it names the host's home as a DOS path: export GTPATH='C:\\GT'";
  } else if (c.expected.find("gt.cnf not found") != std::string::npos) {
    // Without a GTPATH in the case's options, the standard host's own home is assumed.
    const std::string home = o.env.count("GTPATH") ? o.env.at("GTPATH") : "C:\\GT";
    // Cuts the DOS path out of the box's first line. "error -- " is 9 characters long, and in
    // "error -- C:\GT\gt.cnf not found" the text " not found" starts at 21, so 12 characters are
    // taken: C:\GT\gt.cnf. The host path beside it knows just two homes, /GT and /NOHOST; a case
    // with another home needs its own branch.
    cause = c.expected.substr(9, c.expected.find(" not found") - 9) + " not found (" +
            tree.Drive('C') + (home == "C:\\GT" ? "/GT/gt.cnf" : "/NOHOST/gt.cnf") +
            "): GTPATH must name the host's home, the folder that holds gt.cnf";
  } else if (c.expected.find(kGtCnfBox) != std::string::npos) {
    // Searched for, not compared, since the lines of the missing items stand before the box.
    cause = "C:\\GT\\gt.cnf lacks items the programs need (the lines above name them)";
  } else if (c.expected == kScheduleMissing) {
    cause = "C:\\GT\\schedule.bbs (" + gt + "/schedule.bbs) not found: the host keeps it beside gt.cnf";
  } else if (c.expected == kNoNetNode) {
    cause = "C:\\GT\\schedule.bbs names no net and node of this board";
  } else if (c.expected == kGtmdirMissing) {
    cause = "C:\\GT\\gtmdir.bbs (" + gt + "/gtmdir.bbs) not found, nor in the BB= folder of gt.cnf";
  } else if (c.expected == kNoNetMailArea) {
    cause = "C:\\GT\\gtmdir.bbs defines no net mail area";
  }
  return "opnote: " + cause + "\n";
}

// Runs `opnote word` on a standard host with its files replaced as the case
// says; a failed load must leave the message base alone.
void Check(const HostCase& c, const e2e::RunOptions& extra = {}) {
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  // Read before the run, as the baseline that a failed load is held against.
  const std::string ctl = tree.ReadFile('C', "GT\\MSGS\\message.ctl");
  const std::string mes = tree.ReadFile('C', "GT\\MSGS\\GTMSGS\\00001.MES");
  auto place = [&](const std::string& rel, const std::string& content) {
    // Compared by value; kKeep leaves the standard host's file as it was made.
    if (content == kKeep) return;
    std::remove(tree.PathOf('C', rel).c_str());
    if (content != kRemove) tree.WriteFile('C', rel, content);
  };
  place("GT\\gt.cnf", c.gtCnf);
  place("GT\\schedule.bbs", c.schedule);
  place("GT\\gtmdir.bbs", c.gtmdir);
  e2e::RunOptions o = extra;
  // Set after extra is copied, so a caller's args and fakeTime are overridden, while its
  // environment settings stay in force.
  o.args = {"word"};
  o.fakeTime = "2009-12-16 10:04:05";
  auto r = e2e::Run(tree, "opnote", o);
  EXPECT_EQ(r.out, c.expected) << c.name;
  EXPECT_EQ(r.err, ExpectedCause(c, tree, o)) << c.name;
  EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
  if (c.exitCode != 0) {
    EXPECT_EQ(tree.ReadFile('C', "GT\\MSGS\\message.ctl"), ctl) << c.name;
    EXPECT_EQ(tree.ReadFile('C', "GT\\MSGS\\GTMSGS\\00001.MES"), mes) << c.name;
  } else {
    // One message of the standard host and the note just posted, which shows that the run got past
    // the load and did its work.
    EXPECT_EQ(e2e::ReadMessageArea(tree.PathOf('C', "GT\\MSGS")).size(), 2u) << c.name;
  }
}

TEST(HostConfig, GtpathUnset) {
  e2e::RunOptions o;
  o.unsetEnv = {"GTPATH"};
  // The box about gt.cnf follows even here, where no path to the file is known. The first line
  // starts with a blank, unlike the "error -- " line of a missing gt.cnf.
  Check({"GTPATH unset", kKeep, kKeep, kKeep,
         " error -- gtpath not found in envirment \n" + kGtCnfBox, 3},
        o);
}

// A shell that is given GTPATH=C:\GT unquoted drops the backslash.
TEST(HostConfig, GtpathWithoutItsBackslashIsNamed) {
  // Runs without Check because ExpectedCause would give the general "not found" cause, while this
  // stop has a message of its own.
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  e2e::RunOptions o;
  o.env["GTPATH"] = "C:GT";
  // In DOS a path with a drive but no backslash starts at that drive's current directory. From
  // inside C:\GT, C:GT\gt.cnf therefore means C:\GT\GT\gt.cnf, which does not exist; from the root
  // it would mean the real file.
  o.cwd = tree.PathOf('C', "GT");
  o.args = {"word"};
  auto r = e2e::Run(tree, "opnote", o);
  EXPECT_EQ(r.out, "error -- C:GT\\gt.cnf not found \n" + kGtCnfBox);
  EXPECT_EQ(r.err,
            "opnote: GTPATH=C:GT has no backslash after the drive (a shell drops one outside "
            "quotes): export GTPATH='C:\\GT'\n");
  EXPECT_EQ(r.exitCode, 3);
}

TEST(HostConfig, GtpathNamesNoHost) {
  e2e::RunOptions o;
  // Given in lower case on purpose or not, the path must come out as C:\NOHOST in the box, and the
  // expected cause takes it from there.
  o.env["GTPATH"] = "c:\\nohost";
  Check({"GTPATH elsewhere", kKeep, kKeep, kKeep,
         "error -- C:\\NOHOST\\gt.cnf not found \n" + kGtCnfBox, 3},
        o);
}

TEST(HostConfig, GtCnfFaults) {
  // The explicit length is needed because the data holds NUL bytes: built from the bare literal,
  // the string would end at the first byte and repeat the empty-file case.
  const std::string binary("\x00\x01\xFF\xFE\x80SM\x00=C:\\\r\n\x9B\xE4sm=C:\\X\n\x7F\x01", 25);
  // A key that is present with an unusable value, such as CM=5 or LN=A, is reported as not found,
  // just like an absent one, whereas blank LR= and LN= are accepted. In the truncated file the DD
  // line has no line ending and still counts. The end-of-file mark in front of a complete gt.cnf
  // hides all of it, so the result equals that of an empty file.
  const std::vector<HostCase> cases = {
      {"gt.cnf missing", kRemove, kKeep, kKeep,
       "error -- C:\\GT\\gt.cnf not found \n" + kGtCnfBox, 3},
      {"gt.cnf empty", "", kKeep, kKeep, kAllItemsMissing + kGtCnfBox, 3},
      {"gt.cnf only an end-of-file mark", "\x1A" + e2e::StandardGtCnf(), kKeep, kKeep,
       kAllItemsMissing + kGtCnfBox, 3},
      {"gt.cnf binary", binary, kKeep, kKeep, kAllItemsMissing + kGtCnfBox, 3},
      {"gt.cnf truncated", "SM=C:\\GT\\MSGS\\\r\nDD=C:\\GT\\FI", kKeep, kKeep,
       " lan path not found in gt.cnf \n lan pid number not found in gt.cnf\n"
       " log path not found \n Com. port number not found \n"
       " default message path not found \n alternate bbs/cbs area entry not found \n" +
           kGtCnfBox,
       3},
      {"SM missing", GtCnfWithout({"SM="}), kKeep, kKeep,
       " Sysop message path not found \n" + kGtCnfBox, 3},
      {"DD missing", GtCnfWithout({"DD="}), kKeep, kKeep,
       " Default file path not found \n" + kGtCnfBox, 3},
      {"LO missing", GtCnfWithout({"LO="}), kKeep, kKeep, " log path not found \n" + kGtCnfBox, 3},
      {"MP missing", GtCnfWithout({"MP="}), kKeep, kKeep,
       " default message path not found \n" + kGtCnfBox, 3},
      {"CM missing", GtCnfWithout({"CM="}), kKeep, kKeep,
       " Com. port number not found \n" + kGtCnfBox, 3},
      {"BB missing", GtCnfWithout({"BB="}), kKeep, kKeep,
       " alternate bbs/cbs area entry not found \n" + kGtCnfBox, 3},
      {"LN missing", GtCnfWithout({"LN="}), kKeep, kKeep,
       " lan pid number not found in gt.cnf\n" + kGtCnfBox, 3},
      {"LR missing", GtCnfWithout({"LR="}), kKeep, kKeep,
       " lan path not found in gt.cnf \n" + kGtCnfBox, 3},
      {"key in lower case", "sm=C:\\GT\\MSGS\\\r\n" + GtCnfWithout({"SM="}), kKeep, kKeep,
       " Sysop message path not found \n" + kGtCnfBox, 3},
      {"COM port 5", "CM=5\r\n" + GtCnfWithout({"CM="}), kKeep, kKeep,
       " Com. port number not found \n" + kGtCnfBox, 3},
      {"LAN node not a digit", GtCnfWithout({"LN="}) + "LN=A\r\n", kKeep, kKeep,
       " invalid node number found \n lan pid number not found in gt.cnf\n" + kGtCnfBox, 3},
      // Reading stops once SM, DD, BB, LN and LR are seen.
      {"LO after the last of the five", GtCnfWithout({"LO="}) + "LO=C:\\GT\\LOGS\\\r\n", kKeep,
       kKeep, " log path not found \n" + kGtCnfBox, 3},
      {"blank LAN entries", GtCnfWithout({"LN=", "LR="}) + "LR=\r\nLN=\r\n", kKeep, kKeep,
       " LR= indicates no lan present \n LN= shows no lan present \n", 0},
  };
  // Each case gets its own tree, so none sees the changes of another, and the name printed on a
  // failure tells which one broke.
  for (const auto& c : cases) Check(c);
}

TEST(HostConfig, ScheduleAndMailAreaFaults) {
  // The key must start the line, be in capitals and touch its equals sign, but blanks after the
  // sign are skipped: "NODE= 45" loads, "NODE = 45" does not. The missing gtmdir.bbs stops the
  // program only as long as the standard host has no second copy in the alternate area.
  const std::vector<HostCase> cases = {
      {"schedule.bbs missing", kKeep, kRemove, kKeep, kScheduleMissing, 2},
      {"schedule.bbs empty", kKeep, "", kKeep, kNoNetNode, 2},
      {"schedule.bbs without node", kKeep, "NET=12\r\n", kKeep, kNoNetNode, 2},
      {"schedule.bbs without net", kKeep, "NODE=45\r\n", kKeep, kNoNetNode, 2},
      {"net 0 is no net", kKeep, "NET=0\r\nNODE=45\r\n", kKeep, kNoNetNode, 2},
      {"node key in mixed case", kKeep, "NET=12\r\nNode=45\r\n", kKeep, kNoNetNode, 2},
      {"node after a leading blank", kKeep, "NET=12\r\n NODE=45\r\n", kKeep, kNoNetNode, 2},
      {"blank before the equals sign", kKeep, "NET=12\r\nNODE = 45\r\n", kKeep, kNoNetNode, 2},
      {"blank after the equals sign", kKeep, "NET=12\r\nNODE= 45\r\n", kKeep, "", 0},
      // Only three digits are taken: node 100.
      {"four-digit node", kKeep, "NET=12\r\nNODE=1000\r\n", kKeep, "", 0},
      {"gtmdir.bbs missing", kKeep, kKeep, kRemove, kGtmdirMissing, 2},
      {"gtmdir.bbs empty", kKeep, kKeep, "", kNoNetMailArea, 2},
      {"gtmdir.bbs without the area line", kKeep, kKeep,
       "0 Sysop Mail C:\\GT\\MSGS\\\r\n 1 Net ~C:\\GT\\NETMAIL\\\r\n2 Odd C:\\X ~Y\r\n",
       kNoNetMailArea, 2},
  };
  for (const auto& c : cases) Check(c);
}

TEST(HostConfig, GtmdirFoundInTheAlternateArea) {
  e2e::BoardTree tree;
  tree.MakeStandardHost();
  // Copied before the original is deleted, as the copy is read from it. The load can then succeed
  // only through the BB= folder.
  tree.WriteFile('C', "GT\\BBS\\gtmdir.bbs", tree.ReadFile('C', "GT\\gtmdir.bbs"));
  std::remove(tree.PathOf('C', "GT\\gtmdir.bbs").c_str());
  e2e::RunOptions o;
  o.args = {"word"};
  auto r = e2e::Run(tree, "opnote", o);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 0);
}

}  // namespace

// The stand-ins on a drive with symbolic links: what a link off the drive
// names is neither read nor written, unless the sysop sets DOS_WIDE_LINKS=1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "harness.h"

namespace dostools {
namespace {

using namespace e2e_support;

// One run of a tool and what it must leave behind. An empty driveAfter or newZip means that check
// is skipped, not that the drive or the archive must be empty.
struct LinkCase {
  const char* what;
  const char* tool;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  int exitCode;
  const char* error;
  std::vector<std::string> driveAfter;  // the names on C: after the run
  std::set<std::string> newZip;         // the entries of NEW.ZIP, when it is made
};

TEST(StandIns, ReachNothingOffTheDriveThroughALink) {
  // In the sorted order of ListDir, with the links listed under their own names. A refused run
  // must leave exactly these, so a half-made NEW.ZIP or B.TXT would show.
  const std::vector<std::string> before = {"A.TXT",      "BAG.ZIP",    "OUT",
                                           "OUTBAG.ARC", "OUTBAG.ZIP", "SECRET.TXT"};
  // A link off the drive that is named outright stops the run with an error, while a wildcard
  // passes over it and still succeeds with A.TXT alone. The last case repeats the arguments of the
  // first with DOS_WIDE_LINKS set, which shows that the link is what the first run refuses and not
  // a fault in the set-up.
  const std::vector<LinkCase> cases = {
      {"ArchiveNamedFile",
       "pkzip",
       {"NEW.ZIP", "SECRET.TXT"},
       {},
       1,
       "pkzip: File not found - SECRET.TXT\n",
       before,
       {}},
      {"ArchiveWildcard", "pkzip", {"NEW.ZIP", "*.TXT"}, {}, 0, "", {}, {"A.TXT"}},
      {"ArcNamedFile",
       "pkarc",
       {"NEW.ARC", "SECRET.TXT"},
       {},
       1,
       "pkarc: File not found - SECRET.TXT\n",
       before,
       {}},
      {"ZipArchiveOffTheDrive",
       "pkzip",
       {"OUTBAG.ZIP", "A.TXT"},
       {},
       1,
       "pkzip: Access denied - OUTBAG.ZIP\n",
       before,
       {}},
      {"ArcArchiveOffTheDrive",
       "pkarc",
       {"OUTBAG.ARC", "A.TXT"},
       {},
       1,
       "pkarc: Access denied - OUTBAG.ARC\n",
       before,
       {}},
      {"ExtractOffTheDrive",
       "pkunzip",
       {"BAG.ZIP", "OUT"},
       {},
       1,
       "pkunzip: Access denied - OUT\n",
       before,
       {}},
      {"CopyOffTheDrive",
       "doscmd",
       {"/C", "copy", "A.TXT", "OUT\\A.TXT"},
       {},
       1,
       "Access denied - OUT\\A.TXT\n",
       before,
       {}},
      {"CopyFromOffTheDrive",
       "doscmd",
       {"/C", "copy", "SECRET.TXT", "B.TXT"},
       {},
       1,
       "Access denied - SECRET.TXT\n",
       before,
       {}},
      {"WideLinksAllowed",
       "pkzip",
       {"NEW.ZIP", "SECRET.TXT"},
       {{"DOS_WIDE_LINKS", "1"}},
       0,
       "",
       {},
       {"SECRET.TXT"}},
  };
  for (const LinkCase& c : cases) {
    e2e::BoardTree tree;
    tree.WriteFile('C', "A.TXT", "a");
    // A real archive with one entry, so that extracting to OUT has something to write and fails
    // because of the folder.
    MakeZip(tree.PathOf('C', "BAG.ZIP"), {{"IN.TXT", "in", 0}}, true);
    // Beside the drive's directory, on no drive.
    const std::string z = tree.Root() + "/outside";
    // Made with plain mkdir because this directory lies under the tree's root but outside drive C.
    ASSERT_EQ(::mkdir(z.c_str(), 0755), 0);
    WriteAll(z + "/SECRET.TXT", "not for the board");
    MakeZip(z + "/BAG.ZIP", {{"OLD.TXT", "old", 0}}, true);
    // An end marker alone, which is an ARC archive with no entries. The explicit length 2 keeps
    // the zero byte, at which a plain C string would stop.
    WriteAll(z + "/BAG.ARC", std::string("\x1A\x00", 2));
    for (const auto& [link, target] :
         std::map<std::string, std::string>{{"SECRET.TXT", z + "/SECRET.TXT"},
                                            {"OUT", z},
                                            {"OUTBAG.ZIP", z + "/BAG.ZIP"},
                                            {"OUTBAG.ARC", z + "/BAG.ARC"}})
      ASSERT_EQ(::symlink(target.c_str(), tree.PathOf('C', link).c_str()), 0) << link;
    // The state outside is recorded before the tool runs, for the three comparisons that close
    // each case.
    const std::vector<std::string> zBefore = ListDir(z);
    const std::string zipBefore = ReadAll(z + "/BAG.ZIP");
    const std::string arcBefore = ReadAll(z + "/BAG.ARC");

    e2e::RunOptions o;
    o.args = c.args;
    o.env = c.env;
    const e2e::RunResult r = e2e::Run(tree, c.tool, o);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(r.err, c.error) << c.what;
    if (!c.driveAfter.empty()) {
      EXPECT_EQ(ListDir(tree.Drive('C')), c.driveAfter) << c.what;
    }
    if (!c.newZip.empty()) {
      EXPECT_EQ(ZipEntryNames(tree.PathOf('C', "NEW.ZIP")), c.newZip) << c.what;
    }
    EXPECT_EQ(ListDir(z), zBefore) << c.what;
    // Bytes are compared as well as names, because an archive rewritten in place would leave the
    // listing unchanged.
    EXPECT_EQ(ReadAll(z + "/BAG.ZIP"), zipBefore) << c.what;
    EXPECT_EQ(ReadAll(z + "/BAG.ARC"), arcBefore) << c.what;
  }
}

// An archive name that is a link on the drive (a sysop's shortcut to the
// bag of a link partner) stays a link; the archive it names, made by the
// first run, is extended by the second.
TEST(Archivers, AnArchiveReachedThroughALinkKeepsTheLink) {
  // ZipEntryNames and ArcEntryNames share one signature, so a function pointer lets the same steps
  // check both formats.
  struct Archiver {
    const char* tool;
    std::set<std::string> (*names)(const std::string&);
  };
  for (const Archiver& a : {Archiver{"pkzip", ZipEntryNames}, Archiver{"pkarc", ArcEntryNames}}) {
    e2e::BoardTree tree;
    tree.WriteFile('C', "A.TXT", "a");
    tree.WriteFile('C', "B.TXT", "b");
    tree.MakeDir('C', "BAGS");
    const std::string link = tree.PathOf('C', "BAG");
    // The target is relative, so it resolves from the link's own directory, the root of C.
    // BAGS/REAL does not exist yet: the first run meets a dangling link and has to create the file
    // it names.
    ASSERT_EQ(::symlink("BAGS/REAL", link.c_str()), 0);
    // The first pass creates the archive and the second adds to it. A failed run ends the test, as
    // the checks below need both.
    for (const char* file : {"A.TXT", "B.TXT"}) {
      e2e::RunOptions o;
      o.args = {"BAG", file};
      const e2e::RunResult r = e2e::Run(tree, a.tool, o);
      ASSERT_EQ(r.exitCode, 0) << a.tool << ": " << r.err;
    }
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. An archiver that renamed its
    // finished file over BAG would leave a regular file here.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << a.tool;
    EXPECT_EQ(a.names(tree.PathOf('C', "BAGS/REAL")), (std::set<std::string>{"A.TXT", "B.TXT"}))
        << a.tool;
    // ListDir keeps dot names, so a temporary left beside the real archive would be seen here, and
    // one left beside the link would be seen below.
    EXPECT_EQ(ListDir(tree.PathOf('C', "BAGS")), std::vector<std::string>{"REAL"}) << a.tool;
    EXPECT_EQ(ListDir(tree.Drive('C')), (std::vector<std::string>{"A.TXT", "B.TXT", "BAG", "BAGS"}))
        << a.tool;
  }
}

}  // namespace
}  // namespace dostools

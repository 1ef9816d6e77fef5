/*
 * Checks the parts of the command interpreter that need no file system: CommandLineOf extracts the
 * line after /C, ParseCommand turns it into a Command, and PlanCopyTarget with CopyTargetPath
 * works out where a copied file goes. Wildcard renaming and the 8.3 name test are checked on their
 * own. The tests are tables of inputs and exact results, so a new rule is mostly a new row.
 */
#include "dostools/command.h"

#include <gtest/gtest.h>

#include "dostools/common.h"

namespace dostools {
namespace {

using K = Command::Kind;

// The switch may be in either case and the command may be glued to it: "/Cdir" and "*.zip" give
// "dir *.zip". A lone /C gives an empty line, which differs from nullopt, the answer when the
// words do not start with /C.
TEST(CommandLine, TheTailAfterSlashC) {
  struct Case {
    std::vector<std::string> words;
    std::optional<std::string> line;
  } cases[] = {
      {{"/C", "copy", "2.zip", "3.zip"}, "copy 2.zip 3.zip"},
      {{"/c", "del", "1l.zip"}, "del 1l.zip"},
      {{"/Cdir", "*.zip"}, "dir *.zip"},
      {{"/C"}, ""},
      {{}, std::nullopt},
      {{"copy", "a", "b"}, std::nullopt},
      {{"/K", "dir"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineOf(c.words), c.line);
}

// None is a blank line, Unknown a command word that is not recognised, and Invalid a known command
// with bad arguments. The word ends at a slash as well as at a blank, so "copy/b" is copy with a
// switch and "DIR/W" is dir with a refused one, while "copyx" stays a different word. A bare dir
// is complete, a bare del is not.
TEST(ParseCommand, CommandWords) {
  struct Case {
    const char* line;
    K kind;
  } cases[] = {
      {"", K::None},           {"   ", K::None},          {" copy 2.zip  3.zip ", K::Copy},
      {"COPY a b", K::Copy},   {"CoPy a b", K::Copy},     {"copy/b a+b c", K::Copy},
      {" del 1l.zip", K::Del}, {"DEL user.*", K::Del},    {"dir *.zip", K::Dir},
      {"dir", K::Dir},         {"DIR/W", K::Invalid},     {"type gt.log", K::Unknown},
      {"erase x", K::Unknown}, {"copyx a b", K::Unknown}, {"format c:", K::Unknown},
      {"del", K::Invalid},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCommand(c.line).kind, c.kind) << c.line;
}

// A plus joins the names on both sides of it, with or without blanks; the first name not preceded
// by a plus is the destination. In "a +b+ c d" that gives the sources a, b, c and the destination
// d. A missing destination is an empty string. The concatenate flag reflects the plus alone, so
// "*.log" leaves it false even though it can match several files.
TEST(ParseCommand, CopyForms) {
  struct Case {
    const char* line;
    std::vector<std::string> sources;
    std::string destination;
    bool concatenate;
  } cases[] = {
      {" copy 2.zip  3.zip ", {"2.zip"}, "3.zip", false},
      {" copy 1.zip 27.ZIP", {"1.zip"}, "27.ZIP", false},
      {" copy gtlog.old C:\\GT\\*.*", {"gtlog.old"}, "C:\\GT\\*.*", false},
      {" copy gtlog.old + gt.log  gtlog.old", {"gtlog.old", "gt.log"}, "gtlog.old", true},
      {"copy a+b c", {"a", "b"}, "c", true},
      {"copy a +b+ c d", {"a", "b", "c"}, "d", true},
      {"copy a + b", {"a", "b"}, "", true},
      {"copy C:/GT/GT.LOG D:/BAK/", {"C:/GT/GT.LOG"}, "D:/BAK/", false},
      {"copy *.log", {"*.log"}, "", false},
  };
  for (const Case& c : cases) {
    const Command cmd = ParseCommand(c.line);
    ASSERT_EQ(cmd.kind, K::Copy) << c.line << " " << cmd.error;
    EXPECT_EQ(cmd.sources, c.sources) << c.line;
    EXPECT_EQ(cmd.destination, c.destination) << c.line;
    EXPECT_EQ(cmd.concatenate, c.concatenate) << c.line;
  }
}

// A switch counts for the whole command wherever it stands, and one attached to a name is cut off
// it: "a.txt/b" becomes the source a.txt with binary set. /V and /Y are accepted and must not be
// taken for names.
TEST(ParseCommand, CopySwitches) {
  const Command b = ParseCommand("copy /b a + b c");
  EXPECT_TRUE(b.binary);
  EXPECT_FALSE(b.text);
  const Command attached = ParseCommand("copy a.txt/b c.txt");
  ASSERT_EQ(attached.kind, K::Copy);
  EXPECT_EQ(attached.sources, std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(attached.binary);
  const Command a = ParseCommand("copy /A a c /V /Y");
  EXPECT_TRUE(a.text);
  EXPECT_EQ(a.destination, "c");
}

// The message carries the first word that cannot be placed: in "copy a b c" the names a and b fill
// source and destination, so c is reported. A plus needs a name on either side.
TEST(ParseCommand, BadArguments) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"copy", "Required parameter missing"},    {"copy a b c", "Too many parameters - c"},
      {"copy a +", "Invalid parameter - +"},     {"copy + a b", "Invalid parameter - +"},
      {"copy a + + b", "Invalid parameter - +"}, {"copy /Q a b", "Invalid switch - /Q"},
      {"del", "Required parameter missing"},     {"del a b", "Too many parameters - b"},
      {"del /P *.*", "Invalid switch - /P"},     {"dir a b", "Too many parameters - b"},
  };
  for (const Case& c : cases) {
    const Command cmd = ParseCommand(c.line);
    EXPECT_EQ(cmd.kind, K::Invalid) << c.line;
    EXPECT_EQ(cmd.error, c.error) << c.line;
  }
}

// Blanks around the pattern are dropped, and slashes inside a path do not start a switch.
TEST(ParseCommand, Patterns) {
  EXPECT_EQ(ParseCommand(" del user.* ").pattern, "user.*");
  EXPECT_EQ(ParseCommand("dir *.zip").pattern, "*.zip");
  EXPECT_EQ(ParseCommand("dir").pattern, "");
  EXPECT_EQ(ParseCommand("del C:/GT/GT.LOG").pattern, "C:/GT/GT.LOG");
}

TEST(MapWildcardName, DosRenamingRules) {
  struct Case {
    const char* pattern;
    const char* name;
    const char* result;
  } cases[] = {
      {"*.*", "gtlog.old", "gtlog.old"}, {"*", "gtlog.old", "gtlog.old"},
      {"*.bak", "gt.log", "gt.bak"},     {"x*.*", "gt.log", "xt.log"},
      {"??Z.*", "gtnet.log", "gtZ.log"}, {"*.", "gt.log", "gt"},
      {"NEW.*", "gt.log", "NEW.log"},    {"*.?", "gt.log", "gt.l"},
      {"a?c.txt", "x", "ac.txt"},        {"*.*", "noext", "noext"},
      {"*.*", "a.b.c", "a.b.c"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapWildcardName(c.pattern, c.name), c.result) << c.pattern << " " << c.name;
}

// At most eight characters, then at most three after a single dot, and something before the dot:
// LONGNAMES has nine and .PROFILE has no base name.
TEST(Names, Fits83) {
  struct Case {
    const char* name;
    bool fits;
  } cases[] = {
      {"AG123045.RRR", true}, {"GT.LOG", true},         {"GCONSOL", true},
      {"B0001045.123", true}, {"LONGNAMES.TXT", false}, {"A.TEXT", false},
      {"A.B.C", false},       {".PROFILE", false},      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Fits83(c.name), c.fits) << c.name;
}

}  // namespace
}  // namespace dostools

namespace dostools {
namespace {

// The caller states whether the destination is an existing directory, since the text of "\BAK"
// cannot tell. A destination ending in a slash, backslash or colon takes the source's name; "D:"
// gets no separator, because D:gt.log means the drive's current directory. Wildcards in the last
// part are mapped from the source name.
TEST(PlanCopyTarget, DestinationForms) {
  struct Case {
    const char* destination;
    bool namesDirectory;
    const char* source;
    const char* target;
  } cases[] = {
      {"", false, "gt.log", "gt.log"},
      {"3.zip", false, "2.zip", "3.zip"},
      {"C:\\GT\\*.*", false, "gtlog.old", "C:\\GT\\gtlog.old"},
      {"C:\\GT\\", false, "gtlog.old", "C:\\GT\\gtlog.old"},
      {"C:/GT/", false, "gtlog.old", "C:/GT/gtlog.old"},
      {"D:", false, "gt.log", "D:gt.log"},
      {"\\BAK", true, "gt.log", "\\BAK\\gt.log"},
      {"..\\BAK\\*.OLD", false, "gt.log", "..\\BAK\\gt.OLD"},
      {"*.bak", false, "user.dat", "user.bak"},
      {"D:\\LAN\\USER.*", false, "user.dat", "D:\\LAN\\USER.dat"},
      {"C:\\GT\\GT.LOG", false, "gt.log", "C:\\GT\\GT.LOG"},
  };
  for (const Case& c : cases) {
    const CopyTarget t = PlanCopyTarget(c.destination, c.namesDirectory);
    EXPECT_EQ(CopyTargetPath(t, c.source), c.target) << c.destination;
  }
  // toFile means that the sources share one fixed target; the same "3.zip" loses it once it names
  // a directory.
  EXPECT_TRUE(PlanCopyTarget("3.zip", false).toFile);
  EXPECT_FALSE(PlanCopyTarget("3.zip", true).toFile);
  EXPECT_FALSE(PlanCopyTarget("", false).toFile);
}

}  // namespace
}  // namespace dostools

/*
 * Checks how TargetOfEntry turns the name of an archive entry into a file name, a directory or a
 * refusal, and how PrintableName makes control bytes visible. Most checks run through tables of
 * inputs and expected results.
 */
#include "dostools/unzipname.h"

#include <gtest/gtest.h>

namespace dostools {
namespace {

// What precedes the last slash, backslash or drive colon is dropped, and the rest is judged:
// "../../etc/passwd" gives passwd, while "a/.." leaves ".." and is refused. Directories and
// refusals carry an empty name.
TEST(EntryTarget, OnlyTheBareNameIsUsed) {
  using K = EntryTarget::Kind;
  struct Case {
    const char* entry;
    K kind;
    const char* name;
  } cases[] = {
      {"GT.LOG", K::File, "GT.LOG"},
      {"logs/GT.LOG", K::File, "GT.LOG"},
      {"logs\\old\\GT.LOG", K::File, "GT.LOG"},
      {"../../etc/passwd", K::File, "passwd"},
      {"..\\..\\AUTOEXEC.BAT", K::File, "AUTOEXEC.BAT"},
      {"/etc/passwd", K::File, "passwd"},
      {"C:\\GT\\GT.CNF", K::File, "GT.CNF"},
      {"C:GT.CNF", K::File, "GT.CNF"},
      {"dir/", K::Directory, ""},
      {"dir\\", K::Directory, ""},
      {"", K::Refused, ""},
      {".", K::Refused, ""},
      {"..", K::Refused, ""},
      {"a/..", K::Refused, ""},
      {"a\\.", K::Refused, ""},
      {"D:", K::Refused, ""},
      {"\x8E\x99.TXT", K::File, "\x8E\x99.TXT"},
      {"\xC3\xA9.txt", K::File, "\xC3\xA9.txt"},
      // Long names are cut as DOS cuts them; names DOS refuses are refused.
      {"logs/LONGNAME1.TEXT", K::File, "LONGNAME.TEX"},
      {"name.", K::File, "name"},
      {"backup.tar.gz", K::Refused, ""},
      {"x/...", K::Refused, ""},
      {" ..", K::Refused, ""},
      {"MY FILE.TXT", K::Refused, ""},
      {"A\x1B[2J.TXT", K::Refused, ""},
      {"TAB\t.TXT", K::Refused, ""},
      {"A+B.TXT", K::Refused, ""},
      {"A*.TXT", K::Refused, ""},
      {"WHAT?.TXT", K::Refused, ""},
      {".profile", K::Refused, ""},
  };
  for (const Case& c : cases) {
    const EntryTarget t = TargetOfEntry(c.entry);
    EXPECT_EQ(t.kind, c.kind) << c.entry;
    EXPECT_EQ(t.name, c.name) << c.entry;
  }
}

// The stem is cut to eight characters and letter case is ignored, so longname1 and LONGNAME2
// collide. The extension still counts: TX1 stays apart from TXT.
TEST(EntryTarget, EntriesThatLandOnOneFileShareTheirDosName) {
  EXPECT_EQ(TargetOfEntry("a/longname1.txt").dosName, "LONGNAME.TXT");
  EXPECT_EQ(TargetOfEntry("LONGNAME2.TXT").dosName, "LONGNAME.TXT");
  EXPECT_EQ(TargetOfEntry("LongName.Txt").dosName, "LONGNAME.TXT");
  EXPECT_NE(TargetOfEntry("LONGNAME.TX1").dosName, "LONGNAME.TXT");
}

// The letter is the byte with bit 0x40 flipped: 0x1B becomes "[", 0x09 "I" and 0x7F "?". Bytes
// from 0x80 up pass unchanged.
TEST(PrintableName, ControlBytesBecomeCaretPairs) {
  struct Case {
    const char* name;
    const char* printed;
  } cases[] = {
      {"GT.LOG", "GT.LOG"},
      {"A\x1B[2J.TXT", "A^[[2J.TXT"},
      {"\x01\x1F\x7F", "^A^_^?"},
      {"TAB\tCR\r", "TAB^ICR^M"},
      {"\x8E\x99 x", "\x8E\x99 x"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableName(c.name), c.printed) << c.name;
}

}  // namespace
}  // namespace dostools

/*
 * Checks by a table how TargetOfEntry sorts an archive entry's name into file, directory or
 * refused, keeping just what follows the last slash, backslash or drive colon. A trailing
 * separator gives a directory with an empty name. A last part that is empty, "." or ".." is
 * refused, so "D:" names nothing.
 */
#include "dostools/unzipname.h"

#include <gtest/gtest.h>

namespace dostools {
namespace {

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
  };
  for (const Case& c : cases) {
    const EntryTarget t = TargetOfEntry(c.entry);
    EXPECT_EQ(t.kind, c.kind) << c.entry;
    EXPECT_EQ(t.name, c.name) << c.entry;
  }
}

}  // namespace
}  // namespace dostools

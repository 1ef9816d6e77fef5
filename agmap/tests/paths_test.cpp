// Command line paths: DOS paths as they stand, Linux paths on the drive
// whose directory holds them.
#include <gtest/gtest.h>

#include "agmap/paths.h"
#include "dos/drives.h"
#include "dos/testing/fakes.h"

namespace {

TEST(AgmapPaths, LinuxPathsReachTheirDrive) {
  dos::testing::ScratchDrives drives("CD");
  dos::ResetDrives();
  drives.MakeDir('C', "OUT");
  const std::string c = drives.Path('C'), d = drives.Path('D');
  struct Case {
    std::string arg, dos, error;
  };
  const Case cases[] = {
      {"C:\\out\\week.htm", "C:\\out\\week.htm", ""},
      {"week.htm", "week.htm", ""},
      {c + "/OUT/week.htm", "C:\\OUT\\week.htm", ""},
      {c + "//OUT/./x/../week.htm", "C:\\OUT\\week.htm", ""},
      {d + "/agmap.csv", "D:\\agmap.csv", ""},
      {d, "D:\\", ""},
      {"./OUT/week.htm", "C:\\OUT\\week.htm", ""},  // the working directory is C:'s root
      {"../elsewhere.htm", "", "on no drive of the drive map"},
      {"/nowhere/agmap.htm", "", "on no drive of the drive map"},
      {c + "/OUT/index.html", "", "index.html is no DOS name (8.3)"},
      {c + "x/week.htm", "", "on no drive of the drive map"},  // a sibling, not below C:
  };
  for (const Case& k : cases) {
    std::string error;
    EXPECT_EQ(agmap::DosPathOf(k.arg, error), k.dos) << k.arg;
    EXPECT_EQ(error, k.error) << k.arg;
  }
  EXPECT_TRUE(agmap::IsLinuxPath("/srv/www/net/index.htm"));
  EXPECT_TRUE(agmap::IsLinuxPath("./index.htm"));
  EXPECT_FALSE(agmap::IsLinuxPath("index.htm"));
  EXPECT_FALSE(agmap::IsLinuxPath("\\WWW\\INDEX.HTM"));
  EXPECT_FALSE(agmap::IsLinuxPath(".HTM"));
}

}  // namespace

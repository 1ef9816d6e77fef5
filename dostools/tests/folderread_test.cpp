// The stand-ins on a folder that cannot be read: they stop with the layer's
// DOS message rather than take the folder for empty or a name for missing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/error.h"
#include "dos/testing/fakes.h"
#include "dostools/common.h"
#include "dostools/tools.h"

namespace dostools {
namespace {

std::string ToolErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ToolError& e) {
    return e.what();
  }
  return "";
}

// What a run writes on standard error, caught in a file opened beforehand.
class CaughtErrors {
 public:
  CaughtErrors() : file_(std::tmpfile()), saved_(::dup(2)) {
    std::fflush(stderr);
    ::dup2(fileno(file_), 2);
  }
  ~CaughtErrors() {
    Restore();
    std::fclose(file_);
  }
  CaughtErrors(const CaughtErrors&) = delete;
  CaughtErrors& operator=(const CaughtErrors&) = delete;
  std::string Text() {
    Restore();
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

// Each spelling differs from the file's on disk, so only a read of the folder
// can tell the name is there: copy must not write TARGET.TXT beside
// target.txt, nor pkzip or del take the folder for empty.
TEST(FolderReads, AFolderThatCannotBeReadStopsTheStandIns) {
  dos::testing::ScratchDrives drives;
  drives.Write('C', "A.TXT", "new");
  drives.Write('C', "target.txt", "old");
  drives.Write('C', "GT/user.bbs", "user");
  const std::vector<std::string> before = {"A.TXT", "GT", "target.txt"};
  struct Case {
    const char* what;
    std::function<int()> run;
    const char* error;
  };
  const Case cases[] = {
      {"copy",
       [] {
         return RunDoscmd({"/C", "copy", "A.TXT", "TARGET.TXT"});
       },
       "Too many open files - TARGET.TXT\n"},
      {"del",
       [] {
         return RunDoscmd({"/C", "del", "GT\\USER.BBS"});
       },
       "Too many open files - GT\\USER.BBS\n"},
      {"pkzip",
       [] {
         return RunPkzip({"BAG.ZIP", "GT\\*.*"});
       },
       "pkzip: Too many open files - BAG.ZIP\n"},
      {"pkarc",
       [] {
         return RunPkarc({"BAG.ARC", "GT\\*.*"});
       },
       "pkarc: Too many open files - BAG.ARC\n"},
  };
  // The sanitizer's type checks (a caught error, the console's calls) read
  // the process's maps the first time: done here, while they can.
  EXPECT_EQ(ToolErrorOf([] { Fail("warm"); }), "warm");
  dos::FlushConsole();
  EXPECT_EQ(dos::testing::ErrorCodeOf([] { dos::RuntimeError(dos::kTooManyOpenFiles, "T"); }), 4);
  for (const Case& c : cases) {
    int code = 0;
    CaughtErrors errors;
    {
      dos::testing::NoFreeDescriptors limit;
      code = c.run();
    }
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_EQ(errors.Text(), c.error) << c.what;
    std::vector<std::string> names;
    for (const char* name : {"A.TXT", "GT", "TARGET.TXT", "target.txt", "BAG.ZIP", "BAG.ARC"})
      if (drives.Exists('C', name)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "GT", "target.txt"})) << c.what;
    EXPECT_EQ(drives.Read('C', "target.txt"), "old") << c.what;
    EXPECT_EQ(drives.Read('C', "GT/user.bbs"), "user") << c.what;
  }
  std::string error;
  {
    dos::testing::NoFreeDescriptors limit;
    error = ToolErrorOf([] { FindMatchingFiles("GT\\*.*"); });
  }
  EXPECT_EQ(error, "Too many open files - GT\\*.*");
}

}  // namespace
}  // namespace dostools

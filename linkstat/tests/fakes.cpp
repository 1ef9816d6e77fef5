#include "fakes.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/main.h"
#include "hostlib/consolidation.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace linkstat::testing {

namespace fs = std::filesystem;

void LinkstatTest::SetUp() {
  // Parameterised tests have a "/" in their names.
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (c == '/') c = '_';
  root_ = fs::temp_directory_path() / ("linkstat_test_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(root_);
  fs::create_directories(root_ / "GT");
  fs::create_directories(root_ / "mailin");
  ::setenv("DOS_DRIVE_C", root_.c_str(), 1);
  dos::ResetDrives();
  SetDate(2009, 12, 16);
  host::ResetHostConfig();
  host::Host().gtPath = "C:\\GT\\";
  host::Host().sysopName = "Test Sysop";
  host::InitConsolidationTable();
  InitReportState(run.state);
}

void LinkstatTest::TearDown() {
  ::unsetenv("DOS_DRIVE_C");
  dos::ResetDrives();
  fs::remove_all(root_);
}

void LinkstatTest::SetDate(int year, int month, int day) {
  clock_.Set(year, month, day, 10);
  run.Today = host::TodayNetMailDay();
}

void LinkstatTest::Input(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  console_.reset();
  console_.emplace(text);
}

void LinkstatTest::WriteFile(const std::string& rel, const std::string& bytes) {
  const fs::path p = root_ / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string LinkstatTest::ReadFile(const std::string& rel) const {
  std::ifstream in(root_ / rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool LinkstatTest::Exists(const std::string& rel) const { return fs::exists(root_ / rel); }

void LinkstatTest::AddBags(std::initializer_list<const char*> names) {
  for (const char* name : names) WriteFile(std::string("mailin/") + name, "bag");
}

void LinkstatTest::MakeSysopArea() {
  std::string record(128, '\0');
  record[1] = 1;
  WriteFile("GT/MSGS/message.ctl", record);
  fs::create_directories(root_ / "GT/MSGS/GTMSGS");
  host::Host().sysopMsgPath = "C:\\GT\\MSGS\\";
  host::Host().sysopMsgFound = true;
}

int LinkstatTest::Stops(const std::function<void()>& body) {
  return dos::GuardedMain([&] {
    body();
    return 0;
  });
}

std::string StateBytes(const ReportState& s) {
  const dos::Bytes b = EncodeReportState(s);
  return std::string(b.begin(), b.end());
}

}  // namespace linkstat::testing

/*
 * Prepares a scratch drive, clock, console and process-wide host settings for each test, then lets
 * the test add files, answers or a message area before running code through Stops.
 */
#include "fakes.h"

#include "dos/error.h"
#include "dos/main.h"
#include "hostlib/consolidation.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace linkstat::testing {

void LinkstatTest::SetUp() {
  root_ = drives_.Path('C');
  drives_.MakeDir('C', "GT");
  drives_.MakeDir('C', "mailin");
  SetDate(2009, 12, 16);
  // The reset precedes the assignments below, which it would otherwise undo.
  host::ResetHostConfig();
  host::Host().gtPath = "C:\\GT\\";
  host::Host().sysopName = "Test Sysop";
  host::InitConsolidationTable();
  InitReportState(run.state);
}

void LinkstatTest::SetDate(int year, int month, int day) {
  clock_.Set(year, month, day, 10);
  // Taken after the clock is set; moving clock_ directly would leave run.Today on the old day.
  run.Today = host::TodayNetMailDay();
}

void LinkstatTest::Input(const std::vector<std::string>& lines) {
  std::string text;
  // An empty string still yields a bare newline, so {"", "Y"} becomes "\nY\n".
  for (const std::string& line : lines) text += line + "\n";
  // The old console is destroyed before its replacement is constructed, so two never overlap.
  console_.reset();
  console_.emplace(text);
}

void LinkstatTest::WriteFile(const std::string& rel, const std::string& bytes) {
  drives_.Write('C', rel, bytes);
}

std::string LinkstatTest::ReadFile(const std::string& rel) const { return drives_.Read('C', rel); }

bool LinkstatTest::Exists(const std::string& rel) const { return drives_.Exists('C', rel); }

void LinkstatTest::AddBags(std::initializer_list<const char*> names) {
  for (const char* name : names) WriteFile(std::string("mailin/") + name, "bag");
}

void LinkstatTest::MakeSysopArea() {
  std::string record(128, '\0');
  record[1] = 1;
  WriteFile("GT/MSGS/message.ctl", record);
  drives_.MakeDir('C', "GT/MSGS/GTMSGS");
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
  // The range constructor keeps embedded zero bytes, where a C string would end early.
  return std::string(b.begin(), b.end());
}

}  // namespace linkstat::testing

// Test fixture for linkstat's modules: drive C: is a fresh temporary
// directory with the host home C:\GT\ and C:\mailin, the console and the
// clock are fakes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/testing/fakes.h"
#include "linkstat/run.h"

namespace linkstat::testing {

class LinkstatTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The date of the fake clock at 10:00 (and run.Today).
  void SetDate(int year, int month, int day);
  // Console input, one answer per line; what was written so far is dropped.
  void Input(const std::vector<std::string>& lines);
  // Files on drive C:, by a path relative to its root ("GT/gtnet.log").
  void WriteFile(const std::string& rel, const std::string& bytes);
  std::string ReadFile(const std::string& rel) const;
  bool Exists(const std::string& rel) const;
  // Empty F bags in C:\mailin.
  void AddBags(std::initializer_list<const char*> names);
  // A sysop message area C:\GT\MSGS\ with one message; gtPath/SM set.
  void MakeSysopArea();
  // Runs body as the program's main would: the exit code, with the
  // run-time error line on the console. 0 when body returns.
  int Stops(const std::function<void()>& body);

  dos::testing::ScratchDrives drives_;
  // Drive C:'s folder.
  std::filesystem::path root_;
  std::optional<dos::testing::FakeConsole> console_{std::in_place};
  dos::testing::FakeClock clock_;
  LinkRun run;
};

// A state record's bytes as SaveReportState writes them.
std::string StateBytes(const ReportState& s);

}  // namespace linkstat::testing

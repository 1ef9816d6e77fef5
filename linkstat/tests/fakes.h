// Test fixture for linkstat's modules: drive C: is a fresh temporary
// directory with the host home C:\GT\ and C:\mailin, the console and the
// clock are fakes.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "dos/clock.h"
#include "dos/console.h"
#include "linkstat/run.h"

namespace linkstat::testing {

class FakeConsole : public dos::Console {
 public:
  void Write(std::string_view bytes) override { out.append(bytes); }
  void Flush() override {}
  bool ReadLine(std::string& line) override {
    if (input.empty()) return false;
    line = input.front();
    input.pop_front();
    return true;
  }
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return 26; }
  std::string out;
  std::deque<std::string> input;
};

class FakeClock : public dos::Clock {
 public:
  dos::DateTime Now() override { return now; }
  dos::DateTime now;
};

class LinkstatTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The date of the fake clock (and of run.Today).
  void SetDate(int year, int month, int day);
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

  std::filesystem::path root_;
  FakeConsole console_;
  FakeClock clock_;
  LinkRun run;
};

// A state record's bytes as SaveReportState writes them.
std::string StateBytes(const ReportState& s);

}  // namespace linkstat::testing

// Fakes of the layer's clock, console and disk query for unit tests, a
// scratch drive tree, and the exit code of a stop.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/disk.h"
#include "dos/error.h"

namespace dos::testing {

// The code of the run-time error or halt that f ends with; 0 when it returns.
inline int ErrorCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

// Makes every call of the layer's file calls once, on nothing, so that the
// sanitizer has checked the type behind each: it does so, the first time,
// through a pipe of its own, which a test without descriptors cannot have.
void CheckFileCallsOnce();

// While it lives no new file descriptor can be had, so every opendir fails
// with EMFILE (permission bits would not stop root).
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    CheckFileCallsOnce();
    ::getrlimit(RLIMIT_NOFILE, &old_);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit low = old_;
    low.rlim_cur = static_cast<rlim_t>(lowestFree);
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &old_); }
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

 private:
  rlimit old_{};
};

class FakeClock : public Clock {
 public:
  explicit FakeClock(DateTime now = {}) : now_(now) { SetClock(this); }
  ~FakeClock() override { SetClock(nullptr); }
  DateTime Now() override { return now_; }
  // A date and time; the day of the week follows from the date.
  void Set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    now_ = DateTime{year, month, day, DayOfWeek(year, month, day), hour, minute, second, 0};
  }

 private:
  DateTime now_;
};

// Input is consumed line by line; everything written is kept in output.
class FakeConsole : public Console {
 public:
  explicit FakeConsole(std::string input = {}) : input_(std::move(input)) { SetConsole(this); }
  ~FakeConsole() override { SetConsole(nullptr); }
  void Write(std::string_view bytes) override { output.append(bytes); }
  void Flush() override {}
  bool ReadLine(std::string& line) override {
    line.clear();
    if (pos_ >= input_.size()) return false;
    std::size_t end = input_.find('\n', pos_);
    if (end == std::string::npos) end = input_.size();
    line = input_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  bool KeyWaiting() override { return pos_ < input_.size(); }
  int ReadKey() override {
    return pos_ < input_.size() ? static_cast<unsigned char>(input_[pos_++]) : 26;
  }
  std::string output;

 private:
  std::string input_;
  std::size_t pos_ = 0;
};

class FakeDiskQuery : public DiskQuery {
 public:
  FakeDiskQuery() { SetDiskQuery(this); }
  ~FakeDiskQuery() override { SetDiskQuery(nullptr); }
  std::optional<std::uint64_t> FreeBytes(char drive) override {
    auto it = free.find(drive);
    if (it == free.end()) return std::nullopt;
    return it->second;
  }
  std::map<char, std::uint64_t> free;
};

// A temporary directory holding one folder per drive, mapped with
// DOS_DRIVE_x while the object lives; the working directory is the C: root.
class ScratchDrives {
 public:
  explicit ScratchDrives(const std::string& letters = "C");
  ~ScratchDrives();
  ScratchDrives(const ScratchDrives&) = delete;
  ScratchDrives& operator=(const ScratchDrives&) = delete;
  // The Linux path of a drive's folder, or of a path below it ("GT/gt.cnf").
  std::string Path(char drive, const std::string& rel = {}) const;
  void Write(char drive, const std::string& rel, const std::string& bytes) const;
  std::string Read(char drive, const std::string& rel) const;
  bool Exists(char drive, const std::string& rel) const;
  void MakeDir(char drive, const std::string& rel) const;

 private:
  std::string root_;
  std::string oldCwd_;
  std::string letters_;
};

}  // namespace dos::testing

// Test doubles for onekey's unit tests: a clock that moves on by a fixed
// step at every reading, and a console whose keys arrive at given times.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "dos/clock.h"
#include "dos/console.h"

namespace onekey::testing {

// Each Now() returns the current time, then moves it on by stepMs.
class StepClock : public dos::Clock {
 public:
  StepClock(int hour, int minute, int second, int stepMs) {
    Reset(hour, minute, second, stepMs);
    dos::SetClock(this);
  }
  ~StepClock() override { dos::SetClock(nullptr); }
  StepClock(const StepClock&) = delete;
  StepClock& operator=(const StepClock&) = delete;
  void Reset(int hour, int minute, int second, int stepMs) {
    ms_ = ((hour * 60LL + minute) * 60 + second) * 1000;
    step_ = stepMs;
  }
  dos::DateTime Now() override {
    dos::DateTime t = At(ms_);
    ms_ += step_;
    ++readings;
    return t;
  }
  long long Ms() const { return ms_; }
  static dos::DateTime At(long long ms) {
    long long s = ms / 1000;
    dos::DateTime t{2026, 1, 1 + static_cast<int>(s / 86400), 0, 0, 0, 0, 0};
    t.dayOfWeek = dos::DayOfWeek(t.year, t.month, t.day);
    t.hour = static_cast<int>(s / 3600 % 24);
    t.minute = static_cast<int>(s / 60 % 60);
    t.second = static_cast<int>(s % 60);
    t.hundredths = static_cast<int>(ms % 1000 / 10);
    return t;
  }
  long readings = 0;

 private:
  long long ms_;
  int step_;
};

// Keys become available once the clock has reached their time, or once the
// status has been asked for a number of times.
class KeyConsole : public dos::Console {
 public:
  explicit KeyConsole(const StepClock& clock) : clock_(clock) { dos::SetConsole(this); }
  ~KeyConsole() override { dos::SetConsole(nullptr); }
  void Type(std::string keys, long long atMs = 0) {
    for (char c : keys) keys_.push_back({static_cast<unsigned char>(c), atMs, 0});
  }
  void TypeAtQuery(std::string keys, long query) {
    for (char c : keys) keys_.push_back({static_cast<unsigned char>(c), 0, query});
  }
  void Write(std::string_view bytes) override { output.append(bytes); }
  void Flush() override {}
  bool ReadLine(std::string&) override { return false; }
  bool KeyWaiting() override {
    ++statusQueries;
    return !keys_.empty() && keys_.front().at <= clock_.Ms() &&
           keys_.front().query <= statusQueries;
  }
  int ReadKey() override {
    if (keys_.empty()) return 26;
    int c = keys_.front().key;
    keys_.pop_front();
    return c;
  }
  std::string output;
  long statusQueries = 0;

 private:
  struct Key {
    int key;
    long long at;
    long query;
  };
  const StepClock& clock_;
  std::deque<Key> keys_;
};

}  // namespace onekey::testing

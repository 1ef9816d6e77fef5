// A stand-in archiver for the report day's tests, found on PATH as pkzip
// or pkarc. It misbehaves as FAKE_ARCHIVER says when the bag (its first
// argument) ends with FAKE_ARCHIVER_BAG, and otherwise runs the real one
// of its name from FAKE_ARCHIVER_REAL:
//   fail     exits 1 and writes nothing (a full disk)
//   damage   leaves a bag cut short at FAKE_ARCHIVER_TARGET (its Linux
//            path) and exits 0
//   nothing  writes nothing and exits 0
//   block    makes FAKE_ARCHIVER_DIR/started, waits (60 s at most) for
//            FAKE_ARCHIVER_DIR/release, then runs the real one
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  const std::string bag = argc > 1 ? argv[1] : "";
  const std::string mode = Env("FAKE_ARCHIVER");
  if (EndsWith(bag, Env("FAKE_ARCHIVER_BAG"))) {
    if (mode == "fail") return 1;
    if (mode == "nothing") return 0;
    if (mode == "damage") {
      std::ofstream(Env("FAKE_ARCHIVER_TARGET"), std::ios::binary)
          << (name == "pkarc" ? std::string("\x1A\x02", 2) + "AG0" : std::string("PK\x03\x04ag"));
      return 0;
    }
    if (mode == "block") {
      const std::filesystem::path dir = Env("FAKE_ARCHIVER_DIR");
      std::ofstream(dir / "started") << "started";
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!std::filesystem::exists(dir / "release") &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  const std::string real = Env("FAKE_ARCHIVER_REAL") + "/" + name;
  std::vector<char*> args{const_cast<char*>(real.c_str())};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(real.c_str(), args.data());
  return 127;
}

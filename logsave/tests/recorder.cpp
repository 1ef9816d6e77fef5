// Test stand-in for a child of logsave: notes the directory it runs in and
// the words it was given, then becomes the real program of its own name, so
// the tests see which commands ran, in which order and where.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("RECORD_FILE");
  const char* realDir = std::getenv("RECORD_REAL_DIR");
  if (record == nullptr || realDir == nullptr || argc < 1) return 99;
  std::string name = std::filesystem::path(argv[0]).filename().string();
  std::string line = std::filesystem::current_path().filename().string() + ": " + name;
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  line += "\n";
  if (std::FILE* f = std::fopen(record, "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
  std::string real = std::string(realDir) + "/" + name;
  argv[0] = real.data();
  ::execv(real.c_str(), argv);
  return 127;
}

// A stand-in child for the launcher tests: records which file ran, where,
// and with which arguments, in probe.out of its current directory.
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  std::ofstream out("probe.out", std::ios::binary | std::ios::app);
  out << "exe=" << std::filesystem::read_symlink("/proc/self/exe").filename().string() << "\n";
  for (int i = 1; i < argc; ++i) out << "arg=" << argv[i] << "\n";
  return 7;  // never examined by the launcher
}

/*
 * Turns a Linux path from the command line into a DOS path through the drive map, and hands any
 * other argument back unchanged. DosPathOf makes the path absolute and normal, asks Below for each
 * mapped drive whether the path lies under its directory, and rebuilds the remainder name by name
 * with backslashes. An empty result means failure, with the reason in error; on success error is
 * not touched.
 */
#include "agmap/paths.h"

#include <filesystem>

#include "dos/dosname.h"
#include "dos/drives.h"
#include "dos/linuxpath.h"

namespace agmap {

namespace {

// The part of path below root ("" for root itself), or false when it lies
// elsewhere. Both are lexically normal absolute paths.
bool Below(const std::string& path, std::string root, std::string& rest) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // The root directory needs its own case: it ends in the very slash that the last test looks for
  // after the root.
  if (root == "/") {
    rest = path.substr(1);
    return true;
  }
  if (path == root) {
    rest.clear();
    return true;
  }
  // The slash after the root keeps /srv/cd from passing as a path below /srv/c.
  if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
      path[root.size()] == '/') {
    rest = path.substr(root.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

bool IsLinuxPath(std::string_view arg) {
  return arg.starts_with('/') || arg.starts_with("./") || arg.starts_with("../");
}

std::string DosPathOf(const std::string& arg, std::string& error) {
  if (!IsLinuxPath(arg)) return arg;
  std::string absolute = arg;
  if (arg[0] != '/') {
    const std::string here = dos::WorkingDirectory();
    if (here.empty()) {
      error = "the working directory cannot be had";
      return {};
    }
    absolute = here + "/" + arg;
  }
  const std::string path = std::filesystem::path(absolute).lexically_normal().string();
  char best = 0;
  std::string bestRest;
  std::size_t bestLength = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::optional<std::string> root = dos::DriveRoot(letter);
    if (!root || root->empty()) continue;
    const std::string normal = std::filesystem::path(*root).lexically_normal().string();
    std::string rest;
    // The longest directory wins: with C: on /srv and D: on /srv/d, /srv/d/x.htm becomes D:\x.htm.
    // On equal lengths the earlier letter stays.
    if (Below(path, normal, rest) && (best == 0 || normal.size() > bestLength)) {
      best = letter;
      bestRest = rest;
      bestLength = normal.size();
    }
  }
  if (best == 0) {
    error = "on no drive of the drive map";
    return {};
  }
  std::string dos = std::string(1, best) + ":\\";
  std::size_t start = 0;
  while (start < bestRest.size()) {
    std::size_t end = bestRest.find('/', start);
    if (end == std::string::npos) end = bestRest.size();
    const std::string name = bestRest.substr(start, end - start);
    // A trailing slash may leave an empty name, which adds nothing.
    if (!name.empty()) {
      if (!dos::IsDosName(name)) {
        error = name + " is no DOS name (8.3)";
        return {};
      }
      if (dos.back() != '\\') dos += '\\';
      dos += name;
    }
    start = end + 1;
  }
  return dos;
}

}  // namespace agmap

/*
 * Classifies a path by its spelling alone, without touching the disk: the last component is
 * reduced to an upper-case base and looked up in a fixed table.
 */
#include "dostools/devices.h"

#include "dos/text.h"

namespace dostools {
namespace {

struct Known {
  const char* name;
  Device device;
};
constexpr Known kDevices[] = {
    {"NUL", Device::Nul},     {"CON", Device::Con},     {"PRN", Device::Absent},
    {"AUX", Device::Absent},  {"COM1", Device::Absent}, {"COM2", Device::Absent},
    {"COM3", Device::Absent}, {"COM4", Device::Absent}, {"LPT1", Device::Absent},
    {"LPT2", Device::Absent}, {"LPT3", Device::Absent},
};

// The last component's base in upper case, a device's trailing ":" dropped.
std::string BaseOf(std::string_view path) {
  // Left on, the colon of "PRN:" would be taken as the cut below and leave an empty name.
  if (path.size() > 2 && path.back() == ':') path.remove_suffix(1);
  const std::size_t cut = path.find_last_of("\\/:");
  if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
  // Cuts at the first dot, so "nul.tar.gz" gives "NUL".
  return dos::Upper(path.substr(0, path.find('.')));
}

}  // namespace

Device DeviceOf(std::string_view path) {
  const std::string base = BaseOf(path);
  for (const Known& k : kDevices)
    if (base == k.name) return k.device;
  // An empty base, as from "C:\GT\", also ends here.
  return Device::None;
}

std::string DeviceName(std::string_view path) { return BaseOf(path); }

}  // namespace dostools

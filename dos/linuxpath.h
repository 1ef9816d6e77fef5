// What a Linux path names, for reports on the drive map and the devices.
#pragma once

#include <string>

namespace dos {

enum class LinuxKind { Missing, Directory, File, Device, Other };

LinuxKind KindOf(const std::string& linuxPath);

// The process's working directory; empty when it cannot be had.
std::string WorkingDirectory();

}  // namespace dos

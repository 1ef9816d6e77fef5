// DOS's character devices: names that are never files, whatever their
// directory and extension ("C:\GT\NUL.TXT" is NUL).
#pragma once

#include <string>
#include <string_view>

namespace dostools {

enum class Device {
  None,    // a file
  Nul,     // takes and gives nothing
  Con,     // the console
  Absent,  // PRN, AUX, COM1-COM4, LPT1-LPT3: not fitted on this PC
};

// The device a path's last component names; a trailing ":" ("PRN:") is
// allowed.
Device DeviceOf(std::string_view path);

// The device's name as DOS shows it in its messages ("LPT1").
std::string DeviceName(std::string_view path);

}  // namespace dostools

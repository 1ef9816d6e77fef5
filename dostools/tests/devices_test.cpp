/*
 * Checks which DOS paths name a device. The last component alone decides, without drive,
 * extension, closing colon or case: C:\GT\Nul.Bak is NUL, while NUL\GT.LOG is an ordinary file.
 * DeviceOf gives Absent for ports that DOS knows but that are not fitted, and None for other
 * names. DeviceName gives the upper-case stem even when there is no device, and an empty one for a
 * bare "C:".
 */
#include "dostools/devices.h"

#include <gtest/gtest.h>

namespace dostools {
namespace {

TEST(Device, DeviceNamesAreNeverFiles) {
  struct Case {
    const char* path;
    Device device;
    const char* name;
  } cases[] = {
      {"NUL", Device::Nul, "NUL"},
      {"nul.txt", Device::Nul, "NUL"},
      {"C:\\GT\\Nul.Bak", Device::Nul, "NUL"},
      {"..\\NUL", Device::Nul, "NUL"},
      {"C:NUL", Device::Nul, "NUL"},
      {"NUL:", Device::Nul, "NUL"},
      {"con", Device::Con, "CON"},
      {"D:/x/CON.LOG", Device::Con, "CON"},
      {"PRN", Device::Absent, "PRN"},
      {"prn:", Device::Absent, "PRN"},
      {"AUX.DAT", Device::Absent, "AUX"},
      {"COM1", Device::Absent, "COM1"},
      {"com4.x", Device::Absent, "COM4"},
      {"LPT1", Device::Absent, "LPT1"},
      {"C:\\LPT3.TXT", Device::Absent, "LPT3"},
      // Only the names DOS has.
      {"COM5", Device::None, "COM5"},
      {"LPT4", Device::None, "LPT4"},
      {"COM", Device::None, "COM"},
      {"NULL", Device::None, "NULL"},
      {"CONFIG.SYS", Device::None, "CONFIG"},
      {"NUL\\GT.LOG", Device::None, "GT"},
      {"C:", Device::None, ""},
      {"", Device::None, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceOf(c.path), c.device) << c.path;
    EXPECT_EQ(DeviceName(c.path), c.name) << c.path;
  }
}

}  // namespace
}  // namespace dostools

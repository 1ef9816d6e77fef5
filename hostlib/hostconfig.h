// The host configuration: GTPATH, gt.cnf, sysop.bbs, schedule.bbs and
// gtmdir.bbs, read into the program's one HostConfig.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct HostConfig {
  std::string gtPath;  // upper case, ends with "\"; empty when GTPATH is unset
  std::string sysopMsgPath;
  bool sysopMsgFound = false;
  std::string defaultFilePath;
  bool defaultFileFound = false;
  std::string logPath;
  bool logFound = false;
  std::string defaultMsgPath;
  bool defaultMsgFound = false;
  std::string altBbsPath;
  bool altBbsFound = false;
  std::int16_t comPort = 1;
  bool comPortValid = false;
  std::int16_t lanNode = 0;
  std::string lanPath;
  bool noLan = false;
  std::string sysopName = "Sysop";
  std::int16_t boardNet = -1;
  std::int16_t boardNode = -1;
  std::string netMailPath;
};

// The program's one HostConfig.
HostConfig& Host();
// Back to the initial values (tests).
void ResetHostConfig();

// Fills Host() or halts with the boxed message and exit code 3 or 2.
void LoadHostConfig();
// GTPATH and gt.cnf only; true when all eight items were found.
bool ReadGtCnf();
void FindGtPath();
// The path value of one gt.cnf line that carries its six appended blanks;
// originalLength is the line's length as read.
std::string ParseCnfPath(const std::string& line, std::size_t originalLength);
void LoadSysopName();

}  // namespace host

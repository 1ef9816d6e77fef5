/*
 * Finds the host's home folder from the GTPATH environment entry and reads the host's own text
 * files there into one shared record. LoadHostConfig sets the order: gt.cnf first, because it
 * supplies the fallback folder for gtmdir.bbs, then sysop.bbs, schedule.bbs and gtmdir.bbs. The
 * readers write straight into the record, and for the board numbers and the net mail path the
 * initial value also means "not found yet", so a fresh load has to start from a reset record. A
 * missing sysop.bbs leaves a default name, while the other files are required and their absence
 * ends in a halt.
 */
#include "hostlib/hostconfig.h"

#include <algorithm>
#include <string_view>

#include "dos/console.h"
#include "dos/dirsearch.h"
#include "dos/env.h"
#include "dos/error.h"
#include "dos/drives.h"
#include "dos/files.h"
#include "dos/main.h"
#include "dos/text.h"
#include "hostlib/helpers.h"

namespace host {
namespace {

// Besides the lines read, this caps GTPATH's value and the padded gt.cnf line, so a line that
// already has 250 characters gets no blanks appended.
constexpr std::size_t kTextCapacity = 250;

HostConfig config;

// An empty path becomes a lone backslash, so a caller that must tell "unset" from "set" has to
// test for empty first, as FindGtPath does.
void EnsureBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path += '\\';
}

// Pascal's Val for a short field: an optional sign and decimal digits, all of it.
bool ConvertCompletely(const std::string& text, int& value) {
  // value is written only on success, so a caller's initial value survives a bad field. A sign
  // with no digit after it is refused.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  // There is no overflow check: the callers here pass at most three characters, which keeps v
  // below 1000.
  int v = 0;
  for (; i < text.size(); ++i) {
    if (!dos::IsDigit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

bool StartsWith(const std::string& line, const char* prefix) {
  return line.rfind(prefix, 0) == 0;
}

// Reads until both numbers are known. Until then a later valid line replaces an earlier one, and
// an invalid number leaves the field as it was.
void ReadSchedule(const dos::SearchFolder& folder, const std::string& name) {
  HostConfig& h = config;
  dos::TextReader in(folder, name, "LoadHostConfig");
  while (!in.Eof() && !(h.boardNet >= 0 && h.boardNode >= 0)) {
    std::string line = in.ReadLine(kTextCapacity);
    std::string packed;
    for (char c : line)
      if (c != ' ') packed += dos::UpCase(c);
    int v = 0;
    // The prefix is tested on the raw line, so it must stand in column one in upper case, while
    // the number comes from the packed text. "NODE= 12" packs to "NODE=12", and the copy from
    // 1-based position 6 gives "12". Node 0 is accepted, net 0 is not.
    if (StartsWith(line, "NODE=")) {
      if (ConvertCompletely(dos::Copy(packed, 6, 3), v) && v >= 0 && v < 1000)
        h.boardNode = static_cast<std::int16_t>(v);
    } else if (StartsWith(line, "NET=")) {
      if (ConvertCompletely(dos::Copy(packed, 5, 3), v) && v > 0 && v < 1000)
        h.boardNet = static_cast<std::int16_t>(v);
    }
  }
  in.Close();
}

// Takes the net mail folder from the first line that does not begin with a blank and has a tilde
// before its first colon. The path runs from the tilde to the next blank: "Mail ~C:\GT\NET 5"
// gives "C:\GT\NET\".
void ReadGtmdir(const dos::SearchFolder& folder, const std::string& name) {
  HostConfig& h = config;
  dos::TextReader in(folder, name, "LoadHostConfig");
  while (!in.Eof() && h.netMailPath.empty()) {
    std::string line = in.ReadLine(kTextCapacity);
    if (line.empty() || line[0] == ' ') continue;
    // Both searches return the first hit, so a line with a colon in the text before the tilde is
    // passed over.
    std::size_t tilde = line.find('~');
    std::size_t colon = line.find(':');
    if (tilde == std::string::npos || colon == std::string::npos || tilde >= colon) continue;
    std::string area = line.substr(tilde + 1, 100);
    std::size_t blank = area.find(' ');
    area = blank == std::string::npos ? area.substr(0, 99) : area.substr(0, blank);
    // Skips marks between the tilde and the drive letter. Stopping at the last character keeps
    // start a valid position for substr.
    std::size_t start = 0;
    while (start + 1 < area.size() && !dos::IsLetter(area[start])) ++start;
    h.netMailPath = area.substr(start, 100);
    EnsureBackslash(h.netMailPath);
  }
  in.Close();
}

}  // namespace

HostConfig& Host() { return config; }
// Assigns into the same object, so references obtained earlier from Host() stay valid and see the
// initial values.
void ResetHostConfig() { config = HostConfig{}; }

// Leaves gtPath untouched when the environment has no such entry. The loop does not stop at a
// match, so with two matching entries the later one wins.
void FindGtPath() {
  // The name is what comes before the first "="; the value, upper case and
  // without any further "=", is built only for GTPATH's entry: a start-up
  // need not copy every other entry of the environment.
  static constexpr std::string_view kName = "GTPATH";
  for (const std::string& entry : dos::EnvironmentBlock()) {
    // An entry without "=" counts as all name, since npos is brought down to its size. Comparing
    // lengths first also guarantees that the character comparison stays inside the entry.
    const std::size_t eq = std::min(entry.find('='), entry.size());
    if (eq != kName.size() ||
        !std::equal(kName.begin(), kName.end(), entry.begin(),
                    [](char want, char c) { return dos::UpCase(c) == want; }))
      continue;
    std::string value;
    // Starts on the "=" itself, which the test then drops: "GTPATH=c:\gt" gives "C:\GT", and the
    // backslash is added after the loop.
    for (std::size_t i = eq; i < entry.size(); ++i)
      if (entry[i] != '=') value += dos::UpCase(entry[i]);
    config.gtPath = value.substr(0, kTextCapacity);
  }
  // An empty value stays empty, which is how ReadGtCnf recognises that GTPATH is not set.
  if (!config.gtPath.empty()) EnsureBackslash(config.gtPath);
}

namespace {

// Where a missing gt.cnf was looked for, and the likeliest slip: a shell
// that ate the backslash of an unquoted GTPATH=C:\GT leaves C:GT, a folder
// below the drive's current directory.
std::string GtCnfMissingCause(const std::string& file) {
  // Reads the variable again because gtPath is already upper-cased and has its backslash added;
  // the message should show the value as the user typed it.
  const std::string value = dos::GetEnv("GTPATH");
  if (value.size() >= 3 && value[1] == ':' && value[2] != '\\' && value[2] != '/')
    return "GTPATH=" + value + " has no backslash after the drive (a shell drops one outside quotes): export GTPATH='" +
           value.substr(0, 2) + "\\" + value.substr(2) + "'";
  // A path on no drive is named by the layer's own line instead; resolving
  // it again here would only overwrite that line's path.
  const std::string linux = dos::DriveFault().empty() ? dos::ResolvePath(file).linuxPath : "";
  return file + " not found" + (linux.empty() ? std::string() : " (" + linux + ")") +
         ": GTPATH must name the host's home, the folder that holds gt.cnf";
}

// The Linux path beside a DOS path, for a stop's cause line.
std::string WithLinuxPath(const std::string& dosPath) {
  const std::string linux = dos::DriveFault().empty() ? dos::ResolvePath(dosPath).linuxPath : "";
  return linux.empty() ? dosPath : dosPath + " (" + linux + ")";
}

}  // namespace

// Drops the three-character key and whatever precedes the first letter, removes blanks and
// upper-cases the rest: "SM= c:\gt\msg" gives "C:\GT\MSG\". A line with no letter after the key
// gives just "\".
std::string ParseCnfPath(const std::string& line, std::size_t originalLength) {
  std::string text = line;
  for (std::size_t i = 2; i < text.size(); ++i) text[i] = dos::UpCase(text[i]);
  // Ends at the length as read, so the appended blanks are never searched. When the line is
  // shorter than the key, start is already past end and both loops do nothing.
  std::size_t end = originalLength < text.size() ? originalLength : text.size();
  std::size_t start = 3;
  while (start < end && !(text[start] >= 'A' && text[start] <= 'Z')) ++start;
  std::string path;
  for (std::size_t i = start; i < end; ++i)
    if (text[i] != ' ') path += text[i];
  EnsureBackslash(path);
  return path;
}

// Runs FindGtPath itself, so it can be called alone. A false result has already printed its
// reasons and noted a stop cause; halting is left to the caller.
bool ReadGtCnf() {
  HostConfig& h = config;
  FindGtPath();
  if (h.gtPath.empty()) {
    dos::WriteLn(" error -- gtpath not found in envirment ");
    dos::NoteStopCause("GTPATH is not set: it names the host's home as a DOS path: export GTPATH='C:\\GT'");
    return false;
  }
  std::string file = h.gtPath + "gt.cnf";
  // The file the search found is the one read.
  dos::SearchFolder folder;
  std::string name;
  if (!FileExists(file, folder, name)) {
    dos::WriteLn("error -- " + file + " not found ");
    dos::NoteStopCause(GtCnfMissingCause(file));
    return false;
  }
  // These describe this reading alone, unlike the found flags in the record, which are set here
  // but not cleared.
  bool lanPathSeen = false, lanNodeValid = false, bbSeen = false;
  dos::TextReader in(folder, name, "ReadGtCnf");
  while (!in.Eof()) {
    std::string line = in.ReadLine(kTextCapacity);
    std::size_t length = line.size();
    // The blanks make the key and the fourth character readable on short lines: a bare "LN=" then
    // shows a blank in column four. The real length is taken beforehand for ParseCnfPath.
    line = (line + "      ").substr(0, kTextCapacity);
    std::string key = line.substr(0, 3);
    char fourth = line.size() > 3 ? line[3] : ' ';
    if (key == "SM=") {
      h.sysopMsgPath = ParseCnfPath(line, length);
      h.sysopMsgFound = true;
    } else if (key == "DD=") {
      h.defaultFilePath = ParseCnfPath(line, length);
      h.defaultFileFound = true;
    } else if (key == "LO=") {
      h.logPath = ParseCnfPath(line, length);
      h.logFound = true;
    } else if (key == "MP=") {
      h.defaultMsgPath = ParseCnfPath(line, length);
      h.defaultMsgFound = true;
    } else if (key == "BB=") {
      h.altBbsPath = ParseCnfPath(line, length);
      h.altBbsFound = true;
      bbSeen = true;
    } else if (key == "CM=") {
      // "CM=2" gives port 2. Other characters fall back to port 1 but leave comPortValid false, so
      // the reading still counts as incomplete.
      int digit = fourth - '0';
      h.comPortValid = digit >= 1 && digit <= 4;
      h.comPort = static_cast<std::int16_t>(h.comPortValid ? digit : 1);
    } else if (key == "LN=") {
      // A blank after LN= settles both lan items at once, with node 0 and the host's home as lan
      // path, so no LR= line is needed then.
      if (fourth == ' ') {
        dos::WriteLn(" LN= shows no lan present ");
        lanPathSeen = true;
        lanNodeValid = true;
        h.lanNode = 0;
        h.lanPath = h.gtPath;
        h.noLan = true;
      } else {
        int digit = fourth - '0';
        lanNodeValid = digit >= 0 && digit <= 9;
        if (lanNodeValid) {
          h.lanNode = static_cast<std::int16_t>(digit);
        } else {
          dos::WriteLn(" invalid node number found ");
          h.lanNode = -1;
        }
      }
    } else if (key == "LR=") {
      lanPathSeen = true;
      // Unlike a blank LN=, this does not settle the node number, which still has to come from an
      // LN= line.
      if (fourth == ' ') {
        dos::WriteLn(" LR= indicates no lan present ");
        h.lanPath = h.gtPath;
        h.noLan = true;
      } else {
        h.lanPath = ParseCnfPath(line, length);
      }
    }
    // The host's own order: these five end the reading.
    if (lanPathSeen && lanNodeValid && h.sysopMsgFound && h.defaultFileFound && bbSeen) break;
  }
  in.Close();
  if (!lanPathSeen) dos::WriteLn(" lan path not found in gt.cnf ");
  if (!lanNodeValid) dos::WriteLn(" lan pid number not found in gt.cnf");
  if (!h.sysopMsgFound) dos::WriteLn(" Sysop message path not found ");
  if (!h.defaultFileFound) dos::WriteLn(" Default file path not found ");
  if (!h.logFound) dos::WriteLn(" log path not found ");
  if (!h.comPortValid) dos::WriteLn(" Com. port number not found ");
  if (!h.defaultMsgFound) dos::WriteLn(" default message path not found ");
  if (!bbSeen) dos::WriteLn(" alternate bbs/cbs area entry not found ");
  // Asks for three items more than the loop's early end does. The LO=, CM= and MP= lines therefore
  // have to come before the last of those five, or they are reported as not found.
  const bool whole = lanPathSeen && lanNodeValid && h.sysopMsgFound && h.defaultFileFound &&
                     h.logFound && h.comPortValid && h.defaultMsgFound && bbSeen;
  if (!whole)
    dos::NoteStopCause(file + " lacks items the programs need (the lines above name them)");
  return whole;
}

// The name is the third line of sysop.bbs without its double quotes. A missing file, fewer lines
// or an empty third line keeps the name already in the record. Needs gtPath, so it runs after
// ReadGtCnf.
void LoadSysopName() {
  dos::SearchFolder folder;
  std::string found;
  if (!FileExists(config.gtPath + "sysop.bbs", folder, found)) return;
  dos::TextReader in(folder, found, "LoadSysopName");
  if (!in.Eof()) in.ReadLine(kTextCapacity);
  if (!in.Eof()) in.ReadLine(kTextCapacity);
  std::string third;
  if (!in.Eof()) third = in.ReadLine(kTextCapacity);
  in.Close();
  if (third.empty()) return;
  std::string name;
  for (char c : third)
    if (c != '"') name += c;
  config.sysopName = name;
}

// Exit code 3 stands for GTPATH or gt.cnf, 2 for the files read after them. The steps below rely
// on Halt not returning.
void LoadHostConfig() {
  HostConfig& h = config;
  if (!ReadGtCnf()) {
    dos::WriteLn();
    dos::WriteLn(" **************** ERROR **************** ");
    dos::WriteLn("  your gt.cnf file is corrupted ");
    dos::WriteLn("  or your gtpath is set wrong in DOS ");
    dos::WriteLn("  please fix it so the program can run");
    dos::WriteLn(" *************************************** ");
    dos::WriteLn();
    dos::Halt(3);
  }
  LoadSysopName();

  // These hold just the latest search result, so each file must be read before the next search
  // fills them again.
  dos::SearchFolder folder;
  std::string name;
  if (!FileExists(h.gtPath + "schedule.bbs", folder, name)) {
    dos::WriteLn(" ******************** ERROR ***************** ");
    dos::WriteLn(" schedule.bbs not found, program halted ");
    dos::NoteStopCause(WithLinuxPath(h.gtPath + "schedule.bbs") + " not found: the host keeps it beside gt.cnf");
    dos::Halt(2);
  }
  ReadSchedule(folder, name);
  if (h.boardNet < 0 || h.boardNode < 0) {
    dos::WriteLn(" ***************** ERROR **************** ");
    dos::WriteLn(" net and node not found in schedule.bbs -- program halted");
    dos::NoteStopCause(h.gtPath + "schedule.bbs names no net and node of this board");
    dos::Halt(2);
  }

  // This text serves the messages and, when empty, marks "not found"; the file opened is the one
  // in folder and name. The BB= folder is tried only when the home folder has no gtmdir.bbs.
  std::string gtmdir = h.gtPath + "gtmdir.bbs";
  if (!FileExists(gtmdir, folder, name)) {
    gtmdir.clear();
    if (h.altBbsFound && FileExists(h.altBbsPath + "gtmdir.bbs", folder, name))
      gtmdir = h.altBbsPath + "gtmdir.bbs";
  }
  if (gtmdir.empty()) {
    dos::WriteLn(" ************************* ERROR ****************");
    dos::WriteLn("error --- gtmdir.bbs not found ");
    dos::NoteStopCause(WithLinuxPath(h.gtPath + "gtmdir.bbs") + " not found, nor in the BB= folder of gt.cnf");
    dos::Halt(2);
  }
  ReadGtmdir(folder, name);
  if (h.netMailPath.empty()) {
    dos::WriteLn(" ************************* ERROR ****************");
    dos::WriteLn(" error --- net mail area definition not found in gtmdir.bbs ");
    dos::NoteStopCause(gtmdir + " defines no net mail area");
    dos::Halt(2);
  }
}

}  // namespace host

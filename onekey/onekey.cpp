/*
 * Joins the command-line words into a prompt line, lets its first character pick the mode, and
 * sends either that line or a text file to the caller. Two of the modes then wait for a key, which
 * becomes the exit code. Run drives it all and must call ComInit before anything is sent, because
 * each send compares the modem status with the saved one. Whether the port still works is asked
 * through ComActive after each stage, not passed back by the calls.
 */
#include "onekey/onekey.h"

#include "dos/console.h"
#include "dos/files.h"
#include "dos/text.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "onekey/serial.h"

namespace onekey {
namespace {

constexpr std::size_t kPromptCapacity = 250;
constexpr long kFileNameLength = 80;

constexpr int kCodeAboveAscii = 200;
constexpr int kCodePortError = 202;
constexpr int kCodeUsage = 204;
constexpr int kCodeFileNotFound = 205;

// Each line after a line break of its own; once the port is off, only the
// line breaks still show.
void SendTextFile(const std::string& name, std::string& promptLine) {
  dos::TextReader file(name, "SendTextFile");
  while (!file.Eof()) {
    ComNewLine();
    promptLine = file.ReadLine(kPromptCapacity);
    // ComSendText puts two more line breaks before text that is not empty, so an empty line of the
    // file shows as a single break.
    if (ComActive()) ComSendText(promptLine);
  }
  file.Close();
}

}  // namespace

void WriteUsage() {
  static const char* const kUsage[] = {
      "",
      " to few items on command line ",
      "",
      " Onekey.exe Version 0.1  10/28/90 ",
      " this program prompts a BBS user for a single character input",
      " and makes it the error level. Question times out in 60 seconds",
      "",
      " command line must have the prompt on it",
      "",
      "   error levels  0-127 = ascii value of character input ",
      "                   201 = non-character input ",
      "                   202 = Com port error or timeout ",
      "                   204 = internal error ",
      "                   205 = text file not found ",
      "",
      " options - if line starts with : ",
      "       $ = do not look for input, just put out text ",
      "       @ = do not look for input, put out text from file ",
      "       ! = wait for input after puting out text from file ",
      "",
  };
  for (const char* line : kUsage) dos::WriteLn(line);
}

std::string BuildPromptLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    line += word;
    line += ' ';
    // Stops joining once the line is full: a first word of 249 characters and its blank make 250,
    // and later words are not looked at.
    if (line.size() >= kPromptCapacity) break;
  }
  return dos::Cut(line, kPromptCapacity);
}

Mode ModeOf(const std::string& promptLine) {
  if (promptLine.empty()) return Mode::PromptThenKey;
  switch (promptLine[0]) {
    case '$':
      return Mode::TextOnly;
    case '@':
      return Mode::FileOnly;
    case '!':
      return Mode::FileThenKey;
    default:
      return Mode::PromptThenKey;
  }
}

std::string TextFileName(const std::string& promptLine) {
  // BuildPromptLine leaves a blank after the last word, so "@menu.txt" arrives as "@menu.txt " and
  // must lose both ends to give "menu.txt".
  std::string name = dos::Copy(promptLine, 2, kFileNameLength);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

int Run(const std::vector<std::string>& args) {
  host::LoadHostConfig();
  ComInit();
  dos::WriteLn();
  if (args.empty()) {
    WriteUsage();
    return kCodeUsage;
  }

  std::string promptLine = BuildPromptLine(args);
  // Taken before anything is sent, since SendTextFile overwrites promptLine with the lines of the
  // file.
  const Mode mode = ModeOf(promptLine);
  if (mode == Mode::FileOnly || mode == Mode::FileThenKey) {
    const std::string name = TextFileName(promptLine);
    if (!host::FileExists(name)) {
      dos::WriteLn("  error !!!  file not found ");
      return kCodeFileNotFound;
    }
    SendTextFile(name, promptLine);
  } else {
    ComSendText(promptLine);
  }

  if (mode == Mode::TextOnly || mode == Mode::FileOnly) return 0;
  int key = 0;
  if (ComActive()) key = ComWaitKey();
  dos::WriteLn();
  // Asked again because ComWaitKey itself turns the port off on a time-out or a carrier change.
  if (!ComActive()) return kCodePortError;
  const int code = key > 127 ? kCodeAboveAscii : key;
  dos::WriteLn(" all went well , exit at level " + std::to_string(code));
  return code;
}

}  // namespace onekey

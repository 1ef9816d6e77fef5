/*
 * Copies a text bulletin to a .cbs file with colour and page sequences around each block of 21
 * lines. Run checks the parameter count, then that the bulletin exists, then the colour range, and
 * only after that calls CopyBulletin, so a refused run opens no output. CopyBulletin builds the
 * header and reset strings once, streams lines from a dos::TextReader into a dos::FileRewrite and
 * calls Commit last.
 */
#include "tintbul/tintbul.h"

#include <memory>

#include "dos/console.h"
#include "dos/files.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace tintbul {

namespace {

constexpr char kEscapePrefix[] = "\x1b[";
constexpr char kClearScreen[] = "2J";
constexpr char kPageSeparator = '\x05';
constexpr char kPageStart = '\x12';
constexpr int kFirstColour = 1;
constexpr int kLastColour = 7;
constexpr int kExitNoProcessing = 1;
constexpr int kExitUsage = 2;

}  // namespace

void WriteUsage() {
  dos::WriteLn(" tintbul.exe version 0.3  10/28/90");
  dos::WriteLn(" syntax : tintbul  number color ");
  dos::WriteLn("   will take text bulletin \"number\" and add color \"color\" to it ");
  dos::WriteLn("   and put it in the bulletin \"number\" .cbs ");
  dos::WriteLn();
  dos::WriteLn("colors: 1=red,2=green,3=yellow,4=blue,5=magenta,6=cyan,7=white");
  dos::WriteLn();
  dos::WriteLn();
}

// The code is 30 plus the colour, so 4 gives ESC[34;1m. The range is not checked here; Run does
// that first.
std::string ColourSequence(int colour) {
  return std::string(kEscapePrefix) + std::to_string(30 + colour) + ";1m";
}

std::string PageHeader(int colour) {
  return std::string(1, kPageStart) + kEscapePrefix + kClearScreen + ColourSequence(colour);
}

std::string ResetSequence() { return std::string(kEscapePrefix) + "0m"; }

// "7x" gives 55 - 48 = 7. The cast to unsigned char keeps bytes above 0x7F positive: 0xE9 gives
// 233 - 48 = 185.
int ColourNumber(std::string_view parameter) {
  // An empty word has no first character; its code counts as 0.
  const int code = parameter.empty() ? 0 : static_cast<unsigned char>(parameter[0]);
  return code - '0';
}

void CopyBulletin(const std::string& input, const std::string& output, int colour) {
  const std::string header = PageHeader(colour);
  const std::string reset = ResetSequence();
  // The reader holds a large buffer; keep it off the stack.
  auto in = std::make_unique<dos::TextReader>(input, "CopyBulletin");
  dos::FileRewrite out(output, "CopyBulletin");
  out.WriteLine(header);
  int lineCount = 0;
  while (!in->Eof()) {
    out.WriteLine(in->NextLine(kLineCapacity));
    ++lineCount;
    if (!in->Eof() && lineCount == kPageLines) {
      out.WriteLine(reset);
      out.WriteLine(std::string(1, kPageSeparator));
      out.WriteLine(header);
      lineCount = 0;
    }
  }
  out.WriteLine();
  out.WriteLine(reset);
  in->Close();
  out.Commit();
}

int Run(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    WriteUsage();
    return kExitUsage;
  }
  // Loaded only after the parameter count is checked, so the usage text needs no host
  // configuration.
  host::LoadHostConfig();
  const std::string input = host::Host().defaultFilePath + args[0];
  const std::string output = input + ".cbs";
  if (!host::FileExists(input)) {
    dos::WriteLn(" bulletin file " + input + " not found, no processing done ");
    return kExitNoProcessing;
  }
  const int colour = ColourNumber(args[1]);
  if (colour < kFirstColour || colour > kLastColour) {
    dos::WriteLn(" color number " + std::to_string(colour) +
                 " is out of range , no processing done ");
    return kExitNoProcessing;
  }
  dos::WriteLn(" output will go to " + output);
  CopyBulletin(input, output, colour);
  return 0;
}

}  // namespace tintbul

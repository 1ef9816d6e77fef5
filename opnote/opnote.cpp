/*
 * Turns the command line's words into one message to the sysop. Run joins the words first; with
 * none it prints the banner and returns before touching the host. Otherwise it loads the host's
 * settings, opens the message, adds its text and closes it.
 */
#include "opnote/opnote.h"

#include "dos/console.h"
#include "dos/process.h"
#include "hostlib/hostconfig.h"
#include "hostlib/messages.h"

namespace opnote {

namespace {

constexpr int kMessageNotSent = 2;

std::vector<std::string> Words(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  for (const auto& arg : args)
    for (auto& w : dos::SplitCommandTail(arg)) words.push_back(std::move(w));
  return words;
}

}  // namespace

std::string WordsLine(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& w : Words(args)) line += w + " ";
  return line;
}

void WriteBanner() {
  dos::WriteLn("opnote version 0.01 beta 10/27/90");
  dos::WriteLn("turns data on the command line into a sysop message ");
  dos::WriteLn(" GT 1600 only !!!! ");
}

int Run(const std::vector<std::string>& args) {
  const std::string words = WordsLine(args);
  if (words.empty()) {
    WriteBanner();
    return 0;
  }

  host::LoadHostConfig();
  host::LoadSysopName();
  if (!host::SendSysopMessage("Opnote.exe ", " Information ")) {
    dos::WriteLn(" message not sent ");
    return kMessageNotSent;
  }
  // Empty texts frame the words line. EndMessage is reached only after SendSysopMessage succeeded.
  host::MessageText("");
  host::MessageText(words);
  host::MessageText("");
  host::EndMessage();
  return 0;
}

}  // namespace opnote

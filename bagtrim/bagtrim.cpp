// bagtrim's start, banner and menu.
#include "bagtrim/bagtrim.h"

#include <optional>

#include "bagtrim/edits.h"
#include "bagtrim/listings.h"
#include "bagtrim/save.h"
#include "dos/console.h"
#include "dos/files.h"
#include "dos/lock.h"
#include "hostlib/consolidation.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace bagtrim {

namespace {

// Enough to scroll the menu off the screen.
constexpr int kScrollLines = 45;

// The GTPATH line reads the host configuration, so LoadHostConfig must have run before this.
void WriteBanner() {
  dos::WriteLn();
  dos::WriteLn();
  dos::WriteLn("    Bagtrim.exe version 1.02 10/27/90");
  dos::WriteLn();
  dos::WriteLn("    a gconsol.ctl scrub program - MUST RUN ON MAIL DRIVE. ");
  dos::WriteLn("    Bagtrim will cause problems if there is a conflict with your routing ");
  dos::WriteLn("    file so EDIT THE ROUTING FILE FIRST !!!!  ");
  dos::WriteLn();
  dos::WriteLn("    if the program stops the gconsol.ctl file will not be corrupted ");
  dos::WriteLn();
  dos::WriteLn("    your GTPATH is currently set to " + host::Host().gtPath);
  dos::WriteLn();
}

void WriteMenu() {
  dos::WriteLn();
  dos::WriteLn("  0 -- quit to dos -- DO NOT save file --  in case you make a mistake ");
  dos::WriteLn("  1 -- quit to dos -- first save the file --  the normal way to quit ");
  dos::WriteLn("  2 -- list full gconsol.ctl to the screen -- to show what is there in memory");
  dos::WriteLn("  3 -- list for one net/node -- to show what he gets from you");
  dos::WriteLn("  4 -- list for one echo -- to show all the net/nodes that get it ");
  dos::WriteLn("  5 -- delete all entries for a net/node -- maybe he does not call anymore");
  dos::WriteLn("  6 -- delete all entries for an echo -- maybe you do not carry it anymore");
  dos::WriteLn("  7 -- delete all 9999 entries ( 9999 = a echo that was .GQed) ");
  dos::WriteLn("  8 -- delete all 0 entries ( 0 = an echo with no bags ever, MAY BE NEW ) ");
  dos::WriteLn("  9 -- delete all entries before a given date ");
  dos::WriteLn(" 10 -- delete one entry for one net node -- do it one at a time ");
  dos::WriteLn(" 11 -- Add an echo for a net/node ");
}

// One turn of the menu; false when the sysop quits.
bool RunMenu() {
  WriteMenu();
  dos::WriteLn();
  dos::Write("  choice ? ");
  const std::string answer = dos::ReadLn(2);
  // Only an answer that never came stops the run; an empty line is a choice.
  if (answer.empty()) dos::StopIfInputEnded("MenuChoice");
  dos::WriteLn();
  for (int i = 0; i < kScrollLines; ++i) dos::WriteLn();
  switch (MenuChoice(answer)) {
    case 0:
      return false;
    case 1:
      SaveOrKeepEdit();
      return false;
    case 2:
      ListAll();
      break;
    case 3:
      ListForNetNode();
      break;
    case 4:
      ListForEcho();
      break;
    case 5:
      DeleteForNetNode();
      break;
    case 6:
      DeleteForEcho();
      break;
    case 7:
      dos::WriteLn(" day = 9999 echos are ones that your \"customer\" has put in a .GQ for ");
      dos::WriteLn(" if delete the 9999 entry and have a routing entry for it you will start ");
      dos::WriteLn(" bagging it up for him (or her) again . ");
      dos::WriteLn();
      DeleteByDay(host::kHeldDay);
      break;
    case 8:
      dos::WriteLn(" day = 0 echos are ones that have never had a bag move in them ");
      dos::WriteLn(" EVER since bagging for that net/node started. Be carefull deleting these");
      dos::WriteLn(" since they may be for a echo that was requested yesterday ");
      dos::WriteLn();
      DeleteByDay(0);
      break;
    case 9:
      DeleteOlderThan();
      break;
    case 10:
      DeleteOneEntry();
      break;
    case 11:
      AddEcho();
      break;
    default:
      dos::WriteLn(" command not recognized ");
      break;
  }
  return true;
}

}  // namespace

// "10" gives 1 * 10 + 0 = 10, and "07" gives 7 just as "7" does. A trailing blank counts as a
// character: "1 " gives 10 + (32 - 48) = -6, which no choice matches. The cast through unsigned
// char keeps codes above 127 from turning negative where char is signed.
int MenuChoice(const std::string& answer) {
  auto code = [&](std::size_t i) {
    return static_cast<int>(static_cast<unsigned char>(answer[i])) - 48;
  };
  if (answer.empty()) return -1;
  if (answer.size() == 1) return code(0);
  return code(0) * 10 + code(1);
}

// Uses no host state, so it can be called before any table or configuration has been loaded.
void WriteUsage() {
  dos::WriteLn("    Bagtrim.exe version 1.02 10/27/90");
  dos::WriteLn();
  dos::WriteLn("    a gconsol.ctl scrub program - MUST RUN ON MAIL DRIVE. ");
  dos::WriteLn("    syntax: bagtrim   (no parameters; a menu edits \\mailout\\gconsol.ctl)");
}

int Run(const std::vector<std::string>& /*args*/) {
  host::InitConsolidationTable();
  // The file before the host configuration: a run off the mail drive stops
  // before anything else is read.
  {
    // A writer that changes the file in place under its lock is never read
    // half way.
    std::optional<dos::FileLock> lock;
    if (host::FileExists(host::Consolidation().consolidationPath))
      lock.emplace(host::Consolidation().consolidationPath, "LoadConsolidation");
    host::LoadConsolidation();
  }
  // A save killed half way leaves its temporary; a run that quits without
  // saving would never clear it.
  dos::RemoveStaleTemporaries(host::Consolidation().consolidationPath);
  host::LoadHostConfig();
  WriteBanner();
  while (RunMenu()) {
  }
  return 0;
}

}  // namespace bagtrim

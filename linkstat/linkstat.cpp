#include "linkstat/linkstat.h"

#include <string>
#include <string_view>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/text.h"
#include "hostlib/consolidation.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"
#include "linkstat/daily.h"
#include "linkstat/notices.h"
#include "linkstat/reportday.h"
#include "linkstat/setup.h"
#include "linkstat/state.h"

namespace linkstat {

namespace {

// Decides run.reportDay. Both help pages name the same day in words, so they have to change with
// it.
constexpr int kReportDayOfWeek = 4;

constexpr std::string_view kHelpPage1[] = {
    "",
    " generates simple mail connect report ",
    "       GT 1600 only !! ",
    "",
    " syntax:   linkstat cmd ",
    "",
    " cmd =  C  -> custom install ",
    "              for non-std setups : net mail drive, report point etc.",
    "",
    "        I  -> standard install ",
    "              RUN ONCE before putting in batch file ",
    "",
    "        F  -> force a report right now ",
    "              used for testing the setup, will send sysop message.",
    "",
    "        R  -> run normaly in mail batch file ",
    "              the program will run on the 4th day of the week. ",
    "              It is designed to run in your mail batch file just before",
    "              your bagger run and just before logsave. ",
    "",
};

constexpr std::string_view kHelpPage2[] = {
    "",
    "        U  -> same as R except update the AG files every day ",
    "              file attach still only done on 4th day of week ",
    "",
    "        D  -> show setup",
    "",
    "        M  -> generate gconsole.ctl messages only. ",
    "              (optional: run after each fanoutr run) ",
    "",
};

}  // namespace

void ShowHelp() {
  for (std::string_view line : kHelpPage1) dos::WriteLn(line);
  host::WaitForEnter();
  for (std::string_view line : kHelpPage2) dos::WriteLn(line);
}

void WriteHelpText() {
  for (std::string_view line : kHelpPage1) dos::WriteLn(line);
  for (std::string_view line : kHelpPage2) dos::WriteLn(line);
}

// Compares the loaded state, so StartRun has to come first. F leaves lastRunDay as it was, so an F
// earlier in the day does not make R or U refuse.
bool AlreadyRanToday(const LinkRun& run) {
  if (run.state.lastRunDay != run.Today) return false;
  dos::WriteLn("program has already run once today ");
  // A day stopped after its last save is done; its restart record goes.
  EndRunDay(run);
  return true;
}

int Run(const std::vector<std::string>& args) {
  LinkRun run;
  host::InitConsolidationTable();
  if (args.empty()) {
    ShowHelp();
    return 1;
  }
  run.Today = host::TodayNetMailDay();
  run.reportDay = dos::Now().dayOfWeek == kReportDayOfWeek;
  host::LoadHostConfig();
  host::ConsolidationTable& table = host::Consolidation();
  // The drive letter comes from the GT path, so LoadHostConfig must come first. The line prepends
  // to the stored path: running it twice on the same table would add a second letter.
  table.backupPath = std::string(1, host::Host().gtPath[0]) + table.backupPath;

  dos::WriteLn();
  dos::WriteLn(" linkstat " + std::string(BannerText));
  dos::WriteLn();

  // Only the first character counts, in either case, so "report" runs R. An empty word becomes
  // '\0' and ends in the default branch.
  const char letter = args[0].empty() ? '\0' : dos::UpCase(args[0][0]);
  // Every command that saves the state, or sends what the backup says is
  // new, holds linkstdb.bin for its whole run. C waits for the sysop's
  // answers, so it takes the lock for its save only; D and T only read.
  if (letter == 'R' || letter == 'U' || letter == 'F' || letter == 'M' || letter == 'I')
    LockReportState(run);
  switch (letter) {
    case 'R':
      StartRun(run);
      if (!AlreadyRanToday(run)) WorkR(run);
      break;
    case 'U':
      StartRun(run);
      if (!AlreadyRanToday(run)) WorkU(run);
      break;
    case 'F':
      StartRun(run);
      WorkF(run);
      break;
    case 'I':
      StandardInstall(run);
      break;
    case 'C':
      CustomInstall(run);
      break;
    case 'D':
      StartRun(run);
      ShowSetup(run);
      break;
    case 'M':
      StartRun(run);
      SendChangeNotices(run);
      break;
    case 'T':
      StartRun(run);
      break;
    default:
      dos::WriteLn(" command line not recognized ");
      break;
  }
  // An unknown letter also returns 0; only a call without arguments returns 1.
  return 0;
}

}  // namespace linkstat

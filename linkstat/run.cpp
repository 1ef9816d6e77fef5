#include "linkstat/run.h"

#include <string>

#include "dos/console.h"
#include "dos/error.h"
#include "dos/files.h"
#include "dos/text.h"
#include "hostlib/consolidation.h"
#include "hostlib/messages.h"
#include "linkstat/fbags.h"
#include "linkstat/reportday.h"
#include "linkstat/reportfile.h"

namespace linkstat {

namespace {

// The explanation is a text of 100 characters: a longer one is cut.
constexpr std::size_t kFatalTextCapacity = 100;

// A rewrite clears the stale temporaries of its own file only, and some of
// linkstat's files are rewritten seldom (the restart record, the report
// files, an unchanged backup), so each run clears those of all of them.
void RemoveStaleRewrites(const LinkRun& run) {
  const ReportFileNames names = FormReportFileNames();
  for (const std::string& path :
       {ReportStatePath(), ReportDayPath(), host::Consolidation().backupPath,
        ReportFilePath(run, names.local), ReportFilePath(run, names.national)})
    dos::RemoveStaleTemporaries(path);
}

}  // namespace

void FatalStop(LinkRun& run, std::string_view text) {
  dos::WriteLn();
  dos::WriteLn(" ******************* ERROR *****************");
  dos::WriteLn("         No report sent/data taken ");
  dos::WriteLn("  please fix this so the program can run ");
  dos::WriteLn(" *******************************************");
  dos::WriteLn();
  // The order of the tests matters: until the record is decoded messageOnError is only a default,
  // so stateLoaded is asked first. The text lines and EndMessage follow only when SendSysopMessage
  // returns true.
  if (run.stateLoaded && run.state.messageOnError &&
      host::SendSysopMessage("Linkstat.exe ", "Routing Report")) {
    for (std::string_view line :
         {std::string_view("  "),
          std::string_view(" There has been an error running linkstat.exe. "),
          std::string_view(" This error is keeping the program from running properly."),
          std::string_view("  "), std::string_view(" The error found was : "), std::string_view()})
      host::MessageText(line);
    host::MessageText(dos::Cut(text, kFatalTextCapacity));
    for (std::string_view line :
         {std::string_view("  "),
          std::string_view(
              " When linkstat runs more error diagnostic information is shown on the screen."),
          std::string_view("  "), std::string_view("  "),
          std::string_view(" If you need more help please let me know ."), std::string_view("  "),
          std::string_view(" Ask your report collector's sysop by netmail for help."),
          std::string_view("  "), BannerText})
      host::MessageText(line);
    host::EndMessage();
  }
  dos::Halt(1);
}

void StartRun(LinkRun& run) {
  LoadReportState(run);
  RemoveStaleRewrites(run);
  host::ConsolidationTable& table = host::Consolidation();
  table.consolidationPath = std::string(1, run.state.netmailDrive) + ":" + table.consolidationPath;
  TakeFBagInventory(run);
}

int FindFBag(const LinkRun& run, std::int32_t echo) {
  for (int i = 1; i <= run.fbagCount; ++i)
    if (run.fbagEchoes(i) == echo) return i;
  // Entries count from 1, so 0 cannot be mistaken for a position.
  return 0;
}

}  // namespace linkstat

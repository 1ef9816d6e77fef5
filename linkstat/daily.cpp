#include "linkstat/daily.h"

#include <string>

#include "dos/console.h"
#include "hostlib/messages.h"
#include "linkstat/fbags.h"
#include "linkstat/netlog.h"
#include "linkstat/notices.h"
#include "linkstat/reportday.h"
#include "linkstat/reportfile.h"
#include "linkstat/routing.h"
#include "linkstat/run.h"
#include "linkstat/state.h"
#include "linkstat/tables.h"

namespace linkstat {

namespace {

constexpr std::string_view kSummaryFrom = "Linkstat.exe ";
constexpr std::string_view kSummarySubject = "Routing Report";

// A report (R and U on the report day, F on any day) starts from the state
// the day found, also when it repeats a report stopped half way. R and U on
// another day take up a stopped report of today too, so that they collect
// from the state it started from rather than on top of its half-done tables.
void StartReportDay(LinkRun& run, bool report) {
  const bool resumed = ResumeReportDay(run);
  if (!report && !resumed) return;
  run.keepReportDay = true;
  if (!resumed) run.dayStart = EncodeReportState(run.state);
}

// What every daily command does first; the names are formed before any
// report file of the run is written.
ReportFileNames CollectTheDay(LinkRun& run) {
  ReportFileNames names = FormReportFileNames();
  SeedIfPending(run);
  DailyCollection(run);
  return names;
}

}  // namespace

void WorkR(LinkRun& run) {
  StartReportDay(run, run.reportDay);
  const ReportFileNames names = CollectTheDay(run);
  if (run.reportDay) {
    WeeklyReport(run, names);
    if (!SummaryAlreadySent(run, kSummaryFrom, kSummarySubject)) SendSummaryMessage(run);
  }
  run.state.lastRunDay = run.Today;
  SaveReportState(run);
  if (run.keepReportDay) EndReportDay();
}

void WorkU(LinkRun& run) {
  StartReportDay(run, run.reportDay);
  const ReportFileNames names = CollectTheDay(run);
  if (run.reportDay)
    WeeklyReport(run, names);
  else
    DailyLocalUpdate(run, names);
  run.state.lastRunDay = run.Today;
  SaveReportState(run);
  if (run.keepReportDay) EndReportDay();
}

void WorkF(LinkRun& run) {
  StartReportDay(run, true);
  const ReportFileNames names = CollectTheDay(run);
  WeeklyReport(run, names);
  if (!SummaryAlreadySent(run, kSummaryFrom, kSummarySubject)) SendSummaryMessage(run);
  SaveReportState(run);
  EndReportDay();
}

void SeedIfPending(LinkRun& run) {
  ReportState& s = run.state;
  if (s.seedPending == 0) return;
  run.quietMode = true;
  dos::WriteLn(" seeding empty data file ");
  ParseRoutingFile(run);
  // DailyCollection parses the routing file again, so what this first pass counted is set back:
  // sponsorCount here, and fbagCount once its echoes are copied.
  run.sponsorCount = 0;
  for (std::int16_t i = 1; i <= run.fbagCount; ++i) {
    s.echoes(i) = run.fbagEchoes(i);
    s.echoSources(i) = NoSource;
  }
  s.echoCount = run.fbagCount;
  s.seedPending = 0;
  run.fbagCount = 0;
  run.quietMode = false;
}

// BuildSendTable fills the sends that AddSendNodes reads. Pruning comes before adding to make
// room: 990 echoes with 20 gone and 15 new end at 985, while adding first would reach entry 1000
// and stop the run.
void DailyCollection(LinkRun& run) {
  SendChangeNotices(run);
  ScanNetworkLog(run);
  ParseRoutingFile(run);
  BuildSendTable(run);
  AddSendNodes(run);
  PruneEchoes(run);
  AddNewEchoes(run);
}

void WeeklyReport(LinkRun& run, const ReportFileNames& names) {
  dos::WriteLn(" today is the day -- run the report ");
  ReportTables tables;
  PrepareReport(run, tables);
  ReportState& s = run.state;
  if (s.localNet != 0) {
    dos::WriteLn();
    dos::WriteLn(" send out local report ");
    dos::WriteLn();
    WriteReportFile(run, tables, names.local);
    ArchiveIntoBag(run, s.localNet, s.localNode, ReportFilePath(run, names.local));
  }
  // The week's sorted tables reach the disk before the national filter
  // thins them out in memory.
  if (run.keepReportDay) KeepReportDayStart(run);
  const dos::Bytes weekSaved = EncodeReportState(run.state);
  SaveReportState(run);
  NationalFilter(run, tables);
  dos::WriteLn();
  dos::WriteLn(" send out national report ");
  dos::WriteLn();
  CountPerNode(run, tables, false);
  WriteReportFile(run, tables, names.national);
  ArchiveIntoBag(run, run.state.nationalNet, run.state.nationalNode,
                 ReportFilePath(run, names.national));
  // What was saved before the filter comes back from memory, not from the
  // file: a writer outside the lock (a copy over it while this run was
  // paused) may have put something else there, and the week is this run's.
  DecodeReportState(weekSaved.data(), run.state);
  ClearNodeTable(run.state);
}

void DailyLocalUpdate(LinkRun& run, const ReportFileNames& names) {
  ReportTables tables;
  PrepareReport(run, tables);
  WriteReportFile(run, tables, names.local);
}

void SendSummaryMessage(LinkRun& run) {
  if (!run.state.messageOnError) return;
  if (!host::SendSysopMessage(kSummaryFrom, kSummarySubject)) return;
  auto n = [&](int position) { return std::to_string(run.RunSummary(position)); };
  host::MessageText("");
  host::MessageText(" You sponsor " + n(kSummarySponsored) + " echos.");
  host::MessageText(" You have " + n(kSummaryNoSource) +
                    " echos with no source listed in routing.bbs.");
  host::MessageText(" There are " + n(kSummaryFBags) + " echos with F bags on your board.");
  host::MessageText(" There are " + n(kSummaryReportEchoes) +
                    " echos on your board with F bags and valid accepts.");
  host::MessageText(" There are " + n(kSummaryRoutingEchoes) + " echos in your routing file");
  host::MessageText(" " + n(kSummaryReportNodes) + " nodes connect with you for mail.");
  host::MessageText("");
  host::EndMessage();
}

}  // namespace linkstat

// The day's work of R, U and F once the state is loaded: seeding after an
// install, the daily collection, the weekly report with its bags, the daily
// local update, the summary message and the save.
#pragma once

namespace linkstat {

struct LinkRun;
struct ReportFileNames;

// R: collection every day; on the report day the weekly report and the
// summary message; lastRunDay := Today; save.
void WorkR(LinkRun& run);
// U: as R, but without the summary message, and the local report file
// rewritten on every other day.
void WorkU(LinkRun& run);
// F: collection, weekly report and summary whatever the day; lastRunDay kept.
void WorkF(LinkRun& run);

// The steps, in the order the commands run them.
void SeedIfPending(LinkRun& run);
void DailyCollection(LinkRun& run);
// Both report files and their bags, then a new week (empty node table).
void WeeklyReport(LinkRun& run, const ReportFileNames& names);
// The local report file alone, not archived.
void DailyLocalUpdate(LinkRun& run, const ReportFileNames& names);
void SendSummaryMessage(LinkRun& run);

}  // namespace linkstat

// The day's work of R, U and F once the state is loaded: seeding after an
// install, the daily collection, the weekly report with its bags, the daily
// local update, the summary message and the save.
#pragma once

namespace linkstat {

struct LinkRun;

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
void WeeklyReport(LinkRun& run);
void DailyLocalUpdate(LinkRun& run);
void SendSummaryMessage(LinkRun& run);

}  // namespace linkstat

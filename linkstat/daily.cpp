#include "linkstat/daily.h"

namespace linkstat {

void WorkR(LinkRun&) {}
void WorkU(LinkRun&) {}
void WorkF(LinkRun&) {}
void SeedIfPending(LinkRun&) {}
void DailyCollection(LinkRun&) {}
void WeeklyReport(LinkRun&) {}
void DailyLocalUpdate(LinkRun&) {}
void SendSummaryMessage(LinkRun&) {}

}  // namespace linkstat

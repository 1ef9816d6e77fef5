// The report day's restart record, linkstdb.day beside linkstdb.bin. The
// weekly report saves the state with the week's prepared tables half way, so
// a report day stopped after that save cannot simply be run again: the
// collection and the preparation would run a second time on top of their
// own results. The record keeps the state as the day found it, so that the
// repeat runs the same day from the same start, and where the summary was to
// go, so that it is sent once. It exists only while a report (R or U on the
// report day, F on any day) is under way; an unstopped run leaves none
// behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/bytes.h"
#include "formats/reportstate.h"
#include "linkstat/state.h"

namespace linkstat {

struct LinkRun;

namespace reportday = formats::reportday;

// GtPath + "linkstdb.day".
std::string ReportDayPath();

// A stopped report day of today found: its starting state replaces the one
// loaded, and its summary mark is taken up. A record of another day is
// dropped. True when the day is resumed.
bool ResumeReportDay(LinkRun& run);
// Written just before the report's first save of the state; a repeat keeps
// the summary mark it took up.
void KeepReportDayStart(LinkRun& run);
// True when a summary from this sender went to the sysop area after the
// mark; otherwise the mark is set to the area's present end.
bool SummaryAlreadySent(LinkRun& run, std::string_view from, std::string_view subject);
// The day is done: its record goes.
void EndReportDay();
// R or U refused as already run today: a record their own stop after the
// last save left is done with and goes; one of an F stopped after them
// (its start already run today) stays for that F to finish.
void EndRunDay(const LinkRun& run);

}  // namespace linkstat

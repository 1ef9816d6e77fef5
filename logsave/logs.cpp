// The log table: days of archiving, console texts and restore commands.
#include "logsave/logs.h"

#include <array>

#include "dos/error.h"
#include "hostlib/hostconfig.h"

namespace logsave {
namespace {

// The days here and the notTodayLine of the same log state one schedule, so a change to one needs
// the other.
bool GtLogDue(const dos::DateTime& t) { return t.day == 1 || t.day == 10 || t.day == 20; }
bool NetLogDue(const dos::DateTime& t) { return t.day == 1 || t.day == 15; }
// Day 0 of the week is Sunday.
bool BagLogDue(const dos::DateTime& t) { return t.dayOfWeek == 0; }

// The order of the rows is fixed: RestoreFiles passes its menu choice less 1 to Log, so choice 1
// has to find gt.log. In a row, workFile must be the file that mergeCommand appends to, since
// RestoreLog creates, copies and deletes it by that name.
const std::array<LogKind, kLogKinds> kLogs{{
    {"gt.log", 'l', "gtlogs", true, GtLogDue,
     " today is not the 1st ,10th, or 20th no gt log backups done ",
     " program has already been run today, no log files backed up ",
     "gt.log is empty, no backup done ",
     " do you realy want to restore the old gt.log files ? ", "gtlog.old",
     " copy gtlog.old + gt.log  gtlog.old"},
    {"gtnet.log", 'n', "netlogs", false, NetLogDue,
     " today is not the 1st or 15th, no net log backups done ",
     " program has already been run today, no net log files backed up ",
     "gtnet.log is empty, no backup done ",
     " do you realy want to restore the old gtnet.log files ? ", "gtnet.old",
     " copy gtnet.old + gtnet.log  gtnet.old"},
    {"gbag.log", 'g', "gbags", false, BagLogDue,
     " today is not sunday, no gbag log backups done ",
     " program has already been run today, no gbag log files backed up ",
     "gbag.log is empty, no files backed up ",
     " do you realy want to restore the old gbag log files ? ", "gbag.old",
     " copy gbag.old + gbag.log  gbag.old"},
}};

}  // namespace

// An index outside 0 to 2 ends in a range error before the table is touched.
const LogKind& Log(int which) {
  if (which < 0 || which >= kLogKinds) dos::RuntimeError(dos::kRangeError, "Log");
  return kLogs[static_cast<std::size_t>(which)];
}

std::string LogDir(const LogKind& log) {
  return log.inLogPath ? host::Host().logPath : host::Host().gtPath;
}

std::string ArchiveName(const LogKind& log, int generation) {
  return std::to_string(generation) + log.letter + ".zip";
}

// Compares the calendar date and ignores the time of day.
bool SameDay(const dos::DateTime& a, const dos::DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace logsave

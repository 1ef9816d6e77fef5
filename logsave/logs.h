// The host's three logs as logsave archives and restores them.
#pragma once

#include <chrono>
#include <string>

#include "dos/clock.h"

namespace logsave {

struct LogKind {
  const char* name;        // gt.log
  char letter;             // archive names 1l.zip .. 10l.zip
  const char* archiveDir;  // sub-directory of \GT_E_DIRS.ALL
  bool inLogPath;          // lives in LogPath, else in GtPath
  bool (*due)(const dos::DateTime& today);
  const char* notTodayLine;
  const char* alreadyRunLine;
  const char* missingText;  // follows the log's directory on one line
  const char* restoreQuestion;
  const char* workFile;      // gtlog.old
  const char* mergeCommand;  // appends the extracted log to the work file
};

inline constexpr int kGenerations = 10;
inline constexpr int kLogKinds = 3;

// A job holds its archive directory for minutes (the archiver over a large
// log, a merge of ten generations): a second logsave waits that long for it
// rather than failing after the minute a short change gets, but not for ever.
inline constexpr std::chrono::milliseconds kArchiveDirWait = std::chrono::minutes(30);

// gt.log, gtnet.log and gbag.log, in the order the save runs them.
const LogKind& Log(int which);

// The directory the log lives in (from HostConfig, ends with "\").
std::string LogDir(const LogKind& log);
// "3l.zip" for generation 3 of gt.log.
std::string ArchiveName(const LogKind& log, int generation);

bool SameDay(const dos::DateTime& a, const dos::DateTime& b);

}  // namespace logsave

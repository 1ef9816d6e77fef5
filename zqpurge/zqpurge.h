// The report file purge of a collecting hub: checks every report data file
// of the current directory with the hub's check of the report layout
// (formats/reportfile.h) and deletes the files of other types and the
// damaged ones.
#pragma once

#include <string>
#include <vector>

#include "dos/dirsearch.h"

namespace zqpurge {

// Checks one file (its TYPE line and messages on the console) and deletes it
// when it is bad. Returns true when it was deleted.
bool CheckReportFile(const std::string& name);
// The same for a name a search just found in folder, opened by its Linux name.
bool CheckFoundReportFile(const dos::SearchFolder& folder, const std::string& name);
// Every matching file of the current directory, pattern by pattern.
void PurgeReportFiles();

// The banner of every run, which is also its usage text (--help).
void WriteBanner();

// The whole program; parameters are ignored.
int Run(const std::vector<std::string>& args);

}  // namespace zqpurge

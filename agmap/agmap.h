// agmap: the collecting hub's week at a glance. Reads every report data file
// the patterns name with the project's one reader of the layout, passes over
// the damaged ones with a line each on standard error, and writes one
// self-contained HTML page: the week, a map of the net, the echoes, the boards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "agmap/hubmodel.h"

namespace agmap {

inline constexpr char kDefaultPage[] = "agmap.htm";

struct Options {
  std::vector<std::string> patterns;  // empty: the default patterns
  std::string page = kDefaultPage;
  std::string nodelist;  // empty: nodelist.bbs of the host that GTPATH names, when there is one
  std::string echolist;  // empty: echolist.bbs of that host, when there is one
  std::string history;   // empty: agmap.csv beside the page
};

// The options of a command line, or none when it is not one agmap takes.
std::optional<Options> ParseOptions(const std::vector<std::string>& args);

// Reads every file the patterns name into the model: damaged and missing
// files are counted and named on standard error, each file read once.
void ReadReportFiles(const std::vector<std::string>& patterns, HubModel& model);

// The usage text, shown for a wrong command line and by --help.
void WriteUsage();

// The whole program. Exit codes: 0 page written; 1 no whole report data
// file found, or a command line agmap does not take; run-time errors as
// everywhere.
int Run(const std::vector<std::string>& args);

}  // namespace agmap

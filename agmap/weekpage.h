// The page and its history: what the run makes of the model once the files
// are read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "agmap/agmap.h"
#include "agmap/hubmodel.h"
#include "agmap/nodelist.h"

namespace agmap {

// One line on standard error.
using Complainer = std::function<void(const std::string&)>;

// The command line's page, node list, echo list and history paths as DOS
// paths (Linux ones through the drive map); false when one cannot be, with
// a line said for it.
bool ToDosPaths(Options& options, const Complainer& complain);

// The history's path: the option's, or agmap.csv beside the page.
std::string HistoryPath(const Options& options);
// The echo list the command line names, or the host's beside its gt.cnf.
std::string EcholistPath(const Options& options);

// Draws the maps, reads the echo list and the history, writes the page, and
// then the history with this week's lines. A history that cannot be read
// or written never stops the page: a line on standard error says so.
void WritePageAndHistory(const Options& options, const HubModel& model,
                         const std::vector<ListedBoard>* nodelist, const Complainer& complain);

}  // namespace agmap

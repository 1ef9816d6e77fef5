#include "agmap/weekpage.h"

#include <map>

#include "agmap/echolist.h"
#include "agmap/history.h"
#include "agmap/netmap.h"
#include "agmap/page.h"
#include "agmap/paths.h"
#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/error.h"
#include "dos/files.h"
#include "hostlib/hostconfig.h"

namespace agmap {

// Rewrites the options in place and stops at the first path that fails, so those before it are
// already converted when it returns false.
bool ToDosPaths(Options& options, const Complainer& complain) {
  for (std::string* path : {&options.page, &options.nodelist, &options.echolist, &options.history}) {
    // Empty means the option wasn't given; HistoryPath and EcholistPath choose their defaults from
    // that.
    if (path->empty()) continue;
    std::string error;
    const std::string dos = DosPathOf(*path, error);
    if (dos.empty()) {
      complain(*path + ": " + error);
      return false;
    }
    *path = dos;
  }
  return true;
}

std::string HistoryPath(const Options& options) {
  if (!options.history.empty()) return options.history;
  return dos::DirectoryPart(options.page) + kHistoryName;
}

// A list named by the option is returned without a look at the disk. The host's own is returned
// only when both gt.cnf and echolist.bbs exist; otherwise the result is empty and the page goes
// without titles.
std::string EcholistPath(const Options& options) {
  if (!options.echolist.empty()) return options.echolist;
  host::FindGtPath();
  const std::string& home = host::Host().gtPath;
  if (home.empty() || !dos::PathExists(home + "gt.cnf")) return {};
  const std::string list = home + "echolist.bbs";
  return dos::PathExists(list) ? list : std::string();
}

namespace {

// The history as far as it can be read; never a stop.
HistoryRead ReadHistoryOrSay(const std::string& path, const Complainer& complain) {
  try {
    HistoryRead h = ReadHistory(path);
    if (h.foreign)
      complain(dos::FullPath(path) + ": no history of agmap's, left as it is");
    else if (h.damaged > 0)
      complain(dos::FullPath(path) + ": " + std::to_string(h.damaged) +
               (h.damaged == 1 ? " damaged line" : " damaged lines") + " of the history passed over");
    return h;
  } catch (const dos::RunError& e) {
    complain(dos::FullPath(path) + ": the history could not be read (error " +
             std::to_string(e.code()) + ")");
    HistoryRead h;
    h.found = true;
    h.foreign = true;  // unreadable: not to be replaced by a rewrite that lost it
    return h;
  }
}

}  // namespace

void WritePageAndHistory(const Options& options, const HubModel& model,
                         const std::vector<ListedBoard>* nodelist, const Complainer& complain) {
  const HubView view = BuildView(model);
  // PageInput keeps pointers to the view, the titles and the merged lines, so these locals must
  // live until RenderPage is done.
  PageInput in;
  in.model = &model;
  in.view = &view;
  in.nodelist = nodelist;

  std::map<std::int32_t, std::string> titles;
  const std::string echolist = EcholistPath(options);
  if (!echolist.empty()) {
    titles = ReadEcholist(echolist);
    in.echoTitles = &titles;
  }

  for (const NetMap& m : BuildMaps(view)) {
    std::string error;
    DrawnMap drawn{m.id, m.title, DrawMap(m.dot, error)};
    if (drawn.svg.empty()) {
      complain("the map could not be drawn: " + error);
      // A map that fails is still added, with an empty drawing, and the others are still drawn.
      // With several failures the last error is the one kept.
      in.mapError = error;
    }
    in.maps.push_back(std::move(drawn));
  }

  const std::string historyPath = HistoryPath(options);
  const HistoryRead old = ReadHistoryOrSay(historyPath, complain);
  // The week is that of the newest report read, not of today, so a late run still files its lines
  // under the reports' week.
  in.week = WeekOf(model.newestStamp);
  const std::vector<WeekLine> merged = MergeWeek(old.lines, in.week, LinesOfWeek(view, in.week));
  in.history = &merged;
  in.made = dos::Now();

  dos::FileRewrite out(options.page, "WritePage");
  out.Write(RenderPage(in));
  out.Commit();

  // The page is already written here; only the history file is left untouched.
  if (old.foreign) return;
  try {
    dos::FileRewrite history(historyPath, "WriteHistory");
    history.Write(HistoryText(merged));
    history.Commit();
  } catch (const dos::RunError& e) {
    complain(dos::FullPath(historyPath) + ": the history could not be written (error " +
             std::to_string(e.code()) + ")");
  }
}

}  // namespace agmap

// The hub's page: one self-contained static HTML file (inline CSS, the maps
// as inline SVG, one small inline script that sorts the tables, opens the
// echo groups and zooms the maps) that opens from a file in any browser and
// needs nothing from elsewhere. What needs the operator comes first.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "agmap/history.h"
#include "agmap/hubmodel.h"
#include "agmap/nodelist.h"
#include "dos/clock.h"

namespace agmap {

struct DrawnMap {
  std::string id, title;
  std::string svg;  // empty when it could not be drawn
};

struct PageInput {
  const HubModel* model = nullptr;
  const HubView* view = nullptr;
  // The net's node list, when one was read; its boards that sent no report
  // are listed in the week's section.
  const std::vector<ListedBoard>* nodelist = nullptr;
  // The echo list's titles, when one was read.
  const std::map<std::int32_t, std::string>* echoTitles = nullptr;
  // The history with this week's lines in it, and this week.
  const std::vector<WeekLine>* history = nullptr;
  std::string week;
  std::vector<DrawnMap> maps;
  std::string mapError;  // why a map could not be drawn
  dos::DateTime made;
};

std::string RenderPage(const PageInput& in);

}  // namespace agmap

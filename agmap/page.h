// The hub's page: one self-contained static HTML file (inline CSS, the map
// as inline SVG, one small inline script that sorts the tables) that opens
// from a file in any browser and needs nothing from elsewhere.
#pragma once

#include <string>
#include <vector>

#include "agmap/hubmodel.h"
#include "agmap/nodelist.h"
#include "dos/clock.h"

namespace agmap {

struct PageInput {
  const HubModel* model = nullptr;
  const HubView* view = nullptr;
  // The net's node list, when one was read; its boards that sent no report
  // are listed in the week's section.
  const std::vector<ListedBoard>* nodelist = nullptr;
  std::string svg;       // the map; empty when it could not be drawn
  std::string mapError;  // why not
  dos::DateTime made;
};

std::string RenderPage(const PageInput& in);

}  // namespace agmap

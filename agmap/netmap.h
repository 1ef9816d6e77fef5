// The map of the net: the hub's view as a Graphviz graph, laid out and
// drawn as SVG in memory for the page to carry inline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "agmap/hubmodel.h"

namespace agmap {

// The layout engine: a force-directed layout that keeps each net's boards
// together in a box of their own (a ranked layout grows far too wide, and
// the multiscale one knows no boxes).
inline constexpr char kLayoutEngine[] = "fdp";

// The fill and line colours of a bag age grade, for the map and its legend.
const char* GradeFill(AgeGrade grade);
const char* GradeLine(AgeGrade grade);

// The SVG id of a board's node: n012045, the target of its row's link.
std::string NodeAnchor(std::int32_t key);

// The graph in the DOT language. Boards are nodes grouped by net (reporting
// boards filled in the colour of their oldest bag's grade, boards only named
// by others dashed), each link one line whose width grows with its connect
// days, coloured by the oldest bag fed over it, arrows the way echoes flow.
std::string BuildDot(const HubView& view);

// A net's own map: its boards, and the boards of other nets they link to as
// links to their nodes on their own net's map.
std::string BuildNetDot(const HubView& view, std::int32_t net);
// One node per net, one line per pair of nets with links between them.
std::string BuildOverviewDot(const HubView& view);

// A net small enough is one map with a box per net; a larger one an
// overview of its nets and one map per net, each of which stays readable.
inline constexpr std::size_t kWholeMapNodes = 80;
// Edges are routed around nodes on maps of up to this many nodes.
inline constexpr std::size_t kRoutedNodes = 120;

struct NetMap {
  std::string id;     // the page's anchor of the map: map-net, map-overview, map-net001
  std::string title;  // empty for the one map of a small net
  std::string dot;
};
std::vector<NetMap> BuildMaps(const HubView& view);

// Lays out and draws the graph; the <svg> element alone, or empty with the
// reason in error.
std::string DrawMap(const std::string& dot, std::string& error);

}  // namespace agmap

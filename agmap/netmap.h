// The map of the net: the hub's view as a Graphviz graph, laid out and
// drawn as SVG in memory for the page to carry inline.
#pragma once

#include <string>

#include "agmap/hubmodel.h"

namespace agmap {

// The layout engine: a force-directed layout keeps a net of some hundred
// boards readable where a ranked one grows far too wide.
inline constexpr char kLayoutEngine[] = "sfdp";

// The graph in the DOT language. Boards are nodes (reporting boards filled,
// those with old bags in colour, boards only named by others dashed), each
// link one line whose width grows with its connect days and whose arrows
// show which way echoes flow.
std::string BuildDot(const HubView& view);

// Lays out and draws the graph; the <svg> element alone, or empty with the
// reason in error.
std::string DrawMap(const std::string& dot, std::string& error);

}  // namespace agmap

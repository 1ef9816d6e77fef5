/*
 * Draws the net as SVG in two stages: the Dot builders write a HubView as Graphviz text, and
 * DrawMap lays that text out and renders it. BuildMaps chooses the maps, either one of the whole
 * net or an overview with a map for each net. Nodes, edges and boxes carry ids built from the
 * map's name or the board's key, and some nodes link to such ids on other maps. An id and the URLs
 * that point to it must therefore change together.
 */
#include "agmap/netmap.h"

#include <graphviz/gvc.h>
#include <graphviz/gvplugin.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "agmap/html.h"

// The two plugins the map needs, linked in: no plugin search, no font
// library, and the same layout on every machine.
extern "C" {
extern gvplugin_library_t gvplugin_core_LTX_library;
extern gvplugin_library_t gvplugin_neato_layout_LTX_library;
}

namespace agmap {

namespace {

// The null entry marks the end of the table for Graphviz.
const lt_symlist_t kPlugins[] = {
    {"gvplugin_core_LTX_library", &gvplugin_core_LTX_library},
    {"gvplugin_neato_layout_LTX_library", &gvplugin_neato_layout_LTX_library},
    {nullptr, nullptr},
};

// A DOT string literal: every text in the graph is ours (numbers, echo
// names), but it is quoted as if it were not.
std::string Quote(std::string_view text) {
  // A backslash goes before each quote and backslash; a bare quote would end the literal early and
  // break the graph's syntax.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Joins edges to their nodes inside the DOT text. It is not padded, so key 12045 gives b12045,
// unlike the id from BoardAnchor, b012045.
std::string NodeId(std::int32_t key) { return Quote("b" + std::to_string(key)); }

// An echo list for a tooltip, cut so that one busy link keeps the page small.
std::string EchoList(const std::set<std::int32_t>& echoes) {
  constexpr std::size_t kShown = 24;
  std::string out;
  std::size_t n = 0;
  for (std::int32_t e : echoes) {
    // With 30 echoes, 24 are listed and the text ends in "and 6 more"; with exactly 24 the loop
    // ends without the note.
    if (n++ == kShown) {
      out += " and " + std::to_string(echoes.size() - kShown) + " more";
      break;
    }
    out += " " + EchoText(e);
  }
  return out;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const char* GradeFill(AgeGrade grade) {
  // Indexed by grade, as is the table in GradeLine. The first fill is also the default node fill
  // in GraphHead, which BoardNode leaves in place for a fresh board, so the two should stay equal.
  static const char* const kFills[] = {"#dbe8f5", "#fbe6a2", "#f5b27a", "#e8604c"};
  return kFills[static_cast<int>(grade)];
}

const char* GradeLine(AgeGrade grade) {
  static const char* const kLines[] = {"#6b7f99", "#b58a00", "#d9731f", "#c0392b"};
  return kLines[static_cast<int>(grade)];
}

// Turns b012045 into n012045, so a board's node on the map and its own anchor can stand on one
// page with different ids.
std::string NodeAnchor(std::int32_t key) { return "n" + BoardAnchor(key).substr(1); }

namespace {

// Every SVG element that Graphviz numbers gets an id of its own map, so that
// no two maps of the page share one.
std::string GraphHead(bool routed, const std::string& map) {
  // Edges routed around the nodes cost time that grows far faster than the
  // graph: a map too large for it gets straight lines drawn over the nodes.
  return std::string(
             "digraph net {\n"
             "graph [overlap=false, sep=\"+8\", esep=\"+4\", K=0.9, fontname=\"Helvetica\","
             " fontsize=13, fontcolor=\"#2c4f77\", bgcolor=\"transparent\", pad=0.3,"
             " style=\"rounded\", color=\"#b9c6d6\", id=") +
         Quote(map + "-graph") + ", " +
         (routed ? "splines=true" : "splines=false, outputorder=nodesfirst") +
         "];\n"
         "node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\", fontsize=11,"
         " height=0.3, margin=\"0.08,0.03\", color=\"#2c4f77\", fillcolor=\"#dbe8f5\"];\n"
         "edge [color=\"#6b7f99\", arrowsize=0.6];\n";
}

// Key 12045 belongs to net 12. Keys that are no real board share -1, which callers test for before
// they name a net.
std::int32_t NetOf(std::int32_t key) { return IsBoardKey(key) ? key / 1000 : -1; }

// Net 12 becomes key 12000, written 012/000, and the first three characters give the padded 012.
std::string NetText(std::int32_t net) { return NodeText(net * 1000).substr(0, 3); }

std::string BoardNode(const BoardRow& b) {
  const std::string name = NodeText(b.board);
  const AgeGrade grade = GradeOfAge(b.oldest);
  std::string line =
      NodeId(b.board) + " [label=" + Quote(name) + ", URL=" + Quote("#" + BoardAnchor(b.board)) +
      ", tooltip=" +
      Quote(name + ": " + Plural(static_cast<std::size_t>(b.echoes), "echo", "echoes") + ", " +
            Plural(static_cast<std::size_t>(b.links), "link", "links") +
            (b.staleEchoes > 0 ? ", oldest bag " + std::to_string(b.oldest) + " days"
                               : std::string()));
  // Only an older grade overrides the colours; a fresh board keeps the node defaults from
  // GraphHead.
  if (grade != AgeGrade::Fresh)
    line += std::string(", class=\"stale ") + GradeClass(grade) + "\", color=\"" +
            GradeLine(grade) + "\", fillcolor=\"" + GradeFill(grade) + "\"";
  return line + ", id=" + Quote(NodeAnchor(b.board)) + "];\n";
}

// Has no URL, unlike a reporting board, but carries the same kind of id, so that a ForeignNode on
// another map can lead to it.
std::string SilentNode(std::int32_t k) {
  return NodeId(k) + " [label=" + Quote(NodeText(k)) + ", tooltip=" +
         Quote(NodeText(k) + ": sent no report") +
         ", style=\"rounded,dashed\", color=\"#8a8a8a\", fontcolor=\"#6a6a6a\", id=" +
         Quote(NodeAnchor(k)) + "];\n";
}

// A board of another net on a net's own map: a link to its node there.
std::string ForeignNode(std::int32_t k, std::int32_t net) {
  // The same board can be foreign on several maps, so its id starts with the number of the net
  // whose map this is: x12-n034001 on the map of net 12. The URL leads to n034001, the id of its
  // node at home.
  return NodeId(k) + " [label=" + Quote(NodeText(k)) + ", URL=" + Quote("#" + NodeAnchor(k)) +
         ", tooltip=" + Quote(NodeText(k) + ": on the map of net " + NetText(NetOf(k))) +
         ", style=\"rounded,dotted\", color=\"#8a8a8a\", fontcolor=\"#4a5a6a\", id=" +
         Quote("x" + std::to_string(net) + "-" + NodeAnchor(k)) + "];\n";
}

std::string LinkEdge(const Link& l, const std::string& map) {
  const std::string a = NodeText(l.a), b = NodeText(l.b);
  std::string tip = a + " - " + b + ": " + Plural(static_cast<std::size_t>(l.days),
                                                   "connect day", "connect days");
  if (!l.toB.empty()) tip += "; " + a + " to " + b + ":" + EchoList(l.toB);
  if (!l.toA.empty()) tip += "; " + b + " to " + a + ":" + EchoList(l.toA);
  // The edge is always written from a to b, so mail only towards a needs "back". With no echo
  // known in either direction the line has no arrowhead.
  const char* dir = !l.toB.empty() ? (!l.toA.empty() ? "both" : "forward")
                                   : (!l.toA.empty() ? "back" : "none");
  // The width grows with the connect days up to a week: 0 days give 0.8, 3 give 2.15, and 7 or
  // more give 3.95.
  const double width = 0.8 + 0.45 * std::min(l.days, 7);
  std::string edge = NodeId(l.a) + " -> " + NodeId(l.b) + " [dir=" + dir +
                     ", penwidth=" + std::to_string(width) + ", tooltip=" + Quote(tip) +
                     ", id=" + Quote(map + "-" + BoardAnchor(l.a) + "-" + BoardAnchor(l.b));
  if (l.days == 0) edge += ", style=dashed";
  // A stale link gets at least the Week colour. The others keep the default edge colour from
  // GraphHead.
  const AgeGrade grade =
      l.stale ? std::max(GradeOfAge(l.oldest), AgeGrade::Week) : AgeGrade::Fresh;
  if (l.stale) edge += std::string(", color=\"") + GradeLine(grade) + "\"";
  return edge + "];\n";
}

std::size_t NodeCount(const HubView& view) { return view.boards.size() + view.otherBoards.size(); }

}  // namespace

std::string BuildDot(const HubView& view) {
  std::string dot = GraphHead(NodeCount(view) <= kRoutedNodes, "map-net");
  // Each net's boards in a box of their own, named by its number.
  std::map<std::int32_t, std::string> nets;
  // Node lines are gathered per net first, because each box has to be written as one block while
  // the boards arrive in two lists.
  for (const BoardRow& b : view.boards) nets[NetOf(b.board)] += "  " + BoardNode(b);
  for (std::int32_t k : view.otherBoards) nets[NetOf(k)] += "  " + SilentNode(k);
  for (const auto& [net, lines] : nets) {
    // Keys without a net are written at the top level, outside any box.
    if (net < 0) {
      dot += lines;
      continue;
    }
    // Graphviz boxes a subgraph because its name begins with "cluster"; under another prefix the
    // frame and label would be lost.
    dot += "subgraph \"cluster_" + std::to_string(net) + "\" {\n  label=" +
           Quote("net " + NetText(net)) + "; id=" + Quote("map-net-" + NetText(net)) + ";\n" +
           lines + "}\n";
  }
  // Edges stand outside the boxes, as a link may join two nets, and naming a node inside a
  // subgraph makes it a member there.
  for (const Link& l : view.links) dot += LinkEdge(l, "map-net");
  return dot + "}\n";
}

std::string BuildNetDot(const HubView& view, std::int32_t net) {
  std::string nodes;
  std::size_t count = 0;
  for (const BoardRow& b : view.boards)
    if (NetOf(b.board) == net) nodes += BoardNode(b), ++count;
  for (std::int32_t k : view.otherBoards)
    if (NetOf(k) == net) nodes += SilentNode(k), ++count;
  // A set, so a foreign board that several links reach is drawn once.
  std::set<std::int32_t> foreign;
  std::string edges;
  for (const Link& l : view.links) {
    const bool a = NetOf(l.a) == net, b = NetOf(l.b) == net;
    // Links that do not touch this net are left out. Where one end lies in another net, that end
    // becomes a ForeignNode, so every edge has both its nodes declared.
    if (!a && !b) continue;
    if (!a) foreign.insert(l.a);
    if (!b) foreign.insert(l.b);
    edges += LinkEdge(l, "map-net" + NetText(net));
  }
  for (std::int32_t k : foreign) nodes += ForeignNode(k, net);
  // Foreign boards count towards the routing limit too, since edges have to find their way around
  // them as well.
  return GraphHead(count + foreign.size() <= kRoutedNodes, "map-net" + NetText(net)) + nodes +
         edges + "}\n";
}

std::string BuildOverviewDot(const HubView& view) {
  struct Net {
    int boards = 0, silent = 0;
    AgeGrade worst = AgeGrade::Fresh;
  };
  std::map<std::int32_t, Net> nets;
  for (const BoardRow& b : view.boards) {
    Net& n = nets[NetOf(b.board)];
    ++n.boards;
    n.worst = std::max(n.worst, GradeOfAge(b.oldest));
  }
  // A net known only through silent boards gets its entry here, with 0 reporting and the Fresh
  // grade.
  for (std::int32_t k : view.otherBoards) ++nets[NetOf(k)].silent;
  std::map<std::pair<std::int32_t, std::int32_t>, int> between;
  for (const Link& l : view.links) {
    const std::int32_t x = NetOf(l.a), y = NetOf(l.b);
    // Counts links, not mail or days. Smaller net first, so each pair of nets has one entry; links
    // within a net are not counted.
    if (x != y) ++between[{std::min(x, y), std::max(x, y)}];
  }
  std::string dot = GraphHead(true, "map-overview");
  for (const auto& [net, n] : nets) {
    if (net < 0) continue;
    // For net 12, net012 names the DOT node, #map-net012 leads to the map that BuildMaps gives
    // that name, and onet012 is the node's id.
    const std::string id = "net" + NetText(net);
    // Two lines: the label is ours, digits and words, so "\n" stays unquoted.
    dot += Quote(id) + " [label=\"net " + NetText(net) + "\\n" + std::to_string(n.boards) +
           " reporting" + (n.silent > 0 ? ", " + std::to_string(n.silent) + " silent" : "") +
           "\"" +
           ", URL=" + Quote("#map-" + id) + ", tooltip=" + Quote("net " + NetText(net)) +
           ", fillcolor=\"" + GradeFill(n.worst) + "\", color=\"" + GradeLine(n.worst) +
           "\", id=" + Quote("o" + id) + "];\n";
  }
  for (const auto& [pair, count] : between) {
    // The first of the pair is the smaller, so this test covers both ends.
    if (pair.first < 0) continue;
    // The line grows with the number of links up to 20: one link gives a width of 1.1, 20 or more
    // give 6.8.
    dot += Quote("net" + NetText(pair.first)) + " -> " + Quote("net" + NetText(pair.second)) +
           " [dir=none, id=" + Quote("map-overview-" + NetText(pair.first) + "-" +
                                     NetText(pair.second)) + ", penwidth=" + std::to_string(0.8 + 0.3 * std::min(count, 20)) +
           ", label=" + Quote(std::to_string(count)) + ", fontsize=10, tooltip=" +
           Quote(Plural(static_cast<std::size_t>(count), "link", "links") + " between net " +
                 NetText(pair.first) + " and net " + NetText(pair.second)) +
           "];\n";
  }
  return dot + "}\n";
}

std::vector<NetMap> BuildMaps(const HubView& view) {
  // Silent boards count towards this limit as well, since they take up room on the map too.
  if (NodeCount(view) <= kWholeMapNodes) return {{"map-net", "", BuildDot(view)}};
  std::vector<NetMap> maps;
  maps.push_back({"map-overview", "The nets and the links between them", BuildOverviewDot(view)});
  std::set<std::int32_t> nets;
  for (const BoardRow& b : view.boards) nets.insert(NetOf(b.board));
  for (std::int32_t k : view.otherBoards) nets.insert(NetOf(k));
  for (std::int32_t net : nets) {
    // Boards without a net appear on no map once the net is split up; only the whole map shows
    // them.
    if (net < 0) continue;
    maps.push_back({"map-net" + NetText(net), "Net " + NetText(net), BuildNetDot(view, net)});
  }
  return maps;
}

std::string DrawMap(const std::string& dot, std::string& error) {
  // The library's warnings would reach the console; its result says enough.
  agseterr(AGMAX);
  // The 0 turns off loading plugins on demand, so only those in kPlugins are used. The context is
  // declared before the graph and is therefore freed after it, on the early returns too.
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> gvc(
      gvContextPlugins(kPlugins, 0), gvFreeContext);
  if (!gvc) {
    error = "the layout library could not start";
    return {};
  }
  // agmemread gives null when the text does not parse as DOT.
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(agmemread(dot.c_str()), agclose);
  if (!graph) {
    error = "the graph could not be read";
    return {};
  }
  if (gvLayout(gvc.get(), graph.get(), kLayoutEngine) != 0) {
    error = std::string("the layout engine ") + kLayoutEngine + " is not available";
    return {};
  }
  char* data = nullptr;
  unsigned int length = 0;
  const int rendered = gvRenderData(gvc.get(), graph.get(), "svg", &data, &length);
  // The buffer belongs to Graphviz, so the text is copied by its length before the buffer is
  // released. A failed rendering leaves the string empty.
  std::string svg = rendered == 0 && data ? std::string(data, length) : std::string();
  if (data) gvFreeRenderData(data);
  // The layout hangs on the graph and must be freed while graph and context both still exist,
  // before the two pointers clean up.
  gvFreeLayout(gvc.get(), graph.get());
  // The page carries the <svg> element alone, without the XML prologue.
  const std::size_t start = svg.find("<svg");
  // Catches both a failed rendering, where the text is empty, and output that holds no SVG
  // element.
  if (start == std::string::npos) {
    error = "the map could not be drawn";
    return {};
  }
  return svg.substr(start);
}

}  // namespace agmap

/*
 * Writes the hub's view as a DOT graph and has Graphviz turn it into SVG in memory. BuildDot only
 * assembles text; DrawMap parses it, lays it out, renders it and cuts the result down to the svg
 * element. Any failure in DrawMap comes back as an empty string with a reason, which the caller
 * can show in place of the map.
 */
#include "agmap/netmap.h"

#include <graphviz/gvc.h>
#include <graphviz/gvplugin.h>

#include <memory>

#include "agmap/html.h"

// The two plugins the map needs, linked in: no plugin search, no font
// library, and the same layout on every machine.
extern "C" {
extern gvplugin_library_t gvplugin_core_LTX_library;
extern gvplugin_library_t gvplugin_neato_layout_LTX_library;
}

namespace agmap {

namespace {

// The core plugin brings the SVG renderer, the neato one the sfdp engine that kLayoutEngine names.
// The null pair ends the list and must stay last.
const lt_symlist_t kPlugins[] = {
    {"gvplugin_core_LTX_library", &gvplugin_core_LTX_library},
    {"gvplugin_neato_layout_LTX_library", &gvplugin_neato_layout_LTX_library},
    {nullptr, nullptr},
};

// A DOT string literal: every text in the graph is ours (numbers, echo
// names), but it is quoted as if it were not.
std::string Quote(std::string_view text) {
  // A quote or backslash gets a backslash before it, so the text can neither end the literal early
  // nor start an escape of its own.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string NodeId(std::int32_t key) { return Quote("b" + std::to_string(key)); }

// An echo list for a tooltip, cut so that one busy link keeps the page small.
std::string EchoList(const std::set<std::int32_t>& echoes) {
  constexpr std::size_t kShown = 24;
  std::string out;
  std::size_t n = 0;
  for (std::int32_t e : echoes) {
    // The test comes before the append: with 30 echoes, 24 are listed and the 25th turn writes
    // "and 6 more". Exactly 24 are listed without a tail.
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

// Every end of a link is either a reporting board or in otherBoards, so both node loops together
// declare all nodes the edges use. An undeclared one would be created by Graphviz with the default
// look of a reporting board.
std::string BuildDot(const HubView& view) {
  std::string dot =
      "digraph net {\n"
      "graph [overlap=prism, overlap_scaling=2, sep=\"+6\", splines=false, outputorder=edgesfirst,"
      " fontname=\"Helvetica\", bgcolor=\"transparent\", pad=0.3];\n"
      "node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\", fontsize=11,"
      " height=0.3, margin=\"0.08,0.03\", color=\"#2c4f77\", fillcolor=\"#dbe8f5\"];\n"
      "edge [color=\"#6b7f99\", arrowsize=0.6];\n";
  for (const BoardRow& b : view.boards) {
    const std::string name = NodeText(b.board);
    // The URL leads to the board's row in the page's table, whose id comes from the same
    // BoardAnchor.
    dot += NodeId(b.board) + " [label=" + Quote(name) + ", URL=" + Quote("#" + BoardAnchor(b.board)) +
           ", tooltip=" +
           Quote(name + ": " + Plural(static_cast<std::size_t>(b.echoes), "echo", "echoes") +
                 ", " + Plural(static_cast<std::size_t>(b.links), "link", "links") +
                 (b.staleEchoes > 0 ? ", old bags" : ""));
    if (b.staleEchoes > 0) dot += ", class=\"stale\", color=\"#a3341f\", fillcolor=\"#f6c5a8\"";
    dot += "];\n";
  }
  for (std::int32_t k : view.otherBoards)
    dot += NodeId(k) + " [label=" + Quote(NodeText(k)) + ", tooltip=" +
           Quote(NodeText(k) + ": sent no report") +
           ", style=\"rounded,dashed\", color=\"#8a8a8a\", fontcolor=\"#6a6a6a\"];\n";
  for (const Link& l : view.links) {
    const std::string a = NodeText(l.a), b = NodeText(l.b);
    std::string tip = a + " - " + b + ": " + Plural(static_cast<std::size_t>(l.days),
                                                     "connect day", "connect days");
    if (!l.toB.empty()) tip += "; " + a + " to " + b + ":" + EchoList(l.toB);
    if (!l.toA.empty()) tip += "; " + b + " to " + a + ":" + EchoList(l.toA);
    // The edge is written from a to b in all cases, so the direction of the mail shows only in
    // dir: forward for toB, back for toA, none for a link without echoes.
    const char* dir = !l.toB.empty() ? (!l.toA.empty() ? "both" : "forward")
                                     : (!l.toA.empty() ? "back" : "none");
    // No connect day gives a width of 0.8, seven days 0.8 + 0.55 * 7 = 4.65.
    const double width = 0.8 + 0.55 * l.days;
    dot += NodeId(l.a) + " -> " + NodeId(l.b) + " [dir=" + dir +
           ", penwidth=" + std::to_string(width) + ", tooltip=" + Quote(tip);
    if (l.days == 0) dot += ", style=dashed";
    if (l.stale) dot += ", color=\"#c0392b\"";
    dot += "];\n";
  }
  return dot + "}\n";
}

std::string DrawMap(const std::string& dot, std::string& error) {
  // The library's warnings would reach the console; its result says enough.
  agseterr(AGMAX);
  // The context is declared before the graph, so on every return the graph is closed first and the
  // context freed last. The 0 turns off loading plugins on demand, leaving only those in kPlugins.
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> gvc(
      gvContextPlugins(kPlugins, 0), gvFreeContext);
  if (!gvc) {
    error = "the layout library could not start";
    return {};
  }
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(agmemread(dot.c_str()), agclose);
  if (!graph) {
    error = "the graph could not be read";
    return {};
  }
  if (gvLayout(gvc.get(), graph.get(), kLayoutEngine) != 0) {
    error = std::string("the layout engine ") + kLayoutEngine + " is not available";
    return {};
  }
  // Graphviz allocates the buffer. It is copied by its length into svg before being freed, and the
  // layout is freed while the graph is still open.
  char* data = nullptr;
  unsigned int length = 0;
  const int rendered = gvRenderData(gvc.get(), graph.get(), "svg", &data, &length);
  std::string svg = rendered == 0 && data ? std::string(data, length) : std::string();
  if (data) gvFreeRenderData(data);
  gvFreeLayout(gvc.get(), graph.get());
  // The page carries the <svg> element alone, without the XML prologue.
  const std::size_t start = svg.find("<svg");
  // A failed rendering left svg empty, so it ends here as well.
  if (start == std::string::npos) {
    error = "the map could not be drawn";
    return {};
  }
  return svg.substr(start);
}

}  // namespace agmap

// gconsol.ctl and its backup gconsol.bbk as linkstat's daily run loads them,
// compared for the change notices, which go as net mail to an empty area;
// the area read back must hold what the console told: one message a board,
// to that board, holding each echo the console listed for it. A file written
// back loads and saves to the same bytes again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dos/testing/fakes.h"
#include "dos/textreader.h"
#include "formats/message.h"
#include "formats/text.h"
#include "fuzz/linkrun.h"
#include "fuzz/support.h"
#include "hostlib/consolidation.h"
#include "hostlib/hostconfig.h"
#include "linkstat/notices.h"
#include "linkstat/run.h"
#include "linkstat/state.h"

namespace {

constexpr char kSysop[] = "Robin Quill";
constexpr char kNetMail[] = "C:\\GT\\NETMAIL\\";

// Two boards of the sample input with a sysop named in the node list;
// every other board is a "Sysop".
struct NodeLine {
  const char* key;
  const char* sysop;  // the list's whole column
};
constexpr NodeLine kNodes[] = {{"012/077", "Lee Second        "},
                               {"034/002", "Kim Hold          "}};

// An echo of each status; the sample's E01/002 and E03/100 are not listed.
struct EchoLine {
  const char* key;
  char status;
  const char* title;
  const char* told;  // the status as a message tells it
};
constexpr EchoLine kEchoes[] = {
    {"E01/001", 'R', "Old Chat", "Retired"},
    {"E02/010", '#', "Board News", "Renumbered to another echo number"},
    {"E20/005", 'A', "Regional Net", " Echo is active on the echo list"},
    {"E03/001", 'G', "Gone Away", "Not on the echo list"}};
constexpr std::size_t kTitleWidth = 29;
constexpr char kUnlisted[] = " not in echolist.bbs ";
constexpr char kStatusLead[] = "         echolist status is ";

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

const std::string& NodeList() {
  static const std::string text = [] {
    std::string t;
    for (const NodeLine& n : kNodes) t += Padded(n.key, 61) + n.sysop + "\r\n";
    return t;
  }();
  return text;
}

const std::string& EchoList() {
  static const std::string text = [] {
    std::string t;
    for (const EchoLine& e : kEchoes)
      t += std::string(e.key) + e.status + " " + Padded(e.title, kTitleWidth) + "\r\n";
    return t;
  }();
  return text;
}

// What a notice needs: the lists, and a net mail area as the host sets one
// up, its first record alone and no text yet.
void WriteNoticeFiles(const fuzz::Board& board) {
  board.Write('C', "GT/nodelist.bbs", NodeList());
  board.Write('C', "GT/echolist.bbs", EchoList());
  formats::MessageHeader first;
  first.number = 1;
  const formats::MessageRecord record = formats::EncodeMessageHeader(first);
  board.Write('C', "GT/NETMAIL/message.ctl", std::string(record.begin(), record.end()));
  board.MakeDir('C', "GT/NETMAIL/GTMSGS");
  host::Host().netMailPath = kNetMail;
  host::Host().sysopName = kSysop;
}

// The console of a run: its notice lines, the boards it sent to, and
// whether it stopped at the notice limit.
struct ToldNotice {
  std::string board, echo;
  bool added;
};
struct Told {
  std::vector<ToldNotice> notices;
  std::vector<std::string> sends;
  bool stoppedAtLimit = false;
};

Told ReadConsole(std::string_view out) {
  constexpr std::string_view kSending = " sending message to ";
  constexpr std::string_view kLimit = " to many messages to send, I can only handle 3000 entries ";
  Told told;
  for (std::size_t pos = 0; pos < out.size();) {
    std::size_t end = out.find('\n', pos);
    if (end == std::string_view::npos) end = out.size();
    const std::string_view line = out.substr(pos, end - pos);
    pos = end + 1;
    if (line.substr(0, kSending.size()) == kSending) {
      told.sends.emplace_back(line.substr(kSending.size()));
    } else if (line == kLimit) {
      told.stoppedAtLimit = true;
    } else {
      // A board's and an echo's numbers hold no blank.
      for (const bool added : {true, false}) {
        const std::size_t at = line.find(added ? " add E" : " del E");
        if (at != std::string_view::npos && line.find(' ') == at)
          told.notices.push_back(
              {std::string(line.substr(0, at)), std::string(line.substr(at + 6)), added});
      }
    }
  }
  return told;
}

// nnn/nnn or nn/nnn: a list's key is then the text itself; other numbers
// are keyed by their arithmetic, which may hit any line.
bool PlainNumbers(std::string_view text, std::size_t before) {
  if (text.size() != before + 4 || text[before] != '/') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != before && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

// A listed board's message goes to the sysop of its line, any other plain
// one's to "Sysop".
void CheckAddressee(const std::string& board, const std::string& to) {
  for (const NodeLine& n : kNodes)
    if (to == n.sysop) {
      if (board != n.key && PlainNumbers(board, 3)) std::abort();
      return;
    }
  if (to != "Sysop") std::abort();
  for (const NodeLine& n : kNodes)
    if (board == n.key) std::abort();
}

// A notice's block: " E", the echo, its title and whether the board now
// gets it; then its status in the echo list.
void CheckBlock(const ToldNotice& n, const std::string& head, const std::string& status) {
  const std::string lead = " E" + n.echo + " ";
  const std::string tail = n.added ? " is in your G bag " : " is not in your G bag ";
  if (head.size() < lead.size() + tail.size() || head.compare(0, lead.size(), lead) != 0 ||
      head.compare(head.size() - tail.size(), tail.size(), tail) != 0 ||
      status.compare(0, sizeof kStatusLead - 1, kStatusLead) != 0)
    std::abort();
  if (!PlainNumbers(n.echo, 2)) return;
  const std::string title = head.substr(lead.size(), head.size() - lead.size() - tail.size());
  const std::string told = status.substr(sizeof kStatusLead - 1);
  for (const EchoLine& e : kEchoes)
    if ("E" + n.echo == e.key) {
      if (title != Padded(e.title, kTitleWidth) || told != e.told) std::abort();
      return;
    }
  if (title != kUnlisted || told != "Not on the echo list") std::abort();
}

// The body lines of messages first..last, each read as every reader of the
// area reads it: the first block of its slot in its text file, which is
// read once for the up to ten messages it holds.
std::vector<std::vector<std::string>> MessageBodies(std::int16_t first, std::int16_t last) {
  std::vector<std::vector<std::string>> bodies;
  for (std::int16_t from = first; from <= last;) {
    const auto to = static_cast<std::int16_t>(
        std::min<int>(last, from + formats::kSlots - 1 - formats::MessageSlot(from)));
    std::vector<formats::FirstBlockOfSlot> blocks;
    for (std::int16_t n = from; n <= to; ++n) blocks.emplace_back(formats::MessageSlot(n));
    const std::size_t base = bodies.size();
    bodies.resize(base + blocks.size());
    bool read = false;
    fuzz::Guarded([&] {
      dos::TextReader reader(std::string(kNetMail) + formats::MessageFileName(from), "Fuzz");
      for (std::string_view line; reader.NextLine(line, 65536);)
        for (std::size_t i = 0; i < blocks.size(); ++i)
          if (blocks[i].Take(line) == formats::FirstBlockOfSlot::Line::kBody)
            bodies[base + i].emplace_back(line);
      reader.Close();
      read = true;
    });
    for (const formats::FirstBlockOfSlot& block : blocks)
      if (!read || !block.Found()) std::abort();
    from = static_cast<std::int16_t>(to + 1);
  }
  return bodies;
}

// Each board of the notices, in the order of its first one, gets one
// message holding all its notices in their order; none goes when the run
// stopped at the limit, as the notices are only sent once all are known.
void CheckNetMail(const fuzz::Board& board, const Told& told) {
  std::vector<std::string> boards;
  std::map<std::string, std::vector<const ToldNotice*>> ofBoard;
  for (const ToldNotice& n : told.notices) {
    std::vector<const ToldNotice*>& mine = ofBoard[n.board];
    if (mine.empty()) boards.push_back(n.board);
    mine.push_back(&n);
  }
  if (told.stoppedAtLimit) boards.clear();
  if (told.sends != boards) std::abort();

  const std::string ctl = board.Read('C', "GT/NETMAIL/message.ctl");
  constexpr std::size_t kRecord = formats::msghdr::kSize;
  if (ctl.size() != (boards.size() + 1) * kRecord) std::abort();
  for (std::size_t k = 0; k < boards.size(); ++k) {
    const formats::MessageHeader h = formats::DecodeMessageHeader(
        reinterpret_cast<const std::uint8_t*>(ctl.data()) + (k + 1) * kRecord);
    const std::string to =
        formats::PadNumber(h.destNet, 3) + "/" + formats::PadNumber(h.destNode, 3);
    if (h.number != static_cast<std::int16_t>(k + 2) || to != boards[k] || h.from != kSysop ||
        h.subject != "Netmail Change")
      std::abort();
    CheckAddressee(boards[k], h.to);
  }
  if (boards.empty()) return;
  const std::vector<std::vector<std::string>> bodies =
      MessageBodies(2, static_cast<std::int16_t>(boards.size() + 1));
  for (std::size_t k = 0; k < boards.size(); ++k) {
    const std::vector<std::string>& body = bodies[k];
    const std::vector<const ToldNotice*>& mine = ofBoard[boards[k]];
    std::size_t blocks = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (body[i].compare(0, 2, " E") != 0) continue;
      if (blocks == mine.size() || i + 1 == body.size()) std::abort();
      CheckBlock(*mine[blocks++], body[i], body[i + 1]);
    }
    if (blocks != mine.size()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Board& board = fuzz::Board::Get();
  board.Reset();
  const auto parts = fuzz::SplitInput(data, size, 2);
  board.Write('C', "mailout/gconsol.ctl", parts[0]);
  board.Write('C', "gt_e_dir.all/lnkhold/gconsol.bbk", parts[1]);
  host::Host().gtPath = "C:\\GT\\";
  WriteNoticeFiles(board);
  host::InitConsolidationTable();
  host::Consolidation().consolidationPath = "C:\\mailout\\gconsol.ctl";
  host::Consolidation().backupPath = "C:\\gt_e_dir.all\\lnkhold\\gconsol.bbk";
  dos::testing::FakeConsole console;
  dos::testing::FakeClock clock;
  clock.Set(2009, 12, 16, 10);
  linkstat::LinkRun& run = fuzz::FreshLinkRun();
  fuzz::Guarded([&] { linkstat::SendChangeNotices(run); });
  CheckNetMail(board, ReadConsole(console.output));
  // bagtrim's road: the file loaded and rewritten whole, twice.
  board.Write('C', "mailout/gconsol.ctl", parts[0]);
  std::string written[2];
  for (std::string& bytes : written) {
    bool saved = false;
    fuzz::Guarded([&] {
      host::InitConsolidationTable();
      host::Consolidation().consolidationPath = "C:\\mailout\\gconsol.ctl";
      host::LoadConsolidation();
      host::SaveConsolidation();
      saved = true;
    });
    if (!saved) return 0;
    bytes = board.Read('C', "mailout/gconsol.ctl");
  }
  if (written[0] != written[1]) std::abort();
  return 0;
}

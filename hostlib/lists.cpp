// Net/node and echo entry, and the node and echo list lookups.
#include "hostlib/lists.h"

#include "dos/console.h"
#include "dos/files.h"
#include "dos/text.h"
#include "formats/lists.h"
#include "hostlib/helpers.h"
#include "hostlib/hostconfig.h"

namespace host {

namespace {

constexpr std::size_t kAnswerCapacity = 100;
constexpr std::size_t kListLineCapacity = 250;

// Blanks and control characters dropped, letters upper-cased.
std::string Squeeze(std::string_view s) {
  // Without the cast, characters above 127 could count as negative and be dropped along with the
  // control characters.
  std::string r;
  for (char c : s)
    if (static_cast<unsigned char>(c) > 32) r += dos::UpCase(c);
  return r;
}

// A run of digits at pos, at most limit; nullopt for no digits or too large.
// Leading zeros are allowed, as 012/045 shows.
std::optional<std::int32_t> DigitRun(std::string_view s, std::size_t& pos, std::int32_t limit,
                                     bool& tooLarge) {
  const std::size_t start = pos;
  std::int32_t v = 0;
  while (pos < s.size() && dos::IsDigit(s[pos])) {
    // Adding stops once v has passed the limit, so a long run cannot overflow: with limit 999,
    // "12345" stops at 1234. The digits left over are still stepped past.
    if (v <= limit) v = v * 10 + (s[pos] - '0');
    ++pos;
  }
  if (pos == start) return std::nullopt;
  // The flag is set but never cleared here, so one flag can serve both runs of a pair.
  if (v > limit) tooLarge = true;
  return v;
}

// Two digit runs with exactly one character skipped between them.
std::optional<std::int32_t> ParsePair(std::string_view s, std::int32_t firstMax,
                                      std::int32_t secondMax) {
  // "123/045" gives 123, skips the "/" and gives 45, so the result is 123045. The separator may be
  // any character that is not a digit, and text after the second run is ignored.
  std::size_t pos = 0;
  bool tooLarge = false;
  const auto first = DigitRun(s, pos, firstMax, tooLarge);
  if (!first) return std::nullopt;
  ++pos;
  // An answer that ends after its first number puts pos one past the end. Brought back, the second
  // run finds no digits and the pair is refused.
  if (pos > s.size()) pos = s.size();
  const auto second = DigitRun(s, pos, secondMax, tooLarge);
  if (!second || tooLarge) return std::nullopt;
  // The same form as NetNodeKey. It stays unambiguous because the callers limit the second number
  // to 999.
  return *first * 1000 + *second;
}

// A line shorter than the key simply fails to match, and a key of another length would match
// nothing.
bool KeyMatches(std::string_view line, std::string_view key) {
  return line.substr(0, formats::lists::kKeyLength) == key;
}

// The first line of the list whose first seven characters are the key.
std::optional<std::string> FindListLine(const char* listName, std::string_view key,
                                        const char* place) {
  // Needs the host configuration loaded first. A missing list and a missing key give the same
  // empty result.
  const std::string path = Host().gtPath + listName;
  if (!FileExists(path)) return std::nullopt;
  dos::TextReader reader(path, place);
  while (!reader.Eof()) {
    const std::string_view line = reader.NextLine(kListLineCapacity);
    if (KeyMatches(line, key)) {
      // Copied before the reader is closed, so the result does not depend on the reader's view.
      std::string found(line);
      reader.Close();
      return found;
    }
  }
  reader.Close();
  return std::nullopt;
}

// Parsing comes before the check for ended input, so a valid last answer still counts. Without
// that check, input that has ended would bring the prompt back forever.
template <typename Parse>
std::int32_t AskUntilValid(const char* prompt, const char* sorry, const char* place, Parse parse) {
  for (;;) {
    dos::Write(prompt);
    const std::string answer = dos::ReadLn(kAnswerCapacity);
    if (const auto value = parse(answer)) return *value;
    dos::StopIfInputEnded(place);
    dos::WriteLn();
    dos::WriteLn(sorry);
    dos::WriteLn();
  }
}

}  // namespace

// Three characters is the shortest possible pair, as in "1/2". Blanks do not matter: " 123 / 45"
// gives 123045.
std::optional<std::int32_t> ParseNetNodeAnswer(std::string_view answer) {
  const std::string s = Squeeze(answer);
  if (s.size() < 3) return std::nullopt;
  return ParsePair(s, 999, 999);
}

// The leading E is optional and may be lower case, as Squeeze has raised it: "e01/002" gives 1002.
// "E1/" passes the length test but is refused for want of a second number.
std::optional<std::int32_t> ParseEchoAnswer(std::string_view answer) {
  std::string s = Squeeze(answer);
  if (s.size() < 3) return std::nullopt;
  if (s[0] == 'E') s.erase(0, 1);
  return ParsePair(s, 99, 999);
}

std::int32_t AskNetNode() {
  return AskUntilValid(" Net/node number = ? ", " sorry, but that is not a valid net/node number ",
                       "AskNetNode", ParseNetNodeAnswer);
}

std::int32_t AskEchoNumber() {
  return AskUntilValid(" E number = ? ", " sorry, but that is not a valid echo number ",
                       "AskEchoNumber", ParseEchoAnswer);
}

std::string NodeSearchKey(std::int32_t key) { return formats::lists::NodeKeyText(key); }

std::string EchoSearchKey(std::int32_t echo) { return formats::lists::EchoKeyText(echo); }

// An absent nodelist.bbs and an unlisted node both give "Sysop", so the result does not show
// whether the node is listed; FindNodelistLine does.
std::string LookupNodeSysop(std::int32_t key) {
  const auto line = FindListLine("nodelist.bbs", NodeSearchKey(key), "LookupNodeSysop");
  if (!line) return "Sysop";
  return formats::lists::NodeLineSysop(*line);
}

// Without a matching line the title carries the notice itself and the status is 'G', so callers
// get a listing they can show either way.
EchoListing LookupEcho(std::int32_t echo) {
  const auto line = FindListLine("echolist.bbs", EchoSearchKey(echo), "LookupEcho");
  if (!line) return {" not in echolist.bbs ", 'G'};
  EchoListing r;
  r.title = formats::lists::EchoLineTitle(*line);
  r.status = formats::lists::EchoLineStatus(*line);
  return r;
}

// Empty means that the list or the entry is absent; a line that matched holds at least its key.
std::string FindNodelistLine(std::int32_t key) {
  return FindListLine("nodelist.bbs", NodeSearchKey(key), "FindNodelistLine").value_or("");
}

std::string FindEcholistLine(std::int32_t echo) {
  return FindListLine("echolist.bbs", EchoSearchKey(echo), "FindEcholistLine").value_or("");
}

}  // namespace host

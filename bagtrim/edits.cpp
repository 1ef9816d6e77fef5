// The deletions and the addition behind menu choices 5 to 11.
#include "bagtrim/edits.h"

#include "bagtrim/listings.h"
#include "dos/console.h"
#include "dos/error.h"
#include "dos/text.h"
#include "hostlib/helpers.h"
#include "hostlib/lists.h"

namespace bagtrim {

namespace {

// Limits both the line read from the sysop and the text SqueezeUpper keeps of it.
constexpr std::size_t kTypedCapacity = 250;
constexpr std::size_t kShownListLine = 80;
// Any number of blanks may stand before a day number.
constexpr std::size_t kDayAnswerCapacity = 65535;
// Adds stop one short of the 3000 a load accepts.
constexpr std::int16_t kAddLimit = 2999;

// Selects which routing entries the sysop is told to remove; it has no effect on what gets
// deleted.
enum class Reminder { NetNode, Echo, AllEchoes };

void RoutingReminder(Reminder kind) {
  dos::WriteLn(" In order for this to work right your routing file must have ");
  switch (kind) {
    case Reminder::NetNode:
      dos::WriteLn(" the bag consolidation entry(s) for this net/node deleted ");
      break;
    case Reminder::Echo:
      dos::WriteLn(" the bag consolidation entry(s) for this echo deleted ");
      break;
    case Reminder::AllEchoes:
      dos::WriteLn(" the bag consolidation entry(s) for ALL echos deleted. ");
      dos::WriteLn(" note: this is the best way to run anyway ");
      break;
  }
}

std::string RightAligned(long value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// A deleted entry keeps its slot and is recognised by the marker in its node field alone; net,
// echo and day still hold their old values.
bool Deleted(const host::ConsolidationEntry& e) { return e.node == host::kDeletedNode; }

// The entry is shown before its node is overwritten, as the marker would otherwise appear in place
// of the node. Neither count nor the position of other entries changes, so a caller may go on
// looping over the table.
void MarkDeleted(std::int16_t i) {
  dos::Write(" deleting : ");
  ShowEntry(i);
  dos::WriteLn();
  host::Consolidation().entries(i).node = host::kDeletedNode;
}

// Slots run from 1 to count. Entries already marked are skipped before the rule sees them, so none
// is announced twice and rules need not know about the marker.
template <typename Rule>
void MarkEvery(Rule rule) {
  host::ConsolidationTable& t = host::Consolidation();
  for (std::int16_t i = 1; i <= t.count; ++i)
    if (!Deleted(t.entries(i)) && rule(t.entries(i))) MarkDeleted(i);
}

struct NetNode {
  std::int16_t net;
  std::int16_t node;
};
// A key is net * 1000 + node: 12045 splits into net 12 and node 45.
NetNode SplitKey(std::int32_t key) {
  return {static_cast<std::int16_t>(key / 1000), static_cast<std::int16_t>(key % 1000)};
}

// The board and the echo of a single delete or an add, each asked until valid.
struct Target {
  std::int32_t key;
  std::int32_t echo;
};
Target AskTarget(const char* netNodeQuestion, const char* echoQuestion) {
  dos::WriteLn();
  dos::Write(netNodeQuestion);
  const std::int32_t key = host::AskNetNode();
  dos::WriteLn();
  dos::Write(echoQuestion);
  return {key, host::AskEchoNumber()};
}

// The echo's and the board's list lines around the change, before the guard.
void ShowTarget(const Target& t, const char* heading, const char* toBoard) {
  dos::WriteLn();
  dos::WriteLn(heading);
  dos::WriteLn();
  std::string node = host::FindNodelistLine(t.key);
  std::string echo = host::FindEcholistLine(t.echo);
  if (node.empty()) node = "net/node not found in nodelist ";
  if (echo.empty()) echo = "echo not found in echolist ";
  dos::WriteLn(echo);
  dos::WriteLn();
  dos::WriteLn(toBoard);
  dos::WriteLn();
  dos::WriteLn(node);
  dos::WriteLn();
}

// (a.group, a.index) compared with (b.group, b.index), group first.
bool EchoAfter(const host::ConsolidationEntry& a, const host::ConsolidationEntry& b) {
  return a.echoGroup > b.echoGroup || (a.echoGroup == b.echoGroup && a.echoIndex > b.echoIndex);
}

}  // namespace

// Drops blanks and control characters wherever they stand, so " e01 / 123" becomes "E01/123".
// Without the unsigned cast, characters above 127 would compare as negative where char is signed
// and be dropped too.
std::string SqueezeUpper(std::string_view text) {
  std::string r;
  for (char c : text)
    if (static_cast<unsigned char>(c) > 32 && r.size() < kTypedCapacity) r += dos::UpCase(c);
  return r;
}

// Accepts blanks, an optional sign, digits, and then either the end of the line or a blank. "  -5
// x" gives -5; "12x", a lone "-" and an empty line raise kInvalidNumber; 40000 is a valid number
// but raises kRangeError.
std::int16_t ReadDayAnswer(const char* place) {
  const std::string line = dos::ReadLn(kDayAnswerCapacity);
  dos::StopIfInputEnded(place);
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  // Remembers where the digits should begin; if i has not moved past it after the loop, there were
  // none.
  const std::size_t digits = i;
  long long v = 0;
  while (i < line.size() && dos::IsDigit(line[i])) {
    v = v * 10 + (line[i] - '0');
    // Tested after each digit, so v can't overflow however many digits the line holds.
    if (v > INT32_MAX) dos::RuntimeError(dos::kInvalidNumber, place);
    ++i;
  }
  // The number is one word; what follows its blank is not read.
  if (i == digits || (i < line.size() && !blank(line[i])))
    dos::RuntimeError(dos::kInvalidNumber, place);
  // The sign is applied before the range test, so -32768 is accepted while 32768 is not.
  if (negative) v = -v;
  if (v < INT16_MIN || v > INT16_MAX) dos::RuntimeError(dos::kRangeError, place);
  return static_cast<std::int16_t>(v);
}

void DeleteForNetNode() {
  RoutingReminder(Reminder::NetNode);
  if (!ConfirmContinue()) return;
  dos::WriteLn(" first enter the net and node to delete ");
  dos::Write(" net/node  ? ");
  const std::string answer = SqueezeUpper(dos::ReadLn(kTypedCapacity));
  // The same pos goes into both calls, so net and node are read in turn from one answer.
  std::int16_t pos = 1, net = 0, node = 0;
  host::ReadNumberField(answer, pos, net);
  host::ReadNumberField(answer, pos, node);
  // Three digits each is what a key has room for: a node of 1000 would give the same key as node 0
  // of the next net.
  if (net < 0 || net > 999 || node < 0 || node > 999) {
    dos::Write(" net/node " + RightAligned(net, 3) + "/" + RightAligned(node, 3));
    dos::WriteLn(" not valid, no delete done ");
    return;
  }
  dos::WriteLn();
  const std::string listed =
      dos::Cut(host::FindNodelistLine(host::NetNodeKey(net, node)), kShownListLine);
  // Without a nodelist line the second question is skipped, and the confirmation above is the only
  // one before the entries are marked.
  if (!listed.empty()) {
    dos::WriteLn(" this will delete all echos goint to : ");
    dos::WriteLn();
    dos::WriteLn(" " + listed);
    dos::WriteLn();
    if (!ConfirmContinue()) return;
  }
  MarkEvery([&](const host::ConsolidationEntry& e) { return e.net == net && e.node == node; });
}

void DeleteForEcho() {
  RoutingReminder(Reminder::Echo);
  if (!ConfirmContinue()) return;
  dos::Write(" echo number ? ");
  std::string answer = SqueezeUpper(dos::ReadLn(kTypedCapacity));
  // The answer is already in upper case, so "e01/123" and "E01/123" both become "01/123". Copy
  // counts from 1, so 2 is the character after the E.
  if (!answer.empty() && answer[0] == 'E') answer = dos::Copy(answer, 2, 20);
  std::int16_t pos = 1, group = 0, index = 0;
  host::ReadNumberField(answer, pos, group);
  host::ReadNumberField(answer, pos, index);
  if (group < 0 || group > 99 || index < 0 || index > 999) {
    dos::WriteLn(" echo number not valid, no delete done ");
    return;
  }
  dos::WriteLn();
  // Group 1 and index 123 make the echo number 1123, the form the echolist lookup takes.
  const std::string listed = dos::Cut(host::FindEcholistLine(group * 1000 + index), kShownListLine);
  if (!listed.empty()) {
    dos::WriteLn(" this will delete all sending out of : ");
    dos::WriteLn();
    dos::WriteLn(" " + listed);
    dos::WriteLn();
    if (!ConfirmContinue()) return;
  }
  MarkEvery([&](const host::ConsolidationEntry& e) {
    return e.echoGroup == group && e.echoIndex == index;
  });
}

// Matches the day exactly, across all boards and echoes. The caller explains what the day means
// before calling.
void DeleteByDay(std::int16_t day) {
  dos::WriteLn();
  RoutingReminder(Reminder::AllEchoes);
  if (!ConfirmContinue()) return;
  MarkEvery([&](const host::ConsolidationEntry& e) { return e.echoDay == day; });
}

void DeleteOlderThan() {
  const std::int16_t today = host::TodayNetMailDay();
  dos::WriteLn(" this function deletes all entries that have not had bags move in ");
  dos::WriteLn(" them for quite a while. USE IT WITH CARE !!!!!!");
  dos::WriteLn();
  RoutingReminder(Reminder::AllEchoes);
  if (!ConfirmContinue()) return;
  dos::WriteLn();
  dos::WriteLn(" today is net mail day number " + std::to_string(today));
  dos::WriteLn();
  dos::Write(" what is the oldest echo day number to keep ? ");
  const std::int16_t keep = ReadDayAnswer("DeleteOlderThan");
  dos::WriteLn();
  // With today 500 and keep 480 this shows 20. The subtraction is done in long, so a negative
  // answer can't overflow it.
  dos::WriteLn(" all echos that have not had activity in them for " +
               std::to_string(static_cast<long>(today) - keep) + " will ");
  dos::WriteLn(" have their gconsol.ctl entries deleted.");
  dos::WriteLn();
  if (!ConfirmContinue()) return;
  // The day typed is itself kept. Entries of day 0 lie below any positive answer, so they are
  // deleted as well.
  MarkEvery([&](const host::ConsolidationEntry& e) { return e.echoDay < keep; });
}

void DeleteOneEntry() {
  const Target t = AskTarget(" which net/node to delete from -- ", " which echo to delete -- ");
  ShowTarget(t, " delete : ", " from the bag you send to : ");
  if (!ConfirmContinue()) return;
  const NetNode nn = SplitKey(t.key);
  // Goes through the whole table, so if the same board and echo were in it twice, both entries
  // would be marked.
  MarkEvery([&](const host::ConsolidationEntry& e) {
    return e.net == nn.net && e.node == nn.node && e.echoGroup == t.echo / 1000 &&
           e.echoIndex == t.echo % 1000;
  });
}

// The day is asked before the summary, so a bad number stops the run before anything is shown or
// added. InsertEntry's result isn't needed here, because it tells the sysop itself when it
// refuses.
void AddEcho() {
  const Target t = AskTarget(" which net/node to add to -- ", " which echo to add -- ");
  dos::WriteLn();
  dos::Write(" What echo day do you want to start from ? ");
  const std::int16_t day = ReadDayAnswer("AddEcho");
  ShowTarget(t, " Add : ", " To the bag you send to : ");
  if (!ConfirmContinue()) return;
  const NetNode nn = SplitKey(t.key);
  InsertEntry({nn.net, nn.node, static_cast<std::int16_t>(t.echo / 1000),
               static_cast<std::int16_t>(t.echo % 1000), day});
}

// Adds n in order of net, node, echo group and echo index, in memory. n must not refer to an entry
// of the table itself, since the shift below would overwrite it before it is stored.
AddResult InsertEntry(const host::ConsolidationEntry& n) {
  host::ConsolidationTable& t = host::Consolidation();
  // count includes deleted entries, so deleting some in the same session makes no room for an add.
  if (t.count >= kAddLimit) {
    dos::WriteLn(" your control file is full, no more can be added to it ");
    return AddResult::Full;
  }
  // The whole table is searched before anything moves, so a refusal leaves it unchanged. A deleted
  // entry is no duplicate, so an echo removed earlier in the session can be added again.
  for (std::int16_t i = 1; i <= t.count; ++i) {
    const host::ConsolidationEntry& e = t.entries(i);
    if (!Deleted(e) && e.net == n.net && e.node == n.node && e.echoGroup == n.echoGroup &&
        e.echoIndex == n.echoIndex) {
      dos::WriteLn();
      dos::WriteLn(" Not added --- it is currently in file ");
      dos::WriteLn();
      return AddResult::Duplicate;
    }
  }
  // Slots start at 1, so 0 can stand for "no later entry found"; it also ends the loop at the
  // first hit.
  std::int16_t at = 0;
  for (std::int16_t i = 1; i <= t.count && at == 0; ++i) {
    const host::ConsolidationEntry& e = t.entries(i);
    // The marker has replaced the node, so a deleted entry no longer tells where it belongs in the
    // order.
    if (Deleted(e)) continue;
    if ((e.net == n.net && e.node == n.node && EchoAfter(e, n)) ||
        (e.net == n.net && e.node > n.node) || e.net > n.net)
      at = i;
  }
  // Raised first, so the new last slot is within the count when it is filled. With an empty table
  // at stays 0 and n goes into slot 1.
  ++t.count;
  if (at == 0) {
    t.entries(t.count) = n;
  } else {
    // Copies from the end downward so that no entry is overwritten before it has moved. With three
    // entries and at = 2, slot 3 goes to 4 and 2 to 3, and n then takes slot 2.
    for (std::int16_t j = t.count; j > at; --j) t.entries(j) = t.entries(j - 1);
    t.entries(at) = n;
  }
  return AddResult::Added;
}

}  // namespace bagtrim

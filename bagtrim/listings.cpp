// The yes/no guard, the entry display and the paged listings.
#include "bagtrim/listings.h"

#include "dos/console.h"
#include "hostlib/helpers.h"
#include "hostlib/lists.h"

namespace bagtrim {

namespace {
// 23 lines of three fill one screen.
constexpr int kEntriesPerScreen = 69;
constexpr int kPauseAtEndAbove = 20;
}  // namespace

bool ConfirmContinue() {
  dos::WriteLn();
  dos::Write(" do you want to continue with this process (n) ? ");
  const int c = dos::ReadAnswerChar();
  dos::WriteLn();
  return c == 'y' || c == 'Y';
}

void ShowEntry(std::int16_t i) {
  dos::Write(host::EntryDisplayText(host::Consolidation().entries(i)));
}

void ListEntries(const std::function<bool(const host::ConsolidationEntry&)>& selected) {
  const host::ConsolidationTable& t = host::Consolidation();
  int shown = 0;
  int column = -1;
  for (std::int16_t i = 1; i <= t.count; ++i) {
    if (!selected(t.entries(i))) continue;
    ShowEntry(i);
    ++shown;
    ++column;
    // The column starts at -1, so every third entry has remainder 2 and ends its line. The 69th
    // has column 68, again remainder 2, so the pause for a full screen starts on a finished line.
    if (column % 3 == 2)
      dos::WriteLn();
    else
      dos::Write("   ");
    // Clearing shown keeps a list of exactly 69 entries from pausing twice: the test after the
    // loop then sees 0.
    if (shown == kEntriesPerScreen) {
      host::WaitForEnter();
      shown = 0;
      column = -1;
    }
  }
  if (shown > kPauseAtEndAbove) host::WaitForEnter();
  dos::WriteLn();
}

void ListAll() {
  dos::WriteLn();
  ListEntries([](const host::ConsolidationEntry& e) { return e.node != host::kDeletedNode; });
}

void ListForNetNode() {
  const std::int32_t key = host::AskNetNode();
  dos::WriteLn();
  ListEntries([key](const host::ConsolidationEntry& e) {
    // A key of 12045 matches net 12, node 45. The remainder stays below 1000, so an entry marked
    // with node 9999 cannot match and needs no test of its own.
    return e.net == key / 1000 && e.node == key % 1000;
  });
}

void ListForEcho() {
  const std::int32_t echo = host::AskEchoNumber();
  dos::WriteLn();
  ListEntries([echo](const host::ConsolidationEntry& e) {
    return e.node != host::kDeletedNode && e.echoGroup == echo / 1000 && e.echoIndex == echo % 1000;
  });
}

}  // namespace bagtrim

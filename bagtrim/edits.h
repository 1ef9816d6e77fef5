// The deletions and the addition behind menu choices 5 to 11. Deleting marks
// an entry (node 9999); it vanishes from the file at the save.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hostlib/consolidation.h"

namespace bagtrim {

// Characters above code 32 only, upper-cased, at most 250.
std::string SqueezeUpper(std::string_view text);
// The answer to a day question: a whole number (16-bit signed) ended by a
// blank or the line end, the rest of the line discarded. Run-time error 106
// when there is none, 201 outside -32768..32767, 100 at end of input.
std::int16_t ReadDayAnswer(const char* place);

void DeleteForNetNode();             // 5
void DeleteForEcho();                // 6
void DeleteByDay(std::int16_t day);  // 7 (9999) and 8 (0)
void DeleteOlderThan();              // 9
void DeleteOneEntry();               // 10
void AddEcho();                      // 11

enum class AddResult { Added, Full, Duplicate };
// Puts the entry at its place in the file's order, or refuses it with its
// console lines.
AddResult InsertEntry(const host::ConsolidationEntry& entry);

}  // namespace bagtrim

// The yes/no guard, the entry display and the paged listings.
#pragma once

#include <cstdint>
#include <functional>

#include "hostlib/consolidation.h"

namespace bagtrim {

// " do you want to continue with this process (n) ? "; true only for y or Y.
bool ConfirmContinue();
// Entry i of the table in its console form, without a line end.
void ShowEntry(std::int16_t i);
// The selected entries three to a line, pausing after every 69 and at the
// end when more than 20 were written since the last pause.
void ListEntries(const std::function<bool(const host::ConsolidationEntry&)>& selected);

// Menu choices 2, 3 and 4.
void ListAll();
void ListForNetNode();
void ListForEcho();

}  // namespace bagtrim

// The text of one message in a GTMSGS\ file, found by its slot's SOM line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace msglist {

enum class TextFound { kFound, kNoFile, kNoSlot };

// Streams the body lines of the message in the slot (after its SOM line and
// the writer's "  " line) to emit. When a slot appears twice, the first text
// counts.
TextFound ReadMessageText(std::string_view dosPath, int slot,
                          const std::function<void(const std::string&)>& emit);

}  // namespace msglist

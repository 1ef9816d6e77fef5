// Net/node and echo number entry at the console, and lookups in the host's
// node list and echo list (GtPath nodelist.bbs, echolist.bbs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Asks " Net/node number = ? " until the answer is valid; net * 1000 + node.
// Run-time error 100 when standard input has ended.
std::int32_t AskNetNode();
// Asks " E number = ? " until the answer is valid; group * 1000 + number.
std::int32_t AskEchoNumber();

// The answer rules of the two questions, for one typed line.
std::optional<std::int32_t> ParseNetNodeAnswer(std::string_view answer);
std::optional<std::int32_t> ParseEchoAnswer(std::string_view answer);

// The list keys: 012/045 and E01/234.
std::string NodeSearchKey(std::int32_t key);
std::string EchoSearchKey(std::int32_t echo);

// The node's sysop name (columns 62-79 of its nodelist.bbs line); "Sysop"
// when the list or the node is missing.
std::string LookupNodeSysop(std::int32_t key);

struct EchoListing {
  std::string title;  // columns 10-38
  char status = 'G';  // column 8: R retired, # renumbered, G not listed
};
// " not in echolist.bbs " and 'G' when the list or the echo is missing.
EchoListing LookupEcho(std::int32_t echo);

// The whole first matching line (at most 250 characters), or empty.
std::string FindNodelistLine(std::int32_t key);
std::string FindEcholistLine(std::int32_t echo);

}  // namespace host

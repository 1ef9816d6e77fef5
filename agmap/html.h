// Text for the page: every text that comes from a file passes through
// HtmlEscape, so nothing in a report or a list can become markup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace agmap {

// The host's 8-bit text (code page 437) as HTML: markup characters and the
// bytes above 127 as character references, control characters as blanks.
std::string HtmlEscape(std::string_view text);

// 012/045 and E01/123 as the suite writes them; other values in decimal.
std::string NodeText(std::int32_t key);
std::string EchoText(std::int32_t echo);
// The page's anchor of a board: b012045.
std::string BoardAnchor(std::int32_t key);
// A DOS packed stamp as 2009-12-17 10:00.
std::string StampText(std::uint32_t stamp);

}  // namespace agmap

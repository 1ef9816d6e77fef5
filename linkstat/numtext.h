// Text-to-number conversion as the host's fields are read: leading blanks
// and a sign allowed, nothing else.
#pragma once

#include <string_view>

namespace linkstat {

// True with the value when the whole text is a number.
bool TextToNumber(std::string_view text, long& value);

}  // namespace linkstat

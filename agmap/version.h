// The program's name and the suite's version, as the page's byline shows
// them.
#pragma once

namespace agmap {
inline constexpr char kProgramName[] = "agmap";
inline constexpr char kVersion[] = SUITE_VERSION;
}  // namespace agmap

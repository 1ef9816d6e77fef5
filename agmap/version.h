// The program's name and version, as --version shows them.
#pragma once

namespace agmap {
inline constexpr char kProgramName[] = "agmap";
inline constexpr char kVersion[] = "1.0.0";
}  // namespace agmap

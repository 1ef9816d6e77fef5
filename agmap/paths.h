// Paths from the command line. A hub's operator on Linux types Linux paths
// for the page, the node list and the history; they reach the files through
// the drive map like every DOS path, so the layer's rules hold for them too.
#pragma once

#include <string>
#include <string_view>

namespace agmap {

// An absolute Linux path, or a relative one that says so with ./ or ../;
// anything else is a DOS path.
bool IsLinuxPath(std::string_view arg);

// The DOS path of a command line path: a DOS path as it stands; a Linux path
// on the drive whose directory holds it most closely. Empty, with the reason
// in error, for a Linux path on no drive or with a name DOS cannot hold.
std::string DosPathOf(const std::string& arg, std::string& error);

}  // namespace agmap

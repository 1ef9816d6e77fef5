// The user-file converter: keeps the host's gtuser.bbs as ngtuser.bbs and
// writes gtuser.bbs again in the older form, both with the host's stamp.
#pragma once

#include <string>
#include <vector>

namespace uswap {

// Converts the user files of the host's home directory unless ngtuser.bbs
// already carries gtuser.bbs's stamp.
void SwapUserFiles(const std::string& gtPath);

// The banner of every run, which is also its usage text (--help).
void WriteBanner();

// The whole program; parameters are ignored.
int Run(const std::vector<std::string>& args);

}  // namespace uswap

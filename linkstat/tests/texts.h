// Console texts that the unit and the end-to-end tests both expect whole.
#pragma once

#include <string_view>

namespace linkstat::testing {

// Every question of the custom install, as the console shows them when the
// answers come from a pipe.
inline constexpr std::string_view kCustomInstallDialog =
    " do you realy want to initialize the data file ? "
    " what net/node do you want to send the national report to (100/100) ? \n"
    " Net/node number = ? "
    " what net/node do you want to send the local report to \n"
    " (enter 000/000 if you do not send in a \"local\" report ) ? \n"
    " Net/node number = ? "
    " what drive do you run netmail on (C) ? "
    " what do you call your main routing file\n"
    "( routing.bbs) ? "
    " do you want the program to send you messages in the \n"
    " sysop message area when there is an error  (y) ? ";

}  // namespace linkstat::testing

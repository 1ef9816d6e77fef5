// tgate's banner and usage text, one copy for the unit and end-to-end tests.
#pragma once

#include <string>

namespace tgate::testing {

inline const std::string kBanner = "\n Time gate ver 0.1 8/11/90 \n\n";
inline const std::string kUsage =
    " command line parameters are: \n"
    " S - second            M - minute        H - hour \n"
    " D - day of month      N - month         Y - year (1990=0)\n"
    " W - day of week (0-6)  \n"
    "\n"
    " optional controls are: \n"
    " E - equal             G - greater       L - less \n"
    "\n"
    " optional number may be any integer \n"
    " with a control exit = 1 if condition is true \n"
    " without a control exit = current date/time \n"
    " syntax : tgate parameter (control number) \n"
    "\n";

}  // namespace tgate::testing

// The usage text, as the caller and the console see it; one copy for the
// unit and the end-to-end tests.
#pragma once

namespace onekey::testing {

inline const char* const kUsage =
    "\n"
    "\n"
    " to few items on command line \n"
    "\n"
    " Onekey.exe Version 0.1  10/28/90 \n"
    " this program prompts a BBS user for a single character input\n"
    " and makes it the error level. Question times out in 60 seconds\n"
    "\n"
    " command line must have the prompt on it\n"
    "\n"
    "   error levels  0-127 = ascii value of character input \n"
    "                   201 = non-character input \n"
    "                   202 = Com port error or timeout \n"
    "                   204 = internal error \n"
    "                   205 = text file not found \n"
    "\n"
    " options - if line starts with : \n"
    "       $ = do not look for input, just put out text \n"
    "       @ = do not look for input, put out text from file \n"
    "       ! = wait for input after puting out text from file \n"
    "\n";

}  // namespace onekey::testing

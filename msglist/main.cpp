/*
 * Hands the words after the program name to msglist::Run, guarded by dos::GuardedMain.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "msglist/msglist.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"msglist", msglist::WriteUsage}, args, [&] { return msglist::Run(args); });
}

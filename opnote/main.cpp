/*
 * Runs opnote::Run through dos::GuardedMain on the arguments after the program name, if any.
 */
#include <string>
#include <vector>

#include "dos/main.h"
#include "opnote/opnote.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dos::GuardedMain({"opnote", opnote::WriteBanner}, args, [&] { return opnote::Run(args); });
}

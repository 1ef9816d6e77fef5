#include "agview/agview.h"
#include "dos/main.h"

int main(int argc, char** argv) {
  return dos::GuardedMain([&] { return agview::Run(argc, argv); });
}

#include "dos/main.h"

#include "agview/agview.h"

int main(int argc, char** argv) {
  return dos::GuardedMain([&] { return agview::Run(argc, argv); });
}

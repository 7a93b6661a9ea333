// The whole of strilka-tools: every command. The program users start is tools_main.cpp, which answers
// `words find` from the index itself and hands everything else to this one.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "studio/studio_app.h"
#include "tools/cli/cli.h"

int main(int argc, char** argv) {
  // The tools print results on standard output and one line per problem; the debug channel only on request.
  strilka::Log::SetEnabled(std::getenv("STRILKA_DEBUG_LOG") != nullptr);
  // The studio's scene is checked and formatted like the game's: its kinds are known here too.
  strilka::studio::RegisterStudioComponents();
  std::vector<std::string> args(argv + 1, argv + argc);
  return strilka::cli::Run(args, std::cout, std::cerr);
}

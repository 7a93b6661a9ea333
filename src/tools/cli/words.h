#pragma once

// `strilka-tools words …`: pattern search over the word lists and the steps that prepare them.

#include <ostream>
#include <string>
#include <vector>

#include "tools/cli/args.h"

namespace strilka::cli {

struct WordsCommand {
  const char* name;  // after "words"
  const char* help;
  std::vector<std::string> valueOptions;
  std::vector<std::string> flags;
};
const std::vector<WordsCommand>& WordsCommands();
int RunWords(const std::string& name, const Args& args, std::ostream& out, std::ostream& err);

}  // namespace strilka::cli

#pragma once

// `strilka-tools words …`: pattern search over the word lists and the steps that prepare them.

#include <ostream>
#include <string>
#include <vector>

#include "model/cross_id.h"
#include "tools/cli/args.h"
#include "tools/generator/word_find.h"

namespace strilka::cli {

struct WordsCommand {
  const char* name;  // after "words"
  const char* help;
  std::vector<std::string> valueOptions;
  std::vector<std::string> flags;
};
const std::vector<WordsCommand>& WordsCommands();
// --lang UA|EN|RU, --kind base|noun|most (`fallback` when not given), and a language's lists from
// --lists DIR (default: the project's).
Language LanguageOption(const Args& args);
Language LanguageOption(const std::string& value);
Generator::WordFilterType KindOption(const Args& args, const std::string& fallback);
void LoadLists(const Args& args, Generator::WordFind& find, Language language);
int RunWords(const std::string& name, const Args& args, std::ostream& out, std::ostream& err);

}  // namespace strilka::cli

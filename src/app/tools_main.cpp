// strilka-tools as users start it. `words find` over the prebuilt index is answered here, by a program
// that links only the index query, so that a query process costs what grep's does; every other command,
// and any `words find` this cannot answer exactly as the whole program would (another option, a use
// filter, an index missing or made from other lists), is handed to the whole program by exec.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "model/cross_id.h"
#include "tools/generator/word_index.h"

namespace {

using namespace strilka;

bool WriteAll(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// `words find PATTERN --lang L [--kind K] [--lists DIR]`, answered by the index; false for the whole
// program to answer.
bool FindFromIndex(int argc, char** argv, int& exitCode) {
  if (argc < 3 || std::string_view(argv[1]) != "words" || std::string_view(argv[2]) != "find") return false;
  std::optional<std::string_view> pattern, lang, kind, lists;
  for (int i = 3; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.size() > 1 && a[0] == '-') {
      std::optional<std::string_view>* value = a == "--lang"    ? &lang
                                               : a == "--kind"  ? &kind
                                               : a == "--lists" ? &lists
                                                                : nullptr;
      if (!value || i + 1 >= argc) return false;
      *value = argv[++i];
    } else {
      if (pattern) return false;
      pattern = a;
    }
  }
  if (!pattern || !lang) return false;
  const std::optional<Language> language = ParseLanguage(*lang);
  if (!language || *language == Language::NONE) return false;
  using Generator::WordFilterType;
  const std::string_view k = kind.value_or("base");
  const std::optional<WordFilterType> type = k == "base"   ? WordFilterType::all
                                             : k == "noun" ? WordFilterType::noun
                                             : k == "most" ? std::optional(WordFilterType::most)
                                                           : std::nullopt;
  if (!type) return false;
  const auto printed =
      Generator::WordIndex::Find(std::string(lists.value_or(STRILKA_WORDS_DIR)), *language, *pattern, *type);
  if (!printed) return false;
  WriteAll(STDERR_FILENO, printed->err);
  exitCode = WriteAll(STDOUT_FILENO, printed->out) ? 0 : 1;
  return true;
}

// The whole program: beside this one in a build, in libexec/strilka when installed.
std::string WholeProgram() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string dir(self, static_cast<size_t>(n));
  dir.resize(dir.rfind('/') + 1);
  for (const char* rel : {"strilka-tools-full", "../libexec/strilka/strilka-tools-full"}) {
    const std::string path = dir + rel;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  if (FindFromIndex(argc, argv, exitCode)) return exitCode;
  const std::string whole = WholeProgram();
  if (!whole.empty()) ::execv(whole.c_str(), argv);
  std::fprintf(stderr, "strilka-tools: cannot start %s: %s\n",
               whole.empty() ? "strilka-tools-full (not beside this program)" : whole.c_str(),
               std::strerror(errno));
  return 2;
}

/*
 * Turns parsed arguments into either a word lookup or a job that writes a text file. RunWords is
 * the entry point: find and used answer from the language's lists, index writes the file that can
 * spare find from loading them, and other names go on to Process. Process fills one
 * WordFinderAsset with the input, the save path and the hooks, starts the job that fits the name
 * and waits for it. The functions here report bad options by throwing UsageError and absent input
 * by throwing std::runtime_error; the only value returned as a status is 0.
 */
#include "tools/cli/words.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "model/cross_id.h"
#include "platform/base/text.h"
#include "platform/services/files.h"
#include "tools/generator/word_find.h"
#include "tools/generator/word_index.h"
#include "tools/generator/word_processing.h"
#include "tools/generator/word_text.h"

namespace strilka::cli {

namespace {

using namespace Generator;

constexpr const char* kFindHelp =
    "usage: strilka-tools words find PATTERN --lang UA|EN|RU [--kind base|noun|most] [--used MIN,MAX]\n"
    "                                [--lists DIR]\n"
    "\n"
    "Prints the words of the list that fit PATTERN, one per line, in the list's order. A dot is an open\n"
    "cell; letters match whatever their case. --used keeps words that are answers MIN to MAX times in\n"
    "existing crosswords (a MAX of 100 or more keeps every word). The lists are DIR/WordFinder/\n"
    "words_<LANG>_<kind>.txt (default: the project's); their index words_<LANG>.idx, while it matches\n"
    "them, answers without reading them.\n";
constexpr const char* kIndexHelp =
    "usage: strilka-tools words index --lang UA|EN|RU [--lists DIR]\n"
    "\n"
    "Writes DIR/WordFinder/words_<LANG>.idx from the language's lists: what words find reads instead of\n"
    "the lists while they are the ones it was made from (make wordlists writes it).\n";
constexpr const char* kUsedHelp =
    "usage: strilka-tools words used WORD --lang UA|EN|RU [--lists DIR]\n"
    "\n"
    "Prints how many times WORD is an answer in existing crosswords (the \"used\" list).\n";
constexpr const char* kLettersHelp =
    "usage: strilka-tools words letters IN.txt -o OUT.txt [--verbose]\n"
    "\n"
    "Keeps the lines made only of letters, apostrophes taken out; input order.\n";
constexpr const char* kNounsHelp =
    "usage: strilka-tools words nouns IN.txt... -o OUT.txt --lang UA|EN|RU [--verbose]\n"
    "\n"
    "From tagged dictionaries: the first word of every line holding \"/n\" or \"noun\", letters only,\n"
    "sorted.\n";
constexpr const char* kFlatHelp =
    "usage: strilka-tools words flat IN.txt -o OUT.txt [--verbose]\n"
    "\n"
    "The first word of each line in lower case, a repeat of the line before dropped; input order.\n";
constexpr const char* kRangeHelp =
    "usage: strilka-tools words range IN.txt -o OUT.txt --from HEX --to HEX [--verbose]\n"
    "\n"
    "Keeps the lines whose every character code lies from HEX to HEX (for example 0430 to 044F).\n";
constexpr const char* kSortHelp =
    "usage: strilka-tools words sort IN.txt -o OUT.txt --lang UA|EN|RU [--verbose]\n"
    "\n"
    "Sorts by the language's alphabet, then by length, shortest first.\n";
constexpr const char* kUsedListHelp =
    "usage: strilka-tools words used-list DIR -o OUT.txt --lang UA|EN|RU [--verbose]\n"
    "\n"
    "Every answer of the crossword files (.bytes) under DIR, lower case, once per use, sorted.\n";

// The job's save path carries no extension, so the four characters of ".txt" are cut: run in /w,
// `-o out/a.txt` gives /w/out/a. The ending is matched by exact case, so a.TXT is refused.
std::string OutPath(const Args& a) {
  const std::string o = a.Required("-o");
  if (!o.ends_with(".txt")) throw UsageError("-o must name a .txt file");
  return std::filesystem::absolute(o.substr(0, o.size() - 4)).string();
}

std::string ReadInput(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a path that can't be examined count as no file instead of
  // throwing filesystem_error. A folder fails the test too, with the same message.
  if (!std::filesystem::is_regular_file(path, ec))
    throw std::runtime_error("cannot read " + path + ": no such file");
  return files::ReadText(path);
}

// A bar on standard error while the worker goes, when that is a terminal and the log is not shown.
class Bar {
 public:
  Bar(std::ostream& err, bool show) : err_(err), show_(show) {}
  // Reads drawn_ without the lock, so the worker must be done by now. The 60 blanks cover the
  // longest bar, 47 characters at 100%.
  ~Bar() {
    if (drawn_) err_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
  }
  // The returned hook holds `this`, so the Bar has to outlive each call to it. A hidden bar gives
  // a null hook.
  WordProgress Hook() {
    if (!show_) return nullptr;
    return [this](size_t done, size_t total) {
      std::lock_guard lock(m_);
      const int width = 40;
      // With done 3 of 8 this is 3 * 40 / 8 = 15 marks and 25 blanks, shown as 37%. A total of 0
      // draws a full bar instead of dividing by zero. done must not exceed total, or the count of
      // blanks goes negative.
      const int filled = total ? static_cast<int>(done * width / total) : width;
      err_ << "\r[" << std::string(filled, '#') << std::string(width - filled, ' ') << "] "
           << (total ? done * 100 / total : 100) << "%" << std::flush;
      drawn_ = true;
    };
  }

 private:
  std::ostream& err_;
  bool show_;
  bool drawn_ = false;
  std::mutex m_;
};

int Process(const std::string& name, const Args& a, std::ostream& err) {
  WordFinderAsset asset;
  std::mutex logLock;
  if (a.Flag("--verbose")) {
    asset.hooks.log = [&err, &logLock](const std::string& line) {
      std::lock_guard lock(logLock);
      err << line << "\n";
    };
  }
  // The bar and the log both write to err and would garble each other, so --verbose turns the bar
  // off. The terminal test looks at the process's standard error, not at the stream passed in.
  Bar bar(err, !a.Flag("--verbose") && isatty(STDERR_FILENO));
  asset.hooks.progress = bar.Hook();
  asset.SavePath = OutPath(a);
  const auto& in = a.Positionals();
  // Declared after asset, logLock and bar, and so destroyed before them: the hooks refer to all
  // but the asset itself.
  WordFinderAsset::Job job;
  if (name == "nouns") {
    if (in.empty()) throw UsageError("strilka-tools words nouns IN.txt... -o OUT.txt --lang L");
    asset.language = LanguageOption(a);
    for (const std::string& path : in)
      asset.assets.push_back(ReadInput(path));
    job = asset.Process2Async();
  } else if (name == "used-list") {
    a.ExpectPositionals(1, "strilka-tools words used-list DIR -o OUT.txt --lang L");
    asset.language = LanguageOption(a);
    std::vector<std::string> paths;
    std::error_code ec;
    if (!std::filesystem::is_directory(in[0], ec))
      throw std::runtime_error("cannot read " + in[0] + ": no such folder");
    for (const auto& e : std::filesystem::recursive_directory_iterator(in[0])) {
      if (e.is_regular_file() && e.path().extension() == ".bytes") paths.push_back(e.path().string());
    }
    // Directory iteration has no specified order; sorting hands the job the same sequence on every
    // run.
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) throw std::runtime_error("no crossword files (.bytes) under " + in[0]);
    job = asset.Process5Async(paths);
  } else {
    a.ExpectPositionals(1, std::string("strilka-tools words ") + name + " IN.txt -o OUT.txt");
    if (name == "sort") asset.language = LanguageOption(a);
    if (name == "range") asset.charInterval = {a.Required("--from"), a.Required("--to")};
    asset.source = ReadInput(in[0]);
    // The last arm takes every name not matched earlier, not just sort, so a new file command
    // needs its own branch before it.
    job = name == "letters" ? asset.Process1Async()
          : name == "flat"  ? asset.Process3Async()
          : name == "range" ? asset.Process45Async()
                            : asset.Process4Async();
  }
  job.Wait();
  job.Finish();
  return 0;
}

}  // namespace

Language LanguageOption(const std::string& l) {
  if (l == "UA") return Language::UA;
  if (l == "EN") return Language::EN;
  if (l == "RU") return Language::RU;
  throw UsageError("--lang must be UA, EN or RU");
}

Language LanguageOption(const Args& a) {
  return LanguageOption(a.Required("--lang"));
}

// The fallback passes through the same checks as a typed value, so it must also be base, noun or
// most. Note that base selects WordFilterType::all.
WordFilterType KindOption(const Args& a, const std::string& fallback) {
  const std::string kind = a.Value("--kind").value_or(fallback);
  if (kind == "base") return WordFilterType::all;
  if (kind == "noun") return WordFilterType::noun;
  if (kind == "most") return WordFilterType::most;
  throw UsageError("--kind must be base, noun or most");
}

// The folder has to be set before Load. Warnings stay in `find` for the caller to print.
void LoadLists(const Args& a, WordFind& find, Language language) {
  find.folder = a.Value("--lists").value_or(STRILKA_WORDS_DIR);
  find.Load(language);
}

// Built on the first call and kept until the program ends, so the reference stays valid. Each name
// must match the strings RunWords and Process compare against.
const std::vector<WordsCommand>& WordsCommands() {
  static const std::vector<WordsCommand> commands = {
      {"find", kFindHelp, {"--lang", "--kind", "--used", "--lists"}, {}},
      {"used", kUsedHelp, {"--lang", "--lists"}, {}},
      {"index", kIndexHelp, {"--lang", "--lists"}, {}},
      {"letters", kLettersHelp, {"-o"}, {"--verbose"}},
      {"nouns", kNounsHelp, {"-o", "--lang"}, {"--verbose"}},
      {"flat", kFlatHelp, {"-o"}, {"--verbose"}},
      {"range", kRangeHelp, {"-o", "--from", "--to"}, {"--verbose"}},
      {"sort", kSortHelp, {"-o", "--lang"}, {"--verbose"}},
      {"used-list", kUsedListHelp, {"-o", "--lang"}, {"--verbose"}},
  };
  return commands;
}

int RunWords(const std::string& name, const Args& a, std::ostream& out, std::ostream& err) {
  if (name == "find" || name == "used") {
    a.ExpectPositionals(1, std::string("strilka-tools words ") + name +
                               (name == "find" ? " PATTERN" : " WORD") + " --lang L");
    const Language language = LanguageOption(a);
    WordFilter filter;
    filter.language = language;
    filter.type = KindOption(a, "base");
    if (auto used = a.Value("--used")) {
      // Splits at the first comma: "0,3" gives x = 0 and y = 3, while in "1,2,3" the second part
      // is "2,3" and goes to ParseInt whole.
      const size_t comma = used->find(',');
      if (comma == std::string::npos) throw UsageError("--used takes MIN,MAX, for example 0,3");
      filter.wasUsed = {ParseInt(used->substr(0, comma), "--used MIN", 0, 1000000),
                        ParseInt(used->substr(comma + 1), "--used MAX", 0, 1000000)};
    }
    const std::string folder = a.Value("--lists").value_or(STRILKA_WORDS_DIR);
    // The index is asked only when no upper limit on uses applies: a MAX of 3 goes straight to the
    // lists, 100 tries the index first. An empty result falls through to the lists.
    if (name == "find" && filter.wasUsed.y >= 100) {
      if (auto printed = WordIndex::Find(folder, language, a.Positionals()[0], filter.type)) {
        err << printed->err;
        out << printed->out;
        return 0;
      }
    }
    WordFind find;
    LoadLists(a, find, language);
    // Warnings go to err, which leaves only words or the count on out.
    for (const std::string& w : find.warnings)
      err << "warning: " << w << "\n";
    const std::u16string pattern = text::Utf8ToUtf16(a.Positionals()[0]);
    if (name == "used") {
      out << find.UsedTimes(pattern, filter) << "\n";
      return 0;
    }
    for (const std::u16string& w : find.Select(pattern, filter))
      out << text::Utf16ToUtf8(w) << "\n";
    return 0;
  }
  if (name == "index") {
    a.ExpectPositionals(0, "strilka-tools words index --lang L");
    WordFind find;
    // Only the folder is set here, without the Load that LoadLists does; `find` goes to Write as
    // it is, and its warnings are read afterwards.
    find.folder = a.Value("--lists").value_or(STRILKA_WORDS_DIR);
    WordIndex::Write(find, LanguageOption(a));
    for (const std::string& w : find.warnings)
      err << "warning: " << w << "\n";
    return 0;
  }
  return Process(name, a, err);
}

}  // namespace strilka::cli

#include "tools/cli/catalogue.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "model/cross_id.h"
#include "platform/services/files.h"
#include "tools/cli/args.h"
#include "tools/cli/maker.h"
#include "tools/cli/words.h"
#include "tools/generator/word_processing.h"
#include "tools/generator/word_text.h"

namespace strilka::cli {

using namespace Generator;

const char* const kCatalogueHelp =
    "usage: strilka-tools catalogue build [--lang L]... [--stage STAGE]... [--count N] [--bucket DIR]\n"
    "                                     [--info FILE]\n"
    "\n"
    "Fills the bucket (default: the bundled content/) up to N crosswords (default 10) per stage of each\n"
    "language (default UA, EN and RU) and stage (default all four), generating the missing numbers after "
    "those already there, and\n"
    "writes the stage list (default: assets/init/Info_Init.json) and the word lists' used lists to match;\n"
    "each crossword prefers words the ones before it did not use. A stage whose next crossword\n"
    "cannot be made is reported and keeps what it has.\n";

int CatalogueBuild(const Args& a, std::ostream& out, std::ostream& err) {
  a.ExpectPositionals(0, "strilka-tools catalogue build [--lang L]... [--count N]");
  std::vector<Language> languages;
  for (const std::string& l : a.Values("--lang")) {
    languages.push_back(LanguageOption(l));
  }
  if (languages.empty()) languages = {Language::UA, Language::EN, Language::RU};
  std::vector<Stage> stages;
  for (const std::string& name : a.Values("--stage"))
    stages.push_back(StageOption(name));
  if (stages.empty()) stages = {Stage::Easy, Stage::Normal, Stage::Hard, Stage::Extra};
  const int count = ParseInt(a.Value("--count").value_or("10"), "--count", 1, 9999);
  const std::string bucket = a.Value("--bucket").value_or(STRILKA_CONTENT_DIR);
  const std::string infoPath =
      a.Value("--info").value_or(std::string(STRILKA_ASSETS_DIR) + "/init/Info_Init.json");
  auto present = [&](Language l, Stage st) {
    int n = 0;
    while (std::filesystem::exists(bucket + "/Crosswords/" + std::string(LanguageName(l)) + "/" +
                                   std::string(StageName(st)) + "/" + CrossId(l, st, n).FileName() +
                                   ".bytes"))
      ++n;
    return n;
  };
  int failures = 0;
  for (Language l : languages) {
    WordFind find;
    find.folder = STRILKA_WORDS_DIR;
    find.Load(l);
    ClueLexicon clues;
    clues.Load(std::string(STRILKA_WORDS_DIR) + "/content-src/clues/" + std::string(LanguageName(l)) +
               ".tsv");
    const PictureLexicon pictures = LoadPictures(l);
    for (Stage st : stages) {
      const std::string folder =
          bucket + "/Crosswords/" + std::string(LanguageName(l)) + "/" + std::string(StageName(st));
      std::filesystem::create_directories(folder);
      ClueFitter fitter(l, st);
      for (int n = present(l, st); n < count; ++n) {
        MakeOptions o;
        o.language = l;
        o.stage = st;
        o.number = n;
        o.pictures = &pictures;
        // Many layouts tried briefly: a layout that does not fill soon seldom fills at all. A number
        // that none of them fills gets fresh layouts twice more before the stage stops there.
        o.secondsPerLayout = 2;
        o.layouts = 30;
        // So does one whose clues do not all fit their cells; the best of the rounds is kept.
        Made made;
        for (int round = 0; round < 3; ++round) {
          o.seed = static_cast<uint64_t>(n + 1 + 1000 * round);
          Made next = MakeOne(o, find, clues, fitter);
          if (!next.crossword || !CheckCrossword(*next.crossword, find, clues).empty()) continue;
          if (!made.crossword || next.unfit.size() < made.unfit.size()) made = std::move(next);
          if (made.unfit.empty()) break;
        }
        const std::string name = CrossId(l, st, n).FileName();
        if (!made.crossword) {  // the rounds keep only crosswords that pass the check
          err << "error: " << name << ": no layout of " << made.report.layoutsTried << " could be filled; "
              << StageName(st) << " keeps " << n << "\n";
          ++failures;
          break;
        }
        WriteCrossword(*made.crossword, folder + "/" + name + ".bytes", pictures);
        // The next crossword prefers words this one did not use.
        for (const Word& w : made.crossword->words) {
          const std::u16string answer = Lower(w.Value());
          auto& uses = find.Data(l)->wordsUses;
          if (answer.size() < uses.size()) ++uses[answer.size()][answer];
        }
        out << name << ": " << made.crossword->words.size() << " answers, "
            << static_cast<int>(made.report.seconds * 1000) << " ms"
            << (made.unfit.empty() ? "" : ", " + std::to_string(made.unfit.size()) + " clues too long")
            << "\n"
            << std::flush;
      }
    }
  }
  // The used lists: the answers of the bucket as it now is.
  for (Language l : languages) {
    const std::string lang(LanguageName(l));
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(bucket + "/Crosswords/" + lang)) {
      if (e.is_regular_file() && e.path().extension() == ".bytes") paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    files::WriteAtomic(std::string(STRILKA_WORDS_DIR) + "/" + WordFind::FileName(l, "used"),
                       JoinLines(UsedAnswers(paths, l, {})));
  }
  // The stage list: what the bucket now holds, for every language.
  nlohmann::ordered_json info = {{"array", nlohmann::ordered_json::array()}};
  for (Language l : {Language::UA, Language::EN, Language::RU}) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::array();
    for (Stage st : {Stage::Easy, Stage::Normal, Stage::Hard, Stage::Extra})
      counts.push_back(present(l, st));
    info["array"].push_back({{"language", static_cast<int>(l)}, {"stageInfo", counts}});
  }
  files::WriteAtomic(infoPath, info.dump() + "\n");
  out << "stage list written to " << infoPath << "\n";
  return failures ? 1 : 0;
}

}  // namespace strilka::cli

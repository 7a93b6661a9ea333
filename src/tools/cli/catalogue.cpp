/*
 * Fills a bucket with new crosswords until each chosen stage has the wanted number, then brings
 * the lists that describe the bucket up to date. For each language it loads the words, clues,
 * pictures and gate lists once, and counts the answers and crosswords already there. Each new
 * crossword is added to those same counts as soon as it is written, so every later one, in this
 * stage or the next, is made and checked against it. The order of stages and numbers therefore
 * affects the result.
 */
#include "tools/cli/catalogue.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#include "model/converter.h"
#include "model/cross_id.h"
#include "model/res_helper.h"
#include "platform/base/text.h"
#include "platform/services/files.h"
#include "tools/cli/args.h"
#include "tools/cli/maker.h"
#include "tools/cli/words.h"
#include "tools/generator/catalogue_files.h"
#include "tools/generator/gates.h"
#include "tools/generator/word_processing.h"
#include "tools/generator/word_text.h"

namespace strilka::cli {

using namespace Generator;

const char* const kCatalogueHelp =
    "usage: strilka-tools catalogue build [--lang L]... [--stage STAGE]... [--count N] [--bucket DIR]\n"
    "                                     [--info FILE] [--seconds S] [--rounds R] [--sources S,...]\n"
    "\n"
    "Fills the bucket (default: the bundled content/) up to N crosswords (default 10) per stage of each\n"
    "language (default UA, EN and RU) and stage (default all four): the missing numbers first, never over a\n"
    "file that is there. Every crossword passes the gates that bucket check applies; each prefers words\n"
    "the bucket's other crosswords did not use. A stage whose next crossword cannot be made is reported\n"
    "and keeps what it has (each of its layouts gets S seconds to fill, default 2; R rounds of 100 fresh\n"
    "layouts, default 3). --sources keeps only the clues of those sources (e.g. team: the team's own).\n"
    "The stage list (--info, "
    "or for the bundled bucket assets/init/Info_Init.json)\n"
    "is written to match; the word lists' used lists only for the bundled bucket, which they describe.\n";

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
  const int secondsPerLayout = ParseInt(a.Value("--seconds").value_or("2"), "--seconds", 1, 600);
  const int rounds = ParseInt(a.Value("--rounds").value_or("3"), "--rounds", 1, 99);
  const std::string bucket = a.Value("--bucket").value_or(STRILKA_CONTENT_DIR);
  std::vector<std::string> sources;
  if (auto list = a.Value("--sources")) {
    // Empty entries are skipped: "team,,a" gives "team" and "a". The last entry ends at the size
    // of the text, which puts `from` one past it and stops the loop.
    for (size_t from = 0; from <= list->size();) {
      const size_t comma = std::min(list->find(',', from), list->size());
      if (comma > from) sources.push_back(list->substr(from, comma - from));
      from = comma + 1;
    }
    if (sources.empty()) throw UsageError("--sources wants a list of clue sources");
  }
  // The repository's stage list and used lists describe the bundled bucket: another bucket's build
  // leaves them alone unless told where its stage list goes.
  const bool bundled = SameFolder(bucket, STRILKA_CONTENT_DIR);
  // Stays empty for another bucket without --info, and then no stage list is written.
  std::optional<std::string> infoPath = a.Value("--info");
  if (!infoPath && bundled) infoPath = std::string(STRILKA_ASSETS_DIR) + "/init/Info_Init.json";
  int failures = 0;
  for (Language l : languages) {
    WordFind find;
    find.folder = STRILKA_WORDS_DIR;
    find.Load(l);
    // The uses that steer the fill are this bucket's own.
    const std::vector<std::string> existing = LanguageFiles(bucket, l);
    // A reference into the data of `find`, so the counts changed here and after each new crossword
    // are the ones MakeOne gets to see.
    auto& uses = find.Data(l)->wordsUses;
    for (auto& length : uses)
      length.clear();
    for (const std::string& answer : UsedAnswers(existing, l, {})) {
      // The table is indexed by word length, so the length must be in letters: a Cyrillic word of
      // four letters is 8 bytes in UTF-8 but 4 units in UTF-16. Words longer than the table are
      // not counted.
      const std::u16string w = text::Utf8ToUtf16(answer);
      if (w.size() < uses.size()) ++uses[w.size()][w];
    }
    ClueLexicon clues;
    clues.Load(std::string(STRILKA_WORDS_DIR) + "/content-src/clues/" + std::string(LanguageName(l)) +
               ".tsv");
    // Without --sources the clues of every source stay.
    if (!sources.empty()) clues.KeepSources(sources);
    const PictureLexicon pictures = LoadPictures(l);
    const GateLists lists = LoadGateLists(l, STRILKA_WORDS_DIR);
    // One tally for all stages of the language; it starts from every crossword in the bucket,
    // including stages not being built.
    CatalogueTally tally;
    for (const std::string& path : existing)
      tally.Add(CrosswordOf(Converter::CrossFromBytes(files::ReadBytes(path))));
    for (Stage st : stages) {
      const std::string folder = StageFolder(bucket, l, st);
      std::filesystem::create_directories(folder);
      // Made anew for each stage and gone before the next one is made, so two never exist at once.
      // The gates refer to it, so it must outlive them.
      ClueFitter fitter(l, st);
      GateContext gates;
      gates.lists = &lists;
      gates.pictures = &pictures;
      gates.clueFits = [&fitter](const std::string& clue, Vec2i area) { return fitter(clue, area); };
      gates.others = &tally;
      int have = 0;
      // Counts all the numbers first, so that files beyond a gap are included in `have`.
      for (int n = 0; n < 9999; ++n)
        have += Present(bucket, l, st, n);
      // Gaps are filled before new numbers are added. With 0 and 2 present and a count of 4,
      // `have` starts at 2; the loop makes 1, passes over 2, makes 3 and stops.
      for (int n = 0; n < 9999 && have < count; ++n) {
        if (Present(bucket, l, st, n)) continue;
        MakeOptions o;
        o.language = l;
        o.stage = st;
        o.number = n;
        o.pictures = &pictures;
        o.gates = &gates;
        // Many layouts tried: the fill proves most of those it cannot fill within a fraction of a second. A
        // number that none of them fills gets fresh layouts in the next rounds before the stage stops there.
        o.secondsPerLayout = secondsPerLayout;
        o.layouts = 100;
        Made made;
        int tried = 0;
        std::string broken;
        // Ends at the first crossword that passes. The seed depends only on the number, the round
        // and the language, so a repeated run starts from the same seeds: number 4 in round 2 gets
        // 2005 plus the language's share.
        for (int round = 0; round < rounds && !made.crossword; ++round) {
          // Each language its own layouts.
          o.seed = static_cast<uint64_t>(n + 1 + 1000 * round + 100000 * static_cast<int>(l));
          Made next = MakeOne(o, find, clues, fitter);
          tried += next.report.layoutsTried;
          if (!next.crossword) continue;
          // A filled crossword is checked again as a whole; empty text means it passed. Otherwise
          // the text is kept for the error message below, and the next round tries again.
          broken = CheckCrossword(*next.crossword, find, clues, nullptr, &gates);
          if (broken.empty()) made = std::move(next);
        }
        const std::string name = CrossId(l, st, n).FileName();
        if (!made.crossword) {  // the rounds keep only crosswords that pass the check
          err << "error: " << name << ": no layout of " << tried << " could be filled through the gates; "
              << StageName(st) << " keeps " << have << "\n"
              << broken;
          ++failures;
          // Gives up this stage only; the other stages and languages still get their turn.
          break;
        }
        WriteCrossword(*made.crossword, folder + "/" + name + ".bytes", pictures);
        ++have;
        // Added after the check, so that the crossword is not compared with itself.
        tally.Add(*made.crossword);
        // The next crossword prefers words this one did not use.
        for (const Word& w : made.crossword->words) {
          const std::u16string answer = Lower(w.Value());
          if (answer.size() < uses.size()) ++uses[answer.size()][answer];
        }
        out << name << ": " << made.crossword->words.size() << " answers, "
            << static_cast<int>(made.report.seconds * 1000) << " ms\n"
            << std::flush;
      }
    }
  }
  // The used lists: the answers of the bundled bucket as it now is.
  if (bundled) {
    // Only the languages of this run are rewritten, and only after all their stages are done.
    for (Language l : languages)
      WriteUsedList(bucket, l, STRILKA_WORDS_DIR);
  }
  // The stage list: what the bucket now holds, for every language.
  if (infoPath) {
    WriteStageList(bucket, *infoPath);
    out << "stage list written to " << *infoPath << "\n";
  } else {
    out << "stage list not written (the bucket is not the bundled one; --info FILE writes one)\n";
  }
  // A stage that fell short makes the exit code 1, but the crosswords made and the lists are
  // already written and stay.
  return failures ? 1 : 0;
}

}  // namespace strilka::cli

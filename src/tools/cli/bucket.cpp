/*
 * Checks a folder of crossword files and serves such a folder over local HTTP. The check walks the
 * files once, reporting each problem as it is met and collecting two things on the way: the
 * numbers found for each language and stage, and the crosswords fit for the gates. The gates then
 * run over the second, and the stage list is compared with the first. All findings go through one
 * callback that prints and counts them, and the count decides the exit code.
 */
#include "tools/cli/bucket.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <tuple>

#include "model/converter.h"
#include "model/cross_id.h"
#include "model/crossword.h"
#include "model/pack.h"
#include "model/picture_set.h"
#include "model/res_helper.h"
#include "platform/services/files.h"
#include "tools/cli/args.h"
#include "tools/cli/maker.h"
#include "tools/generator/clues.h"
#include "tools/generator/gates.h"

namespace strilka::cli {

const char* const kBucketCheckHelp =
    "usage: strilka-tools bucket check [DIR] [--info FILE] [--files-only]\n"
    "\n"
    "Walks a crossword bucket (default: the bundled content/) and reports every file whose place, name or\n"
    "content is wrong, every crossword that breaks a gate of a shipped crossword (too few answers for its\n"
    "stage, letters under 55 %, an empty clue, a picture off a square area or not its answer's, a blocked\n"
    "word, a clue sharing its answer's root, a word not of the language, a rare word on Easy or Normal, a\n"
    "clue that does not fit its cell at 540 x 960, a repeat within the crossword or across the language's\n"
    "crosswords, a picture shown twice in a stage), and every count of the stage list (default: "
    "assets/init/Info_Init.json) the bucket does\n"
    "not bear out. --files-only leaves the gates out. Exit 1 when anything is wrong.\n";

const char* const kBucketServeHelp =
    "usage: strilka-tools bucket serve [DIR] --port N\n"
    "\n"
    "Serves a crossword bucket (default: the bundled content/) over HTTP on 127.0.0.1:N until stopped.\n";

namespace {

namespace fs = std::filesystem;

// One line per file whose place, name or content is wrong and per count the stage list gets wrong,
// then a summary; 0 when the bucket is sound, 1 otherwise.
// The bucket's readable crosswords by language, stage and number: the order catalogue build makes them in.
using Readable = std::map<std::tuple<Language, Stage, int, std::string>, Crossword>;

// Every gate of a shipped crossword over the bucket's crosswords, a language at a time, so that a repeat
// across the catalogue is named at the crossword made later.
void CheckGatesOf(const Readable& crosswords,
                  const std::function<void(const std::string&, const std::string&)>& problem) {
  // The languages are handled one after another, and one with no crosswords is skipped before its
  // word lists and pictures are loaded.
  for (Language language : {Language::UA, Language::EN, Language::RU}) {
    if (std::none_of(crosswords.begin(), crosswords.end(),
                     [&](const auto& c) { return std::get<0>(c.first) == language; }))
      continue;
    const Generator::GateLists lists = Generator::LoadGateLists(language, STRILKA_WORDS_DIR);
    const Generator::PictureLexicon pictures = LoadPictures(language);
    // A fresh tally for each language: repeats count only among crosswords of the same language.
    Generator::CatalogueTally tally;
    // One board view at a time in a process: a fitter for the stage in hand.
    std::unique_ptr<ClueFitter> fitter;
    std::optional<Stage> fitted;
    for (const auto& [key, crossword] : crosswords) {
      if (std::get<0>(key) != language) continue;
      const std::string& where = std::get<3>(key);
      // The map is sorted by language, then stage, so crosswords of one stage come together and
      // the fitter is rebuilt only when the stage changes. `fitted` starts empty, so the first
      // crossword always builds one.
      if (fitted != crossword.difficulty()) {
        // Without this reset the new fitter would be built while the old one was still alive, as
        // the assignment frees the old one last.
        fitter.reset();
        fitter = std::make_unique<ClueFitter>(language, crossword.difficulty());
        fitted = crossword.difficulty();
      }
      Generator::GateContext gates;
      gates.lists = &lists;
      gates.pictures = &pictures;
      // Captures the fitter by reference, which holds because `gates` lives no longer than this
      // pass of the loop.
      gates.clueFits = [&](const std::string& clue, Vec2i area) { return (*fitter)(clue, area); };
      gates.others = &tally;
      // The gates answer with text, one broken gate a line; each line becomes a problem of its
      // own, and empty text gives none.
      std::istringstream lines(Generator::CheckGates(crossword, gates));
      for (std::string line; std::getline(lines, line);)
        problem(where, line);
      // Added only after its own check, or the crossword would be found repeating itself. When
      // numbers 2 and 7 of a stage share a word, 7 is therefore the one reported.
      tally.Add(crossword, where);
    }
  }
}

// Returns 0 only when no problem was counted. A missing Crosswords folder, a stage list that
// cannot be read or an exception from the gates ends the check at once with 1 and no summary line.
int CheckBucket(const std::string& dir, const std::string& infoFile, bool gates, std::ostream& out,
                std::ostream& err) {
  int problems = 0, files = 0;
  auto problem = [&](const std::string& where, const std::string& what) {
    err << "error: " << where << ": " << what << "\n";
    ++problems;
  };
  // language, stage → the numbers present
  std::map<std::pair<Language, Stage>, std::set<int>> present;
  Readable readable;
  const fs::path root = fs::path(dir) / "Crosswords";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    err << "error: " << dir << ": no Crosswords folder\n";
    return 1;
  }
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    ++files;
    // Taken relative to `dir`, not `root`, so "Crosswords" is the first of the four parts and the
    // language and stage are parts 1 and 2.
    const fs::path rel = fs::relative(it->path(), dir);
    const std::string where = rel.string();
    std::vector<std::string> parts;
    for (const auto& p : rel)
      parts.push_back(p.string());
    if (parts.size() != 4 || rel.extension() != ".bytes") {
      problem(where, "not a crossword file's place (Crosswords/<LANG>/<Stage>/<name>.bytes)");
      continue;
    }
    std::optional<Language> language = ParseLanguage(parts[1]);
    std::optional<Stage> stage;
    for (int s = 0; s < kStageCount; ++s) {
      if (StageName(static_cast<Stage>(s)) == parts[2]) stage = static_cast<Stage>(s);
    }
    // NONE can be parsed but has no crosswords, so it is refused like an unknown name.
    if (!language || *language == Language::NONE) {
      problem(where, "unknown language " + parts[1]);
      continue;
    }
    if (!stage) {
      problem(where, "unknown stage " + parts[2]);
      continue;
    }
    const std::string stem = rel.stem().string();
    const std::string prefix =
        std::string(LanguageName(*language)) + "_" + std::string(StageName(*stage)) + "_";
    // Stays -1 unless the rest of the name after the prefix is one to four digits; that limit also
    // keeps stoi within range.
    int number = -1;
    if (stem.rfind(prefix, 0) == 0 && stem.size() > prefix.size() && stem.size() - prefix.size() <= 4 &&
        stem.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
      number = std::stoi(stem.substr(prefix.size()));
    }
    // The name is built again from the number and compared, so a spelling that FileName would not
    // give itself is refused even when its digits can be read.
    if (number < 0 || CrossId(*language, *stage, number).FileName() != stem) {
      problem(where, "the name does not fit its folder (expected " + prefix + "<number>)");
      continue;
    }
    // From here on a file can have several problems, and each is reported. One that cannot be
    // unpacked skips the insert into `present`, so a stage list that counts its number is reported
    // as well.
    try {
      Crossword crossword;
      std::shared_ptr<PictureSet> pictures;
      ResHelper::UnpackCrossword(files::ReadBytes(it->path().string()), crossword, pictures);
      if (crossword.name != stem) problem(where, "holds the crossword " + crossword.name);
      if (crossword.size != Crossword::sizes[static_cast<size_t>(*stage)]) {
        problem(where, "its board is not the size of a " + std::string(StageName(*stage)) + " board");
      }
      for (const std::string& name : pictures->Names()) {
        const Picture* p = pictures->Get(name);
        if (!p || !p->HasPixels()) problem(where, "its picture \"" + name + "\" cannot be decoded");
      }
      // A crossword with the wrong name or board size has been reported already and is kept from
      // the gates. The crossword is moved away here, so nothing below may use it.
      if (crossword.name == stem && crossword.size == Crossword::sizes[static_cast<size_t>(*stage)])
        readable.emplace(std::tuple{*language, *stage, number, where}, std::move(crossword));
    } catch (const std::exception& e) {
      problem(where, std::string("cannot be read: ") + e.what());
      continue;
    }
    // The number counts as present even when the content had problems, so that one bad file is not
    // reported as missing too.
    present[{*language, *stage}].insert(number);
  }
  if (gates) {
    try {
      CheckGatesOf(readable, problem);
    } catch (const std::exception& e) {
      err << "error: " << e.what() << "\n";
      return 1;
    }
  }
  // The stage list the game starts with must name exactly the crosswords there are.
  std::vector<InfoElement> info;
  try {
    info = Converter::FromJsonArray<InfoElement>(files::ReadText(infoFile));
  } catch (const std::exception& e) {
    err << "error: " << infoFile << ": " << e.what() << "\n";
    return 1;
  }
  // Goes through every language and stage, not just those found, so that a count for an empty or
  // absent folder is noticed.
  for (int l = 1; l <= 3; ++l) {
    const auto language = static_cast<Language>(l);
    const InfoElement* element = nullptr;
    for (const auto& e : info) {
      if (e.language == language) element = &e;
    }
    for (int s = 0; s < kStageCount; ++s) {
      const auto stage = static_cast<Stage>(s);
      // A language missing from the list counts as 0, which makes each of its files a problem.
      const int count = element ? element->stageInfo[static_cast<size_t>(s)] : 0;
      // The lookup adds an empty set for a pair with no files, so the loops below need no special
      // case.
      const std::set<int>& have = present[{language, stage}];
      const std::string what = std::string(LanguageName(language)) + " " + std::string(StageName(stage));
      // Numbers must run from 0 to count - 1 without gaps. With a count of 3 and the files 0, 1
      // and 4, this loop reports 2 as missing and the next one reports 4 as beyond the count.
      for (int n = 0; n < count; ++n) {
        if (!have.contains(n))
          problem(infoFile, what + " counts " + std::to_string(count) + " but number " + std::to_string(n) +
                                " is not in the bucket");
      }
      for (int n : have) {
        if (n >= count)
          problem(infoFile,
                  what + " counts " + std::to_string(count) + ", the bucket has number " + std::to_string(n));
      }
    }
  }
  out << files << " files, " << problems << " problems\n";
  return problems ? 1 : 0;
}

// Serves `dir` on 127.0.0.1:`port` until stopped; 1 when the port cannot be taken.
int ServeBucket(const std::string& dir, int port, std::ostream& out, std::ostream& err) {
  // The port is bound before the address is announced, so the line appears only once the port is
  // taken, and std::endl pushes it out before the call that blocks until the server stops.
  httplib::Server server;
  if (!server.set_mount_point("/", dir)) {
    err << "error: " << dir << ": no such folder\n";
    return 1;
  }
  if (!server.bind_to_port("127.0.0.1", port)) {
    err << "error: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  out << "serving " << dir << " at http://127.0.0.1:" << port
      << "/ (the game: --set storage.bucket=http://127.0.0.1:" << port << ")" << std::endl;
  server.listen_after_bind();
  return 0;
}

}  // namespace

int BucketCheck(const Args& a, std::ostream& out, std::ostream& err) {
  if (a.Positionals().size() > 1) throw UsageError("strilka-tools bucket check [DIR] [--info FILE]");
  const std::string dir = a.Positionals().empty() ? STRILKA_CONTENT_DIR : a.Positionals()[0];
  // The gates are on unless --files-only is given; without --info the counts are compared with the
  // stage list among the assets, whatever folder is checked.
  return CheckBucket(dir,
                     a.Value("--info").value_or(std::string(STRILKA_ASSETS_DIR) + "/init/Info_Init.json"),
                     !a.Flag("--files-only"), out, err);
}

int BucketServe(const Args& a, std::ostream& out, std::ostream& err) {
  if (a.Positionals().size() > 1) throw UsageError("strilka-tools bucket serve [DIR] --port N");
  const std::string port = a.Value("--port").value_or("");
  // The order of the tests matters: stoi is reached only with one to five digits, so it can
  // neither throw nor overflow. "70000" gets that far and fails the range test.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(port) < 1 || std::stoi(port) > 65535) {
    throw UsageError("--port must be a whole number from 1 to 65535");
  }
  return ServeBucket(a.Positionals().empty() ? STRILKA_CONTENT_DIR : a.Positionals()[0], std::stoi(port), out,
                     err);
}

}  // namespace strilka::cli

#include "tools/cli/bucket.h"

#include <httplib.h>

#include <filesystem>
#include <map>
#include <set>

#include "model/converter.h"
#include "model/cross_id.h"
#include "model/crossword.h"
#include "model/pack.h"
#include "model/picture_set.h"
#include "model/res_helper.h"
#include "platform/services/files.h"

namespace strilka::cli {
namespace fs = std::filesystem;

int CheckBucket(const std::string& dir, const std::string& infoFile, std::ostream& out, std::ostream& err) {
  int problems = 0, files = 0;
  auto problem = [&](const std::string& where, const std::string& what) {
    err << "error: " << where << ": " << what << "\n";
    ++problems;
  };
  // language, stage → the numbers present
  std::map<std::pair<Language, Stage>, std::set<int>> present;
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
    int number = -1;
    if (stem.rfind(prefix, 0) == 0 && stem.size() > prefix.size() && stem.size() - prefix.size() <= 4 &&
        stem.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
      number = std::stoi(stem.substr(prefix.size()));
    }
    if (number < 0 || CrossId(*language, *stage, number).FileName() != stem) {
      problem(where, "the name does not fit its folder (expected " + prefix + "<number>)");
      continue;
    }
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
    } catch (const std::exception& e) {
      problem(where, std::string("cannot be read: ") + e.what());
      continue;
    }
    present[{*language, *stage}].insert(number);
  }
  // The stage list the game starts with must name exactly the crosswords there are.
  std::vector<InfoElement> info;
  try {
    info = Converter::FromJsonArray<InfoElement>(files::ReadText(infoFile));
  } catch (const std::exception& e) {
    err << "error: " << infoFile << ": " << e.what() << "\n";
    return 1;
  }
  for (int l = 1; l <= 3; ++l) {
    const auto language = static_cast<Language>(l);
    const InfoElement* element = nullptr;
    for (const auto& e : info) {
      if (e.language == language) element = &e;
    }
    for (int s = 0; s < kStageCount; ++s) {
      const auto stage = static_cast<Stage>(s);
      const int count = element ? element->stageInfo[static_cast<size_t>(s)] : 0;
      const std::set<int>& have = present[{language, stage}];
      const std::string what = std::string(LanguageName(language)) + " " + std::string(StageName(stage));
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

int ServeBucket(const std::string& dir, int port, std::ostream& out, std::ostream& err) {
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

}  // namespace strilka::cli

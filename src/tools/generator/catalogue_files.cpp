/*
 * Finds and counts the crossword files of a bucket and writes the stage list and used lists from
 * them. What is on disk is the only record: nothing is cached, so both lists have to be written
 * after the crosswords they describe are saved or removed. ListsOf gives the path WriteStageList
 * takes and the folder WriteUsedList takes.
 */
#include "tools/generator/catalogue_files.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/services/files.h"
#include "tools/generator/word_find.h"
#include "tools/generator/word_processing.h"

namespace strilka::Generator {

std::string StageFolder(const std::string& bucket, Language language, Stage stage) {
  return bucket + "/Crosswords/" + std::string(LanguageName(language)) + "/" + std::string(StageName(stage));
}

std::string CrosswordPlace(const std::string& bucket, Language language, Stage stage, int number) {
  return StageFolder(bucket, language, stage) + "/" + CrossId(language, stage, number).FileName() + ".bytes";
}

bool Present(const std::string& bucket, Language language, Stage stage, int number) {
  return std::filesystem::exists(CrosswordPlace(bucket, language, stage, number));
}

// Stops at the first gap: with 0, 1 and 3 on disk the count is 2. LanguageFiles has no such limit,
// so 3 still adds to the used list.
int Counted(const std::string& bucket, Language language, Stage stage) {
  int n = 0;
  while (Present(bucket, language, stage, n))
    ++n;
  return n;
}

std::vector<std::string> LanguageFiles(const std::string& bucket, Language language) {
  std::vector<std::string> paths;
  const std::string folder = bucket + "/Crosswords/" + std::string(LanguageName(language));
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return paths;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".bytes") paths.push_back(it->path().string());
  }
  // A directory walk has no fixed order; sorting makes the result repeatable. The order is by
  // characters, so _10 comes before _2.
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  // The test above fails for a path that does not exist, while weakly_canonical resolves the part
  // that does and normalises the rest. Each call resets ec, so it is checked after both.
  const auto ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

std::string StageList(const std::string& bucket) {
  nlohmann::ordered_json info = {{"array", nlohmann::ordered_json::array()}};
  for (Language l : {Language::UA, Language::EN, Language::RU}) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::array();
    // A count's place in stageInfo stands for its stage, so this order must stay.
    for (Stage st : {Stage::Easy, Stage::Normal, Stage::Hard, Stage::Extra})
      counts.push_back(Counted(bucket, l, st));
    info["array"].push_back({{"language", static_cast<int>(l)}, {"stageInfo", counts}});
  }
  return info.dump() + "\n";
}

void WriteStageList(const std::string& bucket, const std::string& path) {
  files::WriteAtomic(path, StageList(bucket));
}

void WriteUsedList(const std::string& bucket, Language language, const std::string& words) {
  const std::string path = words + "/" + WordFind::FileName(language, "used");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The answers are gathered before WriteAtomic is called, so a throw there leaves the old list as
  // it was.
  files::WriteAtomic(path, JoinLines(UsedAnswers(LanguageFiles(bucket, language), language, {})));
}

CatalogueLists ListsOf(const std::string& bucket, const std::string& bundledBucket, const std::string& repo,
                       const std::string& assets) {
  if (SameFolder(bucket, bundledBucket)) return {assets + "/init/Info_Init.json", repo};
  return {bucket + "/Info_Init.json", bucket};
}

}  // namespace strilka::Generator

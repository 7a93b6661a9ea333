#pragma once

// The bucket's files as `catalogue build` keeps them: a crossword's place, the numbers a stage list can
// count, and the stage list and used lists written from what the bucket holds. The studio's catalogue
// browser saves through the same steps, so the two never write them differently.

#include <optional>
#include <string>
#include <vector>

#include "model/cross_id.h"

namespace strilka::Generator {

// <bucket>/Crosswords/<LANG>/<Stage>
std::string StageFolder(const std::string& bucket, Language language, Stage stage);
// <bucket>/Crosswords/<LANG>/<Stage>/<LANG>_<Stage>_<n>.bytes
std::string CrosswordPlace(const std::string& bucket, Language language, Stage stage, int number);
bool Present(const std::string& bucket, Language language, Stage stage, int number);
// The numbers from 0 that are all there: what the stage list can count.
int Counted(const std::string& bucket, Language language, Stage stage);
// Every crossword file of a language in the bucket, in name order.
std::vector<std::string> LanguageFiles(const std::string& bucket, Language language);
// Also for a folder not made yet (the bundled bucket emptied for a fresh build).
bool SameFolder(const std::string& a, const std::string& b);

// The stage list of what the bucket holds, for every language, as the game's Info_Init.json reads it.
std::string StageList(const std::string& bucket);
void WriteStageList(const std::string& bucket, const std::string& path);
// The used list of a language (`<words>/WordFinder/words_<LANG>_used.txt`): the answers of the bucket's
// crosswords as it now is, once per use. Throws, writing nothing, for a file that cannot be read.
void WriteUsedList(const std::string& bucket, Language language, const std::string& words);

// Where a bucket's stage list and used lists are kept: the bundled bucket's in the repository (`repo`),
// another's beside its crosswords (`<bucket>/Info_Init.json`, `<bucket>/WordFinder/`).
struct CatalogueLists {
  std::string stageList;
  std::string words;  // the folder holding WordFinder/
};
CatalogueLists ListsOf(const std::string& bucket, const std::string& bundledBucket, const std::string& repo,
                       const std::string& assets);

}  // namespace strilka::Generator

#pragma once

// The maker's crossword files: the checks a crossword passes before it is written, the atomic save and
// the list of the crossword folder (a damaged file is left out with its reason, never fatal).

#include <string>
#include <vector>

#include "model/crossword.h"
#include "platform/formats/picture.h"

namespace strilka::maker {

// What is wrong with a crossword the maker is asked to save, one problem a line; empty when nothing is.
// The file's own round trip is part of it: what is written must read back as the same crossword.
std::string CheckForSave(const Crossword& crossword, const std::vector<Picture>& pictures);

// The file of a name in the local crossword folder; empty when the name is not a plain file name.
std::string LocalFile(const std::string& fileName);

// Writes the crossword file at `path` whole or not at all. Throws std::runtime_error with the reason
// (the check's problems, or the file system's). Without `check`, the crossword is written as it is (the
// maker's temporary copy of unfinished work).
void SaveFile(const std::string& path, const Crossword& crossword, const std::vector<Picture>& pictures,
              bool check = true);

struct ListedFile {
  std::string name;  // without folder and extension
  std::string path;
  Crossword crossword;
  std::vector<Picture> pictures;
};
// Every crossword file of a folder in name order; files that cannot be read go to `skipped` as
// "name: reason".
std::vector<ListedFile> ListFolder(const std::string& folder, std::vector<std::string>* skipped = nullptr);
// The largest board side the maker opens.
inline constexpr int kMaxSide = 32;
// One crossword file anywhere; throws with the reason when it cannot be opened.
ListedFile ReadFile(const std::string& path);

}  // namespace strilka::maker

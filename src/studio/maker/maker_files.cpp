/*
 * Turns a crossword and its pictures into file bytes and back, and decides which crosswords may be
 * written or opened. SaveFile normally runs CheckForSave, which ends with a trial encode and
 * decode in memory, and then passes the same encoding to an atomic write. ReadFile decodes one
 * file and bounds its board, and ListFolder runs it over a folder, turning a throw into a skipped
 * entry. The check gathers its findings as text, while saving and reading report failure by
 * throwing. Nothing is kept between calls.
 */
#include "studio/maker/maker_files.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "model/converter.h"
#include "model/cross_file.h"
#include "model/loader.h"
#include "model/res_helper.h"
#include "platform/base/text.h"
#include "platform/services/files.h"

namespace strilka::maker {

namespace {

// The check's trial and the real write share this encoder, so the bytes tested are made the same
// way as the bytes saved.
std::vector<uint8_t> FileBytes(const Crossword& crossword, const std::vector<Picture>& pictures) {
  Cross cross;
  cross.version = 1;
  cross.text = {Converter::ToJson(crossword)};
  cross.data = Converter::SpritesToByteAssets(pictures);
  return Converter::ToBytes(cross);
}

std::string At(Vec2i p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

}  // namespace

// Problems are collected instead of stopping at the first, so the author sees them together. The
// round trip at the end is tried only when the earlier rules found nothing.
std::string CheckForSave(const Crossword& c, const std::vector<Picture>& pictures) {
  std::ostringstream problems;
  const auto inside = [&](Vec2i p) { return p.x >= 0 && p.y >= 0 && p.x < c.size.x && p.y < c.size.y; };
  if (c.words.empty()) problems << "the crossword has no words\n";
  std::map<std::pair<int, int>, char16_t> letters;
  std::set<std::pair<int, int>> clues;
  for (size_t i = 0; i < c.words.size(); ++i) {
    const Word& w = c.words[i];
    const std::string word = "word " + std::to_string(i + 1);
    if (w.letters.size() < 2) problems << word << " has fewer than two letters\n";
    for (size_t k = 0; k < w.letters.size(); ++k) {
      const Letter& l = w.letters[k];
      if (!inside(l.position))
        problems << word << ": the letter at " << At(l.position) << " is off the board\n";
      if (l.value == u' ' || l.value == 0)
        problems << word << ": the cell " << At(l.position) << " has no letter\n";
      // The first word to use a cell records its letter, and emplace leaves that value alone when
      // a later word crosses there. The two must then agree, letter case aside.
      auto [it, fresh] = letters.emplace(std::pair{l.position.x, l.position.y}, l.value);
      if (!fresh && text::ToUpper(it->second) != text::ToUpper(l.value))
        problems << word << ": two letters meet at " << At(l.position) << "\n";
    }
    const Question& q = w.question;
    if (q.type != Question::Type::Text && q.type != Question::Type::Image)
      problems << word << " has no clue type\n";
    if (q.content.empty()) problems << word << " has an empty clue\n";
    // The last cell of the area is position + size − 1: an area at (4, 0) of size (2, 1) ends at
    // (5, 0), which still lies on a board 6 wide.
    if (q.size.x < 1 || q.size.y < 1 || !inside(q.position) ||
        !inside({q.position.x + q.size.x - 1, q.position.y + q.size.y - 1}))
      problems << word << ": its clue area is off the board\n";
    // The size tests in the loop conditions keep a clue area larger than the board from being
    // walked cell by cell; it has been reported just above.
    for (int x = q.position.x; x < q.position.x + q.size.x && q.size.x <= c.size.x; ++x)
      for (int y = q.position.y; y < q.position.y + q.size.y && q.size.y <= c.size.y; ++y)
        if (!clues.emplace(x, y).second)
          problems << word << ": its clue area overlaps another at " << At({x, y}) << "\n";
  }
  // Done after all the words are read, because a clue may cover a letter of a word further down
  // the list.
  for (const auto& [p, letter] : letters)
    if (clues.contains(p))
      problems << "a letter and a clue share the cell " << At({p.first, p.second}) << "\n";
  if (!problems.str().empty()) return problems.str();
  // What is written must read back as the same crossword.
  try {
    Cross back = Converter::CrossFromBytes(SharedBytes(FileBytes(c, pictures)));
    if (!(CrosswordOf(back) == c)) problems << "the crossword does not read back the same from its file\n";
  } catch (const std::exception& e) {
    problems << "the crossword's file does not read back: " << e.what() << "\n";
  }
  return problems.str();
}

std::string LocalFile(const std::string& fileName) {
  // The length is counted in bytes, so a Cyrillic name in UTF-8 reaches the limit of 200 at about
  // 100 letters.
  if (fileName.empty() || fileName.size() > 200 || fileName.find_first_of("/\\") != std::string::npos ||
      fileName == "." || fileName == ".." || fileName.front() == '.')
    return {};
  return Loader::FullPath(Loader::PathType::Crosswords, Loader::PatternType::bytes, fileName);
}

void SaveFile(const std::string& path, const Crossword& crossword, const std::vector<Picture>& pictures,
              bool check) {
  const std::string problems = check ? CheckForSave(crossword, pictures) : std::string();
  // Each problem line ends in a newline; the last one is cut so that the exception's message does
  // not end in a line break.
  if (!problems.empty()) throw std::runtime_error(problems.substr(0, problems.size() - 1));
  files::WriteAtomic(path, FileBytes(crossword, pictures));
}

ListedFile ReadFile(const std::string& path) {
  ListedFile f;
  f.path = path;
  f.name = std::filesystem::path(path).stem().string();
  // A device or a pipe typed as the path would never end: only regular files are read.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error("not a regular file");
  Cross cross = Converter::CrossFromBytes(SharedBytes(files::ReadBytes(path, Loader::kMaxFileBytes)));
  f.crossword = CrosswordOf(cross);
  // The board is built cell by cell: a size no crossword has is refused before anything is made of it.
  const Vec2i size = f.crossword.size;
  if (size.x < 2 || size.y < 2 || size.x > kMaxSide || size.y > kMaxSide)
    throw std::runtime_error("a board of " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                             " is not one the maker opens (2 to " + std::to_string(kMaxSide) +
                             " cells a side)");
  f.pictures = Converter::ByteAssetsToSprites(cross.data);
  return f;
}

std::vector<ListedFile> ListFolder(const std::string& folder, std::vector<std::string>* skipped) {
  std::vector<std::string> paths;
  std::error_code ec;
  // With the error_code forms, a folder that is absent or cannot be opened gives an empty list
  // instead of a throw. The increment sets ec afresh, so a failed type test on one entry does not
  // end the walk.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".bytes") paths.push_back(it->path().string());
    if (paths.size() >= 10000) break;  // a folder is an author's, not a dump
  }
  // Directory iteration has no promised order; sorting the paths gives the menu a stable list.
  std::ranges::sort(paths);
  std::vector<ListedFile> out;
  for (const std::string& p : paths) {
    try {
      out.push_back(ReadFile(p));
    } catch (const std::exception& e) {
      if (skipped) skipped->push_back(std::filesystem::path(p).stem().string() + ": " + e.what());
    }
  }
  return out;
}

}  // namespace strilka::maker

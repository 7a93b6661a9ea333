/*
 * Converts between the board's slots and a crossword's words, and carries the result to and from
 * files. Loading reads the file, sizes the board to it, then rebuilds the slots with their
 * letters, clue areas and clues. Saving and printing share one path, which turns the slots into
 * words and stops at the first that cannot be one. Problems go to a callback, and a report alone
 * does not stop the work: a word with an open cell is still built.
 */
#include "studio/generator/gen_cross.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>

#include "model/text_helper.h"
#include "platform/base/text.h"
#include "studio/generator/gen_board.h"
#include "studio/maker/maker_files.h"
#include "tools/print/crossword_pdf.h"

namespace strilka::Generator {

namespace {

void Tell(const Report& report, const std::string& message) {
  if (report) report(message);
}

std::string At(Vec2i p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::string PathOf(const std::string& field) {
  return field.find('/') == std::string::npos ? maker::LocalFile(field) : field;
}

bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::vector<Letter> GetCrossLetters(const GenManager& manager, const GenWord& word, const Report& error) {
  std::vector<Letter> out;
  for (const Vec2i& p : word.CellsPos) {
    const char16_t c = manager.OnBoard(p) ? manager.Letter(p) : manager.DOT;
    // Each bad cell makes its own report, and CheckBoard counts them by the start "[Word] bad
    // char", so the two must change together. The letter is added either way: one for each cell of
    // the slot.
    if (c == u' ' || c == manager.DOT)
      Tell(error, "[Word] bad char [" + text::Utf16ToUtf8(c) + "] at pos [" + At(p) + "]");
    out.emplace_back(p, text::ToUpper(c));
  }
  return out;
}

Question GetCrossQuestion(const GenWord& word, const Report& error) {
  // The start values lie beyond any cell, so the first cell sets both corners. Cells (2,3), (3,3)
  // and (2,4) give lo (2,3) and hi (3,4), so size 2 by 2: the box also takes in (3,4).
  Vec2i lo{INT_MAX, INT_MAX}, hi{INT_MIN, INT_MIN};
  for (const Vec2i& p : word.CellsQPos) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Without cells the start values would overflow in the size subtraction; this gives a 1 by 1
  // clue at (0,-1), outside the board.
  if (word.CellsQPos.empty()) lo = hi = {0, -1};
  const QuestionInfo& q = word.qInfo;
  if (q.isImage && !word.lastIm) Tell(error, "[Question] No texture on qImage [" + q.imageName + "]");
  return Question(lo, {hi.x - lo.x + 1, hi.y - lo.y + 1},
                  q.isImage ? Question::Type::Image : Question::Type::Text, q.Content());
}

void SetCrossQuestions(GenWord& word, const Question& q, const std::vector<Picture>& pictures,
                       const Report& error) {
  QuestionInfo& info = word.qInfo;
  info.isImage = q.type == Question::Type::Image;
  if (!info.isImage) {
    info.text = q.content;
    return;
  }
  info.imageName = TextHelper::GetImageNameFromContent(q.content);
  info.unreadContent.clear();
  if (TextHelper::IsImageContainsInfo(q.content)) {
    const std::vector<std::string> parts = TextHelper::GetImageInfoFromContent(q.content);
    // Parts 1 to 5 are read below, so six are needed. With fewer, the raw content is kept in
    // unreadContent.
    if (parts.size() < 6) {
      info.isCC = false;
      info.unreadContent = q.content;
      Tell(error, "[GenQuestion] Wrong CC info : [" + info.imageName + "]");
    } else {
      info.isCC = true;
      info.ccName = parts[1], info.ccAuthor = parts[2], info.ccLicense = parts[3];
      info.ccChanges = parts[4], info.ccSource = parts[5];
    }
  }
  const auto it = std::find_if(pictures.begin(), pictures.end(),
                               [&](const Picture& p) { return p.name == info.imageName; });
  if (it != pictures.end()) {
    word.lastIm = *it;
    word.lastImName = info.imageName;
  }
}

// On false `out` is left as it was. Open cells do not cause false, so a caller that needs complete
// words must watch the reports.
bool TryGetCrossWord(const GenManager& manager, const GenWord& word, Word& out, const Report& error) {
  if (word.CellsPos.size() < 2 || !word.HasQuestion()) return false;
  out = Word(GetCrossQuestion(word, error), GetCrossLetters(manager, word, error));
  return true;
}

// The pointer leads into the slot's own lastIm, so use it before that picture is replaced. A name
// that differs from the clue's is reported, yet the picture is still returned.
const Picture* TryGetTexture(const GenWord& word, const Report& error) {
  if (!word.qInfo.isImage || !word.lastIm) return nullptr;
  if (word.lastIm->name != word.qInfo.imageName)
    Tell(error, "[Word Texture] Texture name & Image Name is not Equal!\n[" + word.lastIm->name + "] : [" +
                    word.qInfo.imageName + "]");
  return &*word.lastIm;
}

// Pictures has entries for picture clues only, so its indexes do not match those of words, and a
// picture used by two slots appears twice. After false both may hold results of the slots before
// the failing one.
bool GetCrossWords(const GenManager& manager, std::vector<Word>& words, std::vector<Picture>& pictures,
                   const Report& error) {
  words.clear();
  pictures.clear();
  for (const auto& w : manager.Words()) {
    Word word;
    if (!TryGetCrossWord(manager, *w, word, error)) return false;
    words.push_back(std::move(word));
    if (const Picture* p = TryGetTexture(*w, error)) pictures.push_back(*p);
  }
  return true;
}

void SetCrossWords(GenManager& manager, const std::vector<Word>& words, const std::vector<Picture>& pictures,
                   const Report& error) {
  manager.WordClearAll();
  manager.ResetFill();
  for (size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    std::vector<Vec2i> positions;
    std::u16string value;
    for (const Letter& l : w.letters)
      positions.push_back(l.position), value += l.Value();
    // WordAdd's outcome is read from the slot count: no growth means the word was refused. After
    // growth the last slot is taken as the new one, so this relies on WordAdd appending.
    const size_t before = manager.Words().size();
    manager.WordAdd(positions, false);
    if (manager.Words().size() == before) {
      Tell(error, "[GenManager] word " + std::to_string(i + 1) + " is no slot of this board");
      continue;
    }
    manager.WordSetValue(positions, value);
    GenWord* slot = manager.Words().back().get();
    // The clue rectangle's cells, x outer and y inner; one off the board is left out whole.
    const Question& q = w.question;
    // Two opposite corners are enough to test, as the board is a rectangle. A clue at (3,4) of
    // size 2 by 2 ends at (4,5) and yields (3,4), (3,5), (4,4), (4,5).
    std::vector<Vec2i> area;
    if (q.size.x > 0 && q.size.y > 0 && manager.OnBoard(q.position) &&
        manager.OnBoard({q.position.x + q.size.x - 1, q.position.y + q.size.y - 1}))
      for (int x = q.position.x; x < q.position.x + q.size.x; ++x)
        for (int y = q.position.y; y < q.position.y + q.size.y; ++y)
          area.push_back({x, y});
    manager.WordClick(slot);
    manager.QuestionAdd(area, false);
    SetCrossQuestions(*slot, q, pictures, error);
  }
  manager.ClickBack();
}

void CrossLook::Error(const std::string& message) const {
  Tell(onError, message);
}

bool CrossLook::Load() {
  if (Blank(LoadPath)) {
    Error("[CrossLook] Wrong Load Path!");
    return false;
  }
  const std::string path = PathOf(LoadPath);
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) {
    Error("[CrossLook] Load File Not Exists!");
    return false;
  }
  try {
    // Reading comes before any change, so a file that throws here leaves currentCross, CrossName
    // and the board as they were.
    maker::ListedFile file = maker::ReadFile(path);
    const Vec2i size = file.crossword.size;
    // A size found in Crossword::sizes gives its index as the stage. Any other keeps Easy, and
    // Init still gets the file's own size.
    GenStage stage = GenStage::Easy;
    for (size_t i = 0; i < Crossword::sizes.size(); ++i)
      if (Crossword::sizes[i] == size) stage = static_cast<GenStage>(i);
    currentCross = file.crossword;
    CrossName = file.crossword.name;
    manager_.Init(stage, size);
    SetCrossWords(manager_, file.crossword.words, file.pictures, onError);
  } catch (const std::exception& e) {
    Error(std::string("[CrossLook] Wrong Load File!\n") + e.what());
    return false;
  }
  return true;
}

std::optional<Crossword> CrossLook::Build(std::vector<Picture>& pictures, std::string& path) const {
  if (Blank(SavePath)) {
    Error("[CrossLook] Wrong Save Path!");
    return std::nullopt;
  }
  if (Blank(CrossName)) {
    Error("[CrossLook] Wrong Cross Name!");
    return std::nullopt;
  }
  std::vector<Word> words;
  if (!GetCrossWords(manager_, words, pictures, onError)) {
    Error("[CrossLook] Unable create Words!");
    return std::nullopt;
  }
  path = PathOf(SavePath);
  if (path.empty()) {
    Error("[CrossLook] Wrong Save Path!");
    return std::nullopt;
  }
  return Crossword(CrossName, manager_.boardSize(), std::move(words));
}

bool CrossLook::Save() {
  std::vector<Picture> pictures;
  std::string path;
  std::optional<Crossword> cross = Build(pictures, path);
  if (!cross) return false;
  try {
    // The maker's checks: clashing letters, overlapping clue areas, a file that would not read back.
    maker::SaveFile(path, *cross, pictures);
  } catch (const std::exception& e) {
    Error(std::string("[CrossLook] ") + e.what());
    return false;
  }
  // Replaced only after SaveFile has returned, so a failed save keeps the previous crossword here.
  currentCross = std::move(*cross);
  Tell(onInfo, "[CrossLook] Saved [" + CrossName + "] to [" + SavePath + "]");
  return true;
}

bool CrossLook::Print(const std::string& fonts) {
  std::vector<Picture> pictures;
  std::string path;
  std::optional<Crossword> cross = Build(pictures, path);
  if (!cross) return false;
  const std::string pdf = std::filesystem::path(path).replace_extension(".pdf").string();
  std::map<std::string, Picture> named;
  // A picture used by two clues goes in once, as emplace keeps the first of a name. Moving is fine
  // because the vector is not read again.
  for (Picture& p : pictures)
    named.emplace(p.name, std::move(p));
  try {
    WriteCrosswordPdf(*cross, named, {fonts + "/DejaVuSans.ttf", fonts + "/DejaVuSans-Bold.ttf"}, true, pdf);
  } catch (const std::exception& e) {
    Error(std::string("[CrossLook] ") + e.what());
    return false;
  }
  Tell(onInfo, "[CrossLook] Printed [" + CrossName + "] to [" +
                   std::filesystem::path(SavePath).replace_extension(".pdf").string() + "]");
  return true;
}

}  // namespace strilka::Generator

/*
 * Tracks the crossword in play and writes its letters, score and solve through to
 * UserData::Progress. SelectCrossword fills the static fields from the store; MarkSolved then adds
 * letters, recounts the solved words and, once the score reaches its maximum, records the solve
 * and pays the reward. Once a board is stored, its letter list is the same object as the live one,
 * so an edit here shows in the store before a save writes it. ValidateCrosswordProgress runs the
 * same steps on a saved board against freshly loaded content, and CheckOldProgress moves records
 * out of the preference store.
 */
#include "playerdata/progress.h"

#include <nlohmann/json.hpp>

#include "model/res_helper.h"
#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/base/text.h"
#include "platform/services/preferences.h"

namespace strilka {
namespace {

Crossword validated;  // the crossword read by ValidateCrosswordProgress, current while it validates

// Finds the typed letter at a cell, or null when there is none. The pointer goes into the letter
// vector, so a later push_back or erase can leave it dangling; use it at once.
const DataCrosswordLetter* StoredAt(Vec2i pos) {
  if (!Progress::CrosswordProgress.Letters) return nullptr;
  for (const auto& l : *Progress::CrosswordProgress.Letters) {
    if (l.EqualPos(pos)) return &l;
  }
  return nullptr;
}

// An integer of an old record however the mapping wrote it; 0 when absent.
int64_t Int(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return 0;
  // A fractional number loses its fraction: 3.0 and 3.7 both give 3.
  return it->is_number_integer() ? it->get<int64_t>() : static_cast<int64_t>(it->get<double>());
}

}  // namespace

namespace {
const bool kReset = ProcessState::OnReset([] { Progress::Reset(); });
}  // namespace

void Progress::Reset() {
  Language = Language::NONE;
  OnSelectLanguege.RemoveAll();
  CrosswordId = CrossId();
  CrosswordSolved = false;
  CrosswordScore = DataCrosswordScore();
  CrosswordProgress = DataCrosswordProgress();
  crossword_ = nullptr;
}

// Sets the field before raising the event, so listeners that read Language see the new one. The
// choice is kept as the enum's number, so renumbering the enum would change what a stored choice
// means.
void Progress::SelectLanguage(strilka::Language language) {
  Language = language;
  Preferences::Instance().SetInt("LanguageKey", static_cast<int>(language));
  OnSelectLanguege.Invoke();
}

void Progress::SelectCrossword(const CrossId& crossId, const Crossword& crossword) {
  using P = UserData::Progress;
  CrosswordId = crossId;
  crossword_ = &crossword;
  CrosswordSolved = P::HasSolved(crossId);
  const auto n = static_cast<uint8_t>(crossword.words.size());
  const int32_t hash = crossId.Hash();
  // A solved crossword needs no stored letters: the record starts empty and GetLetterWithPos reads
  // from the crossword itself. The score is set to full, say 12/12 for twelve words.
  if (CrosswordSolved) {
    CrosswordScore = DataCrosswordScore(hash, n, n);
    CrosswordProgress = DataCrosswordProgress(hash);
    P::SetScore(CrosswordScore);
    return;
  }
  DataCrosswordScore stored;
  if (P::TryGetScore(crossId, stored)) {
    CrosswordScore = stored;
    // The content may hold another number of words than when the score was stored. A stored 5/10
    // for a crossword that now has 9 words could otherwise not reach its maximum.
    if (CrosswordScore.ScoreMax != n) {
      CrosswordScore.ScoreMax = n;
      P::SetScore(CrosswordScore);
    }
  } else {
    CrosswordScore = DataCrosswordScore(hash, n, 0);
    P::SetScore(CrosswordScore);
  }
  DataCrosswordProgress progress;
  CrosswordProgress = P::TryGetCrosswordProgress(crossId, progress) ? progress : DataCrosswordProgress(hash);
  if (!CrosswordProgress.Letters)
    CrosswordProgress.Letters = std::make_shared<std::vector<DataCrosswordLetter>>();
}

DataCrosswordLetter Progress::GetLetterWithPos(Vec2i pos) {
  const DataCrosswordLetter blank(static_cast<uint8_t>(pos.x), static_cast<uint8_t>(pos.y), u' ');
  if (CrosswordSolved) {
    if (!crossword_) return blank;
    for (const Word& w : crossword_->words) {
      for (const Letter& l : w.letters) {
        if (l.position == pos) return DataCrosswordLetter(l);
      }
    }
    return blank;
  }
  const DataCrosswordLetter* stored = StoredAt(pos);
  return stored ? *stored : blank;
}

// Tells whether each given cell has a stored letter; the letter's value is not compared, as
// ValidateLetters is what removes wrong ones. An empty list counts as solved.
bool Progress::CheckSolved(const std::vector<Letter>& letters) {
  if (CrosswordSolved) return true;
  size_t count = 0;
  for (const Letter& l : letters)
    count += StoredAt(l.position) != nullptr;
  return count >= letters.size();
}

void Progress::MarkSolved(const std::vector<Letter>& letters) {
  if (CrosswordSolved) return;
  UserData::OneSave once;  // the letters, the score, the solve and its reward
  if (!CrosswordProgress.Letters)
    CrosswordProgress.Letters = std::make_shared<std::vector<DataCrosswordLetter>>();
  for (const Letter& l : letters) {
    // A cell shared with a crossing word may already be stored; the list keeps one entry per cell.
    if (!StoredAt(l.position)) CrosswordProgress.Letters->push_back(DataCrosswordLetter(l));
  }
  // Stored before the solve is tried: TryMarkCrosswordSolved deletes the saved board, and storing
  // it afterwards would bring it back.
  UserData::Progress::SetCrosswordProgress(CrosswordProgress);
  if (crossword_) RefreshScore(crossword_->words);
  TryMarkCrosswordSolved(true);
}

// Recounts from the letters instead of adding one, since filling one word can also complete a
// crossing word whose other cells are already there.
void Progress::RefreshScore(const std::vector<Word>& words) {
  uint8_t score = 0;
  for (const Word& w : words)
    score = static_cast<uint8_t>(score + (CheckSolved(w.letters) ? 1 : 0));
  CrosswordScore.Score = score;
  UserData::Progress::SetScore(CrosswordScore);
}

void Progress::TryMarkCrosswordSolved(bool payReward) {
  if (CrosswordScore.Score < CrosswordScore.ScoreMax) return;
  UserData::OneSave once;
  // Read before MarkSolved puts the id in the list, after which it would be false every time. A
  // crossword already in the list pays nothing.
  const bool fresh = !UserData::Progress::HasSolved(CrosswordId);
  UserData::Progress::MarkSolved(CrosswordId);
  UserData::Progress::DeleteCrosswordProgress(CrosswordId);
  CrosswordSolved = true;
  if (payReward && fresh) UserData::Currency::CurrencyEarn(WinReward(CrosswordId.Stage));
}

// Drops saved letters that no longer match the content, recounts the score and marks a complete
// board solved without a reward. It makes this crossword the selected one, so a caller must select
// its own again afterwards. With no saved board or unreadable content it returns before selecting.
void Progress::ValidateCrosswordProgress(const CrossId& crossId) {
  DataCrosswordProgress stored;
  if (!UserData::Progress::TryGetCrosswordProgress(crossId, stored)) return;
  std::vector<Picture> images;
  try {
    ResHelper::LoadCrossword(crossId.FileName(), validated, images);
  } catch (const std::exception& e) {
    engine_log::Error(std::string("[Progress] [ValidateCrosswordProgress] : ") + e.what());
    return;
  }
  UserData::OneSave once;
  SelectCrossword(crossId, validated);
  ValidateLetters(validated.words);
  RefreshScore(validated.words);
  TryMarkCrosswordSolved(false);
}

void Progress::ValidateLetters(const std::vector<Word>& words) {
  if (!CrosswordProgress.Letters) return;
  // Erasing here also trims the stored record, which shares this vector; the save that
  // RefreshScore asks for then writes it.
  std::erase_if(*CrosswordProgress.Letters, [&](const DataCrosswordLetter& l) {
    for (const Word& w : words) {
      for (const Letter& x : w.letters) {
        if (l.EqualPos(x.position) && l.Value == x.value) return false;
      }
    }
    return true;
  });
}

void Progress::CheckOldProgress() {
  Preferences& prefs = Preferences::Instance();
  for (strilka::Language language : {Language::UA, Language::EN}) {
    const std::string key = "ProgressKey" + std::string(LanguageName(language));
    if (!prefs.HasKey(key)) continue;
    try {
      auto record = nlohmann::json::parse(prefs.GetString(key));
      const auto& stages = record.at("Stages");
      for (size_t s = 0; s < 4 && s < stages.size(); ++s) {
        const auto& crosswords = stages[s].at("Crosswords");
        for (size_t k = 0; k < crosswords.size(); ++k) {
          const auto& c = crosswords[k];
          // The place in the record gives the id: the third entry of the first stage becomes stage
          // 0, number 2.
          CrossId id(language, static_cast<Stage>(s), static_cast<int32_t>(k));
          int64_t value = Int(c, "ProgressValue"), max = Int(c, "ProgressMaxValue");
          if (value == max) {
            UserData::Progress::MarkSolved(id);
            UserData::Progress::SetScore(
                DataCrosswordScore(id.Hash(), static_cast<uint8_t>(max), static_cast<uint8_t>(max)));
          } else if (max >= 0) {
            UserData::Progress::SetScore(
                DataCrosswordScore(id.Hash(), static_cast<uint8_t>(max), static_cast<uint8_t>(value)));
            DataCrosswordProgress progress(id.Hash());
            if (c.contains("Letters") && c["Letters"].is_array()) {
              for (const auto& l : c["Letters"]) {
                const auto& p = l.value("Position", nlohmann::json::object());
                char16_t ch = 0;
                // The letter may be a character code or a text: 97 and "a" both end up as A.
                if (l.contains("Letter") && l["Letter"].is_number_integer())
                  ch = static_cast<char16_t>(l["Letter"].get<int>());
                if (l.contains("Letter") && l["Letter"].is_string()) {
                  std::u16string u = text::Utf8ToUtf16(l["Letter"].get<std::string>());
                  if (!u.empty()) ch = u[0];
                }
                progress.Letters->emplace_back(static_cast<uint8_t>(Int(p, "x")),
                                               static_cast<uint8_t>(Int(p, "y")), text::ToUpper(ch));
              }
            }
            UserData::Progress::SetCrosswordProgress(progress);
          }
        }
      }
    } catch (const std::exception& e) {
      // An old record that cannot be read is kept aside under another key rather than read at every start.
      engine_log::Error("[Progress] [CheckOldProgress] : " + key + ": " + e.what());
      prefs.SetString(key + ".damaged", prefs.GetString(key));
    }
    // Removed after a good import and after a damaged one, so a record is handled once.
    prefs.DeleteKey(key);
  }
}

}  // namespace strilka

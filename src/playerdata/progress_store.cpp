/*
 * Keeps the lists of solved crosswords, scores and unfinished boards, keyed by the crossword's
 * hash, and copies them to and from the user data values. A change goes to the lists first and
 * then through Save, which hands them to SetValue and can ask for a write. SolvedPerStage is
 * derived from SolvedHashes, so code that changes the hashes must call Refresh afterwards.
 */
#include <algorithm>
#include <vector>

#include "model/cross_id.h"
#include "playerdata/user_data.h"

namespace strilka {

using P = UserData::Progress;

void P::Load() {
  SolvedHashes = UserData::GetValue<std::vector<int32_t>>(UserData::Keys::Solved, {}, false);
  CrosswordScores =
      UserData::GetValue<std::vector<DataCrosswordScore>>(UserData::Keys::CrosswordScores, {}, true);
  CrosswordProgresses =
      UserData::GetValue<std::vector<DataCrosswordProgress>>(UserData::Keys::CrosswordProgresses, {}, true);
  Refresh();
}

// With false the lists reach the value list but no write is asked for, so SaveValues can gather
// several groups for a single write.
void P::Save(bool saveData) {
  UserData::SetValue(UserData::Keys::Solved, UserData::DataType::int_A, SolvedHashes);
  UserData::SetValue(UserData::Keys::CrosswordScores, UserData::DataType::dataCrosswordScore_A,
                     CrosswordScores);
  UserData::SetValue(UserData::Keys::CrosswordProgresses, UserData::DataType::dataCrosswordProgress_A,
                     CrosswordProgresses);
  if (saveData) UserData::SaveData();
}

void P::Refresh() {
  for (auto& row : SolvedPerStage)
    std::fill(std::begin(row), std::end(row), 0);
  for (int32_t hash : SolvedHashes) {
    CrossId id(hash);
    int l = id.LanguageId(), s = id.StageId();
    // Hashes from a damaged or foreign file may name no language or stage of this table.
    if (l < 0 || l > 3 || s < 0 || s > 3 || id.Id < 0) continue;
    // The highest solved number plus one, not a count: solving 0, 1 and 4 gives 5.
    if (id.Id >= SolvedPerStage[l][s]) SolvedPerStage[l][s] = id.Id + 1;
  }
}

bool P::HasSolved(const CrossId& id) {
  return std::find(SolvedHashes.begin(), SolvedHashes.end(), id.Hash()) != SolvedHashes.end();
}

void P::MarkSolved(const CrossId& id) {
  if (HasSolved(id)) return;
  SolvedHashes.push_back(id.Hash());
  Refresh();
  // Reported before Save, because a write exports the cloud state into the file and then pushes
  // it; a later report could miss both.
  if (Cloud().markSolved) Cloud().markSolved(id.Hash());
  Save(true);
}

namespace {

// Scores and saved boards are lists keyed by the crossword's hash: at most one entry per crossword.
template <class T>
bool FindById(const std::vector<T>& list, int32_t id, T& out) {
  auto it = std::find_if(list.begin(), list.end(), [&](const T& e) { return e.Id == id; });
  // A miss still overwrites out, with a default record; for a saved board that means a null letter
  // list.
  out = it != list.end() ? *it : T{};
  return it != list.end();
}

template <class T>
void Upsert(std::vector<T>& list, const T& item) {
  auto it = std::find_if(list.begin(), list.end(), [&](const T& e) { return e.Id == item.Id; });
  if (it != list.end()) {
    *it = item;
  } else {
    list.push_back(item);
  }
}

}  // namespace

bool P::TryGetScore(const CrossId& id, DataCrosswordScore& score) {
  return FindById(CrosswordScores, id.Hash(), score);
}

void P::SetScore(const DataCrosswordScore& score) {
  Upsert(CrosswordScores, score);
  Save(true);
}

bool P::TryGetCrosswordProgress(const CrossId& id, DataCrosswordProgress& progress) {
  return FindById(CrosswordProgresses, id.Hash(), progress);  // shares the letter list
}

void P::SetCrosswordProgress(const DataCrosswordProgress& progress) {
  Upsert(CrosswordProgresses, progress);
  Save(true);
}

void P::DeleteCrosswordProgress(const CrossId& id) {
  std::erase_if(CrosswordProgresses, [&](const auto& p) { return p.Id == id.Hash(); });
  Save(true);
}

// Replaces the solved list outright, so the caller must pass the local solves merged with the
// cloud's. Scores of listed crosswords go to full and their boards are dropped. Nothing is
// reported or saved here; CloudSave::SyncProgress does that at its end.
void P::SyncProgress(const std::vector<int32_t>& solved) {
  SolvedHashes = solved;
  auto in = [&](int32_t id) { return std::find(solved.begin(), solved.end(), id) != solved.end(); };
  for (auto& s : CrosswordScores) {
    if (in(s.Id)) s.SetMax();
  }
  std::erase_if(CrosswordProgresses, [&](const auto& p) { return in(p.Id); });
  Refresh();
}

}  // namespace strilka

#include <algorithm>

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
    if (id.Id >= SolvedPerStage[l][s]) SolvedPerStage[l][s] = id.Id + 1;
  }
}

bool P::HasSolved(const CrossId& id) {
  return std::find(SolvedHashes.begin(), SolvedHashes.end(), id.Hash()) != SolvedHashes.end();
}

void P::MarkSolved(const CrossId& id) {
  if (HasSolved(id)) return;
  SolvedHashes.push_back(id.Hash());
  Save(true);
  Refresh();
  if (Cloud().markSolved) Cloud().markSolved(id.Hash());
}

bool P::TryGetScore(const CrossId& id, DataCrosswordScore& score) {
  for (const auto& s : CrosswordScores) {
    if (s.Id == id.Hash()) {
      score = s;
      return true;
    }
  }
  score = DataCrosswordScore{};
  return false;
}

void P::SetScore(const DataCrosswordScore& score) {
  auto it = std::find_if(CrosswordScores.begin(), CrosswordScores.end(),
                         [&](const auto& s) { return s.Id == score.Id; });
  if (it != CrosswordScores.end()) {
    *it = score;
  } else {
    CrosswordScores.push_back(score);
  }
  Save(true);
}

bool P::TryGetCrosswordProgress(const CrossId& id, DataCrosswordProgress& progress) {
  for (const auto& p : CrosswordProgresses) {
    if (p.Id == id.Hash()) {
      progress = p;  // shares the letter list
      return true;
    }
  }
  progress = DataCrosswordProgress{};
  return false;
}

void P::SetCrosswordProgress(const DataCrosswordProgress& progress) {
  auto it = std::find_if(CrosswordProgresses.begin(), CrosswordProgresses.end(),
                         [&](const auto& p) { return p.Id == progress.Id; });
  if (it != CrosswordProgresses.end()) {
    *it = progress;
  } else {
    CrosswordProgresses.push_back(progress);
  }
  Save(true);
}

void P::DeleteCrosswordProgress(const CrossId& id) {
  std::erase_if(CrosswordProgresses, [&](const auto& p) { return p.Id == id.Hash(); });
  Save(true);
}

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

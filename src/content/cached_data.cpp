/*
 * Keeps the crosswords unpacked from their files in a map by id, the selected one in a shared
 * entry of its own, and a list of stage sizes per language. Selecting a crossword loads it if the
 * map lacks it, then points Progress at the same one. The stage list is never edited, only
 * replaced whole under a lock. The automatic loading reads it to decide which files to request
 * next through StorageHelper.
 */
#include "content/cached_data.h"

#include <algorithm>

#include "content/storage_helper.h"
#include "model/loader.h"
#include "model/res_helper.h"
#include "platform/base/log.h"
#include "platform/services/files.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/settings.h"

namespace strilka {

const Crossword* CachedData::Crossword() {
  return crossSet_ ? &crossSet_->Crossword : nullptr;
}

std::shared_ptr<PictureSet> CachedData::Images() {
  return crossSet_ ? crossSet_->Images : nullptr;
}

void CachedData::SetInfo(std::vector<InfoElement> infos) {
  auto fresh = std::make_shared<const std::vector<InfoElement>>(std::move(infos));
  {
    std::lock_guard lock(infoLock_);
    info_ = std::move(fresh);
  }
  // Raised after the lock is released, so a handler can call GetInfo, which takes the same lock.
  OnInfoChange.Invoke();
}

InfoElement CachedData::GetInfo(Language language) {
  std::shared_ptr<const std::vector<InfoElement>> info;
  {
    std::lock_guard lock(infoLock_);
    // The copied pointer keeps this list alive if SetInfo replaces it during the search.
    info = info_;
  }
  // Searched from the back, so the last entry for a language wins. An unlisted language counts as
  // one crossword per stage, which lets TryLoadFirst request id 0 before any list is set.
  auto it = std::find_if(info->rbegin(), info->rend(),
                         [language](const InfoElement& e) { return e.language == language; });
  return it != info->rend() ? *it : InfoElement(language, {1, 1, 1, 1});
}

void CachedData::CacheCrossword(const CrossId& crossId) {
  auto entry = std::make_shared<Entry>();
  try {
    SharedBytes file(Loader::LoadBytes(Loader::PathType::Crosswords, Loader::PatternType::bytes,
                                       crossId.FileName(), true));
    ResHelper::UnpackCrossword(file, entry->Crossword, entry->Images);
  } catch (const files::FileTooLarge&) {
    // A file that is no crossword goes, as the crossword-file check deletes one; the caller hears why.
    ResHelper::DropCrossFile(crossId);
    throw;
  } catch (const ConvertError&) {
    ResHelper::DropCrossFile(crossId);
    throw;
  }
  // Stored only once unpacked, so a failed load leaves no half-filled entry in the map.
  Crosswords[crossId] = std::move(entry);
}

void CachedData::SelectCrossword(const CrossId& crossId) {
  // Loaded before anything changes: a file that fails leaves the id and the current entry as they were.
  if (!Crosswords.contains(crossId)) CacheCrossword(crossId);
  // Only ever switches the flag on, and must compare before CrosswordId is overwritten.
  ShouldUpdateBoard = ShouldUpdateBoard || crossId.Hash() != CrosswordId.Hash();
  CrosswordId = crossId;
  crossSet_ = Crosswords[crossId];
  Progress::SelectCrossword(crossId, crossSet_->Crossword);
}

void CachedData::UncacheCrossword(const CrossId& crossId) {
  Crosswords.erase(crossId);
  // Another crossword's new file leaves the one in play alone.
  if (crossSet_ && crossId == CrosswordId) dropped_ = std::move(crossSet_);
}

void CachedData::AddLevelItemsToRefresh(const CrossId& crossId) {
  if (std::find(LevelItemsToRefresh.begin(), LevelItemsToRefresh.end(), crossId) == LevelItemsToRefresh.end())
    LevelItemsToRefresh.push_back(crossId);
}

namespace {

// Solved already, its file is here, or the stage list has no such crossword (nothing to download).
bool Skipped(const CrossId& target) {
  // Ids count from 0: a stage of 5 has ids 0 to 4, so id 5 is skipped.
  return UserData::Progress::HasSolved(target) ||
         Loader::Exists(Loader::PathType::Crosswords, Loader::PatternType::bytes, target.FileName()) ||
         target.Id >= CachedData::GetInfo(target.Language).stageInfo[static_cast<size_t>(target.StageId())];
}

}  // namespace

void CachedData::TryLoad(const CrossId& target) {
  StorageHelper::LoadCrossword(target, nullptr, nullptr, false);
  AddLevelItemsToRefresh(target);
}

void CachedData::TryLoadFirst() {
  if (!Settings::AutoLoad().Value()) return;
  const CrossId target(Progress::Language, Stage::Easy, 0);
  if (Skipped(target)) return;
  Log::D("Try load first crossword file!");
  TryLoad(target);
}

// Requests up to two files: from id 3, id 3 of the following stage and id 4 of the same one. Extra
// has no following stage.
void CachedData::TryLoadNext() {
  if (!Settings::AutoLoad().Value()) return;
  const CrossId current = CrosswordId;
  if (current.Stage != Stage::Extra) {
    const CrossId next(current.Language, static_cast<Stage>(current.StageId() + 1), current.Id);
    if (!Skipped(next)) TryLoad(next);
  }
  if (current.Id + 1 < GetInfo(current.Language).stageInfo[static_cast<size_t>(current.StageId())]) {
    const CrossId next(current.Language, current.Stage, current.Id + 1);
    if (!Skipped(next)) TryLoad(next);
  }
}

void CachedData::Reset() {
  Crosswords.clear();
  CrosswordId = {};
  ShouldUpdateBoard = true;
  LevelItemsToRefresh.clear();
  OnInfoChange.RemoveAll();
  crossSet_.reset();
  dropped_.reset();
  std::lock_guard lock(infoLock_);
  // An empty list, not null, because GetInfo dereferences the pointer unchecked.
  info_ = std::make_shared<const std::vector<InfoElement>>();
}

}  // namespace strilka

#pragma once

// The player's side of a test in the game's main scene: a preference store of its own in the test's data
// folder, downloads off, the first-visit hints seen, the player's data loaded and the crossword cache empty.

#include <memory>

#include "content/cached_data.h"
#include "platform/base/process_state.h"
#include "platform/services/preferences.h"
#include "playerdata/user_data.h"
#include "runtime/settings.h"
#include "support/test_support.h"

namespace strilka::testing {

inline void StartPlayerData(const DataFolder& data, std::unique_ptr<Preferences>& prefs) {
  ProcessState::ResetAll();
  prefs = std::make_unique<Preferences>(data / "preferences.json");
  Preferences::SetInstance(prefs.get());
  Settings::Reset();
  Settings::AutoLoad().SetValue(false);  // no downloads here
  Settings::Tutor().SetValue(7);         // the first-visit hints were seen
  UserData::LoadData();
  CachedData::Reset();
}

}  // namespace strilka::testing

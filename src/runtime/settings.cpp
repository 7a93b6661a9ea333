/*
 * Builds all the player's switches as one group on the first accessor call and hands out
 * references into it. Their names and defaults are fixed here; a default counts only while the
 * store has no value. Settings::Reset and a process reset both drop the group, so a reference
 * taken before must not be used after.
 */
#include "runtime/settings.h"

#include <memory>

#include "platform/base/process_state.h"

namespace strilka {
namespace {

struct All {
  SettingItem<bool> vibro{"Vibro", true};
  SettingItem<bool> sound{"Sound", true};
  SettingItem<bool> music{"Music", true};
  SettingItem<bool> autoLoad{"AutoLoad", true};
  SettingItem<bool> autoDelete{"AutoDelete", false};
  SettingItem<bool> lSkip{"LSkip", false};
  SettingItem<int> tutor{"Tutor", 0};
};

std::unique_ptr<All> all;
const bool kReset = ProcessState::OnReset([] { all.reset(); });

All& Get() {
  if (!all) all = std::make_unique<All>();
  return *all;
}

}  // namespace

SettingItem<bool>& Settings::Vibro() {
  return Get().vibro;
}
SettingItem<bool>& Settings::Sound() {
  return Get().sound;
}
SettingItem<bool>& Settings::Music() {
  return Get().music;
}
SettingItem<bool>& Settings::AutoLoad() {
  return Get().autoLoad;
}
SettingItem<bool>& Settings::AutoDelete() {
  return Get().autoDelete;
}
SettingItem<bool>& Settings::LSkip() {
  return Get().lSkip;
}
SettingItem<int>& Settings::Tutor() {
  return Get().tutor;
}
void Settings::Reset() {
  all.reset();
}

}  // namespace strilka

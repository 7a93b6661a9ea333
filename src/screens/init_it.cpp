/*
 * Starts the game: Awake prepares the local folders and an Invoker, then InitCor loads the
 * player's data, starts the services and waits up to maxWait for the file store and the cloud
 * save. After that it selects the language, syncs progress, clears old files if the player wants
 * that, and sets Initited. In the "Init" scene LoadMainCor then loads the next scene and unloads
 * the first; elsewhere the node is just destroyed. A timeout does not stop startup, but an
 * unloaded cloud save is not synced.
 */
#include "screens/init_it.h"

#include <map>

#include "anim/anim_seq.h"
#include "content/remote_config.h"
#include "content/storage_helper.h"
#include "economy/ads_manager.h"
#include "model/loader.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/services/analytics.h"
#include "platform/services/device.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "platform/services/social.h"
#include "platform/ui/image.h"
#include "playerdata/cloud_sync.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/invoker.h"
#include "runtime/settings.h"
#include "screens/navigation.h"

namespace strilka {

void InitIt::DeclareProperties(Props<InitIt>& p) {
  p.Base<Component>();
  p.Add("imBack", &InitIt::imBack);
  p.Add("animSeq", &InitIt::animSeq);
  p.Add("eventSystem", &InitIt::eventSystem);
  p.Add("maxWait", &InitIt::maxWait, Range{0, 3600});
}

void InitIt::Awake() {
  Path = files::DataFolder();
  StorageHelper::CheckBaseLocalPath();
  StorageHelper::RemoveStaleTemporaries();
  // Captures nothing and reads Initited when called, so it does not depend on this node, which is
  // destroyed later.
  MenuManager::startupDone = [] { return Initited; };
  if (!Invoker::Instance()) {
    Node& holder = engine().persistentRoot().AddChild("Invoker");
    holder.AddComponent<Invoker>();
  }
  StartRoutine(InitCor());
}

void InitIt::FixedUpdate() {
  if (imBack) imBack->node().rect.rotationZ -= 2;
}

// A stored choice from 1 to 3 wins; another stored number is ignored. Otherwise only the first
// device language counts: a list of "de" and "uk" gives EN, as does an empty list.
int InitIt::ChooseLanguage(const std::vector<std::string>& preferred) {
  Preferences& prefs = Preferences::Instance();
  if (prefs.HasKey("LanguageKey")) {
    const int stored = prefs.GetInt("LanguageKey", 0);
    if (stored >= 1 && stored <= 3) return stored;
  }
  const std::string first = preferred.empty() ? "" : preferred.front();
  if (first == "uk") return static_cast<int>(Language::UA);
  if (first == "ru") return static_cast<int>(Language::RU);
  return static_cast<int>(Language::EN);
}

Routine InitIt::InitCor() {
  // Startup has already run in this process: this copy removes itself and its own event system,
  // since the first one was kept across scenes.
  if (Initited) {
    if (eventSystem) engine().Destroy(*eventSystem);
    engine().Destroy(node());
    co_return;
  }
  if (eventSystem) engine().DontDestroyOnLoad(*eventSystem);
  UserData::LoadData();
  Progress::CheckOldProgress();
  co_await WaitForEndOfFrame();
  RemoteConfig::Init();
  StorageHelper::Init();
  CloudSave::Initialize();
  StartSocial();
  // Unscaled time, so a slowed or stopped game clock does not stretch the wait.
  const double until = engine().unscaledTime() + maxWait;
  while (!(StorageHelper::Inited() && CloudSave::Initialized && CloudSave::Loaded)) {
    if (engine().unscaledTime() >= until) {
      engine_log::Error(std::string("[InitIt] the services did not answer in time; going on without") +
                        (StorageHelper::Inited() ? "" : " the file store") +
                        (CloudSave::Loaded ? "" : " the cloud save"));
      break;
    }
    co_await WaitForEndOfFrame();
  }
  const int language =
      ChooseLanguage(engine().device ? engine().device->PreferredLanguages() : std::vector<std::string>{});
  Progress::SelectLanguage(static_cast<Language>(language));
  if (CloudSave::Loaded) CloudSave::SyncProgress();
  TryDeleteSolved();
  AdsManager::Initialize();
  Initited = true;
  if (engine().ActiveSceneName() == "Init") {
    StartRoutine(LoadMainCor());
  } else {
    engine().Destroy(node());
  }
}

Routine InitIt::LoadMainCor() {
  co_await WaitForEndOfFrame();
  co_await WaitSeconds(1);
  auto load = engine().LoadSceneAsync(1, true);
  while (!load->isDone)
    co_await WaitForEndOfFrame();
  co_await WaitForEndOfFrame();
  // The callback unloads scene 0 and may run after this routine has ended, so it captures the
  // engine and not this component.
  Engine* e = &engine();
  auto done = [e] {
    e->UnloadSceneAsync(0);
    if (Analytics* analytics = Analytics::Instance()) analytics->LogEvent("app_open", {});
  };
  if (animSeq)
    animSeq->PlayAnim(PlayAnimType::Out, done);
  else
    done();
}

void InitIt::StartSocial() {
  SocialService* social = SocialService::Instance();
  if (!social) return;
  if (social->IsInitialized()) {
    social->ActivateApp();
    return;
  }
  social->Init([social] {
    if (social->IsInitialized())
      social->ActivateApp();
    else
      Log::D("[InitIt] the social service failed to initialise");
  });
}

void InitIt::TryDeleteSolved() {
  if (!Settings::AutoDelete().Value()) return;
  std::map<int32_t, int32_t> highest;  // language and stage → the highest solved number
  for (int32_t value : UserData::Progress::SolvedValues()) {
    if (value < 0) continue;
    // A value is the group times 10000 plus the number: 120057 is group 12, number 57. Negative
    // values are skipped above, as division would put -1 into group 0 with number -1.
    auto [it, fresh] = highest.try_emplace(value / 10000, value % 10000);
    if (!fresh) it->second = std::max(it->second, value % 10000);
  }
  for (const auto& [group, top] : highest) {
    // Stops short of the highest: with 57, files 0 to 56 are deleted and 57 stays. Each has its
    // own try, so a failure is logged and the rest still get their turn.
    for (int32_t n = 0; n < top; ++n) {
      const CrossId id(group * 10000 + n);
      try {
        Loader::Delete(Loader::PathType::Crosswords, Loader::PatternType::bytes, id.FileName());
      } catch (const std::exception& e) {
        engine_log::Error(std::string("[InitIt] [TryDeleteSolved] : ") + e.what());
      }
    }
  }
}

}  // namespace strilka

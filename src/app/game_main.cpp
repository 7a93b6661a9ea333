// strilka: the game.

#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/engine_setup.h"
#include "app/program_options.h"
#include "content/cached_data.h"
#include "content/remote_config.h"
#include "content/storage_helper.h"
#include "economy/ads_manager.h"
#include "model/loader.h"
#include "model/res_helper.h"
#include "model/text_helper.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/formats/png.h"
#include "platform/net/curl_store.h"
#include "platform/net/dav_cloud_save.h"
#include "platform/sdl/sdl_app.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_device.h"
#include "platform/services/analytics.h"
#include "platform/services/audio.h"
#include "platform/services/build_settings.h"
#include "platform/services/cloud_save.h"
#include "platform/services/config_service.h"
#include "platform/services/device.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "platform/services/review.h"
#include "platform/services/simulated_ads.h"
#include "platform/services/social.h"
#include "platform/ui/ad_overlay.h"
#include "platform/ui/audio_player.h"
#include "platform/ui/widgets.h"
#include "playerdata/cloud_sync.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "registry/components.h"
#include "runtime/audio_manager.h"
#include "runtime/containers.h"
#include "screens/init_it.h"
#include "screens/localization.h"
#include "screens/navigation.h"
#include "screens/playground.h"
#include "screens/win_popup.h"
#include "studio/settings/settings_editor.h"

namespace {

const auto kStarted = std::chrono::steady_clock::now();

constexpr const char* kHelp =
    "usage: strilka [options]\n"
    "\n"
    "  --headless           draw offscreen (no display needed); time runs frame by frame\n"
    "  --size WxH           window size in pixels (default 540x960)\n"
    "  --data-dir DIR       player data folder (default: the per-user data folder)\n"
    "  --assets DIR         the game's assets folder\n"
    "  --run-for SECONDS    stop after this many seconds (after the script, if any)\n"
    "  --screenshot FILE    write a PNG of the last frame when stopping\n"
    "  --script FILE        play input steps: tap NODE/PATH, tap \"TEXT\", expect \"TEXT\",\n"
    "                       expect-screen TYPE, type TEXT, key back, swipe left|right|up|down,\n"
    "                       wait SECONDS, shot FILE.png, clue N (the play screen's N-th clue)\n"
    "  --fps N              frames per second (default 60)\n"
    "  --report-startup     headless: print the times from the start to the first frame, to the\n"
    "                       services up and to the main screen taking input, what of that is the\n"
    "                       start scene's authored pause and animation, and the peak memory; then stop\n"
    "  --report-frames FILE a line per frame into FILE: the milliseconds it took, the region it drew\n"
    "                       (x y width height in pixels; 0 0 0 0 when nothing changed) and the screen\n"
    "  --play CROSSWORD     open a crossword on the play screen once the game is up, e.g. UA_Easy_0\n"
    "                       (downloaded first when it is not on the device)\n"
    "  --set KEY=VALUE      change a build setting of assets/settings.json (repeatable; also\n"
    "                       STRILKA_SET=\"key=value;key=value\" in the environment, which --set overrides)\n";

using strilka::app::Installed;

struct Options : strilka::app::CommonOptions {
  Options() {
    width = 540, height = 960;
    assets = Installed("assets", STRILKA_ASSETS_DIR);
  }
  std::string art = Installed("art", STRILKA_ART_DIR);
  std::string sounds = Installed("sounds", STRILKA_SOUNDS_DIR);
  std::vector<std::string> settings;  // key=value, in order
  std::optional<strilka::CrossId> play;
  bool reportStartup = false;
  std::optional<std::string> reportFrames;
};

using strilka::app::Number;
using strilka::app::UsageError;

Options Parse(int argc, char** argv) {
  Options o;
  strilka::app::ParseOptions(
      argc, argv, "strilka", kHelp, "540x960", o,
      [&o](const std::string& a, const std::function<std::string()>& value) {
        if (a == "--set") {
          o.settings.push_back(value());
        } else if (a == "--report-startup") {
          o.reportStartup = true;
          o.headless = true;
        } else if (a == "--report-frames") {
          o.reportFrames = value();
        } else if (a == "--play") {
          const std::string name = value();
          std::optional<strilka::CrossId> id = strilka::CrossIdFromFileName(name);
          if (!id) throw UsageError("--play takes a crossword's name such as UA_Easy_0, not " + name);
          o.play = id;
        } else {
          return false;
        }
        return true;
      });
  return o;
}

int Run(const Options& o) {
  using namespace strilka;
  if (o.dataDir) files::SetDataFolder(*o.dataDir);
  std::filesystem::create_directories(files::DataFolder());
  // One game on one data folder: two would each write their own copy of the player's data over the
  // other's, and one of them would lose what the player earned. A second start stops and says why
  // (rather than playing read-only, which would look like play and keep nothing).
  std::string holder;
  files::FolderLock dataLock = files::FolderLock::Take(files::DataFolder(), holder);
  if (!dataLock) {
    std::cerr << "strilka: the data folder " << files::DataFolder() << " is in use by " << holder
              << " (another strilka); only one game may play on it at a time\n";
    return 1;
  }
  // The player's saves reach the disk off the main thread, so that a frame never waits for it; every
  // one is renamed into place before the save returns, and the flushes still queued at the end are
  // waited for after everything that saves is gone.
  files::Flusher flusher;
  files::SetPlayerFileFlusher(&flusher);
  struct Unflush {
    ~Unflush() { files::SetPlayerFileFlusher(nullptr); }
  } unflush;
  Preferences prefs(files::DataFolder() + "/preferences.json");
  Preferences::SetInstance(&prefs);
  BuildSettings settings = BuildSettings::Load(o.assets + "/settings.json");
  try {
    settings.ApplyEnvironment();
    for (const std::string& s : o.settings)
      settings.Apply(s);
  } catch (const SettingsError& e) {
    throw UsageError(e.what());
  }
  BuildSettings::SetCurrent(&settings);

  std::unique_ptr<SdlApp> app =
      strilka::app::OpenWindow<SdlApp>("strilka", o.headless, o.width, o.height, "Strilka");
  if (!app) return 2;
  try {
    png::Image icon = png::Decode(files::ReadBytes(o.art + "/app_icon.png"));
    app->SetIcon(Picture{"app_icon", icon.width, icon.height, std::move(icon.rgba)});
  } catch (const std::exception& e) {
    Log::W(std::string("no window icon: ") + e.what());
  }
  strilka::app::EngineSetup setup(o.assets, o.art, o.headless, app->painter());
  Engine& engine = setup.engine;
  ManualClock& manual = setup.manual;
  RegisterAllComponents();
  // Styling and texts come from the same assets as the scenes, wherever the game was started from.
  Source::SetAssets(o.assets);
  Localization::Install();
  SceneLibrary library(o.assets, {"Init", "Main"});
  engine.SetSceneLibrary(&library);

  // Sound when there is a device for it; silence otherwise (servers, headless runs).
  std::unique_ptr<AudioBackend> audio;
  if (!o.headless) audio = SdlAudio::Open();
  if (!audio) audio = std::make_unique<NullAudio>();
  AudioPlayer::SetBackend(audio.get(), o.sounds);
  // The players outlive the backend (the engine goes last): they see none from here on.
  struct Unset {
    ~Unset() { AudioPlayer::SetBackend(nullptr, ""); }
  } unsetBackend;
  Node& overlay = engine.persistentRoot().AddChild("Overlay");
  overlay.rect.anchorMin = {0, 0};
  overlay.rect.anchorMax = {1, 1};
  overlay.rect.sizeDelta = {0, 0};
  SdlDevice device(&overlay.AddComponent<ToastOverlay>(), settings.Get("app.id"));
  // The developer's live inspector (F12): the running scenes' tree and settings, edited in place.
  if (settings.Get("developer") == "1") {
    Node& live = overlay.AddChild("Inspector");
    live.rect.anchorMin = {0, 0};
    live.rect.anchorMax = {1, 1};
    live.rect.sizeDelta = {0, 0};
    live.AddComponent<inspector::LiveInspector>();
  }
  // The ad network: simulated, answering like a real one; its ads show on an overlay above everything.
  Node& adsNode = overlay.AddChild("Ads");
  adsNode.rect.anchorMin = {0, 0};
  adsNode.rect.anchorMax = {1, 1};
  adsNode.rect.sizeDelta = {0, 0};
  AdOverlay& adOverlay = adsNode.AddComponent<AdOverlay>();
  SimulatedAdsSettings adSettings;
  auto setting = [&settings](const std::string& key, double low, double high) {
    return Number(settings.Get(key), key, low, high);
  };
  try {
    adSettings.initDelay = setting("ads.initDelay", 0, 600);
    adSettings.loadLatency = setting("ads.loadLatency", 0, 600);
    adSettings.fill = setting("ads.fill", 0, 1);
    adSettings.showFails = setting("ads.showFails", 0, 1) != 0;
    adSettings.seconds = static_cast<int>(setting("ads.seconds", 0, 600));
  } catch (const UsageError& e) {
    throw UsageError(std::string("build setting ") + e.what());
  }
  // Declared first so that it goes last: the network's thread is stopped before the ad objects go.
  struct UnsetAds {
    ~UnsetAds() { AdsManager::Reset(); }
  } unsetAds;
  SimulatedAds ads(
      adSettings,
      [&adOverlay](const std::string& unit, int seconds, std::function<void(bool)> ended) {
        adOverlay.Open(unit, seconds, std::move(ended));
      },
      [&engine](std::function<void()> fn) { engine.mainThread().Post(std::move(fn)); });
  AdsManager::SetService(&ads);
  AdsManager::SetClock([&engine] { return engine.unscaledTime(); });

  RecordingVibration vibration;  // a desktop has nothing to vibrate
  engine.device = &device;
  TextHelper::SetClipboard([&device](const std::string& text) { device.SetClipboard(text); });
  Vibro::SetService(&vibration);

  // The cloud save: a WebDAV collection when the build setting cloud.url names one, with the credentials
  // of the data folder's own settings (never the bundled ones); otherwise a sync folder beside the data
  // folder, for a file-sync tool to carry between devices. Another folder (the build setting
  // cloud.folder) is someone else's: it is never made here.
  std::unique_ptr<DocumentCloudSave> cloud;
  if (const std::string url = settings.Get("cloud.url"); !url.empty()) {
    std::string auth;
    const std::string own = files::DataFolder() + "/settings.json";
    if (std::filesystem::exists(own)) {
      try {
        auth = BuildSettings::Load(own).Get("cloud.auth");
      } catch (const SettingsError& e) {
        std::cerr << "strilka: " << e.what() << "; the cloud save goes without credentials\n";
      }
    }
    if (const std::string refusal = DavCloudSave::Refusal(url, auth); !refusal.empty()) {
      std::cerr << "strilka: " << refusal << "; no cloud save this run\n";
    } else {
      cloud = std::make_unique<DavCloudSave>(url, CloudSave::DeviceId(), auth);
      cloud->SetPoster([&engine](std::function<void()> fn) { engine.mainThread().Post(std::move(fn)); });
    }
  } else {
    const std::string syncFolder = settings.Get("cloud.folder");
    cloud =
        std::make_unique<FolderCloudSave>(syncFolder.empty() ? CloudSave::DefaultSyncFolder() : syncFolder,
                                          CloudSave::DeviceId(), syncFolder.empty());
  }
  CloudSave::SetService(cloud.get());
  struct UnsetCloud {
    ~UnsetCloud() { CloudSave::SetService(nullptr); }
  } unsetCloud;

  // Content: the stage sizes and remote values first, then the file store. An empty bucket address is
  // the bundled bucket; an empty probe address asks the bucket itself.
  auto toMain = [&engine](std::function<void()> fn) { engine.mainThread().Post(std::move(fn)); };
  const std::string remoteUrl = settings.Get("remoteConfig.url");
  std::shared_ptr<FileStore> configTransport;
  std::string configDocument;
  if (!remoteUrl.empty()) {
    const size_t slash = remoteUrl.rfind('/');
    if (slash == std::string::npos || slash + 1 == remoteUrl.size())
      throw UsageError(
          "build setting remoteConfig.url must name a document, for example https://host/strilka.json");
    // A larger document is refused, never kept; one of a megabyte at most needs no download's time.
    TransferLimits limits;
    limits.maxBytes = StoredConfig::kMaxDocument;
    limits.totalSeconds = 30;
    configTransport = std::make_shared<CurlFileStore>(remoteUrl.substr(0, slash), limits);
    configDocument = remoteUrl.substr(slash + 1);
  }
  StoredConfig remoteConfig(files::DataFolder() + "/RemoteConfig", configTransport, configDocument);
  RemoteConfig::Receivers receivers;
  receivers.rate = [](int32_t index) { RatePopup::SetIndex(index); };
  receivers.win = [](int32_t start, int32_t hard) { WinPopup::SetRemoteValues(start, hard); };
  receivers.ads = [](int32_t network, int32_t deltaI, int32_t deltaR, int32_t minSolved) {
    AdsManager::SetRemoteValues(std::to_string(network), deltaI, deltaR, minSolved);
  };
  struct UnsetContent {
    ~UnsetContent() {
      StorageHelper::Reset();
      RemoteConfig::Reset();
    }
  } unsetContent;
  RemoteConfig::SetServices(&remoteConfig, files::ReadText(o.assets + "/init/Info_Init.json"), receivers,
                            toMain);
  std::string bucket = settings.Get("storage.bucket");
  if (bucket.empty()) bucket = "file://" + Installed("content", STRILKA_CONTENT_DIR);
  std::string probe = settings.Get("storage.probe");
  if (probe.empty()) probe = bucket;
  TransferLimits bucketLimits;
  bucketLimits.maxBytes = Loader::kMaxFileBytes;
  StorageHelper::SetServices(std::make_shared<CurlFileStore>(bucket, bucketLimits),
                             std::make_shared<CurlProbe>(probe), bucket, toMain);

  // Analytics: a line per event in the data folder, and to the endpoint when one is set.
  JsonLinesAnalytics::Post post;
  if (const std::string endpoint = settings.Get("analytics.url"); !endpoint.empty())
    post = [endpoint](const std::string& line, const std::atomic<bool>& closing) {
      CurlPostJson(endpoint, line, 10, &closing);
    };
  JsonLinesAnalytics analytics(files::DataFolder(), post);
  NoReviewService review;
  LocalSocialService social;
  struct UnsetServices {
    ~UnsetServices() {
      Analytics::SetInstance(nullptr);
      ReviewService::SetInstance(nullptr);
      SocialService::SetInstance(nullptr);
    }
  } unsetServices;
  Analytics::SetInstance(&analytics);
  ReviewService::SetInstance(&review);
  SocialService::SetInstance(&social);

  std::ofstream frames;
  if (o.reportFrames) {
    frames.open(*o.reportFrames);
    if (!frames) throw UsageError("cannot write " + *o.reportFrames);
    engine.onFrameEnd = [&frames](double seconds, const Rect& drawn) {
      MenuManager* menu = MenuManager::Instance();
      frames << seconds * 1000 << ' ' << drawn.x << ' ' << drawn.y << ' ' << drawn.width << ' '
             << drawn.height << ' ' << (menu ? ScreenTypeName(menu->Current()) : "-") << '\n';
    };
  }

  // The start scene's start-up loads the player's data, starts the services and brings the main scene.
  engine.LoadScene(0, false);

  Driver driver(engine, o.headless ? &manual : nullptr, 1.0 / o.fps);
  driver.currentScreen = [] {
    MenuManager* menu = MenuManager::Instance();
    return std::string(menu ? ScreenTypeName(menu->Current()) : "");
  };
  // --play: once the main screen is up (and the crossword's file is here), straight to the play screen.
  enum class Play { None, Waiting, Loading, Done } play = o.play ? Play::Waiting : Play::None;
  auto downloaded = std::make_shared<std::atomic<int>>(0);  // 1 arrived, -1 failed
  auto tryPlay = [&] {
    MenuManager* menu = MenuManager::Instance();
    if (play == Play::Waiting && menu && menu->Current() == ScreenType::Main) {
      if (ResHelper::HasCrossFile(*o.play)) {
        play = Play::Loading;
        *downloaded = 1;
      } else {
        play = Play::Loading;
        StorageHelper::LoadCrossword(
            *o.play, [downloaded] { *downloaded = 1; },
            [downloaded](StorageHelper::LoadFailure failure) {
              if (failure != StorageHelper::LoadFailure::Offline) *downloaded = -1;
            },
            false);
      }
    }
    if (play != Play::Loading || *downloaded == 0) return;
    play = Play::Done;
    try {
      if (*downloaded < 0) throw std::runtime_error("the crossword could not be downloaded");
      // A crossword is played in its own language, with its keyboard.
      if (Progress::Language != o.play->Language) Progress::SelectLanguage(o.play->Language);
      if (ColorManager* colors = ColorManager::Instance()) colors->SetMidIndex(o.play->StageId());
      CachedData::SelectCrossword(*o.play);
      if (menu) menu->OpenScreen(ScreenType::Playground, true);
    } catch (const std::exception& e) {
      std::cerr << "strilka: --play " << o.play->FileName() << ": " << e.what() << "\n";
    }
  };
  // A headless run plays its steps from the main screen, however long start-up took.
  // Start-up as the player sees it: the first frame, the services up, then the start scene's authored
  // pause and animation (game-clock seconds, and the wall time its frames took) until the main screen
  // takes input.
  auto sinceStart = [] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStarted).count();
  };
  double firstFrameMs = 0, initialisedMs = 0, authoredFrom = 0, authoredClock = 0;
  int authoredFrames = 0;
  if (o.headless && (o.script || o.play || o.reportStartup)) {
    for (int i = 0; i < 60 * 60; ++i) {
      MenuManager* menu = MenuManager::Instance();
      if (menu && menu->Current() == ScreenType::Main && InitIt::Initited &&
          !(menu->block && menu->block->activeSelf()))
        break;
      driver.Frame();
      if (i == 0) firstFrameMs = sinceStart();
      if (InitIt::Initited && initialisedMs == 0) {
        initialisedMs = authoredFrom = sinceStart();
        authoredClock = engine.unscaledTime();
      } else if (initialisedMs > 0) {
        ++authoredFrames;
      }
      std::this_thread::yield();
    }
  }
  if (o.reportStartup) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double inputMs = sinceStart();
    std::cout << "first_frame_ms=" << firstFrameMs << " initialised_ms=" << initialisedMs
              << " input_ms=" << inputMs << " authored_s=" << engine.unscaledTime() - authoredClock
              << " authored_frames=" << authoredFrames << " authored_ms=" << inputMs - authoredFrom
              << " peak_rss_mb=" << static_cast<double>(usage.ru_maxrss) / 1024 << "\n";
    return 0;
  }
  if (o.play && o.headless) {
    for (int i = 0; i < 60 * 60 && play != Play::Done; ++i) {
      driver.Frame();
      tryPlay();
      if (play == Play::Loading) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    driver.Advance(0.5);
  }
  // "clue N": a tap on the crossword's N-th clue, whatever it shows.
  driver.onStep = [](const std::string& verb, const std::string& arg) {
    if (verb != "clue") return false;
    Playground* play = Playground::Instance();
    const Crossword* crossword = CachedData::Crossword();
    int n = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
    if (ec != std::errc() || end != arg.data() + arg.size() || !play || !crossword || n < 1 ||
        n > static_cast<int>(crossword->words.size()))
      throw std::runtime_error(
          "clue: needs the number of a clue of the crossword on the play screen, not \"" + arg + "\"");
    const Word& word = crossword->words[static_cast<size_t>(n - 1)];
    play->board->OnCellQuestion(word.question.position, &word);
    return true;
  };
  if (o.script) driver.RunScript(*o.script);
  if (o.headless) {
    driver.Advance(o.runFor.value_or(o.script ? 0.0 : 1.0));
  } else {
    strilka::app::WindowLoop(*app, engine, setup.real, o.fps, o.runFor, [&] {
      if (play != Play::None && play != Play::Done) tryPlay();
      return !device.QuitRequested();
    });
  }
  if (o.screenshot) driver.Screenshot(*o.screenshot);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return strilka::app::Guarded("strilka", [&] { return Run(Parse(argc, argv)); });
}

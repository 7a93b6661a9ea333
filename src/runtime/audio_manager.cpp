/*
 * Plays looping-stage music with volume fades, short effects on a set of players, and haptics
 * through a platform service. Changes of settings and of the colour theme arrive as events. Each
 * music event goes through StartMusic, which stops the running routine first, so one fade at a
 * time drives the volume. Effects need no routine: PlaySound takes an idle player. The haptic
 * calls share one service pointer and do nothing until SetService has supplied it.
 */
#include "runtime/audio_manager.h"

#include <set>

#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/core/engine.h"
#include "platform/services/device.h"
#include "runtime/containers.h"
#include "runtime/settings.h"

namespace strilka {
namespace {

// Not owned here; whoever sets the service must keep it alive while it is set.
Vibration* vibration = nullptr;
std::set<std::string, std::less<>> reportedIds;  // each missing sound id is logged once
// File-level state outlives the scene objects, so the reset hook drops it; otherwise the old
// service pointer and the list of reported ids would carry over.
const bool kReset = ProcessState::OnReset([] {
  vibration = nullptr;
  reportedIds.clear();
});

}  // namespace

void AudioManager::DeclareProperties(Props<AudioManager>& p) {
  p.Base<Component>();
  p.Add("sourceMusic", &AudioManager::sourceMusic);
  p.Add("sourceSound", &AudioManager::sourceSound);
  p.Add("fadeCurve", &AudioManager::fadeCurve);
  // At 0 both fade loops are skipped, so t / fadeDuration never divides by zero and the volume
  // jumps straight to its end value.
  p.Add("fadeDuration", &AudioManager::fadeDuration, Range{0, 30});
}

// A duplicate destroys its own node and leaves the first instance in place. Start and OnDestroy
// repeat the test, so the duplicate neither subscribes nor clears instance_.
void AudioManager::Awake() {
  if (instance_ && instance_ != this) {
    engine().Destroy(node());
    return;
  }
  instance_ = this;
}

// The mute state is applied at once because events report only later changes. Music is not begun
// here; that waits for MusicStart.
void AudioManager::Start() {
  if (instance_ != this) return;
  musicSub_ = Settings::Music().OnChange.Add([this](bool on) { OnMusicChange(on); });
  soundSub_ = Settings::Sound().OnChange.Add([this](bool on) { OnSoundChange(on); });
  colors_ = ColorManager::Instance();
  if (colors_) colorSub_ = colors_->OnColorChange.Add([this] { MusicClipChange(); });
  OnSoundChange(Settings::Sound().Value());
}

// The subscriptions capture this, so they must be removed before the object goes.
void AudioManager::OnDestroy() {
  if (instance_ != this) return;
  instance_ = nullptr;
  Settings::Music().OnChange.Remove(musicSub_);
  Settings::Sound().OnChange.Remove(soundSub_);
  // The colour manager may have gone first when the scene is unloaded.
  if (colors_ && ColorManager::Instance() == colors_) colors_->OnColorChange.Remove(colorSub_);
}

// Without a colour manager the stored stage decides. A stage beyond the track list gets the
// container's default item.
std::string AudioManager::StageTrack() const {
  const ColorManager* colors = ColorManager::Instance();
  const int stage = colors ? colors->Index() : ColorManager::StoredStage();
  return Source::AudioMusic().GetByIndex(stage);
}

void AudioManager::PlaySound(std::string_view id, float volume) {
  if (!Settings::Sound().Value()) return;
  AudioPlayer* free = nullptr;
  for (AudioPlayer* p : sourceSound) {
    if (p && !p->isPlaying()) {
      free = p;
      break;
    }
  }
  if (!free) return;
  const std::string* clip = Source::AudioClips().Find(id);
  // emplace reports true only on the first insertion, so a repeated missing id plays the default
  // clip without another log line.
  if (!clip && reportedIds.emplace(id).second) engine_log::Error("no sound \"" + std::string(id) + "\"");
  free->Stop();
  free->loop = false;
  free->volume = volume;
  free->clip = clip ? *clip : Source::AudioClips().defaultItem;
  free->Play();
}

void AudioManager::OnSoundChange(bool on) {
  for (AudioPlayer* p : sourceSound) {
    if (p) p->SetMute(!on);
  }
}

// The flag is set before the routine starts, because a routine without a wait, as with
// fadeDuration 0, may finish and clear it within StartRoutine. A stopped routine never reaches its
// own clearing line, so it must be set afresh here.
void AudioManager::StartMusic(Routine routine) {
  StopAllRoutines();
  musicCor_ = true;
  StartRoutine(std::move(routine));
}

void AudioManager::MusicStart() {
  if (!sourceMusic || !Settings::Music().Value()) return;
  sourceMusic->clip = StageTrack();
  StartMusic(FadeIn());
}

void AudioManager::OnMusicChange(bool on) {
  if (!sourceMusic) return;
  StartMusic(on ? FadeIn() : FadeOut());
}

// With music off the clip is exchanged silently, so that switching music on later begins the
// current stage's track.
void AudioManager::MusicClipChange() {
  if (!sourceMusic) return;
  if (!Settings::Music().Value()) {
    StopAllRoutines();
    musicCor_ = false;
    sourceMusic->Stop();
    sourceMusic->clip = StageTrack();
    return;
  }
  StartMusic(ChangeTrack());
}

Routine AudioManager::FadeIn() {
  // A paused track goes on where it stopped; one already playing is not restarted.
  if (sourceMusic->paused()) {
    sourceMusic->UnPause();
  } else if (!sourceMusic->isPlaying()) {
    sourceMusic->Play();
  }
  // With fadeDuration 2, after 0.5 seconds the curve is read at 0.25. The loop ends without
  // reading position 1, so the line after it sets the full volume exactly.
  for (float t = 0; t < fadeDuration; t += static_cast<float>(engine().deltaTime())) {
    sourceMusic->SetVolume(fadeCurve.Evaluate(t / fadeDuration));
    co_await WaitForEndOfFrame();
  }
  sourceMusic->SetVolume(1);
  musicCor_ = false;
}

// Reads the same curve backwards, from 1 towards 0. It leaves musicCor_ alone because its callers
// still have work to do.
Routine AudioManager::FadeDown() {
  for (float t = fadeDuration; t > 0; t -= static_cast<float>(engine().deltaTime())) {
    sourceMusic->SetVolume(fadeCurve.Evaluate(t / fadeDuration));
    co_await WaitForEndOfFrame();
  }
  sourceMusic->SetVolume(0);
}

Routine AudioManager::FadeOut() {
  co_await FadeDown();
  sourceMusic->Pause();
  musicCor_ = false;
}

// The stage is read after the fade, and the clip is swapped at volume 0. FadeIn then finds the
// track playing, does not restart it, and clears musicCor_.
Routine AudioManager::ChangeTrack() {
  co_await FadeDown();
  sourceMusic->Stop();
  sourceMusic->clip = StageTrack();
  sourceMusic->Play();
  co_await FadeIn();
}

void Vibro::SetService(Vibration* service) {
  vibration = service;
}

namespace {
// Checked on every call, so a change of the setting counts from the next tap.
Vibration* Active() {
  return vibration && Settings::Vibro().Value() ? vibration : nullptr;
}
}  // namespace

void Vibro::TapVibrate() {
  if (Vibration* v = Active()) v->Vibrate();
}
void Vibro::TapVibrateCustom(long time) {
  if (Vibration* v = Active()) v->Vibrate(time);
}
void Vibro::TapVibratePattern(const std::vector<long>& longs, int repeat) {
  Vibration* v = Active();
  if (!v) return;
  // For {0, 100, 50} the log line is "vib pat 0 100 50".
  std::string line = "vib pat";
  for (long l : longs)
    line += " " + std::to_string(l);
  Log::D(line);
  v->Vibrate(longs, repeat);
}
void Vibro::TapCancelVibrate() {
  if (Vibration* v = Active()) v->Cancel();
}
void Vibro::TapPopVibrate() {
  if (Vibration* v = Active()) v->Pop();
}
void Vibro::TapPeekVibrate() {
  if (Vibration* v = Active()) v->Peek();
}
void Vibro::TapNopeVibrate() {
  if (Vibration* v = Active()) v->Nope();
}

}  // namespace strilka

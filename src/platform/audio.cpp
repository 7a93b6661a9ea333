/*
 * Plays one sound per AudioPlayer through a backend shared by all players, and offers NullAudio,
 * which plays nothing and just records clips and voices. A player holds its current voice in
 * voice_, with -1 for none, and later calls act on that voice. SetBackend must come before Awake,
 * or playOnAwake has no effect.
 */
#include "platform/audio.h"

#include "platform/scene_file.h"

namespace strilka {
namespace {

AudioBackend* backend = nullptr;
std::string sounds;

}  // namespace

ClipId NullAudio::Load(const std::string& file) {
  auto it = clips.find(file);
  if (it != clips.end()) return it->second;
  ClipId id = static_cast<ClipId>(clips.size());
  clips[file] = id;
  return id;
}

// Ids come from the size of the map, so Stop marks a voice and leaves it in place: erasing one
// could make a later id repeat.
int NullAudio::Play(ClipId clip, float volume, bool loop) {
  if (clip < 0) return -1;
  int id = static_cast<int>(voices.size());
  voices[id] = Voice{clip, volume, loop, false, false};
  return id;
}

void NullAudio::Stop(int voice) {
  if (auto it = voices.find(voice); it != voices.end()) it->second.stopped = true;
}
void NullAudio::Pause(int voice) {
  if (auto it = voices.find(voice); it != voices.end()) it->second.paused = true;
}
void NullAudio::Resume(int voice) {
  if (auto it = voices.find(voice); it != voices.end()) it->second.paused = false;
}
void NullAudio::SetVolume(int voice, float volume) {
  if (auto it = voices.find(voice); it != voices.end()) it->second.volume = volume;
}
bool NullAudio::IsPlaying(int voice) const {
  auto it = voices.find(voice);
  return it != voices.end() && !it->second.stopped && !it->second.paused;
}

// The pointer is kept and not deleted here, so the backend must outlive its use by the players.
void AudioPlayer::SetBackend(AudioBackend* b, std::string soundsFolder) {
  backend = b;
  sounds = std::move(soundsFolder);
}

void AudioPlayer::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  clip = s.String("clip", clip);
  volume = s.Float("volume", volume);
  loop = s.Bool("loop", loop);
  mute = s.Bool("mute", mute);
  playOnAwake = s.Bool("playOnAwake", playOnAwake);
}

void AudioPlayer::Awake() {
  if (playOnAwake) Play();
}

void AudioPlayer::Play() {
  if (!backend || clip.empty()) return;
  // Stops the old voice first, as its id is about to be overwritten and could no longer be
  // reached.
  Stop();
  // A muted player still starts its voice, at volume 0, so unmuting can bring it in midway.
  voice_ = backend->Play(backend->Load(sounds + "/" + clip), mute ? 0 : volume, loop);
}

void AudioPlayer::Stop() {
  if (backend && voice_ >= 0) backend->Stop(voice_);
  voice_ = -1;
}

void AudioPlayer::Pause() {
  if (backend && voice_ >= 0) backend->Pause(voice_);
}

void AudioPlayer::UnPause() {
  if (backend && voice_ >= 0) backend->Resume(voice_);
}

bool AudioPlayer::isPlaying() const {
  return backend && voice_ >= 0 && backend->IsPlaying(voice_);
}

void AudioPlayer::SetVolume(float v) {
  volume = v;
  if (backend && voice_ >= 0) backend->SetVolume(voice_, mute ? 0 : volume);
}

// Passing the stored volume back in recomputes what the voice should get: 0 when muted, the kept
// volume otherwise.
void AudioPlayer::SetMute(bool m) {
  mute = m;
  SetVolume(volume);
}

}  // namespace strilka

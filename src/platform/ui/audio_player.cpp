/*
 * Drives at most one backend voice per player. The backend and the folder are shared by all
 * players and must be set before Play has an effect. A voice_ of -1 means there is nothing to
 * control, and the calls then do nothing to the backend.
 */
#include "platform/ui/audio_player.h"

namespace strilka {
namespace {

AudioBackend* backend = nullptr;
std::string sounds;

}  // namespace

void AudioPlayer::SetBackend(AudioBackend* b, std::string soundsFolder) {
  backend = b;
  sounds = std::move(soundsFolder);
}

void AudioPlayer::DeclareProperties(Props<AudioPlayer>& p) {
  p.Base<Component>();
  p.Add("clip", &AudioPlayer::clip);
  p.Add("volume", &AudioPlayer::volume, Range{0, 1});
  p.Add("loop", &AudioPlayer::loop);
  p.Add("mute", &AudioPlayer::mute);
  p.Add("playOnAwake", &AudioPlayer::playOnAwake);
}

void AudioPlayer::Awake() {
  if (playOnAwake) Play();
}

void AudioPlayer::Play() {
  Stop();
  if (!backend || clip.empty()) return;
  // A muted clip still starts, at volume 0, so that unmuting lets it be heard from where it has
  // got to.
  voice_ = backend->Play(backend->Load(sounds + "/" + clip), mute ? 0 : volume, loop);
}

void AudioPlayer::Stop() {
  if (backend && voice_ >= 0) backend->Stop(voice_);
  voice_ = -1;
  paused_ = false;
}

void AudioPlayer::Pause() {
  if (!backend || voice_ < 0) return;
  backend->Pause(voice_);
  paused_ = true;
}

void AudioPlayer::UnPause() {
  if (!backend || voice_ < 0) return;
  backend->Resume(voice_);
  paused_ = false;
}

bool AudioPlayer::isPlaying() const {
  return backend && voice_ >= 0 && backend->IsPlaying(voice_);
}

void AudioPlayer::SetVolume(float v) {
  volume = v;
  if (backend && voice_ >= 0) backend->SetVolume(voice_, mute ? 0 : volume);
}

void AudioPlayer::SetMute(bool m) {
  mute = m;
  // Sends the kept volume again, which SetVolume turns into 0 while muted.
  SetVolume(volume);
}

}  // namespace strilka

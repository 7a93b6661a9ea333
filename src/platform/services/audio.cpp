/*
 * Plays nothing and keeps records instead: clips get ids by file name, and each Play adds a voice
 * whose flags the other calls change. Calls on an unknown voice do nothing.
 */
#include "platform/services/audio.h"

namespace strilka {
ClipId NullAudio::Load(const std::string& file) {
  auto it = clips.find(file);
  if (it != clips.end()) return it->second;
  ClipId id = static_cast<ClipId>(clips.size());
  clips[file] = id;
  return id;
}

int NullAudio::Play(ClipId clip, float volume, bool loop) {
  if (clip < 0) return -1;
  // Stopping only marks a voice, so the map's size is the next free id: 0, then 1.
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
  // Resume clears only the paused flag, so a stopped voice stays silent.
  return it != voices.end() && !it->second.stopped && !it->second.paused;
}

}  // namespace strilka

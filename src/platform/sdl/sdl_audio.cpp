#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/base/log.h"

namespace strilka {

std::unique_ptr<SdlAudio> SdlAudio::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(32);
  return std::unique_ptr<SdlAudio>(new SdlAudio());
}

SdlAudio::~SdlAudio() {
  Mix_HaltChannel(-1);
  for (auto& [id, c] : chunks_)
    Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

ClipId SdlAudio::Load(const std::string& file) {
  if (auto it = byFile_.find(file); it != byFile_.end()) return it->second;
  Mix_Chunk* c = Mix_LoadWAV(file.c_str());
  if (!c) {
    engine_log::Error("cannot load the sound " + file + ": " + Mix_GetError());
    byFile_[file] = -1;
    return -1;
  }
  ClipId id = static_cast<ClipId>(chunks_.size());
  chunks_[id] = c;
  byFile_[file] = id;
  return id;
}

int SdlAudio::Play(ClipId clip, float volume, bool loop) {
  auto it = chunks_.find(clip);
  if (it == chunks_.end()) return -1;
  int channel = Mix_PlayChannel(-1, it->second, loop ? -1 : 0);
  if (channel < 0) return -1;
  Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  playing_[channel] = it->second;
  return channel;
}

void SdlAudio::Stop(int voice) {
  if (IsPlaying(voice)) Mix_HaltChannel(voice);
  playing_.erase(voice);
}

void SdlAudio::Pause(int voice) {
  if (playing_.contains(voice)) Mix_Pause(voice);
}

void SdlAudio::Resume(int voice) {
  if (playing_.contains(voice)) Mix_Resume(voice);
}

void SdlAudio::SetVolume(int voice, float volume) {
  if (playing_.contains(voice))
    Mix_Volume(voice, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

bool SdlAudio::IsPlaying(int voice) const {
  auto it = playing_.find(voice);
  return it != playing_.end() && Mix_Playing(voice) && Mix_GetChunk(voice) == it->second &&
         !Mix_Paused(voice);
}

}  // namespace strilka

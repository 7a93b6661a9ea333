/*
 * Plays sounds through SDL_mixer by two routes chosen by file size in Load: decoded chunks on
 * mixer channels, or one streamed music track. Play answers a voice number that also tells the
 * route: a channel number for a chunk, or a number from kMusicVoices up for a track. The other
 * calls branch on that number and ignore a voice they don't know, such as the -1 of a failed Play.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/base/log.h"

namespace strilka {

std::unique_ptr<SdlAudio> SdlAudio::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // At most 32 chunks sound at once; with every channel busy, Play answers -1.
  Mix_AllocateChannels(32);
  return std::unique_ptr<SdlAudio>(new SdlAudio());
}

namespace {

// Above this size a clip is streamed rather than decoded whole (a few seconds of sound).
constexpr std::uintmax_t kStreamAbove = 256 * 1024;

int MixVolume(float volume) {
  // With SDL_mixer's maximum of 128, a volume of 0.5 becomes 64, and 1.7 is clamped to 128.
  return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME);
}

}  // namespace

SdlAudio::~SdlAudio() {
  // Playback stops before the clips are freed, and they are freed while the mixer is still open.
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  for (auto& [id, c] : chunks_)
    Mix_FreeChunk(c);
  for (auto& [id, m] : streams_)
    Mix_FreeMusic(m);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

ClipId SdlAudio::Load(const std::string& file) {
  if (auto it = byFile_.find(file); it != byFile_.end()) return it->second;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // Failed loads add to neither map, so ids run without gaps: after two chunks and one stream the
  // next is 3.
  const ClipId id = static_cast<ClipId>(chunks_.size() + streams_.size());
  if (!error && size > kStreamAbove) {
    if (Mix_Music* m = Mix_LoadMUS(file.c_str())) {
      streams_[id] = m;
      byFile_[file] = id;
      return id;
    }
  } else if (Mix_Chunk* c = Mix_LoadWAV(file.c_str())) {
    chunks_[id] = c;
    byFile_[file] = id;
    return id;
  }
  engine_log::Error("cannot load the sound " + file + ": " + Mix_GetError());
  // The failure is remembered too, so a bad file is tried and logged once.
  byFile_[file] = -1;
  return -1;
}

int SdlAudio::Play(ClipId clip, float volume, bool loop) {
  if (auto s = streams_.find(clip); s != streams_.end()) {
    Mix_VolumeMusic(MixVolume(volume));
    // The two calls count differently: 1 plays music once, while a channel's 0 means no repeats.
    if (Mix_PlayMusic(s->second, loop ? -1 : 1) != 0) return -1;
    // Each track gets a fresh number (1048576, then 1048577), so a voice kept from an earlier
    // track cannot touch this one.
    musicVoice_ = nextMusicVoice_++;
    return musicVoice_;
  }
  auto it = chunks_.find(clip);
  if (it == chunks_.end()) return -1;
  // Held so that the mixer cannot start the clip before its volume is set.
  SDL_LockAudio();
  int channel = Mix_PlayChannel(-1, it->second, loop ? -1 : 0);
  if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
  SDL_UnlockAudio();
  if (channel < 0) return -1;
  playing_[channel] = it->second;
  return channel;
}

void SdlAudio::Stop(int voice) {
  if (IsMusicVoice(voice)) {
    if (voice == musicVoice_) {
      Mix_HaltMusic();
      musicVoice_ = -1;
    }
    return;
  }
  if (IsPlaying(voice)) Mix_HaltChannel(voice);
  playing_.erase(voice);
}

void SdlAudio::Pause(int voice) {
  if (IsMusicVoice(voice)) {
    if (voice == musicVoice_) Mix_PauseMusic();
  } else if (playing_.contains(voice)) {
    Mix_Pause(voice);
  }
}

void SdlAudio::Resume(int voice) {
  if (IsMusicVoice(voice)) {
    if (voice == musicVoice_) Mix_ResumeMusic();
  } else if (playing_.contains(voice)) {
    Mix_Resume(voice);
  }
}

void SdlAudio::SetVolume(int voice, float volume) {
  if (IsMusicVoice(voice)) {
    if (voice == musicVoice_) Mix_VolumeMusic(MixVolume(volume));
  } else if (playing_.contains(voice)) {
    Mix_Volume(voice, MixVolume(volume));
  }
}

bool SdlAudio::IsPlaying(int voice) const {
  if (IsMusicVoice(voice)) return voice == musicVoice_ && Mix_PlayingMusic() && !Mix_PausedMusic();
  auto it = playing_.find(voice);
  // A busy channel is not enough: it must still hold the chunk recorded for it. A paused voice
  // counts as not playing.
  return it != playing_.end() && Mix_Playing(voice) && Mix_GetChunk(voice) == it->second &&
         !Mix_Paused(voice);
}

}  // namespace strilka

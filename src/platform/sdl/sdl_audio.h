#pragma once

// The sound backend on SDL_mixer.

#include <map>
#include <memory>
#include <string>

#include "platform/services/audio.h"

struct Mix_Chunk;

namespace strilka {

// Sound on SDL_mixer. Create it with Open(): without a sound device it answers null, and the program
// falls back to NullAudio.
class SdlAudio : public AudioBackend {
 public:
  static std::unique_ptr<SdlAudio> Open();
  ~SdlAudio() override;

  ClipId Load(const std::string& file) override;
  int Play(ClipId clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void Pause(int voice) override;
  void Resume(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;

 private:
  SdlAudio() = default;
  std::map<std::string, ClipId> byFile_;
  std::map<ClipId, Mix_Chunk*> chunks_;
  std::map<int, Mix_Chunk*> playing_;  // channel → chunk, to tell a reused channel apart
};

}  // namespace strilka

#pragma once

// The sound backend on SDL_mixer.

#include <map>
#include <memory>
#include <string>

#include "platform/services/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace strilka {

// Sound on SDL_mixer. Create it with Open(): without a sound device it answers null, and the program
// falls back to NullAudio. Short clips are decoded into memory and mixed on channels; long ones (music)
// are streamed from their file, one at a time, so that starting a track never stalls a frame.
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
  bool IsMusicVoice(int voice) const { return voice >= kMusicVoices; }
  static constexpr int kMusicVoices = 1 << 20;  // streamed voices count up from here
  std::map<std::string, ClipId> byFile_;
  std::map<ClipId, Mix_Chunk*> chunks_;
  std::map<ClipId, Mix_Music*> streams_;
  std::map<int, Mix_Chunk*> playing_;  // channel → chunk, to tell a reused channel apart
  int musicVoice_ = -1;                // the streamed voice now playing, if any
  int nextMusicVoice_ = kMusicVoices;
};

}  // namespace strilka

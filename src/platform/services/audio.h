#pragma once

// Sound: clips played on voices by a backend (SDL_mixer, or none).

#include <map>
#include <string>

namespace strilka {

using ClipId = int;  // -1: none

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Loads a sound file once; -1 when it cannot be read.
  virtual ClipId Load(const std::string& file) = 0;
  // A voice playing the clip, or -1.
  virtual int Play(ClipId clip, float volume, bool loop) = 0;
  virtual void Stop(int voice) = 0;
  virtual void Pause(int voice) = 0;
  virtual void Resume(int voice) = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  virtual bool IsPlaying(int voice) const = 0;
};

// No sound device (tests, servers): voices play until stopped, and the calls can be inspected.
class NullAudio : public AudioBackend {
 public:
  struct Voice {
    ClipId clip;
    float volume;
    bool loop, paused, stopped;
  };
  ClipId Load(const std::string& file) override;
  int Play(ClipId clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void Pause(int voice) override;
  void Resume(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;
  std::map<int, Voice> voices;
  std::map<std::string, ClipId> clips;
};

}  // namespace strilka

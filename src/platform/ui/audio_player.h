#pragma once

// The sound player component: one clip with volume, loop and mute, played on the audio backend.

#include <string>

#include "platform/core/node.h"
#include "platform/services/audio.h"

namespace strilka {

// Plays one clip: volume, loop and mute as settings; Play, Stop, Pause and UnPause.
class AudioPlayer : public Component {
 public:
  std::string clip;  // a file below the assets' sounds folder
  float volume = 1;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const;
  // Paused by Pause() and not yet resumed, stopped or played again.
  bool paused() const { return paused_ && voice_ >= 0; }
  void SetVolume(float v);
  void SetMute(bool m);
  static void DeclareProperties(Props<AudioPlayer>& p);
  void Awake() override;
  void OnDisable() override { Stop(); }

  // The backend and the sounds folder every player uses.
  static void SetBackend(AudioBackend* backend, std::string soundsFolder);

 private:
  int voice_ = -1;
  bool paused_ = false;
};

}  // namespace strilka

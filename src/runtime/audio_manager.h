#pragma once

// Music per stage and sound effects by id, obeying the Music and Sound settings; and the haptics behind
// the Vibro setting.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/routine.h"
#include "platform/ui/audio_player.h"
#include "platform/ui/curve.h"

namespace strilka {

class Vibration;

class AudioManager : public Component {
 public:
  static AudioManager* Instance() { return instance_; }

  AudioPlayer* sourceMusic = nullptr;
  std::vector<AudioPlayer*> sourceSound;  // effects play on the first one free
  Curve fadeCurve;                        // fade position (0..1) → volume
  float fadeDuration = 1;                 // seconds

  // Begins the stage's music (once, at the end of start-up) when music is on.
  void MusicStart();
  // One effect; dropped while sound is off or every effect player is busy.
  void PlaySound(std::string_view id, float volume);
  // The same through the instance, when there is one.
  static void Play(std::string_view id, float volume) {
    if (instance_) instance_->PlaySound(id, volume);
  }

  void OnMusicChange(bool on);
  void OnSoundChange(bool on);
  void MusicClipChange();
  bool musicRunning() const { return musicCor_; }

  static void DeclareProperties(Props<AudioManager>& p);
  void OnSettingsRead() override { fadeCurve.Sort(); }
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static inline AudioManager* instance_ = nullptr;
  void StartMusic(Routine routine);
  std::string StageTrack() const;
  Routine FadeIn();
  Routine FadeDown();  // the volume along the curve to 0
  Routine FadeOut();
  Routine ChangeTrack();
  bool musicCor_ = false;  // a music routine is running (they are this component's only routines)
  int musicSub_ = 0, soundSub_ = 0, colorSub_ = 0;
  class ColorManager* colors_ = nullptr;
};

// The device's vibration, silent while the Vibro setting is off.
struct Vibro {
  static void SetService(Vibration* service);
  static void TapVibrate();
  static void TapVibrateCustom(long time);
  static void TapVibratePattern(const std::vector<long>& longs, int repeat);
  static void TapCancelVibrate();
  static void TapPopVibrate();
  static void TapPeekVibrate();
  static void TapNopeVibrate();
};

}  // namespace strilka

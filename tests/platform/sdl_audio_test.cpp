// The mixer backend on SDL's silent driver: real clips decode and play, damaged ones are refused.

#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/test_support.h"

namespace strilka {
namespace {

std::unique_ptr<SdlAudio> OpenSilent() {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto audio = SdlAudio::Open();
  // The mixer marks a pause with the clock's milliseconds: at 0 it would not count as paused.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return audio;
}

TEST(SdlAudio, RealClipsPlayAndDamagedOnesAreRefusedWithoutStoppingAnything) {
  auto audio = OpenSilent();
  ASSERT_NE(audio, nullptr);
  const std::string sounds = STRILKA_SOUNDS_DIR;

  // An effect is mixed on a channel, a music track streamed; both play, pause and stop.
  for (const char* clip : {"click3.wav", "easy.ogg"}) {
    ClipId id = audio->Load(sounds + "/" + clip);
    ASSERT_GE(id, 0) << clip;
    EXPECT_EQ(audio->Load(sounds + "/" + clip), id) << "loaded once";
    int voice = audio->Play(id, 0.5f, true);
    ASSERT_GE(voice, 0) << clip;
    EXPECT_TRUE(audio->IsPlaying(voice)) << clip;
    audio->Pause(voice);
    EXPECT_FALSE(audio->IsPlaying(voice)) << clip;
    audio->Resume(voice);
    EXPECT_TRUE(audio->IsPlaying(voice)) << clip;
    audio->Stop(voice);
    EXPECT_FALSE(audio->IsPlaying(voice)) << clip;
  }

  // A second track replaces the first on the one stream; the first's voice no longer answers.
  int first = audio->Play(audio->Load(sounds + "/easy.ogg"), 1, true);
  int second = audio->Play(audio->Load(sounds + "/hard.ogg"), 1, true);
  EXPECT_FALSE(audio->IsPlaying(first));
  EXPECT_TRUE(audio->IsPlaying(second));
  audio->Stop(first);
  EXPECT_TRUE(audio->IsPlaying(second));

  testing::TempDir dir;
  std::string noise(4096, '\x5a');
  std::string bigNoise(300 * 1024, '\x5a');  // large enough to be opened as a stream
  std::string cut = testing::ReadFile(sounds + "/win2.wav").substr(0, 60);
  testing::WriteFile(dir / "noise.wav", noise);
  testing::WriteFile(dir / "noise.ogg", bigNoise);
  testing::WriteFile(dir / "cut.wav", cut);
  for (const char* bad : {"noise.wav", "noise.ogg", "missing.wav"}) {
    ClipId id = audio->Load(dir / bad);
    EXPECT_EQ(id, -1) << bad;
    EXPECT_EQ(audio->Play(id, 1, false), -1) << bad;
  }
  // A cut file plays what it has, or nothing.
  audio->Play(audio->Load(dir / "cut.wav"), 1, false);
  EXPECT_TRUE(audio->IsPlaying(second));
}

}  // namespace
}  // namespace strilka

// Toggles, sliders, text fields, sound players, toasts and the drawing materials.

#include <gtest/gtest.h>

#include "platform/services/audio.h"
#include "platform/services/device.h"
#include "platform/ui/audio_player.h"
#include "platform/ui/toast_overlay.h"
#include "platform/ui/widgets.h"
#include "support/test_host.h"

namespace strilka {
namespace {

using testing::TestHost;

// One tree serves the toggle, slider and text field tests. Links such as "../Group" and "Fill" are
// paths from the node that holds the component. Check and Fill lie over their parents and are no
// raycast targets, so a press there still reaches the control below.
const char* kControls = R"({"nodes":[{"name":"Root","rect":{"stretch":true},"children":[
  {"name":"Group","components":[{"type":"ToggleGroup"}]},
  {"name":"T1","rect":{"anchor":[0.2,0.9],"size":[100,100]},
   "components":[{"type":"Image"},{"type":"Toggle","isOn":true,"group":"../Group","graphic":"Check"}],
   "children":[{"name":"Check","components":[{"type":"Image","raycastTarget":false}]}]},
  {"name":"T2","rect":{"anchor":[0.5,0.9],"size":[100,100]},
   "components":[{"type":"Image"},{"type":"Toggle","group":"../Group"}]},
  {"name":"Volume","rect":{"anchor":[0.5,0.5],"size":[400,40]},
   "components":[{"type":"Image"},{"type":"Slider","minValue":0,"maxValue":10,"wholeNumbers":true,"value":2,
                  "fillRect":"Fill"}],
   "children":[{"name":"Fill","components":[{"type":"Image","raycastTarget":false}]}]},
  {"name":"Name","rect":{"anchor":[0.5,0.2],"size":[400,80]},
   "components":[{"type":"Image"},{"type":"InputField","characterLimit":5,"textComponent":"Text",
                  "placeholder":"Hint"}],
   "children":[{"name":"Text","components":[{"type":"Text"}]},
               {"name":"Hint","components":[{"type":"Text","text":"Ім'я"}]}]}]}]})";

TEST(Controls, ToggleGroupKeepsExactlyOneOn) {
  TestHost host;
  host.LoadText(kControls);
  host.Frame();
  auto& t1 = host.Get<Toggle>("Root/T1");
  auto& t2 = host.Get<Toggle>("Root/T2");
  std::vector<bool> changes;
  t2.onValueChanged.Add([&](bool on) { changes.push_back(on); });
  EXPECT_TRUE(t1.isOn());
  EXPECT_TRUE(host.Get<Image>("Root/T1/Check").enabled());
  host.Tap("Root/T2");
  EXPECT_FALSE(t1.isOn());
  EXPECT_TRUE(t2.isOn());
  EXPECT_FALSE(host.Get<Image>("Root/T1/Check").enabled());
  host.Tap("Root/T2");  // the only one on cannot go off
  EXPECT_TRUE(t2.isOn());
  // A single entry: the refused second tap must not raise a change event either.
  EXPECT_EQ(changes, (std::vector<bool>{true}));
  EXPECT_EQ(host.Get<ToggleGroup>("Root/Group").ActiveToggle(), &t2);
}

TEST(Controls, SliderFollowsThePointer) {
  TestHost host;
  host.LoadText(kControls);
  host.Frame();
  auto& slider = host.Get<Slider>("Root/Volume");
  EXPECT_EQ(slider.value(), 2);
  // The rect is in the node's own layout units, so the point is mapped through localToPixels
  // before the pointer is moved there.
  Node& n = host.At("Root/Volume");
  // Press at three quarters of the width.
  Vec2 at = n.rect.localToPixels.Apply({n.rect.rect.x + n.rect.rect.width * 0.75f, 0});
  host.engine->input().MovePointer(at);
  // Input is handled inside Frame, so press and release are given a frame each; the slider then
  // sees the pointer held down.
  host.engine->input().PressPointer();
  host.Frame();
  host.engine->input().ReleasePointer();
  host.Frame();
  EXPECT_EQ(slider.value(), 8);  // 7.5 rounded to a whole number
  // The fill shows the rounded value as a share of the range: 8 / 10.
  EXPECT_FLOAT_EQ(host.At("Root/Volume/Fill").rect.anchorMax.x, 0.8f);
  // A value set by code is held within minValue and maxValue too.
  slider.SetValue(42);
  EXPECT_EQ(slider.value(), 10);
}

TEST(Controls, InputFieldTakesTypingWhileFocused) {
  TestHost host;
  host.LoadText(kControls);
  host.Frame();
  auto& field = host.Get<InputField>("Root/Name");
  std::vector<std::string> ended;
  field.onEndEdit.Add([&](const std::string& t) { ended.push_back(t); });
  host.driver->Type("ignored");
  EXPECT_EQ(field.text(), "");
  host.Tap("Root/Name");
  EXPECT_TRUE(field.focused());
  host.driver->Type("Кі");
  // The limit counts characters, not bytes: each of these letters takes two bytes in UTF-8, and
  // five of them still fit. The sixth is dropped and the rest of the input is kept. Backspace
  // likewise removes a whole letter.
  host.driver->Type("тики");  // over the limit of five characters
  EXPECT_EQ(field.text(), "Кітик");
  host.driver->PressKey(Key::Backspace);
  EXPECT_EQ(field.text(), "Кіти");
  EXPECT_EQ(host.Get<Text>("Root/Name/Text").text(), "Кіти");
  EXPECT_FALSE(host.Get<Text>("Root/Name/Hint").enabled());
  // Enter gives up the focus and reports the final text once.
  host.driver->PressKey(Key::Enter);
  EXPECT_FALSE(field.focused());
  EXPECT_EQ(ended, (std::vector<std::string>{"Кіти"}));
}

TEST(Audio, PlayersDriveTheirVoices) {
  // Declared before the host, so that it is destroyed after the players that use it.
  NullAudio audio;
  AudioPlayer::SetBackend(&audio, "sounds");
  TestHost host;
  Scene& s = host.engine->CreateScene("S", 0);
  Node& n = s.root->AddChild("music");
  auto& player = n.AddComponent<AudioPlayer>();
  player.clip = "theme.ogg";
  player.loop = true;
  player.volume = 0.5f;
  player.Play();
  EXPECT_TRUE(player.isPlaying());
  ASSERT_EQ(audio.voices.size(), 1u);
  EXPECT_TRUE(audio.voices[0].loop);
  EXPECT_FLOAT_EQ(audio.voices[0].volume, 0.5f);
  player.SetMute(true);
  // Mute shows as volume 0 on the voice that is already there, without a second voice being
  // started.
  EXPECT_FLOAT_EQ(audio.voices[0].volume, 0);
  player.Pause();
  EXPECT_FALSE(player.isPlaying());
  player.UnPause();
  EXPECT_TRUE(player.isPlaying());
  n.SetActive(false);  // a switched-off player is silent
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(audio.clips.contains("sounds/theme.ogg"));
  // The backend is shared by all players and points to a local of this test, so it is taken off
  // before that local goes.
  AudioPlayer::SetBackend(nullptr, "");
}

TEST(Device, ToastsShowAndFade) {
  TestHost host;
  Node& overlay = host.engine->persistentRoot().AddChild("Overlay");
  auto& toast = overlay.AddComponent<ToastOverlay>();
  toast.Show("Скопійовано");
  host.Frame();
  EXPECT_TRUE(toast.Showing());
  // The test adds just the component; the panel is made by ToastOverlay. Find reaches it although
  // it hangs under the persistent root and not in a scene.
  EXPECT_TRUE(host.engine->Find("Overlay/ToastPanel")->ActiveInHierarchy());
  // The toast is over within 2.1 s of game time, and its panel must then be inactive, not merely
  // faded.
  host.Advance(2.1);
  EXPECT_FALSE(toast.Showing());
  EXPECT_FALSE(host.engine->Find("Overlay/ToastPanel")->ActiveInHierarchy());

  RecordingVibration v;
  v.Pop();
  v.Nope();
  v.Cancel();
  // Each request is recorded as one line of text, so kind, lengths and order are compared
  // together.
  EXPECT_EQ(v.calls, (std::vector<std::string>{"vibrate 50", "pattern 0 50 50 50 repeat -1", "cancel"}));
}

TEST(Materials, BlendAndBlurDrawWhatTheyShould) {
  TestHost host;
  host.LoadText(R"({"nodes":[
    {"name":"Back","rect":{"stretch":true},"components":[{"type":"Image","material":{"id":"Background",
      "textures":[{"name":"_Tex0","texture":"lamp"},{"name":"_Tex1","texture":"lamp"}],"floats":[{"name":"_Dist0","value":0.25}]}}]},
    {"name":"Veil","rect":{"stretch":true},"components":[{"type":"Image","color":"#00000040",
      "material":{"id":"Blur","floats":[{"name":"_AlphaLerp","value":0.5}]}}]}]})");
  host.Frame();
  const auto& calls = host.recording->calls;
  ASSERT_EQ(calls.size(), 4u);  // two background textures, the blurred copy, the tint
  // The first texture is drawn opaque and the second over it with _Dist0 as its alpha, which mixes
  // 25% of it in.
  EXPECT_FLOAT_EQ(calls[0].vertices[0].color.a, 1);
  EXPECT_FLOAT_EQ(calls[1].vertices[0].color.a, 0.25f);
  EXPECT_NE(calls[2].texture, 0u);
  // The blurred copy takes its alpha from _AlphaLerp. The tint that follows is a plain fill, which
  // is why its texture is 0.
  EXPECT_FLOAT_EQ(calls[2].vertices[0].color.a, 0.5f);
  EXPECT_EQ(calls[3].texture, 0u);
}

}  // namespace
}  // namespace strilka

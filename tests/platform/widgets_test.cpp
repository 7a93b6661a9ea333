// Pointer routing, the widgets and what a player sees.

#include "platform/ui/widgets.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/base/log.h"
#include "platform/formats/picture.h"
#include "platform/formats/png.h"
#include "platform/sdl/sdl_painter.h"
#include "platform/services/preferences.h"
#include "platform/ui/rich_text.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::TestHost;

// Counts every pointer event it gets.
class Recorder : public Component, public PointerHandler {
 public:
  std::vector<std::string> events;
  unsigned PointerEvents() const override { return 0x1ff; }
  void OnPointerDown(PointerEvent&) override { events.push_back("down"); }
  void OnPointerUp(PointerEvent&) override { events.push_back("up"); }
  void OnPointerClick(PointerEvent&) override { events.push_back("click"); }
  void OnPointerEnter(PointerEvent&) override { events.push_back("enter"); }
  void OnPointerExit(PointerEvent&) override { events.push_back("exit"); }
  void OnBeginDrag(PointerEvent&) override { events.push_back("begin"); }
  void OnDrag(PointerEvent&) override { events.push_back("drag"); }
  void OnEndDrag(PointerEvent&) override { events.push_back("end"); }
  void OnScroll(PointerEvent&) override { events.push_back("scroll"); }
};

// Two overlapping squares under one root: B is drawn later, so it is on top where they overlap.
const char* kTwoSquares = R"({"nodes":[{"name":"Root","rect":{"stretch":true},"children":[
  {"name":"A","rect":{"anchor":[0,1],"pivot":[0,1],"pos":[0,0],"size":[200,200]},"components":[{"type":"Image"}]},
  {"name":"B","rect":{"anchor":[0,1],"pivot":[0,1],"pos":[100,-100],"size":[200,200]},"components":[{"type":"Image"}]}]}]})";

struct Pointer {
  TestHost& host;
  void Move(float x, float y) {
    host.engine->input().MovePointer({x, y});
    host.Frame();
  }
  void Down(float x, float y) {
    host.engine->input().MovePointer({x, y});
    host.engine->input().PressPointer();
    host.Frame();
  }
  void Up(float x, float y) {
    host.engine->input().MovePointer({x, y});
    host.engine->input().ReleasePointer();
    host.Frame();
  }
};

TEST(PointerRouting, TopmostReceiverAndThePressThatStartedIt) {
  TestHost host;
  host.LoadText(kTwoSquares);
  Recorder& a = host.At("Root/A").AddComponent<Recorder>();
  Recorder& b = host.At("Root/B").AddComponent<Recorder>();
  host.Frame();
  Pointer p{host};
  p.Move(150, 150);  // over both: B is on top
  p.Down(150, 150);
  p.Up(150, 150);
  EXPECT_EQ(b.events, (std::vector<std::string>{"enter", "down", "up", "click"}));
  EXPECT_TRUE(a.events.empty());

  b.events.clear();
  p.Move(50, 50);  // only A
  p.Down(50, 50);
  p.Up(250, 250);  // released over B: A gets its up, nobody a click
  EXPECT_EQ(a.events, (std::vector<std::string>{"enter", "down", "exit", "up"}));
  EXPECT_EQ(b.events, (std::vector<std::string>{"exit", "enter"}));
}

TEST(PointerRouting, DragsBeginPastTheThreshold) {
  TestHost host;
  host.LoadText(kTwoSquares);
  Recorder& a = host.At("Root/A").AddComponent<Recorder>();
  host.Frame();
  Pointer p{host};
  p.Down(20, 20);
  p.Move(25, 20);  // under the threshold
  p.Move(40, 20);
  p.Move(60, 20);
  p.Up(60, 20);
  EXPECT_EQ(a.events, (std::vector<std::string>{"enter", "down", "begin", "drag", "up", "end"}));
}

TEST(PointerRouting, GroupsAndSwitchesFilterInput) {
  struct Case {
    const char* name;
    const char* components;  // on B
    bool aGetsIt;
    bool bGetsIt;
  };
  const Case cases[] = {
      {"plain", "", false, true},
      {"group passes the pointer through", R"({"type":"CanvasGroup","blocksRaycasts":false})", true, false},
      {"input switch off", R"({"type":"InputSwitch","enabled":false})", true, false},
      {"not a raycast target", R"({"type":"Canvas"})", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    std::string json = kTwoSquares;
    std::string at = R"("pos":[100,-100],"size":[200,200]},"components":[)";
    json.replace(json.find(at) + at.size(), 0, std::string(c.components) + (*c.components ? "," : ""));
    host.LoadText(json);
    Recorder& a = host.At("Root/A").AddComponent<Recorder>();
    Recorder& b = host.At("Root/B").AddComponent<Recorder>();
    host.Frame();
    Pointer p{host};
    p.Down(150, 150);
    p.Up(150, 150);
    EXPECT_EQ(std::count(a.events.begin(), a.events.end(), "click"), c.aGetsIt ? 1 : 0);
    EXPECT_EQ(std::count(b.events.begin(), b.events.end(), "click"), c.bGetsIt ? 1 : 0);
  }
}

TEST(Button, ClicksOnlyWhenInteractable) {
  TestHost host;
  host.LoadText(
      R"({"nodes":[{"name":"Root","rect":{"stretch":true},"components":[{"type":"CanvasGroup"}],"children":[
    {"name":"Go","rect":{"anchor":[0.5,0.5],"size":[300,100]},"components":[{"type":"Image"},{"type":"Button"}]}]}]})");
  auto& button = host.Get<Button>("Root/Go");
  int clicks = 0;
  button.onClick.Add([&] { ++clicks; });
  host.Frame();
  host.Tap("Root/Go");
  EXPECT_EQ(clicks, 1);
  host.Get<CanvasGroup>("Root").interactable = false;
  host.Tap("Root/Go");
  EXPECT_EQ(clicks, 1);
  host.Frame();
  EXPECT_LT(host.Get<Image>("Root/Go").color.a, 1.0f);  // drawn as disabled
}

TEST(RichText, Tags) {
  using K = RichSpan::Kind;
  struct Case {
    const char* text;
    std::vector<RichSpan> spans;
  };
  const Case cases[] = {
      {"plain", {{K::Text, "plain", 100, 100}}},
      {"a<size=50%>b</size>c", {{K::Text, "a", 100, 100}, {K::Text, "b", 50, 100}, {K::Text, "c", 100, 100}}},
      {"<line-height=80%>x\ny",
       {{K::Text, "x", 100, 80}, {K::LineBreak, "", 100, 80}, {K::Text, "y", 100, 80}}},
      {"x<sprite name=\"lamp3\">y",
       {{K::Text, "x", 100, 100}, {K::Sprite, "lamp3", 100, 100}, {K::Text, "y", 100, 100}}},
      {"<sprite name=lamp>", {{K::Sprite, "lamp", 100, 100}}},
      {"<b>kept</b> <size=x%>", {{K::Text, "<b>kept</b> <size=x%>", 100, 100}}},
      {"</size>a <", {{K::Text, "</size>a <", 100, 100}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseRichText(c.text), c.spans) << c.text;
}

TEST(TextLabel, AutoSizeFitsTheRectangle) {
  TestHost host(false, {1000, 1000});
  host.LoadText(R"({"nodes":[{"name":"T","rect":{"anchor":[0.5,0.5],"size":[600,100]},
    "components":[{"type":"Text","text":"abcdefghij","autoSize":true,"autoSizeMin":10,"autoSizeMax":200,"wrap":false}]}]})");
  host.Frame();
  Text& t = host.Get<Text>("T");
  // Fixed-width test fonts: ten letters of 0.6 em in 600 units → 100; a line of 1.2 em in 100 → 83.
  EXPECT_EQ(t.UsedFontSize(), 83);
  t.SetText("a b c d e f g h i j k l m n o p q r s t u v w x y z");
  t.wrap = true;
  t.autoSize = false;
  t.fontSize = 40;
  host.Frame();
  EXPECT_GT(t.LineCount(), 1);
  EXPECT_LE(t.TextSize().x, 600);
}

TEST(TextLabel, AnUnchangedLabelIsNeverRasterisedAgain) {
  TestHost host;
  host.engine->LoadScene(1, false);
  host.Advance(1);  // the panels have come in
  FontService& fonts = host.engine->fonts();
  size_t after = fonts.RasterizedCount();
  host.Advance(0.5);
  EXPECT_EQ(fonts.RasterizedCount(), after);
  host.Tap("Canvas/Menu/Main/Panel/Button");
  host.Advance(0.5);                          // the label follows the press a moment later
  EXPECT_GT(fonts.RasterizedCount(), after);  // "Натиснуто: 1" is new text
}

TEST(Drawing, AnIdleFrameIsNotSubmittedAgain) {
  TestHost host;
  host.engine->LoadScene(1, false);
  host.Advance(1);  // the panels have come in
  int64_t before = host.engine->SubmittedFrames();
  host.Advance(0.5);
  EXPECT_EQ(host.engine->SubmittedFrames(), before);
  host.Get<Text>("Canvas/Menu/Main/Panel/Counter").SetText("змінено");
  host.Frame();
  EXPECT_EQ(host.engine->SubmittedFrames(), before + 1);
  host.recording->SetOutputSize({600, 960});  // a resized window is drawn again
  host.Frame();
  EXPECT_EQ(host.engine->SubmittedFrames(), before + 2);
}

TEST(ScrollList, DragsWithInertiaAndComesBackFromTheEnds) {
  TestHost host;
  host.engine->LoadScene(1, false);
  host.Advance(1);
  auto& scroll = host.Get<ScrollRect>("Canvas/Menu/Main/List");
  EXPECT_EQ(scroll.Offset(), 0);
  host.driver->Swipe("up");
  float released = scroll.Offset();
  EXPECT_GT(released, 100);
  host.Advance(0.3);
  EXPECT_GT(scroll.Offset(), released);  // it glides on
  host.Advance(6);
  float settled = scroll.Offset();
  host.Advance(0.2);
  EXPECT_EQ(scroll.Offset(), settled);
  // Pulled down past the top, it springs back to 0.
  for (int i = 0; i < 6; ++i)
    host.driver->Swipe("down");
  host.Advance(2);
  EXPECT_EQ(scroll.Offset(), 0);
  // The wheel scrolls too.
  Node& list = host.At("Canvas/Menu/Main/List");
  host.engine->input().MovePointer(list.rect.localToPixels.Apply({0, 0}));
  host.engine->input().AddWheel(-3);
  host.Frame();
  EXPECT_GT(scroll.Offset(), 0);
}

TEST(Preferences, KeepValuesAcrossRunsAndSurviveDamage) {
  testing::TempDir dir;
  std::string file = dir / "prefs.json";
  {
    Preferences p(file);
    p.SetInt("LanguageKey", 1);
    p.SetFloat("volume", 0.25f);
    p.SetString("name", "Олена");
    p.SetInt("gone", 5);
    p.DeleteKey("gone");
  }
  Preferences p(file);
  EXPECT_EQ(p.GetInt("LanguageKey"), 1);
  EXPECT_FLOAT_EQ(p.GetFloat("volume"), 0.25f);
  EXPECT_EQ(p.GetString("name"), "Олена");
  EXPECT_FALSE(p.HasKey("gone"));
  EXPECT_EQ(p.GetInt("name", 7), 7);  // another kind under that key reads as absent
  testing::WriteFile(file, "{not json");
  LogSink old = Log::SetSink([](LogLevel, std::string_view) {});
  Preferences damaged(file);
  Log::SetSink(old);
  EXPECT_FALSE(damaged.HasKey("LanguageKey"));
  EXPECT_TRUE(std::filesystem::exists(file + ".damaged"));

  // A huge (sparse) file in its place is refused from its size, not read whole, and moved aside as well.
  testing::WriteFile(file, "");
  std::filesystem::resize_file(file, Preferences::kMaxFileBytes + 1);
  std::string said;
  old = Log::SetSink([&](LogLevel, std::string_view m) { said += m; });
  Preferences huge(file);
  Log::SetSink(old);
  EXPECT_NE(said.find("is larger than " + std::to_string(Preferences::kMaxFileBytes) + " bytes"),
            std::string::npos)
      << said;
  EXPECT_EQ(std::filesystem::file_size(file + ".damaged"), Preferences::kMaxFileBytes + 1);
}

TEST(Screenshot, PlaceholderSceneLooksAsItShould) {
  TestHost host(true);
  host.engine->LoadScene(0, false);
  host.Advance(1.0);
  host.Tap("Canvas/Menu/Main/Panel/Button");
  host.Advance(0.5);
  png::Image shot = host.engine->painter().Screenshot();
  std::string reference = std::string(STRILKA_FIXTURES_DIR) + "/placeholder_540x960.png";
  if (std::getenv("STRILKA_UPDATE_REFERENCES")) files::WriteAtomic(reference, png::Encode(shot));
  png::Image expected = png::Decode(files::ReadBytes(reference));
  // Font rendering may differ a little between library versions; a wrong layout differs a lot.
  EXPECT_LT(testing::MeanDifference(shot, expected), 2.0);
  // And it is not blank.
  EXPECT_GT(testing::MeanDifference(shot, png::Image{shot.width, shot.height, Pixels(shot.rgba.size(), 0)}),
            50);
}

// A frame draws only the box of what changed where it shows: a drawing that changes under an opaque
// background (a start scene fading out under the first screen) widens nothing, one under a translucent
// background widens the box to itself; either way the pixels left are those of a whole redraw.
TEST(DirtyRegions, ChangesUnderAnOpaqueBackgroundDrawNothing) {
  struct Case {
    const char* what;
    const char* background;  // both halves of it, drawn over "Under"
    bool wholeScreen;        // whether the frames draw all of it
  };
  const Case cases[] = {
      {"opaque in two halves", "#204060", false},
      {"translucent", "#20406080", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host(true, {120, 90});
    const std::string half = std::string(R"({"type":"Image","color":")") + c.background + R"("})";
    host.LoadText(R"({"nodes":[{"name":"Root","rect":{"stretch":true},"children":[
      {"name":"Under","rect":{"stretch":true},"components":[{"type":"Image","color":"#ffffff"}]},
      {"name":"Low","rect":{"anchorMin":[0,0],"anchorMax":[1,0.5]},"components":[)" +
                  half + R"(]},
      {"name":"High","rect":{"anchorMin":[0,0.5],"anchorMax":[1,1]},"components":[)" +
                  half + R"(]},
      {"name":"Mark","rect":{"anchor":[0,1],"pivot":[0,1],"pos":[10,-10],"size":[20,20]},
       "components":[{"type":"Image","color":"#ff0000"}]}]}]})");
    Rect drawn;
    host.engine->onFrameEnd = [&](double, const Rect& r) { drawn = r; };
    host.Frame();
    Image& under = host.Get<Image>("Root/Under");
    Image& mark = host.Get<Image>("Root/Mark");
    for (int i = 1; i <= 3; ++i) {
      under.color.a = 1.0f - 0.25f * static_cast<float>(i);
      mark.color.g = 0.25f * static_cast<float>(i);
      host.Frame();
      if (c.wholeScreen) {
        EXPECT_EQ(drawn.width * drawn.height, 120.0f * 90.0f) << "frame " << i;
      } else {
        EXPECT_GT(drawn.width, 0) << "frame " << i;
        EXPECT_LE(drawn.width, 22) << "frame " << i;
        EXPECT_LE(drawn.height, 22) << "frame " << i;
      }
      const png::Image left = host.engine->painter().Screenshot();
      host.engine->RedrawAll();
      const png::Image whole = host.engine->painter().Screenshot();
      EXPECT_EQ(left.rgba, whole.rgba) << "frame " << i;
    }
  }
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

// A sprite under a top-to-bottom tint (a gradient button) keeps all of its shape: drawn at half, the
// same and twice its size, its last column and row (opaque, the rest clear) still show at the edges.
TEST(Drawing, FillsBlendAsTheRendererDoesInsideTheClipAndAWholeWindowFillStandsForTheClear) {
  SdlPainter painter(40, 30);
  auto fill = [&](Rect r, Rgba c) {
    std::vector<Vertex> v = {{{r.x, r.y}, c, {}},
                             {{r.x + r.width, r.y}, c, {}},
                             {{r.x + r.width, r.y + r.height}, c, {}},
                             {{r.x, r.y + r.height}, c, {}}};
    painter.DrawTriangles(0, v, {0, 1, 2, 0, 2, 3});
  };
  auto at = [](const png::Image& shot, int x, int y) {
    const uint8_t* p = &shot.rgba[(static_cast<size_t>(y) * shot.width + static_cast<size_t>(x)) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  // Cleared, then a translucent fill clipped to its left half.
  painter.Begin({32 / 255.0f, 48 / 255.0f, 64 / 255.0f, 1});
  painter.PushClip({0, 0, 20, 30});
  fill({5.7f, 3.2f, 30, 10}, {1, 1, 1, 48 / 255.0f});
  painter.PopClip();
  png::Image shot = painter.Screenshot();
  painter.End();
  // Each channel: d * (255 - a) / 255 + c * a / 255, in whole numbers, over the truncated rectangle.
  auto over = [](int d, int c, int a) { return d * (255 - a) / 255 + c * a / 255; };
  EXPECT_EQ(at(shot, 5, 3),
            (std::array<int, 4>{over(32, 255, 48), over(48, 255, 48), over(64, 255, 48), 255}));
  EXPECT_EQ(at(shot, 19, 12), at(shot, 5, 3));
  EXPECT_EQ(at(shot, 20, 5), (std::array<int, 4>{32, 48, 64, 255})) << "outside the clip";
  EXPECT_EQ(at(shot, 4, 5), (std::array<int, 4>{32, 48, 64, 255})) << "left of the fill";
  EXPECT_EQ(at(shot, 10, 13), (std::array<int, 4>{32, 48, 64, 255})) << "below the fill";

  // An opaque fill of the whole window first: what shows is the fill, then what comes after it.
  painter.Begin({1, 0, 0, 1});
  fill({0, 0, 40, 30}, {0, 1, 0, 1});
  fill({0, 0, 10, 10}, {0, 0, 1, 0.5f});
  shot = painter.Screenshot();
  painter.End();
  EXPECT_EQ(at(shot, 30, 20), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(at(shot, 2, 2), (std::array<int, 4>{0, over(255, 0, 128), over(0, 255, 128), 255}));
}

// A texture as the painter makes one offscreen: in the surface's own layout, sampled linearly.
SDL_Texture* PainterTexture(SDL_Renderer* renderer, int w, int h, const std::vector<uint8_t>& rgba) {
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  std::vector<uint8_t> argb(rgba.size());
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                    w * 4);
  SDL_UpdateTexture(t, nullptr, argb.data(), w * 4);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

// What the renderer drew, as RGBA rows; the renderer, its surface and its textures are let go.
std::vector<uint8_t> ReadBack(SDL_Renderer* renderer, SDL_Surface* surface,
                              std::initializer_list<SDL_Texture*> textures, int w, int h) {
  SDL_RenderFlush(renderer);
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4);
  for (SDL_Texture* t : textures)
    SDL_DestroyTexture(t);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return pixels;
}

// The renderer's own drawing on a surface of its own: a sprite's texture, and the background already
// copied under it.
struct ReferenceRenderer {
  ReferenceRenderer(int w, int h, int side, const std::vector<uint8_t>& sprite,
                    const std::vector<uint8_t>& under)
      : width(w),
        height(h),
        surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer(SDL_CreateSoftwareRenderer(surface)),
        texture(PainterTexture(renderer, side, side, sprite)),
        below(PainterTexture(renderer, w, h, under)) {
    SDL_RenderCopy(renderer, below, nullptr, nullptr);
  }
  // What it drew; everything it held is let go.
  std::vector<uint8_t> Read() { return ReadBack(renderer, surface, {texture, below}, width, height); }
  int width, height;
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  SDL_Texture* below;
};

// The painter's frame ended, byte for byte against the renderer's.
void ExpectTheSameBytes(SdlPainter& painter, const std::vector<uint8_t>& expected) {
  png::Image shot = painter.Screenshot();
  painter.End();
  size_t differ = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    differ += shot.rgba[i] != expected[i];
  EXPECT_EQ(differ, 0u);
}

// A sprite of clear, opaque and translucent texels and a translucent background, from a seed.
void RandomSpriteAndBackground(int tex, int w, int h, uint32_t seed, std::vector<uint8_t>& sprite,
                               std::vector<uint8_t>& under) {
  sprite.assign(size_t(tex) * tex * 4, 0);
  under.assign(size_t(w) * h * 4, 0);
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
  for (size_t i = 0; i < sprite.size(); i += 4) {
    for (size_t k = 0; k < 3; ++k)
      sprite[i + k] = static_cast<uint8_t>(next());
    const uint32_t a = next();
    sprite[i + 3] = static_cast<uint8_t>(a < 64 ? 0 : a > 192 ? 255 : a);
  }
  for (auto& b : under)
    b = static_cast<uint8_t>(next());
}

// The painter copies tinted sprites onto its surface itself and skips copies of which nothing shows:
// every pixel comes out as the renderer's own copy gives it, over a translucent background, tinted or
// not, scaled or not, with clear and opaque texels, the tint's alpha from none to all, a copy cut by
// the clip and one wholly outside it.
TEST(Drawing, ASpriteCopiedByThePainterMatchesTheRenderersCopyPixelForPixel) {
  constexpr int kW = 64, kH = 48, kTex = 24;
  std::vector<uint8_t> sprite, under;
  RandomSpriteAndBackground(kTex, kW, kH, 7u, sprite, under);
  struct Case {
    const char* what;
    SDL_Rect src;
    SDL_FRect dst;
    SDL_Color tint;
    bool clipped = false;
  };
  const Case cases[] = {
      {"scaled up, tinted", {0, 0, 24, 24}, {3.6f, 2, 41.5f, 38}, {200, 120, 40, 255}},
      {"scaled down, translucent tint", {2, 3, 20, 19}, {5.2f, 6, 13.3f, 10}, {255, 255, 255, 97}},
      {"scaled, untinted", {0, 0, 24, 24}, {1, 1, 50, 30}, {255, 255, 255, 255}},
      {"one row of the sprite", {0, 11, 24, 1}, {0, 20, 64, 1}, {10, 250, 130, 200}},
      {"unscaled, tinted", {4, 4, 16, 16}, {30, 10, 16, 16}, {90, 180, 255, 255}},
      {"unscaled, untinted", {0, 0, 24, 24}, {7, 7, 24, 24}, {255, 255, 255, 255}},
      {"a tint without alpha", {0, 0, 24, 24}, {2, 2, 24, 24}, {255, 0, 0, 0}},
      {"cut by the clip", {0, 0, 24, 24}, {20, 10, 40, 35}, {255, 128, 64, 180}, true},
      {"unscaled, outside the clip", {0, 0, 24, 24}, {41, 2, 24, 24}, {255, 128, 64, 180}, true},
      {"scaled, outside the clip", {0, 0, 24, 24}, {3, 31, 30, 12}, {255, 128, 64, 180}, true},
      {"a scaled tint without alpha", {0, 0, 24, 24}, {2, 2, 30, 30}, {255, 0, 0, 0}},
  };
  // Fractions of a pixel across (the painter rounds a copy's rows to whole pixels, as its bands need).
  const SDL_Rect clip{0, 0, 40, 30};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The renderer's own copy, on a surface of its own.
    ReferenceRenderer reference(kW, kH, kTex, sprite, under);
    SDL_Renderer* renderer = reference.renderer;
    SDL_Texture* texture = reference.texture;
    if (c.clipped) SDL_RenderSetClipRect(renderer, &clip);
    SDL_SetTextureColorMod(texture, c.tint.r, c.tint.g, c.tint.b);
    SDL_SetTextureAlphaMod(texture, c.tint.a);
    SDL_RenderCopyF(renderer, texture, &c.src, &c.dst);
    const std::vector<uint8_t> expected = reference.Read();

    // The painter's, over the same translucent background, the copy as a quad of one colour.
    SdlPainter painter(kW, kH);
    const TextureId background = painter.CreateTexture(kW, kH, under.data());
    const TextureId tex = painter.CreateTexture(kTex, kTex, sprite.data());
    painter.Begin({0, 0, 0, 0});
    painter.PushClip({0, 0, kW, kH});
    const std::vector<int> quad{0, 1, 2, 0, 2, 3};
    auto copy = [&](TextureId id, SDL_FRect to, Rect uv, Rgba tint) {
      painter.DrawTriangles(id,
                            {{{to.x, to.y}, tint, {uv.x, uv.y}},
                             {{to.x + to.w, to.y}, tint, {uv.x + uv.width, uv.y}},
                             {{to.x + to.w, to.y + to.h}, tint, {uv.x + uv.width, uv.y + uv.height}},
                             {{to.x, to.y + to.h}, tint, {uv.x, uv.y + uv.height}}},
                            quad);
    };
    copy(background, {0, 0, kW, kH}, {0, 0, 1, 1}, {1, 1, 1, 1});
    if (c.clipped) painter.PushClip({0, 0, 40, 30});
    copy(tex, c.dst,
         {c.src.x / float{kTex}, c.src.y / float{kTex}, c.src.w / float{kTex}, c.src.h / float{kTex}},
         {c.tint.r / 255.0f, c.tint.g / 255.0f, c.tint.b / 255.0f, c.tint.a / 255.0f});
    ExpectTheSameBytes(painter, expected);
  }
}

// A nine-slice plate under a gradient, blended by the painter from the copy it keeps, comes out as the
// renderer's own triangles give it: at fractions of a pixel, translucent, cut by the clip, drawn a
// second time elsewhere from the kept copy, and a third at other fractions of a pixel; the copies made
// one at a time as drawn or all ahead, side by side, as a frame's are.
TEST(Drawing, APlateOfTrianglesBlendedByThePainterMatchesTheRenderersPixelForPixel) {
  constexpr int kW = 96, kH = 64, kTex = 24;
  std::vector<uint8_t> sprite, under;
  RandomSpriteAndBackground(kTex, kW, kH, 11u, sprite, under);
  // A 3 × 3 grid of quads, the colour running from `top` to `bottom`, the sprite's borders a quarter.
  auto plate = [](float x, float y, float w, float h, Rgba top, Rgba bottom, std::vector<Vertex>& v,
                  std::vector<int>& idx) {
    const float xs[] = {x, x + 6, x + w - 6, x + w}, ys[] = {y, y + 6, y + h - 6, y + h};
    const float us[] = {0, 0.25f, 0.75f, 1};
    auto mix = [&](float t) {
      return Rgba{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                  top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
    };
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        const int base = static_cast<int>(v.size());
        for (auto [a, b] :
             {std::pair{i, j}, std::pair{i + 1, j}, std::pair{i + 1, j + 1}, std::pair{i, j + 1}})
          v.push_back({{xs[a], ys[b]}, mix((ys[b] - y) / h), {us[a], us[b]}});
        for (int k : {0, 1, 2, 0, 2, 3})
          idx.push_back(base + k);
      }
    }
  };
  struct Case {
    const char* what;
    SDL_FRect at;
    Rgba top, bottom;
    bool clipped = false;
  };
  const Case cases[] = {
      {"whole pixels, opaque", {4, 4, 40, 30}, {1, 0.9f, 0.8f, 1}, {0.5f, 0.4f, 0.3f, 1}},
      {"fractions of a pixel", {3.4f, 5.7f, 41.3f, 27.6f}, {0.2f, 0.9f, 0.1f, 1}, {0.9f, 0.2f, 0.7f, 1}},
      {"translucent", {10.5f, 2.25f, 50, 40}, {1, 1, 1, 0.3f}, {0.1f, 0.5f, 1, 0.8f}},
      {"cut by the clip", {20.2f, 15.1f, 60, 44}, {1, 0.5f, 0.2f, 0.9f}, {0.3f, 0.3f, 0.9f, 0.6f}, true},
  };
  const SDL_Rect clip{0, 0, 50, 40};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The plate twice: the second, whole pixels to the right and down, from the painter's kept copy.
    std::vector<Vertex> v;
    std::vector<int> idx;
    plate(c.at.x, c.at.y, c.at.w, c.at.h, c.top, c.bottom, v, idx);
    std::vector<Vertex> moved = v, shifted = v;
    for (Vertex& m : moved)
      m.position = {m.position.x + 13, m.position.y + 7};
    for (Vertex& m : shifted)
      m.position = {m.position.x + 31.5f, m.position.y + 3.25f};

    ReferenceRenderer reference(kW, kH, kTex, sprite, under);
    SDL_Renderer* renderer = reference.renderer;
    SDL_Texture* texture = reference.texture;
    if (c.clipped) SDL_RenderSetClipRect(renderer, &clip);
    for (const auto* mesh : {&v, &moved, &shifted}) {
      std::vector<SDL_Vertex> sv;
      for (const Vertex& m : *mesh)
        sv.push_back({{m.position.x, m.position.y},
                      {static_cast<Uint8>(std::lround(m.color.r * 255)),
                       static_cast<Uint8>(std::lround(m.color.g * 255)),
                       static_cast<Uint8>(std::lround(m.color.b * 255)),
                       static_cast<Uint8>(std::lround(m.color.a * 255))},
                      {m.uv.x, m.uv.y}});
      SDL_RenderGeometry(renderer, texture, sv.data(), static_cast<int>(sv.size()), idx.data(),
                         static_cast<int>(idx.size()));
    }
    const std::vector<uint8_t> expected = reference.Read();

    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(ahead ? "made ahead" : "made as drawn");
      SdlPainter painter(kW, kH);
      const TextureId background = painter.CreateTexture(kW, kH, under.data());
      const TextureId tex = painter.CreateTexture(kTex, kTex, sprite.data());
      painter.Begin({0, 0, 0, 0});
      painter.PushClip({0, 0, kW, kH});
      painter.DrawTriangles(background,
                            {{{0, 0}, {1, 1, 1, 1}, {0, 0}},
                             {{kW, 0}, {1, 1, 1, 1}, {1, 0}},
                             {{kW, kH}, {1, 1, 1, 1}, {1, 1}},
                             {{0, kH}, {1, 1, 1, 1}, {0, 1}}},
                            {0, 1, 2, 0, 2, 3});
      if (c.clipped) painter.PushClip({0, 0, 50, 40});
      if (ahead) painter.Prepare({{tex, &v, &idx}, {tex, &moved, &idx}, {tex, &shifted, &idx}});
      for (const auto* mesh : {&v, &moved, &shifted})
        painter.DrawTriangles(tex, *mesh, idx);
      ExpectTheSameBytes(painter, expected);
    }
  }
}

TEST(Drawing, ASpriteUnderAGradientIsDrawnWhole) {
  for (float size : {16.0f, 32.0f, 64.0f}) {
    SCOPED_TRACE(size);
    SdlPainter painter(80, 80);
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (int i = 0; i < 32; ++i) {
      for (size_t at : {(static_cast<size_t>(i) * 32 + 31) * 4, (31 * 32 + static_cast<size_t>(i)) * 4})
        std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(at), 4, uint8_t{255});
    }
    TextureId tex = painter.CreateTexture(32, 32, rgba.data());
    painter.Begin({0, 0, 0, 1});
    const Rgba top{1, 0, 0, 1}, bottom{0, 0, 1, 1};
    std::vector<Vertex> v = {{{8, 8}, top, {0, 0}},
                             {{8 + size, 8}, top, {1, 0}},
                             {{8 + size, 8 + size}, bottom, {1, 1}},
                             {{8, 8 + size}, bottom, {0, 1}}};
    painter.DrawTriangles(tex, v, {0, 1, 2, 0, 2, 3});
    png::Image shot = painter.Screenshot();
    painter.End();
    auto lit = [&](int x, int y) {
      const uint8_t* px = &shot.rgba[(static_cast<size_t>(y) * shot.width + static_cast<size_t>(x)) * 4];
      return px[0] + px[2];
    };
    const int last = 8 + static_cast<int>(size) - 1, mid = 8 + static_cast<int>(size) / 2;
    EXPECT_GT(lit(last, mid), 40) << "the last column is missing";
    EXPECT_GT(lit(mid, last), 40) << "the last row is missing";
    EXPECT_LT(lit(8, mid), 10);  // the clear middle stays clear
    const uint8_t* upper = &shot.rgba[(static_cast<size_t>(9) * shot.width + static_cast<size_t>(last)) * 4];
    EXPECT_GT(upper[0], upper[2]);  // red at the top of the tint
  }
}

// A gradient of several stops over a sprite: each strip between two stops shows its own share of the
// sprite, whichever way the gradient runs, so the strips put the whole sprite together once.
TEST(Drawing, EachGradientStripShowsItsShareOfTheSprite) {
  for (int angle : {90, 0}) {
    SCOPED_TRACE(angle);
    TestHost host;
    host.LoadText(R"({"nodes":[{"name":"Bar","rect":{"anchor":[0,1],"pivot":[0,1],"size":[200,100]},
      "components":[{"type":"Image","sprite":"panel_button","gradient":{"angle":)" +
                  std::to_string(angle) + R"(,"stops":[{"color":"#ff0000"},{"at":0.25,"color":"#00ff00"},
      {"at":1,"color":"#0000ff"}]}}]}]})");
    host.Frame();
    std::vector<const RecordingPainter::Call*> strips;
    float left = 1e9f, top = 1e9f, area = 0;
    for (const auto& call : host.recording->calls) {
      if (call.vertices.size() != 4) continue;
      strips.push_back(&call);
      left = std::min(left, call.bounds.x);
      top = std::min(top, call.bounds.y);
      area += call.bounds.width * call.bounds.height;
    }
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_NEAR(area, 200 * 100, 0.5);
    for (const auto* strip : strips) {
      // Where a corner sits in the image is where it samples the sprite.
      for (const Vertex& v : strip->vertices) {
        EXPECT_NEAR(v.uv.x, (v.position.x - left) / 200, 1e-4);
        EXPECT_NEAR(v.uv.y, (v.position.y - top) / 100, 1e-4);
      }
    }
  }
}

// A plate three times as wide as high with a nine-slice sprite keeps the corners of a square plate:
// the sprite's border share lands on a square of the shorter side's share, the middle stretches.
TEST(Drawing, ANineSlicePlateKeepsEvenlyRoundedEnds) {
  for (const char* gradient :
       {"", R"(,"gradient":{"stops":[{"color":"#ff0000"},{"at":1,"color":"#0000ff"}]})"}) {
    SCOPED_TRACE(gradient);
    TestHost host;
    host.LoadText(
        std::string(R"({"nodes":[{"name":"Plate","rect":{"anchor":[0,1],"pivot":[0,1],"size":[300,100]},
      "components":[{"type":"Image","sprite":"panel_button","slice":0.2)") +
        gradient + "}]}]}");
    host.Frame();
    const RecordingPainter::Call* plate = nullptr;
    for (const auto& call : host.recording->calls) {
      if (call.vertices.size() > 4) plate = &call;
    }
    ASSERT_NE(plate, nullptr) << "drawn as one grid";
    const Rect& b = plate->bounds;
    EXPECT_NEAR(b.width * b.height, 300 * 100, 0.5);
    for (const Vertex& v : plate->vertices) {
      const float fromLeft = v.position.x - b.x, fromTop = v.position.y - b.y;
      // 20 px (0.2 of the 100 px height) from either end samples the sprite at its own 0.2 border.
      if (std::fabs(fromLeft - 20) < 0.01f) EXPECT_NEAR(v.uv.x, 0.2, 1e-4);
      if (std::fabs(fromLeft - 280) < 0.01f) EXPECT_NEAR(v.uv.x, 0.8, 1e-4);
      if (std::fabs(fromTop - 20) < 0.01f) EXPECT_NEAR(v.uv.y, 0.2, 1e-4);
      if (fromLeft < 0.01f) EXPECT_NEAR(v.uv.x, 0, 1e-4);
    }
  }
}

// A screen warmed before it first shows (its labels laid out and rasterised, its plates made ahead)
// draws the same bytes as one that is not, and its first frame rasterises no text.
TEST(Drawing, AWarmedScreenDrawsTheSameBytesAndRasterisesNothingMore) {
  const char* scene = R"({"nodes":[{"name":"Root","rect":{"stretch":true},"children":[
    {"name":"Plate","rect":{"anchor":[0,1],"pivot":[0,1],"pos":[10.3,-12.6],"size":[180.4,60.2]},
      "components":[{"type":"Image","sprite":"panel_button","slice":0.2,
        "gradient":{"stops":[{"color":"#ff8800"},{"at":1,"color":"#2244ff"}]}}]},
    {"name":"Plate2","rect":{"anchor":[0,1],"pivot":[0,1],"pos":[30.7,-140.2],"size":[120.5,44.9]},
      "components":[{"type":"Image","sprite":"panel_button","slice":0.25,"color":"#80ff80c0",
        "gradient":{"stops":[{"color":"#ffffff"},{"at":1,"color":"#203040"}]}}]},
    {"name":"Label","rect":{"anchor":[0,1],"pivot":[0,1],"pos":[20,-90],"size":[200,80]},
      "components":[{"type":"Text","text":"Слово <b>дня</b> і ще трохи","autoSize":true,"autoSizeMin":8,"autoSizeMax":60}]}]}]})";
  auto shot = [&](bool warm, size_t* rasterisedInFrame) {
    TestHost host(true, {240, 200});
    Scene& s = host.LoadText(scene);
    FontService& fonts = host.engine->fonts();
    if (warm) host.engine->WarmDrawing(*s.root);
    const size_t before = fonts.RasterizedCount();
    host.Frame();
    *rasterisedInFrame = fonts.RasterizedCount() - before;
    return host.engine->painter().Screenshot();
  };
  size_t cold = 0, warmed = 0;
  const png::Image plain = shot(false, &cold), ahead = shot(true, &warmed);
  EXPECT_GT(cold, 0u);
  EXPECT_EQ(warmed, 0u);
  ASSERT_EQ(plain.width, ahead.width);
  EXPECT_TRUE(plain.rgba == ahead.rgba);
}

TEST(RawImages, OwnOnlyTheTexturesTheyMade) {
  testing::TestHost host;
  host.LoadText(R"({"nodes":[{"name":"Pic","components":[{"type":"RawImage"}]}]})");
  size_t before = host.recording->TextureCount();
  Picture picture;
  picture.width = picture.height = 2;
  picture.rgba.assign(16, 200);
  auto& raw = host.Get<RawImage>("Pic");
  raw.SetPicture(picture);
  raw.SetPicture(picture);  // the first one's texture goes
  EXPECT_EQ(host.recording->TextureCount(), before + 1);
  TextureId target = host.recording->CreateTarget(4, 4);
  raw.SetTexture(target);  // the picture's texture goes, the target is not the image's
  EXPECT_EQ(host.recording->TextureCount(), before + 1);
  host.engine->Destroy(host.At("Pic"));
  host.Frame();
  EXPECT_EQ(host.recording->TextureCount(), before + 1);  // the target stays with its owner
  host.recording->DestroyTexture(target);
  EXPECT_EQ(host.recording->TextureCount(), before);
}

TEST(RawImages, ACoverCropsTheMiddleKeepingTheAspect) {
  struct Case {
    Vec2 picture, box;
    Rect uv;
  };
  const Case cases[] = {
      {{100, 100}, {200, 100}, {0, 0.25f, 1, 0.5f}},  // square picture over a 2 × 1 clue: rows cut
      {{100, 100}, {100, 200}, {0.25f, 0, 0.5f, 1}},  // over 1 × 2: columns cut
      {{400, 100}, {100, 100}, {0.375f, 0, 0.25f, 1}},
      {{50, 50}, {80, 80}, {0, 0, 1, 1}},  // same aspect: all of it
      {{0, 0}, {80, 80}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    Rect uv = RawImage::CoverUv({0, 0, 1, 1}, c.picture, c.box);
    EXPECT_NEAR(uv.x, c.uv.x, 1e-5);
    EXPECT_NEAR(uv.y, c.uv.y, 1e-5);
    EXPECT_NEAR(uv.width, c.uv.width, 1e-5);
    EXPECT_NEAR(uv.height, c.uv.height, 1e-5);
  }
}

TEST(TriggerAnimators, ScaleAboutTheCentreWhateverThePivot) {
  testing::TestHost host;
  host.LoadText(
      R"({"nodes":[{"name":"Clue","rect":{"anchor":[0,1],"pivot":[0,1],"pos":[50,-50],"size":[100,80]},
      "components":[{"type":"TriggerAnimator","clips":[{"scale":[0,1,0.2,1.5,0.4,1]}]}]}]})");
  host.Frame();
  auto centre = [&] {
    Node& n = host.At("Clue");
    const Rect& r = n.rect.rect;
    return n.rect.localToWorld.Apply({r.x + r.width / 2, r.y + r.height / 2});
  };
  Vec2 before = centre();
  host.Get<TriggerAnimator>("Clue").SetTrigger("Play");
  host.Advance(0.2);
  EXPECT_GT(host.At("Clue").rect.localScale.x, 1.3f);
  EXPECT_NEAR(centre().x, before.x, 0.01);
  EXPECT_NEAR(centre().y, before.y, 0.01);
  host.Advance(0.5);
  EXPECT_EQ(host.At("Clue").rect.anchoredPosition, (Vec2{50, -50}));  // back where it was
}

}  // namespace
}  // namespace strilka

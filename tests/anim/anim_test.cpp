// The tween scheduler's rules and the animation sequences built on it.

#include <gtest/gtest.h>

#include "anim/anim_manager.h"
#include "anim/anim_seq.h"
#include "support/test_host.h"

namespace strilka {
namespace {

using testing::TestHost;

// Over 0 to 100 the expected numbers are percentages: at one half the square gives 25, the cube
// 12.5, and the Out forms mirror them to 75 and 87.5. JumpSin peaks half-way. The value 9, made by
// a cast, must give 0.
TEST(Easing, ValuesAtHalfway) {
  struct Case {
    EasingFunction f;
    float expected;
  };
  const Case cases[] = {{EasingFunction::Liniar, 50},       {EasingFunction::QuadIn, 25},
                        {EasingFunction::QuadOut, 75},      {EasingFunction::CubicIn, 12.5f},
                        {EasingFunction::CubicOut, 87.5f},  {EasingFunction::JumpSin, 100},
                        {static_cast<EasingFunction>(9), 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(MathHelper::LerpWithFunction(0.0f, 100.0f, 0.5f, c.f), c.expected, 1e-3) << int(c.f);
  EXPECT_NEAR(MathHelper::LerpWithFunction(0.0f, 100.0f, 1.0f, EasingFunction::JumpSin), 0,
              1e-3);  // there and back
  EXPECT_NEAR(MathHelper::LerpWithFunction(0.0f, 10.0f, 2.0f, EasingFunction::Liniar), 20,
              1e-5);  // not clamped
  // Colours ease by the same curve as numbers: 0.5 squared is 0.25.
  Rgba c = MathHelper::LerpWithFunction(Rgba{0, 0, 0, 0}, Rgba{1, 1, 1, 1}, 0.5f, EasingFunction::QuadIn);
  EXPECT_FLOAT_EQ(c.g, 0.25f);
  Vec3 v = MathHelper::LerpWithFunction(Vec3{0, 0, 0}, Vec3{2, 4, 8}, 0.5f, EasingFunction::Liniar);
  EXPECT_EQ(v, (Vec3{1, 2, 4}));
}

// A scene with the scheduler, stepped exactly one fixed step (0.02 s) per frame.
struct Scheduler {
  // Owns the engine and so the node that `manager` points into; the pointer is good only while
  // this host lives.
  TestHost host;
  AnimManager* manager = nullptr;
  Scheduler() {
    Scene& s = host.engine->CreateScene("S", 0);
    manager = &s.root->AddChild("Anim").AddComponent<AnimManager>();
    Step(0);  // starts the clock
  }
  // Moves the test clock by hand and runs one frame, so the timing does not depend on the machine.
  void Step(double seconds) {
    host.clock.Advance(seconds);
    host.engine->Frame();
  }
  // Tween time is easy to count with this: Steps(5) is 0.1 s.
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      Step(0.02);
  }
  // Keeps each progress value the tween reports, normally from 0 to 1. The vector is captured by
  // reference, so a test can read it while the tween is still running.
  std::shared_ptr<ActionAnimUI> Recorder(std::vector<float>& samples, float time, float delay = 0,
                                         std::function<void()> onFinish = nullptr) {
    return std::make_shared<ActionAnimUI>(BaseAnimUIOptions{time, delay, std::move(onFinish)},
                                          [&samples](float p) { samples.push_back(p); });
  }
};

TEST(AnimManager, ReplacingATweenDropsItsFinishAction) {
  Scheduler s;
  std::vector<float> a, b;
  int finishedA = 0, finishedB = 0;
  s.manager->RegisterAnim(7, s.Recorder(a, 0.1f, 0, [&] { ++finishedA; }));
  // 0.04 s of 0.1 s, so the first tween is under way but unfinished when its id is taken.
  s.Steps(2);
  s.manager->RegisterAnim(7, s.Recorder(b, 0.1f, 0, [&] { ++finishedB; }));
  // Read before any further step: registering itself delivers the start sample.
  EXPECT_EQ(b.front(), 0);  // the new one starts from its own start state
  // Twice the second tween's duration, enough for a finish action to run again by mistake and be
  // counted.
  s.Steps(10);
  EXPECT_EQ(finishedA, 0);
  EXPECT_EQ(finishedB, 1);
  EXPECT_EQ(b.back(), 1);
  EXPECT_LT(a.back(), 1);  // the first stopped where it was
  EXPECT_FALSE(s.manager->Running(7));
}

TEST(AnimManager, AStepAdvancesAtMostFortyMilliseconds) {
  Scheduler s;
  std::vector<float> samples;
  s.manager->RegisterAnim(1, s.Recorder(samples, 1.0f));
  s.Step(0.02);
  float before = samples.back();
  // Five fixed steps' worth arrives at once and 0.04 s of it counts. With a duration of 1 s,
  // progress and seconds are the same number.
  s.Step(0.1);  // a hitch
  EXPECT_NEAR(samples.back() - before, 0.04f, 1e-4);
}

// At 20 fps a frame is 0.05 s, longer than the 0.04 s allowed for a hitch in the test above. A
// fixed limit would make such a tween run slow, so a steady low rate must be accepted in full.
TEST(AnimManager, ATweenTakesItsOwnDurationAtEveryFrameRate) {
  for (double fps : {20.0, 30.0, 60.0, 144.0}) {
    Scheduler s;
    std::vector<float> samples;
    int finished = 0;
    const double frame = 1.0 / fps;
    s.manager->RegisterAnim(1, s.Recorder(samples, 1.0f, 0, [&] { ++finished; }));
    double elapsed = 0;
    // Until one step before its end it is still running; one step after it, it is done.
    const double slack = std::max(frame, Engine::kFixedStep);
    while (elapsed + frame < 1.0 - slack) {
      s.Step(frame);
      elapsed += frame;
    }
    EXPECT_EQ(finished, 0) << fps << " fps";
    // The duration is 1 s, so progress can be compared with the elapsed seconds directly.
    EXPECT_GE(samples.back(), elapsed - slack) << fps << " fps";
    while (elapsed < 1.0 + slack) {
      s.Step(frame);
      elapsed += frame;
    }
    EXPECT_EQ(finished, 1) << fps << " fps";
  }
}

TEST(AnimManager, AHitchAtALowFrameRateIsStillCut) {
  Scheduler s;
  // The scheduler has to see the slow rate for a while before the hitch, so that 0.05 s counts as
  // a normal frame.
  for (int i = 0; i < 10; ++i)
    s.Step(0.05);  // a steady 20 fps
  std::vector<float> samples;
  s.manager->RegisterAnim(1, s.Recorder(samples, 2.0f));
  s.Step(0.05);
  float before = samples.back();
  s.Step(0.5);
  // Multiplying by the duration of 2 s turns progress back into seconds: of the 0.5 s frame, 0.05
  // s counts.
  EXPECT_NEAR((samples.back() - before) * 2.0f, 0.05f, 1e-3);  // one steady frame's worth
}

TEST(AnimManager, DelaysShowTheStartStateOrSkipIt) {
  Scheduler s;
  std::vector<float> delayed, early;
  s.manager->RegisterAnim(1, s.Recorder(delayed, 0.2f, 0.5f));
  s.manager->RegisterAnim(2, s.Recorder(early, 0.2f, -0.1f));
  EXPECT_EQ(delayed, (std::vector<float>{0}));  // shown at once
  EXPECT_TRUE(early.empty());                   // a negative delay skips the start sample
  s.Steps(1);
  EXPECT_NEAR(early.back(), 0.6f, 1e-3);  // begins part-way: (0.02 + 0.1) / 0.2
  s.Steps(23);                            // 0.48 s: still waiting
  EXPECT_EQ(delayed.size(), 1u);
  // 0.54 s in all, just past the delay of 0.5 s, so the first moving sample has arrived.
  s.Steps(3);
  EXPECT_GT(delayed.back(), 0);
}

// The finish action registers a new tween under the id that is just finishing. If the manager
// cleared that id after calling the action, the new tween would be lost with the old one.
TEST(AnimManager, FinishActionsMayRegisterUnderTheSameId) {
  Scheduler s;
  std::vector<float> first, second;
  int chained = 0;
  s.manager->RegisterAnim(3, s.Recorder(first, 0.0f, 0, [&] {
    ++chained;
    s.manager->RegisterAnim(3, s.Recorder(second, 0.1f));
  }));
  s.Steps(1);  // a duration of 0 finishes in the first step
  EXPECT_EQ(first.back(), 1);
  EXPECT_EQ(chained, 1);
  EXPECT_TRUE(s.manager->Running(3));  // the new tween stays
  s.Steps(10);
  EXPECT_EQ(second.back(), 1);
}

TEST(AnimManager, UnregisterWithOrWithoutAProgress) {
  Scheduler s;
  std::vector<float> snapped, left;
  int finished = 0;
  s.manager->RegisterAnim(1, s.Recorder(snapped, 1.0f, 0, [&] { ++finished; }));
  s.manager->RegisterAnim(2, s.Recorder(left, 1.0f, 0, [&] { ++finished; }));
  s.Steps(3);
  // Given a progress, the tween is sampled there once and dropped; without one, it stays at its
  // last sample. Neither runs the finish action.
  s.manager->UnregisterAnim(1, 1.0f);
  size_t leftCount = left.size();
  s.manager->UnregisterAnim(2);
  // 1.2 s, longer than both durations, so a tween still registered would have finished and been
  // counted.
  s.Steps(60);
  EXPECT_EQ(snapped.back(), 1);
  EXPECT_EQ(left.size(), leftCount);
  EXPECT_EQ(finished, 0);
  int64_t id = AnimManager::NextId();
  EXPECT_EQ(AnimManager::NextId(), id + 1);  // ids are never reused
}

// Samples the tweens directly, without the manager, to check what each writes to its node at a
// given progress.
TEST(Tweens, RectScaleAlphaColourAndSlides) {
  Scheduler s;
  Scene& scene = *s.host.engine->scenes().back();
  Node& parent = scene.root->AddChild("Parent");
  parent.rect.sizeDelta = {400, 300};
  Node& n = parent.AddChild("N");
  n.rect.anchoredPosition = {5, 5};
  auto& group = n.AddComponent<CanvasGroup>();
  auto& image = n.AddComponent<Image>();
  s.Steps(1);  // a layout pass

  AnimUIOptionsRect small, wide;
  // Both positions are (1, 1) while the node stands at (5, 5), so a write of the position would
  // show. The sizes differ and meet half-way: 150 x 75.
  small.position = wide.position = {1, 1};
  small.size = {100, 100};
  wide.size = {200, 50};
  AnimUIRect sizeOnly;
  sizeOnly.Set({1, 0, nullptr}, AnimUIDataRect(AnimUIData{}, &n), small, wide);
  sizeOnly.Sample(0.5f);
  EXPECT_EQ(n.rect.anchoredPosition, (Vec2{5, 5}));  // equal ends: the position is never written
  EXPECT_EQ(n.rect.sizeDelta, (Vec2{150, 75}));

  // `one` keeps its default scale, and the half-way value of 1.5 towards 2 shows that the default
  // is 1.
  AnimUIOptionsScale one, two;
  two.scale = {2, 2, 1};
  AnimUIScale scale;
  scale.Set({1, 0, nullptr}, AnimUIDataScale(AnimUIData{}, &n), one, two);
  scale.Sample(0.5f);
  EXPECT_EQ(n.rect.localScale, (Vec3{1.5f, 1.5f, 1}));

  AnimUIAlphaCG fade;
  AnimUIOptionsAlphaCG hidden, shown;
  hidden.alpha = 0;
  AnimUIData quadIn;
  quadIn.function = EasingFunction::QuadIn;
  fade.Set({1, 0, nullptr}, AnimUIDataAlphaCG(quadIn, &group), hidden, shown);
  fade.Sample(0.5f);
  EXPECT_FLOAT_EQ(group.alpha, 0.25f);
  // Without options the reset goes back to full alpha, not to the start of the tween.
  fade.data.Reset(nullptr);
  EXPECT_FLOAT_EQ(group.alpha, 1);

  AnimUIColor colour;
  colour.data.owner = n.Weak();
  colour.data.image = &image;
  colour.options.startColor = {0, 0, 0, 1};
  colour.options.endColor = {1, 0, 0, 1};
  colour.Sample(0.5f);
  EXPECT_FLOAT_EQ(image.color.r, 0.5f);

  // The slide is measured from where the node stood when its data was made, (5, 5). The Hide type
  // ends one parent width away; the Open type starts there and ends at rest.
  MoveAnimUI slide;
  slide.data = MoveAnimUIData(n);
  slide.options.type = MoveAnimUIType::HideLeft;
  slide.Sample(1);
  EXPECT_EQ(n.rect.anchoredPosition, (Vec2{5 - 400, 5}));  // out by one parent width
  slide.options.type = MoveAnimUIType::OpenRight;
  slide.Sample(0);
  EXPECT_EQ(n.rect.anchoredPosition, (Vec2{5 + 400, 5}));
  slide.Sample(1);
  EXPECT_EQ(n.rect.anchoredPosition, (Vec2{5, 5}));

  // A tween whose element is gone does nothing.
  s.host.engine->Destroy(n);
  s.Steps(1);
  scale.Sample(1);
  fade.Sample(1);
}

// Records what a sequence asked of it.
class TestItem : public BaseAnimItem {
 public:
  struct Call {
    PlayAnimType type;
    float time, delay;
    bool finish;
  };
  std::vector<Call> calls;
  std::function<void()> lastFinish;
  void PlayAnim(PlayAnimType type, BaseAnimUIOptions o) override {
    // Stores whether a finish action came along, which shows the item that was given it.
    calls.push_back({type, o.time, o.delay, static_cast<bool>(o.onFinish)});
    lastFinish = o.onFinish;
  }
  void ResetAnim(PlayAnimType) override {}
};

TEST(AnimSeq, TimingAndTheFirstItemsFinishAction) {
  TestHost host;
  Scene& scene = host.engine->CreateScene("S", 0);
  Node& n = scene.root->AddChild("N");
  auto& seq = n.AddComponent<AnimSeq>();
  int finished = 0;
  // With no item to pass the action on to, the sequence has to run it itself, or a caller waiting
  // for the end would hang.
  seq.PlayAnim(PlayAnimType::In, [&] { ++finished; });
  seq.PlayAnim(PlayAnimType::Out, [&] { ++finished; });
  EXPECT_EQ(finished, 2);  // no items: at once

  auto& a = n.AddComponent<TestItem>();
  auto& b = n.AddComponent<TestItem>();
  seq.animItems = {&a, &b};
  seq.animTime = 0.4f;
  seq.animDelay = 0.1f;
  // With this on, the delay of the direction is added to the common one: 0.1 + 0.2 for In and 0.1
  // + 0.3 for Out.
  seq.extra = true;
  seq.animDelayIn = 0.2f;
  seq.animDelayOut = 0.3f;
  seq.PlayAnim(PlayAnimType::In, [&] { ++finished; });
  seq.PlayAnim(PlayAnimType::Out, nullptr);
  ASSERT_EQ(a.calls.size(), 2u);
  EXPECT_FLOAT_EQ(a.calls[0].delay, 0.3f);
  EXPECT_FLOAT_EQ(a.calls[1].delay, 0.4f);
  EXPECT_FLOAT_EQ(a.calls[0].time, 0.4f);
  // One item alone carries the action; handed to both, it would run twice.
  EXPECT_TRUE(a.calls[0].finish);
  EXPECT_FALSE(b.calls[0].finish);
  EXPECT_FLOAT_EQ(seq.DelayIn(), 0.3f);
}

TEST(AnimSeqGroup, StaggerReverseOrderAndTheLastFinishAction) {
  TestHost host;
  Scene& scene = host.engine->CreateScene("S", 0);
  auto& group = scene.root->AddChild("G").AddComponent<AnimSeqGroup>();
  std::vector<TestItem*> items;
  // One item per sequence, so the delay an item sees is the one the group gave its sequence.
  for (int i = 0; i < 3; ++i) {
    Node& n = scene.root->AddChild("S" + std::to_string(i));
    auto& seq = n.AddComponent<AnimSeq>();
    items.push_back(&n.AddComponent<TestItem>());
    seq.animItems = {items.back()};
    group.animSeqs.push_back(&seq);
  }
  group.timePerAnim = 0.3f;
  group.delayBase = 0.1f;
  group.delayPerAnim = 0.2f;
  group.reverseOut = true;
  int finished = 0;
  // Reversed, the last sequence starts first. The delay is 0.1 plus 0.2 for each place in the
  // order: 0.1, 0.3, 0.5. The finish action goes to the one that starts last.
  group.PlayAnim(PlayAnimType::Out, [&] { ++finished; });
  EXPECT_FLOAT_EQ(items[2]->calls[0].delay, 0.1f);
  EXPECT_FLOAT_EQ(items[1]->calls[0].delay, 0.3f);
  EXPECT_FLOAT_EQ(items[0]->calls[0].delay, 0.5f);
  EXPECT_TRUE(items[0]->calls[0].finish);
  EXPECT_FALSE(items[2]->calls[0].finish);
  group.PlayAnim(PlayAnimType::In, nullptr);
  EXPECT_FLOAT_EQ(items[0]->calls[1].delay, 0.1f);
  EXPECT_FLOAT_EQ(items[2]->calls[1].delay, 0.5f);
  // A second argument of 0 or below plays nothing and also drops the finish action, unlike an
  // AnimSeq without items, which runs it at once. The two calls counted are the earlier Out and
  // In.
  group.PlayAnim(PlayAnimType::In, 0, [&] { ++finished; });
  group.PlayAnim(PlayAnimType::In, -4, [&] { ++finished; });
  EXPECT_EQ(items[0]->calls.size(), 2u);
  EXPECT_EQ(finished, 0);
}

TEST(AnimItems, HardAnimAndContinuingFromWhereItIs) {
  Scheduler s;
  Scene& scene = *s.host.engine->scenes().back();
  Node& n = scene.root->AddChild("N");
  auto& group = n.AddComponent<CanvasGroup>();
  auto& item = n.AddComponent<AnimItemAlphaCG>();
  item.optionsIn.alpha = 1;
  item.optionsOut.alpha = 0;
  int64_t id = item.Id();
  EXPECT_EQ(item.Id(), id);  // kept for life

  int finished = 0;
  // The Jump switches `canAnim` off, and its finish action has still not run when the counter is
  // checked near the end.
  item.PlayAnim(PlayAnimType::Jump, {0.2f, 0, [&] { ++finished; }});
  EXPECT_FALSE(item.canAnim);
  item.PlayAnim(PlayAnimType::Out, {0.2f, 0, nullptr});
  s.Steps(5);  // half-way
  EXPECT_NEAR(group.alpha, 0.5f, 1e-4);
  // Turning round in the middle starts from the present alpha, kept in `options0`, so nothing
  // jumps. Half of the new time covers half of what is left: 0.5 + 0.25 = 0.75.
  item.PlayAnim(PlayAnimType::In, {0.2f, 0, nullptr});  // from 0.5, over the full 0.2 s
  EXPECT_NEAR(item.options0.alpha, 0.5f, 1e-4);
  s.Steps(5);
  EXPECT_NEAR(group.alpha, 0.75f, 1e-4);
  // Eleven steps since the turn make 0.22 s, one step past the 0.2 s, so rounding cannot leave it
  // unfinished.
  s.Steps(6);
  EXPECT_FLOAT_EQ(group.alpha, 1);
  // The item is already at its In state, and a tween from where it is would show no change. With
  // `hardAnim` it first goes to the Out state, seen here before any step.
  item.hardAnim = true;
  item.PlayAnim(PlayAnimType::In, {0.2f, 0, nullptr});  // already shown: snaps out and comes in again
  EXPECT_FLOAT_EQ(group.alpha, 0);
  s.Steps(11);
  EXPECT_FLOAT_EQ(group.alpha, 1);
  EXPECT_EQ(finished, 0);
  // Takes effect at once, with no frame in between.
  item.ResetAnim(PlayAnimType::Out);
  EXPECT_FLOAT_EQ(group.alpha, 0);
}

TEST(ColorItem, TweensItsImage) {
  Scheduler s;
  Scene& scene = *s.host.engine->scenes().back();
  Node& n = scene.root->AddChild("N");
  auto& image = n.AddComponent<Image>();
  auto& item = n.AddComponent<ColorAnimUIItem>();
  int done = 0;
  AnimUIOptionsColor o;
  o.startColor = {1, 1, 1, 1};
  o.endColor = {0, 0, 1, 1};
  item.PlayColorAnimUI(
      o, [&] { ++done; }, 0.1f);
  // 0.12 s for a tween of 0.1 s: the end colour must be exact and the finish action must have run
  // once.
  s.Steps(6);
  EXPECT_EQ(image.color, (Rgba{0, 0, 1, 1}));
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace strilka

// The invoker's same-pass rules and its thread safety, and the object pools.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/log.h"
#include "runtime/invoker.h"
#include "runtime/pool.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::TestHost;

// Drives the invoker and the object pools frame by frame through a TestHost, then checks what ran,
// in which order and on which thread. WithInvoker builds a scene with one live Invoker, while
// PoolScene loads a Pool component from JSON together with a prefab written to a temporary folder.
// PoolOf is reached through static calls and the invoker outlives scene loads, so what a test sets
// up has to be torn down before the next one starts. TestCell and WakeProbe are components that
// only count, which makes pool resets and wake-ups visible from outside.
struct WithInvoker {
  TestHost host;
  Invoker* invoker = nullptr;
  WithInvoker() {
    Scene& s = host.engine->CreateScene("S", 0);
    invoker = &s.root->AddChild("Invoker").AddComponent<Invoker>();
    host.Frame();
  }
  ~WithInvoker() {
    // The invoker survives scene loads; end it with its test.
    host.engine->Destroy(invoker->node());
    host.Frame();
  }
};

TEST(Invoker, NamedActionsRunInTheNextPassInOrder) {
  WithInvoker w;
  Invoker& inv = *w.invoker;
  std::vector<std::string> ran;
  EXPECT_TRUE(inv.Register([&] { ran.push_back("a"); }, "A"));
  EXPECT_FALSE(inv.Register([&] { ran.push_back("other"); }, "A"));  // taken: the first stays
  EXPECT_FALSE(inv.Register(nullptr, "B"));
  // The three parts are joined with dots into one id, here "LevelItem.OnLoadCross.UA_Easy_3",
  // which is why the single-string Execute below finds it.
  EXPECT_TRUE(inv.Register([&] { ran.push_back("item"); }, "LevelItem", "OnLoadCross", "UA_Easy_3"));
  EXPECT_TRUE(inv.Execute("A"));
  // A name queued twice runs twice; calls are not merged, hence the two "a" entries ahead of
  // "item".
  EXPECT_TRUE(inv.Execute("A"));
  EXPECT_TRUE(inv.Execute("LevelItem.OnLoadCross.UA_Easy_3"));
  EXPECT_FALSE(inv.Execute("Nope"));
  EXPECT_TRUE(ran.empty());  // never inside the call
  w.host.Frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "a", "item"}));

  ran.clear();
  inv.Execute("A");
  EXPECT_TRUE(inv.Unregister("A"));  // unregistered before the pass: dropped
  // The first Unregister freed the name, so a second one finds nothing and says so.
  EXPECT_FALSE(inv.Unregister("A"));
  w.host.Frame();
  EXPECT_TRUE(ran.empty());
}

TEST(Invoker, WorkQueuedDuringThePassRunsInThatPass) {
  WithInvoker w;
  Invoker& inv = *w.invoker;
  std::vector<std::string> ran;
  int again = 0;
  inv.Register([&] { ran.push_back("second"); }, "Second");
  inv.Register(
      [&] {
        ran.push_back("first");
        // Only the first run of First queues Second, so a repeated run could not keep feeding the
        // pass.
        if (again++ == 0) inv.Execute("Second");
      },
      "First");
  inv.Execute("First");
  inv.DelayAction(
      [&] {
        ran.push_back("delayed");
        // The inner action captures the test's own ran, not something local to the outer action,
        // so it may run after the outer one has returned.
        inv.DelayAction([&] { ran.push_back("delayed again"); }, 0);
      },
      0);
  inv.DelayAction([&] { ran.push_back("later"); }, 0.5);
  int updates = 0;
  inv.OnUpdate.Add([&] { ++updates; });
  // One frame has to drain it all: First runs and queues Second, Second runs before the delayed
  // actions, and a zero delay added by a zero-delay action still falls in this pass. Only the 0.5
  // s action is left over.
  w.host.Frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "delayed", "delayed again"}));
  // Work added during the pass does not make OnUpdate fire again.
  EXPECT_EQ(updates, 1);
  w.host.Advance(0.5);
  EXPECT_EQ(ran.back(), "later");
}

TEST(Invoker, OneInstanceAndRoutinesThatOutliveTheirCaller) {
  WithInvoker w;
  Scene& s = *w.host.engine->scenes().back();
  Node& second = s.root->AddChild("Second");
  second.AddComponent<Invoker>();
  w.host.Frame();
  // The whole node is gone, not just its component, so the search by name comes back empty.
  EXPECT_EQ(w.host.engine->Find("Second"), nullptr);  // a second invoker removes itself
  int ticks = 0;
  // The loop has no exit and hands control back at the co_await, so ticks counts resumptions. A
  // coroutine lambda reads its captures through the closure object, which is why the closure has a
  // name: a temporary would be gone after the StartCor statement.
  auto routine = [&]() -> Routine {
    for (;;) {
      ++ticks;
      co_await WaitNextFrame();
    }
  };
  w.invoker->StartCor(routine());
  w.host.Advance(0.1);
  EXPECT_GT(ticks, 3);
}

TEST(Invoker, ActionsFromManyThreadsRunOnceEachOnTheMainThread) {
  WithInvoker w;
  Invoker& inv = *w.invoker;
  const std::thread::id main = std::this_thread::get_id();
  constexpr int kThreads = 8, kEach = 400;
  // One slot for each expected run: 8 * 400 = 3200 for the named actions, then 3200 more for the
  // delayed ones. The slots are plain ints, because the actions are expected on one thread only;
  // offMain is atomic because it is touched exactly when that expectation fails.
  std::vector<int> runs(kThreads * kEach * 2, 0);
  std::atomic<int> offMain{0};
  for (int i = 0; i < kThreads * kEach; ++i) {
    inv.Register(
        [&, i] {
          if (std::this_thread::get_id() != main) ++offMain;
          ++runs[static_cast<size_t>(i)];
        },
        "Id." + std::to_string(i));
  }
  // Holds the workers in a spin until they have been created, so that their calls overlap instead
  // of running one thread after another.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go)
        std::this_thread::yield();
      for (int k = 0; k < kEach; ++k) {
        // Gives each thread its own block of ids: thread 2 at k = 5 uses 2 * 400 + 5 = 805.
        int i = t * kEach + k;
        inv.Execute("Id." + std::to_string(i));
        // The delays cycle through 0, 0.01 and 0.02 s, mixing actions due at once with timed ones.
        inv.DelayAction(
            [&, i] {
              if (std::this_thread::get_id() != main) ++offMain;
              ++runs[static_cast<size_t>(kThreads * kEach + i)];
            },
            (k % 3) * 0.01);
      }
    });
  }
  go = true;
  for (int frame = 0; frame < 40; ++frame)
    w.host.Frame();  // the loop runs while they call
  for (auto& t : threads)
    t.join();
  // Nothing more can be queued after the joins, and 0.2 s is well past the longest delay of 0.02
  // s, so what is still waiting gets its turn here.
  w.host.Advance(0.2);
  EXPECT_EQ(offMain, 0);
  // A lost action leaves 0 in its slot and a doubled one leaves 2; either makes the count of ones
  // fall short of 6400.
  EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<long>(runs.size()));
}

// A pooled kind for the tests: counts its resets.
class TestCell : public Component, public IPoolItem {
 public:
  std::string itemType() const override { return "TestCell"; }
  // Called once for each pool record that names this item. The counter goes up even when the pool
  // already exists, so it tells calls apart from actual set-ups.
  void RegisterItem(int count) override {
    ++registrations;
    if (!PoolOf<TestCell>::Exists()) PoolOf<TestCell>::Setup(node(), count);
  }
  void ResetItem() override { ++resets; }
  int resets = 0;
  // Static, so it carries over between tests; PoolScene zeroes it before loading its scene.
  static inline int registrations = 0;
};

struct PoolScene {
  // Declared before host, so the folder with the prefab outlives the host that reads from it.
  testing::TempDir assets;
  std::unique_ptr<TestHost> host;
  PoolScene() {
    // The type name must be known before the scene text is loaded, since the prefab refers to it.
    ComponentRegistry::Register("TestCell", [] { return std::make_unique<TestCell>(); });
    std::filesystem::create_directories(assets.path() / "prefabs");
    testing::WriteFile(assets / "prefabs/Cell.json", R"({"name":"Cell","components":[{"type":"TestCell"}]})");
    host = std::make_unique<TestHost>(false, Vec2{540, 960}, assets.path().string());
    TestCell::registrations = 0;
    host->LoadText(R"({"nodes":[{"name":"Pool","components":[{"type":"Pool","elements":[
        {"item":"Cell","count":3},{"item":"Cell","count":5}]}]},{"name":"Board"}]})");
  }
  ~PoolScene() {
    // The holder goes with its scene: the pool is cleaned up with it.
    host.reset();
  }
};

TEST(Pool, SetUpOnceGrowsOnDemandAndResets) {
  PoolScene p;
  EXPECT_EQ(TestCell::registrations, 2);
  EXPECT_TRUE(PoolOf<TestCell>::Exists());
  EXPECT_EQ(PoolOf<TestCell>::FreeCount(), 3u);  // the second record found the pool set up
  Node& board = p.host->At("Board");
  std::vector<TestCell*> taken;
  for (int i = 0; i < 5; ++i)
    taken.push_back(PoolOf<TestCell>::Get(&board));
  EXPECT_EQ(board.children().size(), 5u);  // three free copies, then two new ones
  EXPECT_TRUE(taken[0]->node().ActiveInHierarchy());
  PoolOf<TestCell>::Set(*taken[0], true);
  PoolOf<TestCell>::Set(*taken[1], false);  // stays where it is, still shown
  EXPECT_EQ(taken[0]->resets, 1);
  EXPECT_FALSE(taken[0]->node().ActiveInHierarchy());
  EXPECT_TRUE(taken[1]->node().ActiveInHierarchy());
  // The copy set aside with true comes back first, ahead of taken[1], which was returned after it.
  EXPECT_EQ(PoolOf<TestCell>::Get(nullptr), taken[0]);  // oldest first
  PoolOf<TestCell>::Set(*taken[0], true);
  // Two copies are free at this point, taken[1] and taken[0]; Reset(1) cuts them down to one.
  PoolOf<TestCell>::Reset(1);
  EXPECT_EQ(PoolOf<TestCell>::FreeCount(), 1u);
}

TEST(Pool, ACopyWhoseParentWasDestroyedIsNeverHandedOut) {
  PoolScene p;
  Node& page = p.host->At("Board").AddChild("Page");
  TestCell* left = PoolOf<TestCell>::Get(&page);
  PoolOf<TestCell>::Set(*left, false);  // returned, but still under the page
  p.host->engine->Destroy(page);
  p.host->Frame();
  size_t free = PoolOf<TestCell>::FreeCount();
  EXPECT_EQ(free, 2u);  // the two free copies under the holder
  // One more than the free count: two calls use up the free copies and the third has to make a new
  // one.
  for (size_t i = 0; i < free + 1; ++i) {
    TestCell* got = PoolOf<TestCell>::Get(&p.host->At("Board"));
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(got->node().destroyed());
    EXPECT_EQ(got->node().parent(), &p.host->At("Board"));
  }
  PoolOf<TestCell>::Reset(0);
}

// Counts its wake-ups and whether it was hidden then.
class WakeProbe : public Component {
 public:
  void Awake() override {
    hiddenAtAwake = !node().ActiveInHierarchy();
    ++awakes;
  }
  void OnEnable() override { ++enables; }
  int awakes = 0, enables = 0;
  bool hiddenAtAwake = false;
};

TEST(Pool, CopiesUnderTheHiddenHolderDoNotWake) {
  testing::TempDir assets;
  ComponentRegistry::Register("WakeProbe", [] { return std::make_unique<WakeProbe>(); });
  // The same class under a second type name, so its copies still belong to PoolOf<TestCell>.
  ComponentRegistry::Register("ProbeCell", [] { return std::make_unique<TestCell>(); });
  std::filesystem::create_directories(assets.path() / "prefabs");
  testing::WriteFile(assets / "prefabs/Probe.json",
                     R"({"name":"Probe","components":[{"type":"ProbeCell"},{"type":"WakeProbe"}]})");
  TestHost host(false, Vec2{540, 960}, assets.path().string());
  host.LoadText(R"({"nodes":[{"name":"Pool","components":[{"type":"Pool","elements":[
      {"item":"Probe","count":2}]}]},{"name":"Board"}]})");
  Node& holder = host.At("Pool");
  // Without this an empty holder would skip the loop and the test would pass having checked
  // nothing.
  ASSERT_FALSE(holder.children().empty());
  for (const auto& copy : holder.children()) {
    auto* probe = copy->GetComponent<WakeProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->awakes, 0) << copy->name;  // as copies grown later: woken when first shown
  }
  TestCell* shown = PoolOf<TestCell>::Get(&host.At("Board"));
  ASSERT_NE(shown, nullptr);
  auto* probe = shown->node().GetComponent<WakeProbe>();
  EXPECT_EQ(probe->awakes, 1);
  // The copy is already under the visible board when Awake runs, so Awake can rely on being shown.
  EXPECT_FALSE(probe->hiddenAtAwake);
  EXPECT_EQ(probe->enables, 1);
  PoolOf<TestCell>::Reset(0);
}

TEST(Pool, ThePoolGoesWithItsHolder) {
  {
    PoolScene p;
    EXPECT_TRUE(PoolOf<TestCell>::Exists());
    p.host->engine->Destroy(p.host->At("Pool"));
    p.host->Frame();
    EXPECT_FALSE(PoolOf<TestCell>::Exists());
    std::vector<std::string> errors;
    LogSink old = Log::SetSink([&](LogLevel l, std::string_view m) {
      if (l == LogLevel::Error) errors.emplace_back(m);
    });
    EXPECT_EQ(PoolOf<TestCell>::Get(nullptr), nullptr);  // never set up (any more)
    // Put back before errors goes out of scope, because the test's sink writes to it by reference.
    Log::SetSink(old);
    EXPECT_EQ(errors, (std::vector<std::string>{"[PoolOf] <TestCell> element is Null"}));
  }
}

}  // namespace
}  // namespace strilka

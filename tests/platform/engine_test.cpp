// The frame loop, routines, the node tree and scene files.

#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/base/log.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::TestHost;

// Where Note writes. It is set only while a Journal test runs; at other times it is null and notes
// are dropped, so components that call Note also work without the fixture.
std::vector<std::string>* journal = nullptr;
void Note(const std::string& s) {
  if (journal) journal->push_back(s);
}

// Writes every call it gets to the journal.
class Probe : public Component {
 public:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  // The routine is started here, so its first wait begins in the component's first frame and ends
  // in the second.
  void Start() override {
    Note("Start");
    StartRoutine(Phases());
  }
  // Notes the first fixedNotes calls and then stays silent, because a frame may hold several fixed
  // steps or none and would fill the journal unpredictably. With 2, the first two calls are noted;
  // the third finds 0 and is not.
  void FixedUpdate() override {
    if (fixedNotes-- > 0) Note("FixedUpdate");
  }
  void Update() override { Note("Update"); }
  void LayoutChildren() override { Note("Layout"); }
  void Draw(DrawContext&) override { Note("Draw"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  int fixedNotes = 1;

 private:
  // Three waits that end at different points of the loop. The note after each one shows where the
  // engine resumed the routine in relation to the component calls around it.
  Routine Phases() {
    co_await WaitNextFrame();
    Note("routine after update");
    co_await WaitForEndOfFrame();
    Note("routine at end of frame");
    co_await WaitFixedStep();
    Note("routine at fixed step");
  }
};

// Points the journal at its own list for the length of one test. A host created in the test body
// is destroyed before TearDown, so the notes of its shutdown still have a list to go to.
struct Journal : ::testing::Test {
  std::vector<std::string> lines;
  void SetUp() override { journal = &lines; }
  void TearDown() override { journal = nullptr; }
};

TEST_F(Journal, LoopOrderWithinAFrame) {
  TestHost host;
  Scene& s = host.engine->CreateScene("S", 0);
  Node& n = s.root->AddChild("n");
  Probe& p = n.AddComponent<Probe>();
  // The second and third frames run one fixed step each, and both have to be seen.
  p.fixedNotes = 2;
  // Adding a component to an active node wakes and enables it at once; Start waits for the next
  // frame.
  EXPECT_EQ(lines, (std::vector<std::string>{"Awake", "OnEnable"}));
  lines.clear();
  host.clock.Advance(0.02);
  host.engine->Frame();  // first frame: the clock starts, no fixed step yet
  EXPECT_EQ(lines, (std::vector<std::string>{"Start", "Update", "Layout", "Draw"}));
  lines.clear();
  host.clock.Advance(0.02);
  host.engine->Frame();
  // The wait begun in Start ends after this frame's Update. The routine then waits for the end of
  // the frame and is resumed again in the same frame, once drawing is done.
  EXPECT_EQ(lines, (std::vector<std::string>{"FixedUpdate", "Update", "routine after update", "Layout",
                                             "Draw", "routine at end of frame"}));
  lines.clear();
  host.clock.Advance(0.02);
  host.engine->Frame();
  // A routine waiting for a fixed step goes on right after FixedUpdate and before Update. It then
  // finishes, so no later note comes from it.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"FixedUpdate", "routine at fixed step", "Update", "Layout", "Draw"}));
  lines.clear();
  // Destroy disables the node immediately, but OnDestroy follows in the next frame. Code still
  // running in this frame can therefore use the node.
  host.engine->Destroy(n);
  EXPECT_EQ(lines, (std::vector<std::string>{"OnDisable"}));
  host.Frame();
  EXPECT_EQ(lines.back(), "OnDestroy");
  EXPECT_EQ(s.root->children().size(), 0u);
}

// Records when each of its waits ended, in frames and game time.
class Waiter : public Component {
 public:
  std::vector<std::pair<std::string, double>> ends;
  bool flag = false;
  // Both parameters are taken by value because they must live in the coroutine's own frame. The
  // routine goes on long after the call that started it, when a reference to a temporary would
  // dangle.
  Routine Run(Wait w, std::string name) {
    co_await std::move(w);
    ends.emplace_back(name, engine().time());
  }
  // Waiting for another routine resumes the parent once the child has ended, so "child" is
  // recorded before "parent".
  Routine Nested() {
    co_await Child();
    ends.emplace_back("parent", engine().time());
  }
  Routine Child() {
    co_await WaitSeconds(0.1);
    ends.emplace_back("child", engine().time());
  }
  // Has no end of its own. It stops when its node is deactivated or destroyed, and ticks then
  // stands still.
  Routine Forever() {
    for (;;) {
      co_await WaitNextFrame();
      ++ticks;
    }
  }
  // Waits first, so that the exception is thrown while the engine resumes the routine and not
  // inside StartRoutine.
  Routine Throws() {
    co_await WaitNextFrame();
    throw std::runtime_error("boom");
  }
  int ticks = 0;
};

TEST(Routines, WaitsEndWhenTheyShould) {
  TestHost host;
  Scene& s = host.engine->CreateScene("S", 0);
  Waiter& w = s.root->AddChild("w").AddComponent<Waiter>();
  host.Frame();  // the clock starts
  w.StartRoutine(w.Run(WaitSeconds(0.5), "seconds"));
  // Set after the first wait has begun, which shows that a change of scale also affects waits
  // already running.
  host.engine->timeScale = 0.5;  // game time runs at half speed
  w.StartRoutine(w.Run(WaitSecondsRealtime(0.5), "realtime"));
  w.StartRoutine(w.Run(WaitUntil([&] { return w.flag; }), "until"));
  w.StartRoutine(w.Run(WaitWhile([&] { return !w.flag; }), "while"));
  w.StartRoutine(w.Nested());
  // 0.52 s of real time is 0.26 s of game time. That is enough for the child's 0.1 s and for the
  // realtime wait, but not for the 0.5 s of "seconds". The child's wait ends after about 0.2 s of
  // real time, ahead of the realtime one.
  host.Advance(0.52);
  auto names = [&] {
    std::vector<std::string> out;
    for (auto& [n, t] : w.ends)
      out.push_back(n);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"child", "parent", "realtime"}));
  w.flag = true;
  // The conditions are looked at once per frame, so both waits end in the frame after the flag
  // changes, in the order in which they were started.
  host.Frame();
  EXPECT_EQ(names(), (std::vector<std::string>{"child", "parent", "realtime", "until", "while"}));
  host.Advance(0.5);  // 0.5 s of game time needs about 1 s of real time at half speed
  ASSERT_EQ(names().back(), "seconds");
  // A wait ends in the first frame that reaches its time, so it may come slightly late but not
  // early.
  EXPECT_GE(w.ends.back().second, 0.5);
  EXPECT_LT(w.ends.back().second, 0.52);
}

TEST(Routines, StopWithTheirHost) {
  TestHost host;
  Scene& s = host.engine->CreateScene("S", 0);
  Node& n = s.root->AddChild("w");
  Waiter& w = n.AddComponent<Waiter>();
  w.StartRoutine(w.Forever());
  host.Advance(0.1);
  int before = w.ticks;
  EXPECT_GT(before, 0);
  n.SetActive(false);
  host.Advance(0.1);
  EXPECT_EQ(w.ticks, before);
  n.SetActive(true);  // deactivation ended the routine for good
  host.Advance(0.1);
  EXPECT_EQ(w.ticks, before);

  // A reactivated node can run new routines, even though its old one stays ended. This one is
  // there to be stopped by Destroy.
  w.StartRoutine(w.Forever());
  host.Advance(0.05);
  host.engine->Destroy(n);
  // Destruction is completed in a frame, so the count is read after one has run.
  host.Frame();
  EXPECT_EQ(host.engine->RoutineCount(), 0u);

  // A routine cannot start on an inactive object.
  Node& off = s.root->AddChild("off");
  Waiter& w2 = off.AddComponent<Waiter>();
  off.SetActive(false);
  // Whatever the refused start logs goes to an empty sink, and the old sink is put back straight
  // afterwards.
  LogSink old = Log::SetSink([](LogLevel, std::string_view) {});
  w2.StartRoutine(w2.Forever());
  Log::SetSink(old);
  EXPECT_EQ(host.engine->RoutineCount(), 0u);
}

TEST(Routines, AnErrorStopsOnlyThatRoutine) {
  TestHost host;
  std::vector<std::string> errors;
  // The handler is given the exception that left a routine. The frame loop must carry on after it,
  // so Advance below does not throw.
  host.engine->onRoutineError = [&](const std::exception& e) { errors.push_back(e.what()); };
  Scene& s = host.engine->CreateScene("S", 0);
  Waiter& w = s.root->AddChild("w").AddComponent<Waiter>();
  w.StartRoutine(w.Throws());
  w.StartRoutine(w.Forever());
  host.Advance(0.1);
  EXPECT_EQ(errors, (std::vector<std::string>{"boom"}));
  // The other routine failed at its first resumption; more than three ticks show that this one ran
  // well beyond that frame.
  EXPECT_GT(w.ticks, 3);
}

TEST(NodeTree, PathsSiblingsAndActivity) {
  TestHost host;
  Scene& s = host.engine->CreateScene("S", 0);
  Node& a = s.root->AddChild("A");
  Node& b = a.AddChild("B");
  a.AddChild("C");
  EXPECT_EQ(host.engine->Find("A/B"), &b);
  // The scene's root is not part of a path, so what Path returns can be given to Find as it is.
  EXPECT_EQ(b.Path(), "A/B");
  // The order was B, C and becomes C, B, so B is now at index 1.
  b.SetAsLastSibling();
  EXPECT_EQ(a.children()[1].get(), &b);
  a.SetActive(false);
  // A node's own flag is not touched by its parent. Whether it is really active depends on all the
  // nodes above it as well.
  EXPECT_TRUE(b.activeSelf());
  EXPECT_FALSE(b.ActiveInHierarchy());
  Node& other = s.root->AddChild("D");
  // Moving keeps the same Node object, so the reference b stays valid. Under an active parent it
  // is active again without a call to SetActive.
  b.SetParent(other);
  EXPECT_TRUE(b.ActiveInHierarchy());
  EXPECT_EQ(host.engine->Find("D/B"), &b);
}

TEST_F(Journal, APartAndItsWholeDestroyedInOneFrameEachEndOnce) {
  TestHost host;
  Scene& s = host.engine->CreateScene("S", 0);
  // Both orders are tried, since the child may be destroyed on its own before its parent takes it
  // along, or the other way round.
  for (bool parentFirst : {true, false}) {
    Node& parent = s.root->AddChild("P");
    Node& child = parent.AddChild("C");
    child.AddComponent<Probe>();
    host.Frame();
    lines.clear();
    host.engine->Destroy(parentFirst ? parent : child);
    // This node is already ended or about to end with the other, so the second request must
    // neither end it twice nor touch freed memory.
    host.engine->Destroy(parentFirst ? child : parent);
    host.Frame();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OnDestroy"), 1) << parentFirst;
    // Also needed for the second round, which uses the same names again and must not find the old
    // nodes.
    EXPECT_EQ(host.engine->Find("P"), nullptr);
  }
}

TEST(NodeTree, ObjectsThatSurviveSceneLoads) {
  TestHost host;
  host.engine->LoadScene(0, false);
  Node& keep = host.At("InitCanvas");
  // Moves the node under the persistent root, out of the scene that the next load replaces. In the
  // start scene test below, where nothing moves it, InitCanvas is gone once the main scene is
  // open.
  host.engine->DontDestroyOnLoad(keep);
  host.engine->LoadScene(1, false);
  host.Frame();
  EXPECT_EQ(host.engine->ActiveSceneName(), "Main");
  EXPECT_NE(host.engine->Find("InitCanvas"), nullptr);
}

// Moves its own object to the persistent holder while it wakes, as the single managers do.
class Keeper : public Component {
 public:
  // Takes the node out of its scene while the loader is still waking that scene's nodes. The
  // loader must go on to wake and enable this node and its children all the same.
  void Awake() override {
    Note("Keeper Awake");
    engine().DontDestroyOnLoad(node());
  }
  void OnEnable() override { Note("Keeper OnEnable"); }
};

TEST_F(Journal, AnObjectMovedToThePersistentHolderWhileWakingIsEnabled) {
  // Scene files name components by type, so the test's own kinds have to be registered before
  // LoadText meets them. The test that follows registers Probe again and so can run alone.
  ComponentRegistry::Register("Keeper", [] { return std::make_unique<Keeper>(); });
  ComponentRegistry::Register("Probe", [] { return std::make_unique<Probe>(); });
  TestHost host;
  host.LoadText(R"({"nodes":[{"name":"Manager","components":[{"type":"Keeper"},{"type":"Probe"}],
      "children":[{"name":"Child","components":[{"type":"Probe"}]}]}]})");
  EXPECT_EQ(host.engine->persistentRoot().Child("Manager") != nullptr, true);
  // The whole tree is woken, parent first, before any part of it is enabled. An OnEnable can
  // therefore rely on the Awake of every component in the file. No Start appears, because no frame
  // has run.
  EXPECT_EQ(lines, (std::vector<std::string>{"Keeper Awake", "Awake", "Awake", "Keeper OnEnable", "OnEnable",
                                             "OnEnable"}));
}

// As single managers expect: a scene that replaces the open one wakes after the old one has ended.
TEST_F(Journal, AReplacingSceneWakesAfterTheOneItReplacesHasEnded) {
  ComponentRegistry::Register("Probe", [] { return std::make_unique<Probe>(); });
  testing::TempDir tmp;
  std::filesystem::create_directories(tmp / "scenes");
  testing::WriteFile(tmp / "scenes/A.json", R"({"nodes":[{"name":"M","components":[{"type":"Probe"}]}]})");
  // Scenes are numbered by their place in this list, so "A" is scene 0. The engine is given a
  // pointer to the library, which is declared before the host so that it outlives it.
  SceneLibrary library(tmp.path().string(), {"A"});
  TestHost host;
  host.engine->SetSceneLibrary(&library);
  host.engine->LoadScene(0, false);
  host.Frame();
  lines.clear();
  // Opens the scene that is already open. The journal was cleared just before, so an OnDestroy
  // found in it belongs to the old copy and an Awake to the new one.
  host.engine->LoadSceneAsync(0, false);
  host.Frame();
  auto ended = std::find(lines.begin(), lines.end(), "OnDestroy");
  ASSERT_NE(ended, lines.end());
  // Compares positions in the journal: the old scene's OnDestroy must stand before the new scene's
  // Awake. A single manager that wakes while its predecessor still exists could take itself for a
  // duplicate.
  EXPECT_LT(ended - lines.begin(), std::find(lines.begin(), lines.end(), "Awake") - lines.begin());
  EXPECT_EQ(host.engine->scenes().size(), 1u);
}

TEST(Layout, AnchorsPivotAndSize) {
  TestHost host(false, {1080, 1920});
  host.LoadText(R"({"nodes":[{"name":"Root","rect":{"stretch":true},"children":[
      {"name":"Corner","rect":{"anchor":[1,1],"pivot":[1,1],"pos":[-10,-20],"size":[100,50]}},
      {"name":"Band","rect":{"anchorMin":[0,0],"anchorMax":[1,0],"pivot":[0.5,0],"size":[-40,200]}},
      {"name":"Turned","rect":{"anchor":[0.5,0.5],"size":[100,100],"scale":[2,2],"rotation":90}}]}]})");
  host.Frame();
  // Gives the rectangle a node covers in the window. Layout units have y going up and pixels have
  // it going down, so the top edge is y + height. After a rotation the two mapped corners may
  // change sides, and the min and abs calls put them in order.
  auto pixelsOf = [&](const std::string& path) {
    Node& n = host.At(path);
    const Rect& r = n.rect.rect;
    Vec2 a = n.rect.localToPixels.Apply({r.x, r.y + r.height}),
         b = n.rect.localToPixels.Apply({r.x + r.width, r.y});
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  };
  // Corner: the right edge is 1080 − 10 = 1070, so the left is 970, and −20 from the top is pixel
  // 20. Band: a size of −40 on a stretched side means 40 less than the parent, 1040 wide and
  // centred at x = 20, with its top at 1920 − 200 = 1720.
  EXPECT_EQ(pixelsOf("Root/Corner"), (Rect{970, 20, 100, 50}));
  EXPECT_EQ(pixelsOf("Root/Band"), (Rect{20, 1720, 1040, 200}));
  Rect t = pixelsOf("Root/Turned");
  // 100 units at scale 2 are 200 pixels around the centre 540, from 440 on. The rotation brings in
  // small float errors, hence the tolerance.
  EXPECT_NEAR(t.x, 440, 0.01);
  EXPECT_NEAR(t.width, 200, 0.01);
}

TEST(Layout, CanvasScaleFollowsWidthOrHeight) {
  struct Case {
    Vec2 window;
    float match;
    float scale;
  };
  // With match 0 the width decides, 540 / 1080 = 0.5; with match 1 the height does, 1920 / 1920 =
  // 1. The window of 540 × 1920 tells the two apart.
  const Case cases[] = {
      {{540, 960}, 0, 0.5f}, {{1080, 1920}, 0, 1}, {{540, 1920}, 0, 0.5f}, {{540, 1920}, 1, 1}};
  for (const auto& c : cases) {
    TestHost host(false, c.window);
    host.LoadText(R"({"nodes":[{"name":"Root","rect":{"stretch":true},"components":[
        {"type":"CanvasScaler","referenceResolution":[1080,1920],"match":)" +
                  std::to_string(c.match) + "}]}]}");
    host.Frame();
    EXPECT_FLOAT_EQ(host.engine->CanvasScale(), c.scale);
    // A stretched root is measured in layout units, the window divided by the scale: 540 / 0.5 =
    // 1080.
    EXPECT_FLOAT_EQ(host.At("Root").rect.Size().x, c.window.x / c.scale);
  }
}

TEST(Layout, GroupsPlaceTheirChildren) {
  TestHost host(false, {1000, 1000});
  host.LoadText(R"({"nodes":[
    {"name":"Column","rect":{"anchor":[0,1],"pivot":[0,1],"size":[300,0]},
     "components":[{"type":"LayoutGroup","kind":"Vertical","spacing":10,"padding":[5,5,20,20],"fitContent":true,
                    "controlChildWidth":true}],
     "children":[{"name":"a","rect":{"size":[50,100]}},{"name":"b","rect":{"size":[50,40]}},
                 {"name":"hidden","active":false,"rect":{"size":[50,500]}}]},
    {"name":"Row","rect":{"anchor":[0,0],"pivot":[0,0],"size":[400,100]},
     "components":[{"type":"LayoutGroup","kind":"Horizontal","spacing":4,"childAlignment":"Left"}],
     "children":[{"name":"a","rect":{"size":[30,50]}},{"name":"b","rect":{"size":[60,50]}}]},
    {"name":"Grid","rect":{"anchor":[0.5,0.5],"size":[250,0]},
     "components":[{"type":"LayoutGroup","kind":"Grid","cellSize":[100,50],"gridSpacing":[10,5],"fitContent":true}],
     "children":[{"name":"a"},{"name":"b"},{"name":"c"}]}]})");
  host.Frame();
  // The top left corner of a node in pixels, measured from the top of the window.
  auto top = [&](const std::string& p) {
    Node& n = host.At(p);
    return n.rect.localToPixels.Apply({n.rect.rect.x, n.rect.rect.y + n.rect.rect.height});
  };
  EXPECT_EQ(host.At("Column").rect.Size().y, 20 + 100 + 10 + 40 + 20);  // the inactive child takes no room
  // The padding is 5 at the sides and 20 above and below. So b starts at 20 + 100 + 10 = 130, and
  // a controlled child width is 300 − 5 − 5 = 290.
  EXPECT_EQ(top("Column/a"), (Vec2{5, 20}));
  EXPECT_EQ(top("Column/b"), (Vec2{5, 130}));
  EXPECT_EQ(host.At("Column/b").rect.Size().x, 290);
  // Across, 30 + 4 = 34. The row covers pixels 900 to 1000, and a child 50 high is centred in it
  // at 925.
  EXPECT_EQ(top("Row/b"), (Vec2{34, 925}));
  Vec2 grid = top("Grid");
  // Two cells and a gap take 210 of the 250 units and a third would need 320, so c wraps to the
  // next row. The height is 50 + 5 + 50 = 105.
  EXPECT_EQ(host.At("Grid").rect.Size().y, 105);  // two rows of two columns
  EXPECT_EQ(top("Grid/c") - grid, (Vec2{0, 55}));
  EXPECT_EQ(top("Grid/b") - grid, (Vec2{110, 0}));
  // Column by column: a, b go down the first column of two rows, c starts the second.
  auto& g = host.Get<LayoutGroup>("Grid");
  g.startVertical = true;
  g.rows = 2;
  host.Frame();
  EXPECT_EQ(top("Grid/b") - top("Grid"), (Vec2{0, 55}));
  EXPECT_EQ(top("Grid/c") - top("Grid"), (Vec2{110, 0}));
  EXPECT_EQ(host.At("Grid").rect.Size().y, 105);
}

TEST(SceneFiles, BadInputNamesTheFileTheNodeAndTheProblem) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Each message is searched for within the error text, so some cases give just the telling part.
  // Node names are joined with slashes from the top of the file, as in "A/B".
  const Case cases[] = {
      {R"([{"name":"A","components":[{"type":"Sparkle"}]}])",
       "test.json: A: Sparkle: unknown component kind"},
      {R"([{"name":"A","children":[{"name":"B","components":[{"type":"Image","color":"purple"}]}]}])",
       "test.json: A/B: color of Image must be a colour"},
      {R"([{"name":"A","components":[{"type":"ScrollRect","content":"Missing"}]}])",
       "test.json: A: content of ScrollRect refers to \"Missing\", which is not there"},
      {R"([{"name":"A","rect":{"size":[1]}}])", "test.json: A: rect.size must be a pair of numbers"},
      {R"([{"components":[]}])", "a node needs a \"name\""},
      {R"([{"name":"A","components":[{"type":"Text","alignment":"Sideways"}]}])",
       "alignment of Text must be one of"},
      {R"([{"name":"A","components":[{"type":"Pool","elements":[{"item":"Cell","count":-1}]}]}])",
       "test.json: A: count of Pool.elements[0] is -1, outside 0..100000"},
      {R"([{"name":"A","rekt":{}}])", "test.json: A: rekt: unknown entry of a node; did you mean rect?"},
      {"[{", "not valid JSON"},
  };
  for (const auto& c : cases) {
    TestHost host;
    try {
      host.LoadText(c.json);
      // Reached when the file loaded without an error, which is a failure for each of these cases.
      ADD_FAILURE() << c.json;
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SceneFiles, EveryProblemOfAFileIsReportedInOneRun) {
  TestHost host;
  try {
    host.LoadText(R"({"nodes":[{"name":"Main","children":[
        {"name":"Title","components":[{"type":"Text","fontSzie":64,"bold":"yes","fontSize":5000}]},
        {"name":"Panel","components":[{"type":"Button","target":"../Title/Nothing"}]},
        {"name":"Go","components":[{"type":"Button","target":"../Plain"}]},
        {"name":"Plain"},
        {"name":"List","components":[{"type":"Txt"}]}]}]})");
    ADD_FAILURE() << "loaded";
  } catch (const SceneError& e) {
    std::vector<std::string> lines;
    std::istringstream in(e.what());
    // Every problem stands on its own line of the message, so the lines can be compared as a list,
    // order included.
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    // The order shows two passes. Unknown kinds and bad settings are found while the nodes are
    // read; references are resolved afterwards, when all nodes exist. That is why Panel and Go
    // come after List, although they stand before it in the file, and why Go may name a node that
    // follows it.
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "test.json: Main/Title: fontSzie: unknown setting of Text; did you mean fontSize?",
            "test.json: Main/Title: bold of Text must be true or false",
            "test.json: Main/Title: fontSize of Text is 5000, outside 1..1000",
            "test.json: Main/List: Txt: unknown component kind; did you mean Text?",
            "test.json: Main/Panel: target of Button refers to \"../Title/Nothing\", which is not there",
            "test.json: Main/Go: target of Button refers to \"../Plain\", which has no Graphic",
        }));
  }
  EXPECT_TRUE(host.engine->scenes().back()->root->children().empty());  // nothing half-built stays
}

TEST(SceneFiles, ReferencesAreRelativeToTheComponentsNode) {
  TestHost host;
  host.LoadText(R"({"nodes":[{"name":"Screen","children":[
      {"name":"List","components":[{"type":"ScrollRect","content":"Viewport/Content"}],
       "children":[{"name":"Viewport","children":[{"name":"Content"}]}]},
      {"name":"Button","components":[{"type":"Image"},{"type":"Button","target":""}]},
      {"name":"Other","components":[{"type":"Button","target":"../Button"}]}]}]})");
  // A path starts at the node that holds the component, not at the top of the scene. Where a
  // component is wanted instead of a node, the link resolves to the fitting one on the named node,
  // here the Image that a Button tints.
  EXPECT_EQ(host.Get<ScrollRect>("Screen/List").content, &host.At("Screen/List/Viewport/Content"));
  EXPECT_EQ(host.Get<Button>("Screen/Button").target, host.At("Screen/Button").GetComponent<Image>());
  EXPECT_EQ(host.Get<Button>("Screen/Other").target, host.At("Screen/Button").GetComponent<Image>());
}

TEST(SceneFiles, ScenesLoadAsynchronouslyAndByNumber) {
  TestHost host;
  // The call returns before the scene is open, and the work is done in the next frame. The
  // returned operation stays readable after it has finished.
  auto op = host.engine->LoadSceneAsync(1, true);
  EXPECT_FALSE(op->isDone);
  host.Frame();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(op->progress, 1);
  EXPECT_EQ(host.engine->ActiveSceneName(), "Main");
  // A number outside the library's list is an error for the caller, not a load of nothing.
  EXPECT_THROW(host.engine->LoadScene(7, false), SceneError);
}

TEST(SceneFiles, TheStartSceneLoadsTheMainSceneAndGoes) {
  TestHost host;
  host.engine->LoadScene(0, false);
  EXPECT_EQ(host.engine->ActiveSceneName(), "Init");
  // No load is requested here: the start scene opens the main one by itself, and 0.2 s is enough
  // for that and for the start scene to be removed.
  host.Advance(0.2);
  ASSERT_EQ(host.engine->scenes().size(), 1u);
  EXPECT_EQ(host.engine->ActiveSceneName(), "Main");
  EXPECT_EQ(host.engine->Find("InitCanvas"), nullptr);
  // The main scene's list was filled from its prefab.
  EXPECT_NE(host.engine->Find("Canvas/Menu/Main/List/Content/Item50/Label"), nullptr);
}

TEST(Tasks, ContinuationsRunOnTheMainThreadInTheLoop) {
  TestHost host;
  // Declared after the host and so destroyed before it, while the main thread queue that the pool
  // posts to still exists.
  WorkerPool pool(2);
  std::thread::id main = std::this_thread::get_id();
  std::vector<int> results;
  std::vector<std::string> errors;
  for (int i = 0; i < 20; ++i) {
    // The first function runs on a worker and the second is queued for the main thread, where
    // Frame calls it. The results are therefore touched by one thread and need no lock. The loop
    // index is captured by value, because it has moved on by the time a worker reads it.
    pool.Run<int>([i] { return i * i; },
                  [&](std::future<int> f) {
                    EXPECT_EQ(std::this_thread::get_id(), main);
                    results.push_back(f.get());
                  },
                  host.engine->mainThread());
  }
  pool.Run<int>([]() -> int { throw std::runtime_error("no file"); },
                [&](std::future<int> f) {
                  try {
                    // An exception from the worker is carried in the future and thrown again here,
                    // on the main thread.
                    f.get();
                  } catch (const std::exception& e) {
                    errors.push_back(e.what());
                  }
                },
                host.engine->mainThread());
  // Frames must run for the continuations to be called, so the test pumps them until all 20
  // results and the one error are in. The limit of 200 rounds keeps a lost task from hanging the
  // test.
  for (int i = 0; i < 200 && results.size() + errors.size() < 21; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    host.Frame();
  }
  // Just the number is checked, since two workers may finish in any order.
  EXPECT_EQ(results.size(), 20u);
  EXPECT_EQ(errors, (std::vector<std::string>{"no file"}));
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

TEST(SceneFiles, APlacedPrefabTakesOverridesAddedComponentsAndChildren) {
  testing::TempDir assets;
  std::filesystem::create_directories(assets.path() / "prefabs");
  testing::WriteFile(assets / "prefabs/Card.json",
                     R"({"name":"Card","components":[{"type":"Image","color":"#102030"},
      {"type":"Button","target":"Face"}],"children":[{"name":"Face","components":[{"type":"Image"}]}]})");
  // The host reads from the temporary folder, where the prefab name "Card" leads to
  // prefabs/Card.json.
  testing::TestHost host(false, {540, 960}, assets.path().string());
  host.LoadText(R"({"nodes":[{"name":"Screen","children":[
      {"name":"First","prefab":"Card","active":false,
       "components":[{"type":"Image","color":"#ff0000"},{"type":"CanvasGroup","alpha":0.5}],
       "children":[{"name":"Badge","components":[{"type":"Text","text":"new"}]}]},
      {"name":"Second","prefab":"Card"}]}]})");
  Node& first = host.At("Screen/First");
  EXPECT_FALSE(first.activeSelf());
  // A component of a kind the prefab already has is merged into it, setting by setting. A kind it
  // lacks, such as the CanvasGroup, is added.
  EXPECT_EQ(first.GetComponent<Image>()->color.r, 1);  // the setting is overridden
  EXPECT_EQ(first.GetComponent<Button>()->target, first.Find("Face")->GetComponent<Image>());  // kept
  ASSERT_NE(first.GetComponent<CanvasGroup>(), nullptr);  // a component added
  EXPECT_EQ(first.GetComponent<CanvasGroup>()->alpha, 0.5f);
  ASSERT_NE(first.Find("Badge"), nullptr);  // a child added
  EXPECT_EQ(first.Find("Badge")->GetComponent<Text>()->text(), "new");
  // The second placement still has the prefab's own colour, 0x10 = 16 of 255, so the overrides of
  // the first did not leak into the shared prefab.
  EXPECT_NEAR(host.At("Screen/Second").GetComponent<Image>()->color.r, 0x10 / 255.0f, 1e-6);
  // Written back, a placement keeps what the scene gave and nothing of the prefab's own.
  std::string written = WriteSceneText(*host.engine->scenes().back()->root);
  EXPECT_NE(written.find(R"("name":"Second","prefab":"Card")"), std::string::npos) << written;
  EXPECT_NE(written.find(R"({"type":"CanvasGroup","alpha":0.5})"), std::string::npos) << written;
  // Face comes from the prefab alone. Were it written, loading the text would set it a second time
  // on top of the prefab's.
  EXPECT_EQ(written.find("Face"), std::string::npos) << written;
}

TEST(SceneFiles, TheWriterWritesWhatChangedSinceLoading) {
  testing::TestHost host;
  host.LoadText(R"({"nodes":[{"name":"Title","components":[{"type":"Text","text":"Hi","fontSize":36}]}]})");
  host.Get<Text>("Title").autoSize = true;
  // Appears in the file as "pos". The other rect entries were neither given nor changed, so they
  // must not be written.
  host.At("Title").rect.anchoredPosition = {5, 6};
  std::string written = WriteSceneText(*host.engine->scenes().back()->root);
  // fontSize equals its default but the file gave it; autoSize was changed; the rest stays out.
  EXPECT_NE(written.find(R"({"type":"Text","text":"Hi","fontSize":36,"autoSize":true})"), std::string::npos)
      << written;
  EXPECT_NE(written.find(R"("rect": {"pos":[5,6]})"), std::string::npos) << written;
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

TEST(Scripts, TapAndExpectByWhatAPersonReads) {
  testing::TestHost host;
  // The Veil comes last, so it lies over Exit and catches its taps, yet at half alpha the label
  // can still be read. The label under Hidden belongs to an active node whose Canvas is switched
  // off, so it is not shown.
  host.LoadText(R"({"nodes":[{"name":"Screen","rect":{"stretch":true},"children":[
      {"name":"Play","rect":{"anchor":[0.5,0.7],"size":[300,100]},"components":[{"type":"Image"},{"type":"Button"}],
       "children":[{"name":"Label","rect":{"stretch":true},"components":[{"type":"Text","text":"<size=120%>Play"}]}]},
      {"name":"Exit","rect":{"anchor":[0.5,0.3],"size":[300,100]},"components":[{"type":"Image"},{"type":"Button"}],
       "children":[{"name":"Label","rect":{"stretch":true},"components":[{"type":"Text","text":"Exit"}]}]},
      {"name":"Hidden","components":[{"type":"Canvas","enabled":false}],
       "children":[{"name":"Label","components":[{"type":"Text","text":"Secret"}]}]},
      {"name":"Veil","rect":{"anchor":[0.5,0.3],"size":[400,200]},"components":[{"type":"Image","color":"#00000080"}]}]}]})");
  int plays = 0;
  host.Get<Button>("Screen/Play").onClick.Add([&] { ++plays; });
  // Places the nodes; before a frame has run, the controls have no position on screen to tap.
  host.Frame();
  host.driver->RunLine("tap \"Play\"");  // the markup is not part of what is read
  EXPECT_EQ(plays, 1);
  host.driver->RunLine("expect \"Exit\"");
  struct Case {
    const char* line;
    const char* error;
  };
  // Exit passes "expect" above but fails "tap" here: reading needs the text to be shown, while
  // tapping also needs the control to be the one the pointer hits.
  for (const Case& c :
       {Case{"tap \"Exit\"", "tap: no control shown that reads \"Exit\""},    // under the veil
        Case{"expect \"Secret\"", "expect: nothing shown reads \"Secret\""},  // drawing switched off
        Case{"expect \"Nothing\"", "expect: nothing shown reads \"Nothing\""},
        Case{"expect Exit", "expect: needs a text in quotes"}}) {
    try {
      host.driver->RunLine(c.line);
      ADD_FAILURE() << c.line;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // With the veil gone after a frame, the same line that failed above now reaches the button.
  host.engine->Destroy(host.At("Screen/Veil"));
  host.Frame();
  int exits = 0;
  host.Get<Button>("Screen/Exit").onClick.Add([&] { ++exits; });
  host.driver->RunLine("tap \"Exit\"");
  EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace strilka

/*
 * Runs the engine frame by frame: one call of Frame takes the clock and input, moves the scenes
 * and routines on, lays the node trees out and draws them. Scenes and a persistent holder own the
 * nodes, and the walks go over them in the order Roots gives, which settles both what is drawn on
 * top and what the pointer hits. Drawing is recorded first and compared with the last recorded
 * frame, so an unchanged frame submits nothing. Destroying a node or stopping a routine only marks
 * it; the memory is freed in DestroyMarked, once no walk is using it. Scene requests made
 * asynchronously wait in a queue until the next frame begins.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "platform/base/log.h"
#include "platform/core/painter.h"
#include "platform/core/pointer.h"
#include "platform/core/ui_hooks.h"

namespace strilka {

namespace {

// A painter that takes drawings for later and leaves the textures to the real one.
class DeferringPainter : public Painter {
 public:
  explicit DeferringPainter(Painter& real) : real_(real) {}
  Vec2 OutputSize() const override { return real_.OutputSize(); }
  // Begin and End do nothing here because the frame's bounds are not part of the recording: the
  // recorder opens and closes the real painter's frame itself, in Submit and Finish.
  void Begin(const Rgba&) override {}
  void End() override {}
  // Textures are made at once, so the ids kept in recorded drawings are the real painter's own and
  // need no translation when they are played back.
  TextureId CreateTexture(uint32_t w, uint32_t h, const uint8_t* rgba) override {
    return real_.CreateTexture(w, h, rgba);
  }
  void DestroyTexture(TextureId id) override { real_.DestroyTexture(id); }
  Vec2 TextureSize(TextureId id) const override { return real_.TextureSize(id); }
  TextureId CreateTarget(uint32_t w, uint32_t h) override { return real_.CreateTarget(w, h); }

 protected:
  Painter& real_;
};

}  // namespace

// Collects a frame's drawing so that it can be compared with the last frame's before it is submitted.
// Resource calls go straight to the painter; reading the pixels submits what came before.
class Engine::FrameRecorder : public DeferringPainter {
 public:
  // One recorded painter call. Triangles uses the texture, vertices and indices, PushClip uses the
  // clip; fields a kind does not use keep their defaults, so comparing all fields is enough to
  // compare two calls.
  struct Command {
    enum class Kind { Triangles, PushClip, PopClip } kind;
    TextureId texture = 0;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    Rect clip;
    friend bool operator==(const Command&, const Command&) = default;
  };

  explicit FrameRecorder(Painter& real) : DeferringPainter(real) {}

  // Forgets this frame's commands but leaves last_ and lastSize_ alone, since Finish still has to
  // compare against them.
  void Start(const Rgba& clear) {
    clear_ = clear;
    commands_.clear();
    submitted_ = 0;
    begun_ = false;
    mustSubmit_ = false;
  }
  // Submits the frame unless it equals the last one; true when it was submitted. A painter that keeps
  // its pixels from frame to frame is given only the region where this frame's drawing differs from
  // the last one's; `full` submits the whole frame whatever the last one was.
  bool Finish(bool full) {
    const Vec2 size = real_.OutputSize();
    // Lists can be compared only when nothing of this frame has gone to the painter yet. Once
    // Begin was called the frame must be ended, and a new window size makes the old pixels useless
    // even if the commands are equal.
    const bool comparable = !mustSubmit_ && !begun_ && size == lastSize_;
    drawn_ = {};
    if (!full && comparable && commands_ == last_) return false;
    if (!full && comparable && !last_.empty() && real_.KeepsPixels()) {
      const Rect region = Changed(size);
      if (region.width <= 0 || region.height <= 0) {
        // The commands differ but no visible pixel does, for example when the change lies under an
        // opaque background. The new list still becomes the last one; lastSize_ needs no update,
        // as it was just found equal.
        last_ = std::move(commands_);
        return false;
      }
      if (region.width < size.x || region.height < size.y) {
        // BeginRegion stands in for Begin, and setting begun_ keeps Submit from opening the frame
        // a second time.
        real_.BeginRegion(clear_, region);
        begun_ = true;
        drawn_ = region;
      }
    }
    // An empty drawn_ here means that no region was chosen, so the whole window is reported as
    // drawn.
    if (drawn_.width <= 0) drawn_ = {0, 0, size.x, size.y};
    std::vector<Painter::Pending> pending;
    // Starts at submitted_ because commands already played by SetTarget or Screenshot need no
    // preparing. The entries point into commands_, which must not grow until the drawings are
    // submitted.
    for (size_t i = submitted_; i < commands_.size(); ++i) {
      const Command& c = commands_[i];
      if (c.kind == Command::Kind::Triangles && c.texture != 0)
        pending.push_back({c.texture, &c.vertices, &c.indices});
    }
    real_.Prepare(pending);
    Submit();
    real_.End();
    // Start clears the moved-from list before anything is recorded into it again.
    last_ = std::move(commands_);
    lastSize_ = size;
    if (mustSubmit_) last_.clear();  // a frame that read its own pixels is never repeated blindly
    return true;
  }
  // What the last Finish drew, in window pixels (empty when it submitted nothing).
  const Rect& drawn() const { return drawn_; }

  // What was recorded so far belongs to the old target and must reach it before the switch. The
  // switch itself is not a command, so equal lists would no longer prove equal pixels; mustSubmit_
  // rules the comparison out.
  void SetTarget(TextureId target) override {
    Submit();
    mustSubmit_ = true;
    real_.SetTarget(target);
  }
  void DrawTriangles(TextureId texture, const std::vector<Vertex>& vertices,
                     const std::vector<int>& indices) override {
    // The vertices and indices are copied, so the caller may reuse its buffers at once, and the
    // list can outlive the frame as last_.
    commands_.push_back(Command{Command::Kind::Triangles, texture, vertices, indices, {}});
  }
  void PushClip(const Rect& pixels) override {
    commands_.push_back(Command{Command::Kind::PushClip, 0, {}, {}, pixels});
  }
  void PopClip() override { commands_.push_back(Command{Command::Kind::PopClip, 0, {}, {}, {}}); }
  png::Image Screenshot() override {
    Submit();
    mustSubmit_ = true;
    return real_.Screenshot();
  }

 private:
  // Plays the commands not yet played, opening the frame if nobody has. submitted_ keeps its place
  // between calls, so a screenshot in mid-frame and the later Finish together play each command
  // once.
  void Submit() {
    if (!begun_) {
      real_.Begin(clear_);
      begun_ = true;
    }
    for (; submitted_ < commands_.size(); ++submitted_) {
      const Command& c = commands_[submitted_];
      switch (c.kind) {
        case Command::Kind::Triangles:
          real_.DrawTriangles(c.texture, c.vertices, c.indices);
          break;
        case Command::Kind::PushClip:
          real_.PushClip(c.clip);
          break;
        case Command::Kind::PopClip:
          real_.PopClip();
          break;
      }
    }
  }

  // One drawing of a frame: the clip it is drawn under and the pixels it may touch (its vertices' box
  // widened by a pixel for the renderer's rounding, under the clip, on the screen).
  struct Drawing {
    // Points into the command list that Drawings was given, so a Drawing must not outlive or
    // survive a change of that list.
    const Command* command;
    Rect clip;
    Rect bounds;
    uint64_t hash;
    // The hash turns most unequal pairs away cheaply; the full comparison after it keeps a hash
    // collision from passing as a match.
    bool Same(const Drawing& o) const { return hash == o.hash && clip == o.clip && *command == *o.command; }
  };

  // Those that show: a drawing that a later opaque fill covers whole (a screen's background over the
  // start scene fading out below it) sets no pixel of the frame, whatever it draws.
  std::vector<Drawing> Drawings(const std::vector<Command>& commands, Vec2 size) const {
    std::vector<Drawing> out;
    std::vector<std::pair<size_t, Rect>> covers;  // by index in `out`
    // The clips as pushed (nested ones intersected), and each as the painter applies it: whole pixels.
    std::vector<Rect> clips{{0, 0, size.x, size.y}};
    for (const Command& c : commands) {
      if (c.kind == Command::Kind::PushClip) {
        const Rect& o = clips.back();
        const float x0 = std::max(c.clip.x, o.x), y0 = std::max(c.clip.y, o.y);
        const float x1 = std::min(c.clip.x + c.clip.width, o.x + o.width);
        const float y1 = std::min(c.clip.y + c.clip.height, o.y + o.height);
        // Clips that do not overlap give an empty rectangle, not a negative one: an outer clip
        // from 0 to 100 and an inner one starting at 120 give a width of max(0, 100 - 120) = 0.
        clips.push_back({x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)});
        continue;
      }
      if (c.kind == Command::Kind::PopClip) {
        // The window's own rectangle at the bottom stays, so clips.back() is valid even after an
        // unmatched pop.
        if (clips.size() > 1) clips.pop_back();
        continue;
      }
      // The box below starts from the first vertex, so a drawing without vertices has to leave
      // here.
      if (c.vertices.empty()) continue;
      float x0 = c.vertices[0].position.x, y0 = c.vertices[0].position.y, x1 = x0, y1 = y0;
      for (const Vertex& v : c.vertices) {
        x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
      }
      // Example for x: vertices from 10.4 to 20.2 under a wide clip give floor(10.4) - 1 = 9 and
      // ceil(20.2) + 1 = 22, a box 13 pixels wide.
      const Rect& clip = clips.back();
      const float cx = std::floor(clip.x), cy = std::floor(clip.y);
      x0 = std::max({std::floor(x0) - 1, cx, 0.0f}), y0 = std::max({std::floor(y0) - 1, cy, 0.0f});
      x1 = std::min({std::ceil(x1) + 1, cx + std::ceil(clip.width), size.x});
      y1 = std::min({std::ceil(y1) + 1, cy + std::ceil(clip.height), size.y});
      if (x1 <= x0 || y1 <= y0) continue;  // nothing of it shows
      // FNV-1a over what the drawing is made of.
      uint64_t h = 1469598103934665603ull;
      // Hashes raw bytes, so values that compare equal but are stored differently, such as 0.0 and
      // -0.0, count as a change. The cost is a redraw, not a wrong picture.
      auto mix = [&h](const void* data, size_t n) {
        for (size_t i = 0; i < n; ++i)
          h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
      };
      mix(&c.texture, sizeof c.texture);
      mix(c.vertices.data(), c.vertices.size() * sizeof(Vertex));
      mix(c.indices.data(), c.indices.size() * sizeof(int));
      // The clip is mixed in because the same triangles under another clip set other pixels.
      mix(&clip, sizeof clip);
      if (c.texture == 0) {
        // Only untextured drawings are asked for an opaque area, and areas under a 64th of the
        // window are ignored to keep the cover list short. In a 1280 by 720 window that limit is
        // 14400 pixels, such as 160 by 90.
        const Rect cover = real_.OpaqueArea(c.vertices, c.indices, clip);
        // out.size() is the index this drawing is about to get, so it can later be told apart from
        // the drawings it covers.
        if (cover.width * cover.height * 64 >= size.x * size.y) covers.emplace_back(out.size(), cover);
      }
      out.push_back({&c, clip, {x0, y0, x1 - x0, y1 - y0}, h});
    }
    if (covers.empty()) return out;
    std::vector<Drawing> shown;
    shown.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
      // What is left of the drawing's box once every later cover is taken out of it (a screen's
      // background is often two gradients, one above the other).
      std::vector<Rect> left{out[i].bounds}, next;
      for (const auto& [at, cover] : covers) {
        // A cover hides only drawings before it, never itself. Past 32 pieces the cutting stops
        // with pieces left over, so the drawing is kept: giving up errs towards drawing too much.
        if (at <= i || left.empty() || left.size() > 32) continue;
        next.clear();
        for (const Rect& r : left)
          Subtract(r, cover, next);
        left.swap(next);
      }
      if (!left.empty()) shown.push_back(out[i]);
    }
    return shown;
  }

  // The parts of `r` outside `cut`, as up to four rectangles.
  static void Subtract(const Rect& r, const Rect& cut, std::vector<Rect>& out) {
    // Works on the overlap of the two rectangles; with none, `r` is passed on whole.
    const float x0 = std::max(r.x, cut.x), y0 = std::max(r.y, cut.y);
    const float x1 = std::min(r.x + r.width, cut.x + cut.width);
    const float y1 = std::min(r.y + r.height, cut.y + cut.height);
    if (x1 <= x0 || y1 <= y0) {
      out.push_back(r);
      return;
    }
    // The strips above and below take the full width, those at the sides only the overlap's
    // height, so no two pieces overlap. Taking {20, 30, 50, 40} out of {0, 0, 100, 100} leaves {0,
    // 0, 100, 30}, {0, 70, 100, 30}, {0, 30, 20, 40} and {70, 30, 30, 40}.
    if (y0 > r.y) out.push_back({r.x, r.y, r.width, y0 - r.y});
    if (y1 < r.y + r.height) out.push_back({r.x, y1, r.width, r.y + r.height - y1});
    if (x0 > r.x) out.push_back({r.x, y0, x0 - r.x, y1 - y0});
    if (x1 < r.x + r.width) out.push_back({x1, y0, r.x + r.width - x1, y1 - y0});
  }

  // The box of every pixel this frame's drawing may set otherwise than the last frame's did: drawings
  // of one frame with no equal in the other, and drawings whose order changed (their overlap would
  // blend the other way).
  Rect Changed(Vec2 size) const {
    // Hidden drawings are left out on both sides, so a change that is covered in both frames adds
    // nothing to the box.
    const std::vector<Drawing> before = Drawings(last_, size), now = Drawings(commands_, size);
    std::unordered_map<uint64_t, std::vector<size_t>> byHash;
    for (size_t i = before.size(); i-- > 0;)
      byHash[before[i].hash].push_back(i);  // the earliest last, to be taken first
    std::vector<bool> matched(before.size());
    // The box starts inside out, so if nothing is added it stays empty and {} is returned.
    float x0 = size.x, y0 = size.y, x1 = 0, y1 = 0;
    auto add = [&](const Rect& r) {
      x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
      x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
    };
    // The highest index in `before` matched in order so far. If the last frame drew A, B, C and
    // this one draws B, A, C, then B sets it to 1, A matches index 0 and is added as reordered,
    // and C goes on at 2. A's box alone takes in any overlap of A with B.
    size_t latest = 0;
    bool any = false;
    for (const Drawing& d : now) {
      auto it = byHash.find(d.hash);
      std::optional<size_t> found;
      if (it != byHash.end()) {
        for (size_t k = it->second.size(); k-- > 0;) {
          if (before[it->second[k]].Same(d)) {
            found = it->second[k];
            // A match is used up, so repeated drawings pair off one to one: of three equal ones
            // before and two now, the third stays unmatched and its place is repainted.
            it->second.erase(it->second.begin() + static_cast<std::ptrdiff_t>(k));
            break;
          }
        }
      }
      if (!found) {
        add(d.bounds);
        continue;
      }
      matched[*found] = true;
      if (any && *found < latest) {
        add(d.bounds);
      } else {
        latest = *found;
        any = true;
      }
    }
    // Drawings that vanished from the frame leave pixels behind, so their old boxes have to be
    // repainted too.
    for (size_t i = 0; i < before.size(); ++i) {
      if (!matched[i]) add(before[i].bounds);
    }
    if (x1 <= x0 || y1 <= y0) return {};
    // A texture scaled under a clip is sampled from where the clip cuts it: the region takes in the
    // whole of every texture it touches, so that each is drawn as a whole frame draws it.
    for (bool grew = true; grew;) {
      // Growing for one texture can make the box touch another that was passed over, hence the
      // repeated passes. The loop ends because a drawing once taken in lies wholly inside the box
      // and cannot make it grow again.
      grew = false;
      for (const Drawing& d : now) {
        const Rect& b = d.bounds;
        if (d.command->texture == 0 || b.x >= x1 || b.y >= y1 || b.x + b.width <= x0 || b.y + b.height <= y0)
          continue;
        if (b.x >= x0 && b.y >= y0 && b.x + b.width <= x1 && b.y + b.height <= y1) continue;
        add(b);
        grew = true;
      }
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }

  Rgba clear_;
  Rect drawn_;
  std::vector<Command> commands_, last_;
  size_t submitted_ = 0;
  bool begun_ = false, mustSubmit_ = false;
  // A size no window has, so the first frame is not comparable and is drawn whole.
  Vec2 lastSize_{-1, -1};
};

// One started routine together with the routines it is waiting for, each awaited one above its
// parent on the stack. The host pointers are not owned; StopRoutines compares them to find the
// entry.
struct Engine::RoutineEntry {
  Component* host = nullptr;
  Node* hostNode = nullptr;
  std::vector<Routine::Handle> stack;  // the running routine is last
  Wait wait;
  // Measured on scaled or on unscaled time, depending on the kind of wait.
  double resumeAt = 0;
  int64_t readyFrame = 0;
  // A finished or stopped entry stays in the list until DestroyMarked removes it, so pointers to
  // it held during a resume pass remain valid.
  bool done = false;

  // Frees the coroutine frames from the innermost outwards, the reverse of the order in which they
  // were entered.
  ~RoutineEntry() {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      it->destroy();
  }
};

// Where the pointer is and what it pressed, across frames.
struct Engine::PointerTracking {
  // Null when no press is being followed; Frame then ignores held and up states.
  Node* pressNode = nullptr;
  PointerHandler* downHandler = nullptr;
  PointerHandler* clickHandler = nullptr;
  PointerHandler* dragHandler = nullptr;
  std::vector<PointerHandler*> hovered;
  Vec2 pressPosition, lastPosition;
  bool dragging = false;
};

namespace {

// Measured in a straight line from where the press began: a move of 6 across and 8 down is exactly
// 10 and starts a drag.
constexpr float kDragThresholdPixels = 10;

// Every filter is asked, enabled or not: a switched-off drawing or input switch is what filters.
template <class T>
void ForEachFilter(const Node& n, T&& fn) {
  for (const auto& c : n.components()) {
    if (auto* f = dynamic_cast<const SubtreeFilter*>(c.get())) fn(*f);
  }
}

// A node counts as inside itself, and a null node is inside nothing, so DestroyMarked can ask
// about handlers that are not set.
bool IsInside(const Node* node, const Node* ancestor) {
  for (const Node* n = node; n; n = n->parent()) {
    if (n == ancestor) return true;
  }
  return false;
}

// Walks up from `from` to the nearest enabled component that takes the event, so a press on a
// label reaches the button around it. `event` may hold several bits; one in common is enough.
PointerHandler* HandlerFor(Node* from, unsigned event) {
  for (Node* n = from; n; n = n->parent()) {
    for (const auto& c : n->components()) {
      auto* h = dynamic_cast<PointerHandler*>(c.get());
      if (h && c->enabled() && (h->PointerEvents() & event)) return h;
    }
  }
  return nullptr;
}

// A handler has to be a Component as well, since the cast's result is used without a check; a null
// handler gives a null node.
Node* NodeOf(PointerHandler* h) {
  return h ? &dynamic_cast<Component*>(h)->node() : nullptr;
}

// Looks for the topmost target in the reverse of DrawNode's order: children from last to first,
// and the node itself after them. A filter that forbids raycasts does so for everything below it,
// while one that refuses this point ends the search of the subtree at once.
Node* Raycast(Node& node, Vec2 world, bool blocked) {
  if (!node.activeSelf() || node.destroyed()) return nullptr;
  bool allowed = !blocked;
  bool hitBelow = true;
  ForEachFilter(node, [&](const SubtreeFilter& f) {
    if (!f.RaycastsAllowed()) allowed = false;
    if (!f.RaycastAllowedAt(world)) hitBelow = false;
  });
  if (!hitBelow) return nullptr;
  const auto& children = node.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Node* hit = Raycast(**it, world, !allowed)) return hit;
  }
  if (!allowed) return nullptr;
  for (const auto& c : node.components()) {
    auto* t = dynamic_cast<RaycastTarget*>(c.get());
    if (!t || !c->enabled() || !t->IsRaycastTarget()) continue;
    // The point is tested in the node's own space, so rotation and scale are accounted for. A
    // transform that cannot be inverted, such as one scaled to zero, makes the target impossible
    // to hit.
    Affine inverse;
    if (!node.rect.localToWorld.Invert(inverse)) continue;
    if (node.rect.rect.Contains(inverse.Apply(world))) return &node;
  }
  return nullptr;
}

}  // namespace

Node* Engine::HitAt(Vec2 pixels) const {
  Affine toWorld;
  WorldToPixels().Invert(toWorld);
  Vec2 world = toWorld.Apply(pixels);
  Node* hit = nullptr;
  for (Node* root : Roots()) {
    // A later root replaces an earlier hit because DrawAll draws later roots on top.
    if (Node* h = Raycast(*root, world, false)) hit = h;
  }
  return hit;
}

// Needs every node up to the root to draw its subtree with an alpha above zero. Being covered by
// other nodes or lying outside the window is not considered.
bool Engine::Shown(const Node& node) {
  if (!node.ActiveInHierarchy()) return false;
  for (const Node* n = &node; n; n = n->parent()) {
    bool shown = true;
    ForEachFilter(*n,
                  [&](const SubtreeFilter& f) { shown = shown && f.DrawsSubtree() && f.GroupAlpha() > 0; });
    if (!shown) return false;
  }
  return true;
}

namespace {

void DrawNode(Node& node, DrawContext& parent) {
  if (!node.activeSelf() || node.destroyed()) return;
  // A copy, so alpha multiplies down the tree without reaching siblings: a group at 0.5 inside
  // another at 0.5 draws at 0.25.
  DrawContext ctx = parent;
  bool draws = true;
  ForEachFilter(node, [&](const SubtreeFilter& f) {
    draws = draws && f.DrawsSubtree();
    ctx.alpha *= f.GroupAlpha();
  });
  if (!draws) return;
  for (const auto& c : node.components()) {
    if (c->enabled()) c->Draw(ctx);
  }
  for (const auto& child : node.children())
    DrawNode(*child, ctx);
  const auto& cs = node.components();
  // Runs in reverse component order, so work that a component opened in Draw closes in nested
  // order around the children.
  for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
    if ((*it)->enabled()) (*it)->DrawAfterChildren(ctx);
  }
}

// Unlike DrawNode it asks no filters, so subtrees that are active but faded out or not drawn yet
// are warmed as well.
void WarmNode(Node& node, DrawContext& ctx) {
  if (!node.activeSelf() || node.destroyed()) return;
  for (const auto& c : node.components()) {
    if (c->enabled()) c->Warm(ctx);
  }
  for (const auto& child : node.children())
    WarmNode(*child, ctx);
}

// Takes the textured drawings of a warming walk, to hand to the painter's Prepare; textures are the
// real painter's, as when recording a frame.
class WarmCollector : public DeferringPainter {
 public:
  explicit WarmCollector(Painter& real) : DeferringPainter(real) {}
  // Holds its own copies because the painter is given pointers to them and may read them after the
  // walk has ended.
  struct Drawing {
    TextureId texture;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
  };
  std::vector<Drawing> drawings;

  void SetTarget(TextureId) override {}
  void DrawTriangles(TextureId texture, const std::vector<Vertex>& vertices,
                     const std::vector<int>& indices) override {
    if (texture != 0) drawings.push_back(Drawing{texture, vertices, indices});
  }
  void PushClip(const Rect&) override {}
  void PopClip() override {}
  png::Image Screenshot() override { return {}; }
};

}  // namespace

Engine::Engine(Clock& clock, Painter& painter, FontService& fonts)
    : clock_(clock),
      painter_(painter),
      fonts_(fonts),
      persistent_(std::make_unique<Node>(*this, "DontDestroyOnLoad")),
      pointer_(std::make_unique<PointerTracking>()),
      recorder_(std::make_unique<FrameRecorder>(painter)) {
  // Anchors at the corners and no extra size make the holder fill whatever rectangle LayoutAll
  // passes in.
  persistent_->rect.anchorMin = {0, 0};
  persistent_->rect.anchorMax = {1, 1};
  persistent_->rect.sizeDelta = {0, 0};
  onRoutineError = [](const std::exception& e) {
    engine_log::Error(std::string("routine failed: ") + e.what());
  };
}

Engine::~Engine() {
  if (warmed_) painter_.Prepare({});  // the painter's threads may still read the warmed drawings
  // The destroy callbacks run first, while every scene, node and routine still exists. Routines
  // are freed before the nodes because their coroutine frames may refer to them.
  for (auto& s : scenes_) {
    s->root->MarkDestroyed();
    s->root->RunDestroy();
  }
  persistent_->MarkDestroyed();
  persistent_->RunDestroy();
  routines_.clear();
  scenes_.clear();
  persistent_.reset();
}

Scene& Engine::CreateScene(std::string name, int buildIndex) {
  auto scene = std::make_unique<Scene>();
  scene->name = std::move(name);
  scene->buildIndex = buildIndex;
  scene->root = std::make_unique<Node>(*this, scene->name);
  scene->root->rect.anchorMin = {0, 0};
  scene->root->rect.anchorMax = {1, 1};
  scene->root->rect.sizeDelta = {0, 0};
  scenes_.push_back(std::move(scene));
  // The scene lives on the heap, so this reference stays valid when scenes_ grows, until the scene
  // itself is removed.
  return *scenes_.back();
}

Scene* Engine::activeScene() const {
  // The scene opened first counts as active. One that LoadScene has marked for replacement keeps
  // that place until DestroyMarked removes it.
  return scenes_.empty() ? nullptr : scenes_.front().get();
}

std::string Engine::ActiveSceneName() const {
  return scenes_.empty() ? std::string() : scenes_.front()->name;
}

Scene* Engine::FindScene(int buildIndex) const {
  for (const auto& s : scenes_) {
    if (s->buildIndex == buildIndex) return s.get();
  }
  return nullptr;
}

Node* Engine::Find(std::string_view path) const {
  for (Node* root : Roots()) {
    if (Node* n = root->Find(path)) return n;
  }
  return nullptr;
}

// The persistent holder comes last, so it is updated after the scenes and drawn over them. Callers
// walk a copy: a scene created during the walk does not disturb it and joins at the next call.
std::vector<Node*> Engine::Roots() const {
  std::vector<Node*> roots;
  for (const auto& s : scenes_)
    roots.push_back(s->root.get());
  roots.push_back(persistent_.get());
  return roots;
}

void Engine::DontDestroyOnLoad(Node& node) {
  if (node.parent() != persistent_.get()) node.SetParent(*persistent_);
}

Scene& Engine::LoadScene(int buildIndex, bool additive) {
  if (!library_) throw SceneError("no scene library to load scene " + std::to_string(buildIndex) + " from");
  std::string name = library_->SceneName(buildIndex);
  // Both checks come before anything is destroyed, so a wrong number leaves the open scenes as
  // they were.
  if (name.empty()) throw SceneError("there is no scene number " + std::to_string(buildIndex));
  if (!additive) {
    for (auto& s : scenes_)
      Destroy(*s->root);
  }
  Scene& scene = CreateScene(name, buildIndex);
  library_->BuildScene(*this, buildIndex, *scene.root);
  return scene;
}

// Nothing loads in the background: the request is carried out whole at the start of the next
// Frame. The caller therefore has time to set `completed` on the operation it gets back.
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex, bool additive) {
  auto op = std::make_shared<AsyncOperation>();
  pending_.push_back(PendingScene{buildIndex, true, additive, op});
  return op;
}

std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  pending_.push_back(PendingScene{buildIndex, false, true, op});
  return op;
}

void Engine::ProcessSceneOperations() {
  // Taking the list away first means that requests made by a `completed` callback or by a scene
  // being built wait for the next frame.
  std::vector<PendingScene> work = std::move(pending_);
  pending_.clear();
  for (auto& p : work) {
    if (p.load) {
      // A scene that replaces the open ones finds them gone, as their single managers are: the new
      // ones must not meet the old ones' instances in their Awake.
      if (!p.additive) {
        for (auto& s : scenes_)
          Destroy(*s->root);
        DestroyMarked();
      }
      // After a replacing load has cleared the scenes above, LoadScene finds none left to destroy.
      LoadScene(p.buildIndex, p.additive);
    } else if (Scene* s = FindScene(p.buildIndex)) {
      // Only marks the scene; it goes with DestroyMarked at the end of this frame. An index that
      // is not open still completes its operation below.
      Destroy(*s->root);
    }
    // Set before the callback, so that `completed` already sees a finished operation.
    p.op->progress = 1;
    p.op->isDone = true;
    if (p.op->completed) p.op->completed();
  }
}

void Engine::EndBuild(Node& built) {
  // Builds can nest, and only the end of the outermost one wakes the tree, so an Awake meets the
  // finished tree and not half of it.
  if (--building_ > 0) return;
  if (built.ActiveInHierarchy()) WakeAndEnable(built);
}

// Wakes the whole tree before enabling any of it. Calls made from inside an Awake or enable only
// raise waking_ and leave the moved nodes to the outermost call.
void Engine::WakeAndEnable(Node& node) {
  ++waking_;
  node.RunAwake();
  node.RunEnable(true);
  if (--waking_ > 0) return;
  // Objects moved out of the walked tree while it woke (to the persistent holder, say) were passed over
  // by the enable walk.
  std::vector<WeakNode> moved = std::move(movedWhileWaking_);
  movedWhileWaking_.clear();
  for (const WeakNode& w : moved) {
    if (Node* n = w.get(); n && n->ActiveInHierarchy()) WakeAndEnable(*n);
  }
}

void Engine::NoteMoved(Node& node) {
  if (waking_ > 0) movedWhileWaking_.push_back(node.Weak());
}

// The mark takes effect at once: drawing, warming and raycasts skip the node from now on, and a
// second call queues nothing.
void Engine::Destroy(Node& node) {
  if (node.destroyed()) return;
  node.MarkDestroyed();
  toDestroy_.push_back(node.Weak());
}

void Engine::DestroyMarked() {
  // Destroy callbacks may destroy more nodes, so batches are taken until none is left; moving each
  // batch out keeps those additions from disturbing the loop over it.
  while (!toDestroy_.empty()) {
    std::vector<WeakNode> batch = std::move(toDestroy_);
    toDestroy_.clear();
    for (const WeakNode& weak : batch) {
      // A node destroyed with its parent, earlier in the batch, is gone already.
      Node* n = weak.get();
      if (!n) continue;
      PointerTracking& t = *pointer_;
      if (IsInside(t.pressNode, n) || IsInside(NodeOf(t.downHandler), n) ||
          IsInside(NodeOf(t.dragHandler), n) || IsInside(NodeOf(t.clickHandler), n)) {
        // The tracked pointers would dangle once the node is freed, so a press that involves it is
        // dropped whole, without up or end-drag events.
        t = PointerTracking{};
      }
      std::erase_if(t.hovered, [n](PointerHandler* h) { return IsInside(NodeOf(h), n); });
      n->RunDestroy();
      if (n->parent()) {
        // A child is owned by its parent and is freed when `drop` goes out of scope; a scene's
        // root is owned by its Scene, so the scene is removed instead.
        std::unique_ptr<Node> drop = n->Detach();
      } else {
        std::erase_if(scenes_, [n](const auto& s) { return s->root.get() == n; });
      }
    }
  }
  std::erase_if(routines_, [](const auto& e) { return e->done; });
}

// Runs the routine up to its first wait before returning. An empty routine is ignored, and one on
// an inactive host is logged and dropped.
void Engine::StartRoutine(Component& host, Routine routine) {
  if (!routine) return;
  if (!host.node().ActiveInHierarchy()) {
    engine_log::Error("a routine cannot start on the inactive object " + host.node().Path());
    return;
  }
  auto entry = std::make_unique<RoutineEntry>();
  entry->host = &host;
  entry->hostNode = &host.node();
  entry->stack.push_back(routine.Release());
  // The entry itself does not move when routines_ grows, so this reference holds even if the
  // routine starts others during Step.
  RoutineEntry& e = *entry;
  routines_.push_back(std::move(entry));
  Step(e);
}

// Marks without freeing, so a routine may stop its own host's routines and still run on to its
// next wait.
void Engine::StopRoutines(const Component& host) {
  for (auto& e : routines_) {
    if (e->host == &host) e->done = true;
  }
}

void Engine::StopRoutines(const Node& host) {
  for (auto& e : routines_) {
    if (e->hostNode == &host) e->done = true;
  }
}

// Runs the routine until it really waits, ends or fails. Entering an awaited routine and returning
// to its parent both happen within the same call, costing no frame.
void Engine::Step(RoutineEntry& e) {
  while (!e.done && !e.stack.empty()) {
    Routine::Handle h = e.stack.back();
    h.resume();
    auto& promise = h.promise();
    if (promise.error) {
      std::exception_ptr error = promise.error;
      // An error at any depth ends the whole routine: it goes to onRoutineError and is not thrown
      // into the parents that were waiting.
      e.done = true;
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& ex) {
        if (onRoutineError) onRoutineError(ex);
      } catch (...) {
        if (onRoutineError) onRoutineError(std::runtime_error("unknown error"));
      }
      return;
    }
    if (h.done()) {
      h.destroy();
      e.stack.pop_back();
      if (e.stack.empty()) e.done = true;
      continue;  // the waiting parent goes on at once
    }
    if (promise.child) {
      // The child is taken out of the promise, so that the parent does not enter it a second time
      // when it resumes.
      e.stack.push_back(std::exchange(promise.child, {}));
      continue;
    }
    e.wait = promise.wait;
    switch (e.wait.kind) {
      case Wait::Kind::Seconds:
        // The wait counts from now: begun at time 3.2 for 0.5 seconds, it is due in the first
        // frame whose time_ reaches 3.7. A timeScale of 0 holds it up, but not the realtime wait
        // below.
        e.resumeAt = time_ + e.wait.duration;
        break;
      case Wait::Kind::SecondsRealtime:
        e.resumeAt = unscaledTime_ + e.wait.duration;
        break;
      default:
        break;
    }
    // A routine started in an update of frame 10 becomes ready in frame 11. Without this it would
    // be resumed by the pass that follows the updates in the same frame.
    e.readyFrame = frameCount_ + 1;
    return;
  }
}

void Engine::ResumeRoutines(Wait::Kind phase) {
  // The due routines are collected before any is stepped. One that waits for the same phase again
  // is then not resumed twice in a pass, and routines started meanwhile can join the list freely.
  std::vector<RoutineEntry*> due;
  for (auto& e : routines_) {
    if (e->done) continue;
    const Wait& w = e->wait;
    bool ready = false;
    if (phase == Wait::Kind::EndOfFrame) {
      ready = w.kind == Wait::Kind::EndOfFrame;
    } else if (phase == Wait::Kind::FixedStep) {
      ready = w.kind == Wait::Kind::FixedStep;
    } else {
      // The pass after the updates serves the timed and conditional waits too, not just NextFrame.
      switch (w.kind) {
        case Wait::Kind::NextFrame:
          ready = frameCount_ >= e->readyFrame;
          break;
        case Wait::Kind::Seconds:
          ready = time_ >= e->resumeAt;
          break;
        case Wait::Kind::SecondsRealtime:
          ready = unscaledTime_ >= e->resumeAt;
          break;
        case Wait::Kind::Until:
          ready = w.until && w.until();
          break;
        default:
          break;
      }
    }
    if (ready) due.push_back(e.get());
  }
  for (RoutineEntry* e : due) {
    // A routine stepped earlier in this pass may have stopped this one.
    if (!e->done) Step(*e);
  }
}

void Engine::Frame() {
  // Real time, apart from clock_, which may be advanced by hand; it serves only the duration given
  // to onFrameEnd.
  const auto started = std::chrono::steady_clock::now();
  double now = clock_.Now();
  // The first frame has no earlier reading and gets 0, as does a clock that went backwards.
  double dt = lastClock_ < 0 ? 0 : std::max(0.0, now - lastClock_);
  lastClock_ = now;
  unscaledDeltaTime_ = dt;
  unscaledTime_ += dt;
  // The cap keeps a long stall from becoming one huge step, while the unscaled times keep its full
  // length. Below the cap, a frame of 0.01 seconds at timeScale 2 moves time_ by 0.02.
  deltaTime_ = std::min(dt, kMaxFrameStep) * timeScale;
  time_ += deltaTime_;
  ++frameCount_;

  ProcessSceneOperations();

  // Input: pointer events to their receivers.
  {
    // Hits are tested against the node rectangles as last laid out, since this frame's layout
    // comes only after the updates.
    PointerTracking& t = *pointer_;
    Affine toWorld;
    WorldToPixels().Invert(toWorld);
    Vec2 pixels = input_.PointerPosition();
    Vec2 world = toWorld.Apply(pixels);
    Node* hit = nullptr;
    for (Node* root : Roots()) {
      if (Node* h = Raycast(*root, world, false)) hit = h;
    }
    PointerEvent ev;
    ev.position = world;
    ev.delta = world - toWorld.Apply(t.lastPosition);
    ev.pressPosition = toWorld.Apply(t.pressPosition);
    ev.pressTarget = t.pressNode;
    // Enter and exit along the chain of hovered handlers.
    std::vector<PointerHandler*> hovered;
    // All handlers up the chain are hovered together, so moving from a button onto its label does
    // not make the button exit. Exits are sent before enters.
    for (Node* n = hit; n; n = n->parent()) {
      for (const auto& c : n->components()) {
        auto* h = dynamic_cast<PointerHandler*>(c.get());
        if (h && c->enabled() && (h->PointerEvents() & (kPointerEnter | kPointerExit))) hovered.push_back(h);
      }
    }
    for (PointerHandler* h : t.hovered) {
      if (std::ranges::find(hovered, h) == hovered.end() && (h->PointerEvents() & kPointerExit))
        h->OnPointerExit(ev);
    }
    for (PointerHandler* h : hovered) {
      if (std::ranges::find(t.hovered, h) == t.hovered.end() && (h->PointerEvents() & kPointerEnter))
        h->OnPointerEnter(ev);
    }
    t.hovered = hovered;

    if (input_.PointerDown()) {
      // A press starts tracking afresh, picking the receiver of each role now: later events go to
      // these handlers even if the pointer leaves them.
      t = PointerTracking{hit,
                          HandlerFor(hit, kPointerDown),
                          HandlerFor(hit, kPointerClick),
                          HandlerFor(hit, kBeginDrag | kDrag | kEndDrag),
                          hovered,
                          pixels,
                          pixels,
                          false};
      // The event was filled in from the previous press, so its fields are set again for this one.
      ev.pressPosition = world;
      ev.pressTarget = hit;
      ev.delta = {};
      if (t.downHandler) t.downHandler->OnPointerDown(ev);
    } else if (input_.PointerHeld() && t.pressNode) {
      Vec2 moved = pixels - t.pressPosition;
      // The frame that crosses the threshold sends only OnBeginDrag; OnDrag follows in later
      // frames in which the pointer moves.
      if (!t.dragging && t.dragHandler && std::hypot(moved.x, moved.y) >= kDragThresholdPixels) {
        t.dragging = true;
        ev.dragging = true;
        t.dragHandler->OnBeginDrag(ev);
      } else if (t.dragging && (pixels.x != t.lastPosition.x || pixels.y != t.lastPosition.y)) {
        ev.dragging = true;
        t.dragHandler->OnDrag(ev);
      }
    }
    // Not an else branch, so a press and release arriving in the same frame are both handled.
    if (input_.PointerUp() && t.pressNode) {
      ev.dragging = t.dragging;
      if (t.downHandler) t.downHandler->OnPointerUp(ev);
      // A click needs no drag to have begun and the release to lead to the same handler as the
      // press. Pressing a button's icon and releasing on its label counts, as both lead up to the
      // button.
      if (!t.dragging && t.clickHandler && hit && HandlerFor(hit, kPointerClick) == t.clickHandler) {
        t.clickHandler->OnPointerClick(ev);
      }
      if (t.dragging && t.dragHandler) t.dragHandler->OnEndDrag(ev);
      // The press is over but the pointer has not moved away, so hovering carries on and no second
      // enter is sent.
      std::vector<PointerHandler*> keep = t.hovered;
      t = PointerTracking{};
      t.hovered = keep;
    }
    if (input_.Wheel() != 0) {
      if (PointerHandler* h = HandlerFor(hit, kScroll)) {
        ev.wheel = input_.Wheel();
        h->OnScroll(ev);
      }
    }
    // Comes after the resets above, which would otherwise leave the next frame's delta measured
    // from the wrong point.
    t.lastPosition = pixels;
  }

  fixedAccumulator_ += deltaTime_;
  // Runs as many fixed steps as the time has filled and carries the rest over: 2.5 steps' worth
  // runs two and keeps half. The small tolerance lets a step run when rounding leaves the sum just
  // short of it.
  while (fixedAccumulator_ >= kFixedStep - 1e-9) {
    fixedAccumulator_ -= kFixedStep;
    for (Node* root : Roots())
      root->RunFixedUpdate();
    ResumeRoutines(Wait::Kind::FixedStep);
  }

  // Drained before the starts and updates, so what this work changes is seen by them in the same
  // frame.
  mainThread_.Drain();
  for (Node* root : Roots())
    root->RunStart();
  for (Node* root : Roots())
    root->RunUpdate();
  ResumeRoutines(Wait::Kind::NextFrame);

  // Layout follows the updates and routines, so the drawing shows where they put things.
  LayoutAll();
  DrawAll();

  // These routines run after the drawing, so what they change shows from the next frame on. Marked
  // nodes are freed after them, when this frame's walks are over.
  ResumeRoutines(Wait::Kind::EndOfFrame);
  DestroyMarked();
  input_.BeginFrame();
  if (onFrameEnd)
    onFrameEnd(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
               recorder_->drawn());
}

// Looks only at the direct children of the roots and takes the first active one with an enabled
// rule; without one the scale is 1.
void Engine::ComputeCanvasScale() {
  Vec2 pixels = painter_.OutputSize();
  canvasScale_ = 1;
  for (Node* root : Roots()) {
    for (const auto& top : root->children()) {
      if (!top->activeSelf()) continue;
      for (const auto& c : top->components()) {
        if (auto* rule = dynamic_cast<const CanvasScaleRule*>(c.get()); rule && c->enabled()) {
          canvasScale_ = rule->ScaleFor(pixels);
          return;
        }
      }
    }
  }
}

Vec2 Engine::CanvasSize() const {
  Vec2 pixels = painter_.OutputSize();
  return {pixels.x / canvasScale_, pixels.y / canvasScale_};
}

Affine Engine::WorldToPixels() const {
  Vec2 pixels = painter_.OutputSize();
  // World y runs up from the bottom and pixel y down from the top. At scale 2 in a window 720
  // high, the world point (100, 50) lands at pixel (200, 720 - 100) = (200, 620).
  return Affine{canvasScale_, 0, 0, -canvasScale_, 0, pixels.y};
}

void Engine::LayoutAll() {
  // Must come first, as both CanvasSize and WorldToPixels read the scale it sets.
  ComputeCanvasScale();
  Vec2 size = CanvasSize();
  Rect screen{0, 0, size.x, size.y};
  Affine toPixels = WorldToPixels();
  for (Node* root : Roots())
    root->Layout(screen, Affine{}, toPixels);
}

void Engine::DrawAll() {
  recorder_->Start(Rgba{0, 0, 0, 1});
  DrawContext ctx{*this, *recorder_, 1};
  for (Node* root : Roots())
    DrawNode(*root, ctx);
  // Counts only the frames that reached the painter, not those found equal to the last.
  if (recorder_->Finish(false)) ++submittedFrames_;
  if (warmed_) {
    painter_.Prepare({});  // what was warmed is made by now
    warmed_.reset();
  }
}

void Engine::WarmDrawing(Node& root) {
  // The vertices collected below depend on the nodes' rectangles, which a newly built tree does
  // not have before a layout.
  LayoutAll();
  auto collector = std::make_unique<WarmCollector>(painter_);
  DrawContext ctx{*this, *collector, 1};
  WarmNode(root, ctx);
  std::vector<Painter::Pending> pending;
  for (const WarmCollector::Drawing& d : collector->drawings)
    pending.push_back({d.texture, &d.vertices, &d.indices});
  // The painter makes them on its threads from now on; the drawings they are made from are kept until
  // this frame has been drawn.
  painter_.Prepare(pending);
  // Moving the owning pointer leaves the collector where it is, so the addresses just given to the
  // painter stay valid.
  warmed_ = std::move(collector);
}

// Draws the nodes as they stand, with no update or layout, and submits all of it even if nothing
// changed; this is why the count rises without a check.
void Engine::RedrawAll() {
  recorder_->Start(Rgba{0, 0, 0, 1});
  DrawContext ctx{*this, *recorder_, 1};
  for (Node* root : Roots())
    DrawNode(*root, ctx);
  recorder_->Finish(true);
  ++submittedFrames_;
}

}  // namespace strilka

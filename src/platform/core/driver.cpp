/*
 * Plays a user's steps against a running engine: each action feeds the input, then runs frames so
 * the engine can react. RunScript reads a file and passes each line to RunLine, which picks the
 * action by its first word. Lookups by visible text lay the scene out first, because hits and
 * centres depend on current rectangles. A failed step throws, and RunScript adds the file and line
 * number before passing the error on.
 */
#include "platform/core/driver.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/core/painter.h"
#include "platform/core/pointer.h"
#include "platform/core/ui_hooks.h"
#include "platform/services/files.h"

namespace strilka {

void Driver::Frame() {
  // With a manual clock time moves by exactly one frame and nothing waits; otherwise the thread
  // sleeps so that real time passes.
  if (clock_) {
    clock_->Advance(frameSeconds_);
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(frameSeconds_));
  }
  engine_.Frame();
}

void Driver::Advance(double seconds) {
  // The small margin absorbs rounding: ten frames of 0.1 can add up to 0.9999999999999999, and
  // without it Advance(1) would run an eleventh.
  double end = engine_.unscaledTime() + seconds - 1e-9;
  // At least one frame runs, even for zero seconds.
  do {
    Frame();
  } while (engine_.unscaledTime() < end);
}

namespace {

// Uses the transform from the latest layout, so the result is only as fresh as that layout.
Vec2 CentrePixels(const Node& n) {
  const Rect& r = n.rect.rect;
  return n.rect.localToPixels.Apply({r.x + r.width / 2, r.y + r.height / 2});
}

}  // namespace

// Press and release get a frame each, so the engine sees the button down before it sees it up.
void Driver::TapAt(Vec2 pixels) {
  engine_.input().MovePointer(pixels);
  engine_.input().PressPointer();
  Frame();
  engine_.input().ReleasePointer();
  Frame();
}

// Checks only that the node exists and is active. Unlike TapText it does not ask what lies on top,
// so a covering node may receive the tap.
void Driver::Tap(const std::string& path) {
  Node* node = engine_.Find(path);
  if (!node) throw std::runtime_error("tap: no node " + path);
  if (!node->ActiveInHierarchy()) throw std::runtime_error("tap: " + path + " is not active");
  TapAt(CentrePixels(*node));
}

namespace {

// Labels shown now that read `text`, in draw order (the last one is drawn on top).
std::vector<Node*> LabelsReading(Engine& engine, const std::string& text) {
  std::vector<Node*> out;
  std::function<void(Node&)> walk = [&](Node& n) {
    // An inactive or destroyed node hides its whole subtree, so its children are not visited.
    if (!n.activeSelf() || n.destroyed()) return;
    for (const auto& c : n.components()) {
      auto* label = dynamic_cast<const LabelSource*>(c.get());
      if (label && c->enabled() && label->LabelText() == text && Engine::Shown(n)) {
        out.push_back(&n);
        // One match is enough: a node with several matching labels is listed once.
        break;
      }
    }
    for (const auto& child : n.children())
      walk(*child);
  };
  for (Node* root : engine.Roots())
    walk(*root);
  return out;
}

// A node counts as within itself, and a null `n`, as when nothing was hit, gives false.
bool Within(const Node* n, const Node& ancestor) {
  for (; n; n = n->parent()) {
    if (n == &ancestor) return true;
  }
  return false;
}

}  // namespace

void Driver::TapText(const std::string& text) {
  engine_.LayoutAll();
  std::vector<Node*> labels = LabelsReading(engine_, text);
  // The topmost first: a control whose label reads the text and that a tap on its centre would reach.
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    Node* control = *it;
    // Climbs from the label to the nearest node, itself included, with an enabled component that
    // takes clicks; a button is thus found from the caption inside it.
    while (control) {
      bool clickable =
          std::any_of(control->components().begin(), control->components().end(), [](const auto& c) {
            auto* h = dynamic_cast<const PointerHandler*>(c.get());
            return h && c->enabled() && (h->PointerEvents() & kPointerClick);
          });
      if (clickable) break;
      control = control->parent();
    }
    // Plain text with no clickable ancestor is passed over, as another label may read the same.
    if (!control) continue;
    Vec2 centre = CentrePixels(*control);
    // The hit may be any node inside the control, such as its caption, since the test accepts
    // descendants.
    if (!Within(engine_.HitAt(centre), *control)) continue;  // covered, or not taking the pointer
    TapAt(centre);
    return;
  }
  throw std::runtime_error("tap: no control shown that reads \"" + text + "\"");
}

// Looks at the present state without running a frame, so a text that appears later needs a wait
// step first. The whole label must match, not a part of it.
void Driver::Expect(const std::string& text) {
  engine_.LayoutAll();
  if (LabelsReading(engine_, text).empty())
    throw std::runtime_error("expect: nothing shown reads \"" + text + "\"");
}

void Driver::Type(const std::string& text) {
  engine_.input().AddText(text);
  Frame();
}

void Driver::PressKey(Key key) {
  engine_.input().PressKey(key);
  Frame();
  engine_.input().ReleaseKey(key);
  Frame();
}

// Modifiers go down before the key but in the same frame, so the engine sees the full combination
// at once; all are released before the second frame.
void Driver::PressKeys(const std::vector<Key>& modifiers, Key key) {
  Input& in = engine_.input();
  for (Key m : modifiers)
    in.PressKey(m);
  in.PressKey(key);
  Frame();
  in.ReleaseKey(key);
  for (Key m : modifiers)
    in.ReleaseKey(m);
  Frame();
}

void Driver::DragThrough(const std::vector<Vec2>& pixels) {
  // An empty path does nothing and a single point acts as a tap. A path of n points takes n + 1
  // frames: one per point and one for the release.
  if (pixels.empty()) return;
  Input& in = engine_.input();
  in.MovePointer(pixels.front());
  in.PressPointer();
  Frame();
  for (size_t i = 1; i < pixels.size(); ++i) {
    in.MovePointer(pixels[i]);
    Frame();
  }
  in.ReleasePointer();
  Frame();
}

namespace {

// "ctrl+shift+z": the modifiers and the key; none when a part is not a known key.
bool KeyByName(const std::string& name, std::vector<Key>& modifiers, Key& key) {
  static const std::pair<const char*, Key> kNames[] = {{"back", Key::Back},
                                                       {"escape", Key::Back},
                                                       {"space", Key::Space},
                                                       {"enter", Key::Enter},
                                                       {"backspace", Key::Backspace},
                                                       {"tab", Key::Tab},
                                                       {"left", Key::Left},
                                                       {"right", Key::Right},
                                                       {"up", Key::Up},
                                                       {"down", Key::Down},
                                                       {"z", Key::Z},
                                                       {"f5", Key::F5},
                                                       {"f12", Key::F12}};
  std::string rest = name;
  // Prefixes are peeled off in any order: "ctrl+shift+z" leaves "z" with Ctrl and Shift in
  // `modifiers`. The list may be partly filled even when the key turns out unknown.
  for (;;) {
    if (rest.rfind("ctrl+", 0) == 0) {
      modifiers.push_back(Key::Ctrl);
      rest = rest.substr(5);
    } else if (rest.rfind("shift+", 0) == 0) {
      modifiers.push_back(Key::Shift);
      rest = rest.substr(6);
    } else {
      break;
    }
  }
  for (const auto& [n, k] : kNames) {
    if (rest == n) {
      key = k;
      return true;
    }
  }
  return false;
}

}  // namespace

void Driver::Swipe(const std::string& direction) {
  Vec2 size = engine_.painter().OutputSize();
  // Starts at the centre of the output, with y growing downwards, so "up" moves by a negative y.
  Vec2 from{size.x / 2, size.y / 2}, by;
  if (direction == "left") {
    by = {-size.x * 0.4f, 0};
  } else if (direction == "right") {
    by = {size.x * 0.4f, 0};
  } else if (direction == "up") {
    by = {0, -size.y * 0.3f};
  } else if (direction == "down") {
    by = {0, size.y * 0.3f};
  } else {
    throw std::runtime_error("swipe: direction must be left, right, up or down, not " + direction);
  }
  Input& in = engine_.input();
  in.MovePointer(from);
  in.PressPointer();
  Frame();
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    // Moves in equal parts, one per frame, so the engine sees a drag and not a jump: "left" on a
    // width of 1000 goes from 500 to 100 in steps of 50.
    in.MovePointer(from + by * (static_cast<float>(i) / kSteps));
    Frame();
  }
  in.ReleasePointer();
  Frame();
}

void Driver::Screenshot(const std::string& file) {
  // Lays out and draws without running a frame, so taking a picture does not advance the time.
  engine_.LayoutAll();
  engine_.DrawAll();
  files::WriteAtomic(file, png::Encode(engine_.painter().Screenshot()));
}

void Driver::RunLine(const std::string& raw) {
  std::string line = raw;
  // Drops the carriage return of Windows line ends, which would otherwise become part of the
  // argument.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos || line[start] == '#') return;
  line = line.substr(start);
  size_t space = line.find(' ');
  std::string verb = line.substr(0, space);
  // Only the first space separates, so the argument keeps its inner spaces, and any extra ones
  // before it.
  std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
  // "TEXT" in quotes: what a person reads; without quotes: a node path.
  const bool quoted = arg.size() >= 2 && arg.front() == '"' && arg.back() == '"';
  // A lone quote mark is not a quoted text, as it would be its own opening and closing mark; hence
  // the length of at least two.
  const std::string inQuotes = quoted ? arg.substr(1, arg.size() - 2) : arg;
  if (verb == "tap") {
    if (quoted) {
      TapText(inQuotes);
    } else {
      Tap(arg);
    }
  } else if (verb == "expect-screen") {
    // Without a callback the screen name is empty, so the step then passes only when no name is
    // given.
    std::string now = currentScreen ? currentScreen() : std::string();
    if (now != arg) {
      throw std::runtime_error("expect-screen: the screen is " + (now.empty() ? std::string("none") : now) +
                               ", not " + arg);
    }
  } else if (verb == "expect") {
    if (!quoted) throw std::runtime_error("expect: needs a text in quotes, as expect \"OK\"");
    Expect(inQuotes);
  } else if (verb == "expect-not") {
    if (!quoted) throw std::runtime_error("expect-not: needs a text in quotes, as expect-not \"Error\"");
    engine_.LayoutAll();
    if (!LabelsReading(engine_, inQuotes).empty())
      throw std::runtime_error("expect-not: \"" + inQuotes + "\" is shown");
  } else if (verb == "type") {
    // Takes the argument as it stands: quote marks are typed too.
    Type(arg);
  } else if (verb == "key") {
    std::vector<Key> modifiers;
    Key key = Key::Back;
    if (!KeyByName(arg, modifiers, key))
      throw std::runtime_error(
          "key: \"" + arg +
          "\" is not a key (back, escape, space, enter, backspace, tab, left, right, up, "
          "down, z, f5, f12, with ctrl+ or shift+)");
    if (modifiers.empty()) {
      PressKey(key);
    } else {
      PressKeys(modifiers, key);
    }
  } else if (verb == "swipe") {
    Swipe(arg);
  } else if (verb == "wait") {
    double seconds = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), seconds);
    // The whole argument must be a number, so "2s" is refused, and so is an empty one.
    if (ec != std::errc() || end != arg.data() + arg.size() || seconds < 0 || seconds > 3600) {
      throw std::runtime_error("wait: needs seconds from 0 to 3600, not \"" + arg + "\"");
    }
    Advance(seconds);
  } else if (verb == "shot") {
    if (arg.empty()) throw std::runtime_error("shot: needs a file name");
    Screenshot(arg);
  } else if (onStep && onStep(verb, arg)) {
    // a step of the program's own
  } else {
    // Reached when no built-in verb matched and onStep is unset or returned false; built-in verbs
    // come first, so onStep cannot replace them.
    throw std::runtime_error("unknown step \"" + verb +
                             "\" (tap, expect, expect-screen, type, key, swipe, wait, shot)");
  }
}

void Driver::RunScript(const std::string& file) {
  std::istringstream lines(files::ReadText(file));
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in an error matches the line in the file.
    ++number;
    try {
      RunLine(line);
    } catch (const std::exception& e) {
      // Rethrowing ends the script at its first failing step.
      throw std::runtime_error(file + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

}  // namespace strilka

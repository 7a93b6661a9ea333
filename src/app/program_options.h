#pragma once

// What the programs' main files share: where an installed program finds its data, and checked numbers
// of the command line.

#include <charconv>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace strilka::app {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An installed program keeps its data in <prefix>/share/strilka beside <prefix>/bin; a build uses its trees.
inline std::string Installed(const char* part, const char* built) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path share = exe.parent_path().parent_path() / "share" / "strilka";
    if (std::filesystem::exists(share / "assets" / "settings.json", ec)) return (share / part).string();
  }
  return built;
}

inline double Number(const std::string& text, const std::string& what, double min, double max) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) {
    throw UsageError(what + " must be a number from " + std::to_string(static_cast<int>(min)) + " to " +
                     std::to_string(static_cast<int>(max)));
  }
  return v;
}

// "WxH" of --size.
inline void ParseSize(const std::string& v, int& width, int& height, const std::string& example) {
  const size_t x = v.find('x');
  if (x == std::string::npos) throw UsageError("--size takes WxH, for example " + example);
  width = static_cast<int>(Number(v.substr(0, x), "--size width", 64, 8192));
  height = static_cast<int>(Number(v.substr(x + 1), "--size height", 64, 8192));
}

// The options both windowed programs take.
struct CommonOptions {
  bool headless = false;
  int width = 0, height = 0, fps = 60;
  std::optional<std::string> dataDir, script, screenshot;
  std::optional<double> runFor;
  std::string assets;
};

// Reads the command line: --help prints `help` and exits; the common options go to `o`; any other
// option goes to `own` (with a reader of its value), which answers whether it knew it.
inline void ParseOptions(
    int argc, char** argv, const char* program, const char* help, const std::string& sizeExample,
    CommonOptions& o,
    const std::function<bool(const std::string& option, const std::function<std::string()>& value)>& own) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::function<std::string()> value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError("option " + a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::cout << help;
      std::exit(0);
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--size") {
      ParseSize(value(), o.width, o.height, sizeExample);
    } else if (a == "--data-dir") {
      o.dataDir = value();
    } else if (a == "--assets") {
      o.assets = value();
    } else if (a == "--run-for") {
      o.runFor = Number(value(), "--run-for", 0, 86400);
    } else if (a == "--screenshot") {
      o.screenshot = value();
    } else if (a == "--script") {
      o.script = value();
    } else if (a == "--fps") {
      o.fps = static_cast<int>(Number(value(), "--fps", 1, 240));
    } else if (!own(a, value)) {
      throw UsageError("unknown option " + a + "; see " + program + " --help");
    }
  }
}

// The window, or offscreen when headless; none, said in one line, when there is no display to open it on.
template <class App>
std::unique_ptr<App> OpenWindow(const char* program, bool headless, int width, int height,
                                const char* title) {
  try {
    return std::make_unique<App>(headless, width, height, title);
  } catch (const typename App::NoDisplay& e) {
    std::cerr << program << ": no display to open a window on (" << e.what()
              << "); run with --headless to draw offscreen\n";
    return nullptr;
  }
}

// The window's loop: a frame at a time at `fps`, until the window closes, `afterFrame` says stop or
// `runFor` seconds have passed.
template <class App, class Engine, class Clock>
void WindowLoop(App& app, Engine& engine, Clock& real, int fps, std::optional<double> runFor,
                const std::function<bool()>& afterFrame) {
  const double end = runFor ? engine.unscaledTime() + *runFor : -1;
  const double frame = 1.0 / fps;
  while (app.PumpEvents(engine.input())) {
    const double started = real.Now();
    engine.Frame();
    if (!afterFrame() || (end >= 0 && engine.unscaledTime() >= end)) break;
    // Without vertical sync the loop would spin: keep to the frame rate.
    const double left = frame - (real.Now() - started);
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
  }
}

// A program's main: usage mistakes exit 2, failures 1; a failure's lines (a scene file's problems come
// one a line) each get the program's name.
inline int Guarded(const char* program, const std::function<int()>& run) {
  try {
    return run();
  } catch (const UsageError& e) {
    std::cerr << program << ": " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::istringstream lines(e.what());
    for (std::string line; std::getline(lines, line);)
      std::cerr << program << ": " << line << "\n";
    return 1;
  }
}

}  // namespace strilka::app

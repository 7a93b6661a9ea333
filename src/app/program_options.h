#pragma once

// What the programs' main files share: where an installed program finds its data, and checked numbers
// of the command line.

#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <string>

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

}  // namespace strilka::app

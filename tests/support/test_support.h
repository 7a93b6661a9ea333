#pragma once

// Test helpers: temporary folders, files and running commands.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"

namespace strilka::testing {

// A fresh folder under the system temp folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "strilka-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) std::abort();
    path_ = buffer.data();
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A data folder of its own, with the content folders the download service would create.
class DataFolder : public TempDir {
 public:
  DataFolder() {
    files::SetDataFolder(path().string());
    for (const char* sub :
         {"Content", "Content/Crosswords", "Content/Packs", "Content/PacksData", "Content/Images"}) {
      std::filesystem::create_directories(path() / sub);
    }
  }
  ~DataFolder() { files::SetDataFolder(""); }
  std::string Content(const std::string& rel = "") const { return (path() / "Content" / rel).string(); }
};

// Everything both log channels say while it lives, the debug channel switched on.
class CapturedLog {
 public:
  CapturedLog() : wasEnabled_(Log::Enabled()) {
    Log::SetEnabled(true);
    old_ = Log::SetSink([this](LogLevel, std::string_view m) { (text_ += m) += '\n'; });
  }
  ~CapturedLog() {
    Log::SetSink(old_);
    Log::SetEnabled(wasEnabled_);
  }
  const std::string& Text() const { return text_; }

 private:
  bool wasEnabled_;
  LogSink old_;
  std::string text_;
};

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a shell command line; standard error goes to a file so both streams are kept apart.
inline CommandResult RunCommand(const std::string& commandLine) {
  TempDir tmp;
  std::string errPath = tmp / "stderr";
  CommandResult result;
  FILE* pipe = ::popen((commandLine + " 2>" + errPath).c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.out.append(buffer, n);
  int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errPath, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return result;
}

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Mean absolute difference per channel (0..255) of two pictures; 255 when their sizes differ.
inline double MeanDifference(const png::Image& a, const png::Image& b) {
  if (a.width != b.width || a.height != b.height) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / static_cast<double>(a.rgba.size());
}

// The largest mean difference over square tiles of `tile` pixels: a change in one place of a picture
// that the mean over the whole picture would hide.
inline double LargestTileDifference(const png::Image& a, const png::Image& b, uint32_t tile = 24) {
  if (a.width != b.width || a.height != b.height) return 255;
  double worst = 0;
  for (uint32_t ty = 0; ty < a.height; ty += tile) {
    for (uint32_t tx = 0; tx < a.width; tx += tile) {
      double sum = 0;
      size_t n = 0;
      for (uint32_t y = ty; y < std::min(a.height, ty + tile); ++y) {
        for (uint32_t x = tx; x < std::min(a.width, tx + tile); ++x) {
          size_t i = (size_t{y} * a.width + x) * 4;
          for (int c = 0; c < 4; ++c, ++n)
            sum += std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
        }
      }
      worst = std::max(worst, sum / static_cast<double>(n));
    }
  }
  return worst;
}

}  // namespace strilka::testing

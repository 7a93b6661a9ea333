// A whole Extra crossword played from a script by the game itself, headless at 1080 × 1920 (or --size) with
// the software renderer filling the pixels: every clue tapped, its missing letters typed, to the win. The
// game writes each frame's time (`--report-frames`); printed are the median, the 95th and 99th
// percentiles and the worst, against the 16.7 ms of a 60 Hz frame (goals: none over 16.7 ms, the 99th
// percentile under 8 ms), and how much of the screen the frames drew.
// usage: play_frames_bench [--crossword UA_Extra_0] [--size 1080x1920] [--frames KEEP.txt]
//        [--game PATH] (another build of the game, to compare)   (other flags are ignored)

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "bench/bench_support.h"
#include "model/converter.h"
#include "model/cross_id.h"
#include "model/res_helper.h"
#include "platform/base/text.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

std::string Flag(int argc, char** argv, std::string_view name, std::string fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return argv[i + 1];
  }
  return fallback;
}

// Each clue in turn, typing only the letters not yet on the board (the setting that skips found
// letters is on, as it is by default).
std::string Script(const Crossword& crossword) {
  std::string script = "expect-screen Playground\n";
  std::set<std::pair<int, int>> filled;
  for (size_t i = 0; i < crossword.words.size(); ++i) {
    std::u16string missing;
    for (const Letter& l : crossword.words[i].letters) {
      if (filled.insert({l.position.x, l.position.y}).second) missing += l.Value();
    }
    script += "clue " + std::to_string(i + 1) + "\nwait 0.6\n";
    if (!missing.empty()) script += "expect-screen Input\ntype " + text::Utf16ToUtf8(missing) + "\n";
    script += "wait 1.2\n";
  }
  return script + "wait 3\n";
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())));
  return sorted[at];
}

}  // namespace
}  // namespace strilka

int main(int argc, char** argv) {
  using namespace strilka;
  const std::string name = Flag(argc, argv, "--crossword", "UA_Extra_0");
  const std::string size = Flag(argc, argv, "--size", "1080x1920");
  int width = 0, height = 0;
  if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width < 64 || height < 64 || width > 8192 ||
      height > 8192) {
    std::fprintf(stderr, "play_frames_bench: --size takes WIDTHxHEIGHT such as 1080x1920\n");
    return 2;
  }
  const double area = static_cast<double>(width) * height;
  const std::optional<CrossId> id = CrossIdFromFileName(name);
  if (!id) {
    std::fprintf(stderr, "play_frames_bench: --crossword takes a name such as UA_Extra_0\n");
    return 2;
  }
  const std::string file = std::string(STRILKA_CONTENT_DIR) + "/Crosswords/" +
                           std::string(LanguageName(id->Language)) + "/" + std::string(StageName(id->Stage)) +
                           "/" + name + ".bytes";
  const Crossword crossword = CrosswordOf(Converter::CrossFromBytes(files::ReadBytes(file)));
  const auto dir =
      std::filesystem::temp_directory_path() / ("strilka-play-frames-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "data");
  // The first-visit hints were seen.
  files::WriteAtomic(dir / "data/preferences.json", std::string_view("{\"SetKey_Tutor\":{\"i\":7}}"));
  files::WriteAtomic(dir / "play.txt", Script(crossword));
  const std::string frames = (dir / "frames.txt").string();
  const std::string game = Flag(argc, argv, "--game", STRILKA_GAME);
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY LANG=en_US.UTF-8 " + game +
                              " --headless --size " + size + " --play " + name + " --script " +
                              (dir / "play.txt").string() + " --data-dir " + (dir / "data").string() +
                              " --report-frames " + frames + " > " + (dir / "log.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  // Every frame, and those from the play screen on (before it the start-up builds the scenes).
  std::vector<double> all, play;
  double drawnShare = 0;
  size_t whole = 0, none = 0;
  {
    std::ifstream in(frames);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      double ms = 0, x = 0, y = 0, w = 0, h = 0;
      std::string screen;
      if (!(fields >> ms >> x >> y >> w >> h >> screen)) continue;
      all.push_back(ms);
      if (play.empty() && screen != "Playground") continue;
      play.push_back(ms);
      drawnShare += w * h / area;
      whole += w * h >= area;
      none += w * h <= 0;
    }
  }
  if (status != 0 || play.empty()) {
    std::fprintf(stderr, "play_frames_bench: the game did not play the script through (see %s)\n",
                 (dir / "log.txt").c_str());
    return 1;
  }
  if (const std::string keep = Flag(argc, argv, "--frames", ""); !keep.empty())
    std::filesystem::copy_file(frames, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(dir);
  std::printf(
      "reference: the 16.7 ms of a 60 Hz frame; %s (%zu words) played to the win at %d × %d, "
      "software renderer: %zu frames from the play screen on, %zu with the start-up\n",
      name.c_str(), crossword.words.size(), width, height, play.size(), all.size());
  std::printf("the play screen's frames drew %.1f %% of the screen on average: %zu whole, %zu nothing\n\n",
              drawnShare * 100 / static_cast<double>(play.size()), whole, none);
  bench::Header();
  for (const auto* times : {&play, &all}) {
    std::vector<double> sorted = *times;
    std::sort(sorted.begin(), sorted.end());
    const std::string of = times == &play ? "play" : "with start-up";
    auto row = [&](const std::string& what, double ms, const char* goal) {
      bench::Row("frame, " + of + ", " + what, ms, 16.7, "ms", 16.7 / ms, goal);
    };
    row("median", Percentile(sorted, 0.5), "");
    row("95th percentile", Percentile(sorted, 0.95), "");
    row("99th percentile", Percentile(sorted, 0.99), "< 8 ms");
    row("worst", sorted.back(), "< 16.7 ms");
    const auto over = std::count_if(sorted.begin(), sorted.end(), [](double t) { return t > 16.7; });
    std::printf("%-44s %12td %12s %8s  %s\n", ("frames over 16.7 ms, " + of).c_str(), over, "", "", "0");
  }
  return 0;
}

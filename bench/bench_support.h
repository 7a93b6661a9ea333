#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace strilka::bench {

using Clock = std::chrono::steady_clock;

// Runs a command and returns what it printed.
inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe))
    out += buffer;
  ::pclose(pipe);
  return out;
}

inline double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value of `--NAME N` among the arguments, or the fallback; every other argument is left alone, so
// that one command line can carry the flags of every benchmark.
inline int IntFlag(int argc, char** argv, std::string_view name, int fallback, int low, int high) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return std::clamp(std::atoi(argv[i + 1]), low, high);
  }
  return fallback;
}

// Google Benchmark stops at a flag it does not know: it sees only its own `--benchmark_*` ones.
inline std::vector<char*> BenchmarkFlags(int argc, char** argv) {
  std::vector<char*> kept{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--benchmark_")) kept.push_back(argv[i]);
  }
  kept.push_back(nullptr);
  return kept;
}

// One measure's medians over rounds that alternate which side goes first (A B, then B A), so that a
// warming cache or a neighbour's load falls on both sides alike. The ratio is the median of the rounds'
// reference / ours, not the ratio of the medians.
struct Paired {
  double ours = 0, reference = 0, ratio = 0;
};

template <class Ours, class Reference>
Paired Alternate(int rounds, Ours&& ours, Reference&& reference) {
  std::vector<double> a, b, ratios;
  for (int r = 0; r < rounds; ++r) {
    double x = 0, y = 0;
    if (r % 2 == 0) {
      x = ours();
      y = reference();
    } else {
      y = reference();
      x = ours();
    }
    a.push_back(x);
    b.push_back(y);
    if (x > 0 && y > 0) ratios.push_back(y / x);
  }
  return {Median(a), Median(b), Median(ratios)};
}

// The mean time of one call over `calls` calls in a row.
template <class Fn>
double PerCall(int calls, Fn&& fn) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i)
    fn();
  return Seconds(Clock::now() - start) / calls;
}

// The table every benchmark prints: one row per measure, the reference said once above it.
inline void Header() {
  std::printf("%-44s %12s %12s %8s  %s\n", "measure", "ours", "reference", "ratio", "goal");
}
inline std::string Figure(double v, const char* unit) {
  char text[32];
  std::snprintf(text, sizeof text, v >= 100 ? "%.0f %s" : v >= 10 ? "%.1f %s" : "%.2f %s", v, unit);
  return text;
}
inline void Row(const std::string& measure, double ours, double reference, const char* unit, double ratio,
                const std::string& goal) {
  std::printf("%-44s %12s %12s %7.2f×  %s\n", measure.c_str(), Figure(ours, unit).c_str(),
              Figure(reference, unit).c_str(), ratio, goal.c_str());
  std::fflush(stdout);
}

// The wall time of a process from its start to its end, its output thrown away.
inline double ProcessSeconds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = Seconds(Clock::now() - start);
  // grep's "nothing found" is 1, which is an answer too.
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? seconds : -1;
}

// A process that stays up and answers a request line with a result line (the reference runtime warm).
class Server {
 public:
  explicit Server(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      std::vector<char*> argv;
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~Server() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The answer's first number, or -1 when the process is gone or said something else.
  double Ask(const std::string& line) {
    if (!to_ || !from_) return -1;
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    char buffer[256];
    if (!std::fgets(buffer, sizeof buffer, from_)) return -1;
    char* end = nullptr;
    const double v = std::strtod(buffer, &end);
    return end == buffer ? -1 : v;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// Every crossword file of the catalogue, in a stable order.
inline std::vector<std::filesystem::path> CatalogueFiles(const std::string& content) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(content, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".bytes") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace strilka::bench

// BENCHMARK_MAIN, with the flags meant for the other benchmarks left out.
#define STRILKA_BENCHMARK_MAIN()                                           \
  int main(int argc, char** argv) {                                        \
    std::vector<char*> flags = strilka::bench::BenchmarkFlags(argc, argv); \
    int count = static_cast<int>(flags.size()) - 1;                        \
    benchmark::Initialize(&count, flags.data());                           \
    benchmark::RunSpecifiedBenchmarks();                                   \
    benchmark::Shutdown();                                                 \
    return 0;                                                              \
  }

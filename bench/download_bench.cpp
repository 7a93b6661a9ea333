// 200 crossword files from nginx on the loopback with 8 transfers in flight: our file store against
// curl fetching the same list in one process (`curl --parallel`). Run by scripts/run-bench, which
// starts nginx over a bucket folder that this program fills first.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "bench/bench_support.h"
#include "platform/net/curl_store.h"

namespace strilka {
namespace {

constexpr int kFiles = 200;
constexpr unsigned kInFlight = 8;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Name(int i) {
  return "Crosswords/UA/Easy/UA_Easy_" + std::to_string(i) + ".bytes";
}

// Files of 2 KB to 300 KB, as crosswords without and with pictures come.
void FillBucket(const std::filesystem::path& bucket) {
  std::filesystem::create_directories(bucket / "Crosswords/UA/Easy");
  uint32_t seed = 12345;
  for (int i = 0; i < kFiles; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const size_t size = 2048 + seed % (300 * 1024);
    std::string data(size, '\0');
    for (size_t k = 0; k < size; ++k)
      data[k] = static_cast<char>((k * 131 + i) ^ (k >> 9));
    std::ofstream(bucket / Name(i), std::ios::binary) << data;
  }
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

double curlSeconds = 0;

void BM_CurlParallel(benchmark::State& state) {
  const std::string url = Env("STRILKA_NGINX_URL");
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "strilka-bench-curl";
  std::filesystem::create_directories(out);
  const std::string config = (out / "list.txt").string();
  {
    std::ofstream list(config);
    for (int i = 0; i < kFiles; ++i)
      list << "url = \"" << url << "/" << Name(i) << "\"\noutput = \"" << (out / std::to_string(i)).string()
           << "\"\n";
  }
  const std::string command = "curl -s --fail --parallel --parallel-max " + std::to_string(kInFlight) +
                              " --config " + config + " >/dev/null";
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    const double wall = bench::Seconds(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(wall);
    total += wall;
  }
  curlSeconds = total / double(state.iterations());
  state.counters["files/s"] = double(kFiles) / curlSeconds;
  std::filesystem::remove_all(out);
}

void BM_StoreDownloads(benchmark::State& state) {
  const std::string url = Env("STRILKA_NGINX_URL");
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "strilka-bench-store";
  std::filesystem::create_directories(out);
  TransferLimits limits;
  limits.parallel = kInFlight;
  CurlFileStore store(url, limits);
  double total = 0, cpu = 0;
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable allDone;
    int left = kFiles, failed = 0;
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFiles; ++i) {
      store.Download(Name(i), (out / std::to_string(i)).string(), nullptr, [&](const DownloadEnd& end) {
        std::lock_guard lock(mutex);
        if (!end.ok) ++failed;
        if (--left == 0) allDone.notify_one();
      });
    }
    {
      std::unique_lock lock(mutex);
      allDone.wait(lock, [&] { return left == 0; });
    }
    const double wall = bench::Seconds(std::chrono::steady_clock::now() - start);
    cpu += CpuSeconds() - cpuStart;
    if (failed) state.SkipWithError("a download failed");
    state.SetIterationTime(wall);
    total += wall;
  }
  const double mean = total / double(state.iterations());
  state.counters["files/s"] = double(kFiles) / mean;
  state.counters["cpu_ms/file"] = cpu / double(state.iterations()) / kFiles * 1000;
  if (curlSeconds > 0) state.counters["x_curl"] = mean / curlSeconds;
  std::filesystem::remove_all(out);
}

BENCHMARK(BM_CurlParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StoreDownloads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace strilka

int main(int argc, char** argv) {
  const std::string bucket = strilka::Env("STRILKA_BENCH_BUCKET");
  if (bucket.empty() || strilka::Env("STRILKA_NGINX_URL").empty()) {
    std::fprintf(stderr, "download_bench: run by scripts/run-bench (nginx over STRILKA_BENCH_BUCKET)\n");
    return 2;
  }
  strilka::FillBucket(bucket);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Downloads from nginx on the loopback with 8 transfers in flight: our file store (in this process, the
// way the game fetches crosswords) against curl as a process fetching the same list (`curl --parallel
// --parallel-max 8`, one process reusing its connections), in turn (A B / B A) after a warm-up of each.
// Two sets of 200 downloads: the catalogue's crossword files (1–25 KB, the list gone round as often as it
// takes) and 200 synthetic files of 2–300 KB. Run by
// scripts/run-bench, which starts nginx over a bucket folder that this program fills first.
// usage: download_bench [--rounds N]   (other flags are ignored)

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "bench/bench_support.h"
#include "platform/net/curl_store.h"

namespace strilka {
namespace {

constexpr unsigned kInFlight = 8;
constexpr size_t kDownloads = 200;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Names relative to the bucket: the catalogue's files copied under catalogue/, the synthetic ones beside.
std::vector<std::string> FillBucket(const std::filesystem::path& bucket, bool catalogue) {
  std::vector<std::string> names;
  if (catalogue) {
    const std::filesystem::path content = STRILKA_CONTENT_DIR;
    for (const auto& file : bench::CatalogueFiles(content.string())) {
      const std::string name = "catalogue/" + std::filesystem::relative(file, content).string();
      std::filesystem::create_directories((bucket / name).parent_path());
      std::filesystem::copy_file(file, bucket / name, std::filesystem::copy_options::overwrite_existing);
      names.push_back(name);
    }
    for (size_t i = 0; !names.empty() && names.size() < kDownloads; ++i)
      names.push_back(names[i]);
    return names;
  }
  std::filesystem::create_directories(bucket / "synthetic");
  uint32_t seed = 12345;
  for (size_t i = 0; i < kDownloads; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const size_t size = 2048 + seed % (300 * 1024);
    std::string data(size, '\0');
    for (size_t k = 0; k < size; ++k)
      data[k] = static_cast<char>((k * 131 + i) ^ (k >> 9));
    names.push_back("synthetic/UA_Easy_" + std::to_string(i) + ".bytes");
    std::ofstream(bucket / names.back(), std::ios::binary) << data;
  }
  return names;
}

double Curl(const std::string& url, const std::vector<std::string>& names, const std::filesystem::path& out) {
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  const std::string config = (out / "list.txt").string();
  {
    std::ofstream list(config);
    for (size_t i = 0; i < names.size(); ++i)
      list << "url = \"" << url << "/" << names[i] << "\"\noutput = \"" << (out / std::to_string(i)).string()
           << "\"\n";
  }
  return bench::ProcessSeconds({"curl", "-s", "--fail", "--parallel", "--parallel-max",
                                std::to_string(kInFlight), "--config", config});
}

double Store(CurlFileStore& store, const std::vector<std::string>& names, const std::filesystem::path& out) {
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  std::mutex mutex;
  std::condition_variable allDone;
  size_t left = names.size();
  int failed = 0;
  const auto start = bench::Clock::now();
  for (size_t i = 0; i < names.size(); ++i) {
    store.Download(names[i], (out / std::to_string(i)).string(), nullptr, [&](const DownloadEnd& end) {
      std::lock_guard lock(mutex);
      if (!end.ok) ++failed;
      if (--left == 0) allDone.notify_one();
    });
  }
  std::unique_lock lock(mutex);
  allDone.wait(lock, [&] { return left == 0; });
  return failed ? -1 : bench::Seconds(bench::Clock::now() - start);
}

}  // namespace
}  // namespace strilka

int main(int argc, char** argv) {
  using namespace strilka;
  const std::string bucket = Env("STRILKA_BENCH_BUCKET"), url = Env("STRILKA_NGINX_URL");
  if (bucket.empty() || url.empty()) {
    std::fprintf(stderr, "download_bench: run by scripts/run-bench (nginx over STRILKA_BENCH_BUCKET)\n");
    return 2;
  }
  const int rounds = bench::IntFlag(argc, argv, "--rounds", 5, 1, 51);
  const auto out =
      std::filesystem::temp_directory_path() / ("strilka-bench-dl-" + std::to_string(::getpid()));
  std::printf(
      "reference: curl --parallel --parallel-max %u --config LIST as a process, one process for "
      "the whole list, from nginx on the loopback\n\n",
      kInFlight);
  bench::Header();
  for (bool catalogue : {true, false}) {
    const std::vector<std::string> names = FillBucket(bucket, catalogue);
    TransferLimits limits;
    limits.parallel = kInFlight;
    CurlFileStore store(url, limits);
    Store(store, names, out / "ours");
    Curl(url, names, out / "curl");
    const bench::Paired p = bench::Alternate(
        rounds, [&] { return Store(store, names, out / "ours"); },
        [&] { return Curl(url, names, out / "curl"); });
    if (p.ours <= 0 || p.reference <= 0) {
      std::fprintf(stderr, "download_bench: a download failed\n");
      std::filesystem::remove_all(out);
      return 1;
    }
    // The goal is ours within 1.2× of curl's time: a ratio of at least 1 / 1.2.
    bench::Row(std::to_string(names.size()) +
                   (catalogue ? " of the catalogue's files (1–25 KB)" : " files of 2–300 KB"),
               p.ours * 1e3, p.reference * 1e3, "ms", p.ratio, "≥ 0.83× (within 1.2×)");
  }
  std::filesystem::remove_all(out);
  return 0;
}

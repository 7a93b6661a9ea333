// Bilinear rescale of a 2000 × 2000 picture to 512 × 512, against ImageMagick's bilinear 4-tap resize of
// the same picture (`-interpolate Bilinear -interpolative-resize 512x512`), on one core and on every core
// the process may use. ImageMagick reads a memory-mapped raw cache (MPC) and writes nowhere, and the same
// command without the resize is subtracted, so only its resize is counted.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "bench/bench_support.h"
#include "model/texture_helper.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

Picture Photo() {
  Picture p{"photo", 2000, 2000, std::vector<uint8_t>(size_t{2000} * 2000 * 4)};
  for (uint32_t y = 0; y < 2000; ++y) {
    for (uint32_t x = 0; x < 2000; ++x) {
      uint8_t* px = &p.rgba[(size_t{y} * 2000 + x) * 4];
      px[0] = static_cast<uint8_t>(128 + 127 * std::sin(x * 0.01));
      px[1] = static_cast<uint8_t>(128 + 127 * std::cos(y * 0.013));
      px[2] = static_cast<uint8_t>((x ^ y) & 0xff);
      px[3] = 255;
    }
  }
  return p;
}

const Picture& Source() {
  static const Picture p = Photo();
  return p;
}

double MedianCommandSeconds(const std::string& command, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    times.push_back(bench::Seconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double ImageMagickResizeSeconds(int threads) {
  static std::map<int, double> measured;
  if (auto it = measured.find(threads); it != measured.end()) return it->second;
  return measured[threads] = [threads] {
    auto dir = std::filesystem::temp_directory_path() / ("strilka-rescale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string png = (dir / "photo.png").string();
    std::string mpc = (dir / "photo.mpc").string();
    const Picture& p = Source();
    files::WriteAtomic(png, png::Encode(png::Image{p.width, p.height, p.rgba}));
    std::string convert = std::string(STRILKA_CONVERT) + " -limit thread " + std::to_string(threads);
    if (std::system((convert + " " + png + " " + mpc).c_str()) != 0) return 0.0;
    double resize = MedianCommandSeconds(
        convert + " " + mpc + " -interpolate Bilinear -interpolative-resize 512x512 null:", 9);
    double baseline = MedianCommandSeconds(convert + " " + mpc + " null:", 9);
    std::filesystem::remove_all(dir);
    return resize - baseline;
  }();
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}

// state.range(0): cores for both sides; 0 for every core the process may use.
void BM_BilinearRescale2000To512(benchmark::State& state) {
  const unsigned cores = state.range(0) > 0 ? static_cast<unsigned>(state.range(0)) : UsableCores();
  TextureHelper::SetProcessorCount(cores);
  double reference = ImageMagickResizeSeconds(static_cast<int>(cores));
  state.SetLabel("reference: ImageMagick -interpolate Bilinear -interpolative-resize, " +
                 std::to_string(cores) + (cores == 1 ? " thread" : " threads"));
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Picture p = Source();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    TextureHelper::Scale(p, 512, 512, true);
    total += bench::Seconds(std::chrono::steady_clock::now() - start);
    benchmark::DoNotOptimize(p.rgba.data());
  }
  double ours = total / static_cast<double>(state.iterations());
  TextureHelper::SetProcessorCount(0);
  state.counters["cores"] = cores;
  state.counters["imagemagick_ms"] = reference * 1000;
  state.counters["ratio_vs_imagemagick"] = ours > 0 ? reference / ours : 0;
}
BENCHMARK(BM_BilinearRescale2000To512)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace strilka

BENCHMARK_MAIN();

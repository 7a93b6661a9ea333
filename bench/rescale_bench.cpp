// Bilinear rescale of a 2000 × 2000 picture to 512 × 512 (and to 1024 × 1024), against ImageMagick's
// bilinear resize (InterpolativeResizeImage with BilinearInterpolatePixel, what
// `-interpolate Bilinear -interpolative-resize` runs) called in this process on the same pixels held in
// memory, in turn with ours (A B / B A); on one thread each, then on every core the process may use.
// usage: rescale_bench [--rounds N]   (other flags are ignored)

#include <Magick++.h>
#include <sched.h>

#include <cmath>

#include "bench/bench_support.h"
#include "model/texture_helper.h"

namespace strilka {
namespace {

Picture Photo() {
  Picture p{"photo", 2000, 2000, Pixels(size_t{2000} * 2000 * 4, 0)};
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

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}

// Ours scales in place: each call gets a fresh copy, made outside the time.
double OursSeconds(const Picture& source, int size, int calls) {
  double total = 0;
  for (int i = 0; i < calls; ++i) {
    Picture p = source;
    const auto start = bench::Clock::now();
    TextureHelper::Scale(p, size, size, true);
    total += bench::Seconds(bench::Clock::now() - start);
    if (p.rgba.empty()) std::abort();
  }
  return total / calls;
}

double MagickSeconds(const Magick::Image& source, int size, int calls) {
  double total = 0;
  for (int i = 0; i < calls; ++i) {
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    const auto start = bench::Clock::now();
    MagickCore::Image* out = MagickCore::InterpolativeResizeImage(
        source.constImage(), static_cast<size_t>(size), static_cast<size_t>(size),
        MagickCore::BilinearInterpolatePixel, exception);
    total += bench::Seconds(bench::Clock::now() - start);
    if (!out) std::abort();
    MagickCore::DestroyImage(out);
    MagickCore::DestroyExceptionInfo(exception);
  }
  return total / calls;
}

}  // namespace
}  // namespace strilka

int main(int argc, char** argv) {
  using namespace strilka;
  const int rounds = bench::IntFlag(argc, argv, "--rounds", 9, 1, 101);
  Magick::InitializeMagick(argv[0]);
  const Picture source = Photo();
  const Magick::Image magick(source.width, source.height, "RGBA", Magick::CharPixel, source.rgba.data());
  std::printf(
      "reference: ImageMagick %s InterpolativeResizeImage (bilinear), in this process, on the same "
      "2000 × 2000 pixels\n\n",
      MagickLibVersionText);
  bench::Header();
  const unsigned cores = UsableCores();
  for (unsigned threads : {1u, cores}) {
    TextureHelper::SetProcessorCount(threads);
    Magick::ResourceLimits::thread(threads);
    for (int size : {512, 1024}) {
      OursSeconds(source, size, 2);
      MagickSeconds(magick, size, 2);
      const bench::Paired p = bench::Alternate(
          rounds, [&] { return OursSeconds(source, size, 5); },
          [&] { return MagickSeconds(magick, size, 5); });
      bench::Row("bilinear 2000² → " + std::to_string(size) + "², " + std::to_string(threads) +
                     (threads == 1 ? " thread" : " threads"),
                 p.ours * 1e3, p.reference * 1e3, "ms", p.ratio, threads == 1 ? "≥ 15×" : "—");
    }
    if (cores == 1) break;
  }
  TextureHelper::SetProcessorCount(0);
  return 0;
}

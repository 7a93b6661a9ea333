// A crossword file of 30 words and three 512 × 512 pictures: our decoding into a crossword with decoded
// pictures, against the reference runtime's formatter deserialising the same file in memory.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench/bench_support.h"
#include "model/converter.h"
#include "model/res_helper.h"

namespace strilka {
namespace {

Picture Illustration(const std::string& name, uint32_t seed) {
  // Smooth shapes with a little grain, so the PNG is about as large as a real illustration's.
  Picture p{name, 512, 512, std::vector<uint8_t>(512 * 512 * 4)};
  uint32_t noise = seed * 2654435761u;
  for (uint32_t y = 0; y < 512; ++y) {
    for (uint32_t x = 0; x < 512; ++x) {
      noise = noise * 1664525u + 1013904223u;
      double v = std::sin(x * 0.02 + seed) * std::cos(y * 0.03) * 100 + 128;
      uint8_t* px = &p.rgba[(size_t{y} * 512 + x) * 4];
      px[0] = static_cast<uint8_t>(std::clamp(v + (noise >> 29), 0.0, 255.0));
      px[1] = static_cast<uint8_t>((x + y + seed * 40) & 0xff);
      px[2] = static_cast<uint8_t>(std::clamp(255 - v, 0.0, 255.0));
      px[3] = 255;
    }
  }
  return p;
}

std::vector<uint8_t> MakeFile() {
  std::vector<Word> words;
  for (int i = 0; i < 30; ++i) {
    std::vector<Letter> letters;
    for (int k = 0; k < 6; ++k)
      letters.emplace_back(Vec2i{k, i % 12}, static_cast<char16_t>(u'а' + (i + k) % 32));
    bool picture = i < 3;
    words.emplace_back(Question({0, i % 12}, picture ? Vec2i{2, 2} : Vec2i{1, 1},
                                picture ? Question::Type::Image : Question::Type::Text,
                                picture ? "pic" + std::to_string(i) + "*|\nTitle|\nAuthor|"
                                        : "Підказка номер " + std::to_string(i)),
                       std::move(letters));
  }
  Cross cross;
  cross.text = {Converter::ToJson(Crossword("UA_Extra_0", {12, 16}, std::move(words)))};
  cross.data = Converter::SpritesToByteAssets(
      {Illustration("pic0", 1), Illustration("pic1", 2), Illustration("pic2", 3)});
  return Converter::ToBytes(cross);
}

// The file as the game holds it once read from disk.
const SharedBytes& File() {
  static const SharedBytes file = MakeFile();
  return file;
}

// The reference runtime on the same file: "time-deserialize" (the formatter only) or "time-load" (the
// formatter, then every picture decoded by a managed PNG reader).
double ReferenceMicroseconds(const std::string& mode, int rounds) {
  static std::map<std::string, double> measured;
  if (auto it = measured.find(mode); it != measured.end()) return it->second;
  std::string path =
      (std::filesystem::temp_directory_path() / ("strilka-bench-" + std::to_string(::getpid()))).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(File().data()), static_cast<std::streamsize>(File().size()));
  std::string out = bench::Capture(std::string(STRILKA_MONO) + " " + STRILKA_REFERENCE + " " + mode + " " +
                                   path + " " + std::to_string(rounds));
  std::filesystem::remove(path);
  return measured[mode] = std::atof(out.c_str());
}

template <class Fn>
void Measure(benchmark::State& state, double reference, const char* what, Fn&& fn) {
  state.SetLabel(what);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    fn();
  double ours = bench::Seconds(std::chrono::steady_clock::now() - start) * 1e6 /
                static_cast<double>(state.iterations());
  state.counters["file_kb"] = static_cast<double>(File().size()) / 1024.0;
  state.counters["reference_us"] = reference;
  state.counters["ratio_vs_reference"] = reference > 0 ? reference / ours : 0;
}

// The whole load: stream, crossword JSON, and every picture decoded to pixels.
void BM_DecodeCrosswordWithPictures(benchmark::State& state) {
  Measure(state, ReferenceMicroseconds("time-load", 20),
          "reference: Mono BinaryFormatter.Deserialize, then a managed PNG decode of each picture", [] {
            Crossword c;
            std::map<std::string, Picture> pictures;
            ResHelper::UnpackCrossword(File(), c, pictures);
            benchmark::DoNotOptimize(pictures);
          });
}
BENCHMARK(BM_DecodeCrosswordWithPictures)->Unit(benchmark::kMicrosecond);

// What the board's first frame waits for: the crossword, its pictures kept as PNG bytes to be decoded
// on workers as they are shown.
void BM_LoadCrosswordReadyToShow(benchmark::State& state) {
  Measure(state, ReferenceMicroseconds("time-load", 20),
          "reference: Mono BinaryFormatter.Deserialize, then a managed PNG decode of each picture", [] {
            Crossword c;
            std::shared_ptr<PictureSet> pictures;
            ResHelper::UnpackCrossword(File(), c, pictures);
            benchmark::DoNotOptimize(pictures);
          });
}
BENCHMARK(BM_LoadCrosswordReadyToShow)->Unit(benchmark::kMicrosecond);

// What the reference does: the stream to records (here with the crossword JSON parsed too), pictures
// left as PNG bytes.
void BM_DecodeStreamAndCrossword(benchmark::State& state) {
  Measure(state, ReferenceMicroseconds("time-deserialize", 300),
          "reference: Mono BinaryFormatter.Deserialize of the same bytes (pictures stay PNG, no JSON)", [] {
            Cross cross = Converter::CrossFromBytes(File());
            Crossword c = CrosswordOf(cross);
            benchmark::DoNotOptimize(c);
          });
}
BENCHMARK(BM_DecodeStreamAndCrossword)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace strilka

BENCHMARK_MAIN();

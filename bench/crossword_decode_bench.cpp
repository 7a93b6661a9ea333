// Crossword loads: every file of the catalogue (content/), and beside them a synthetic file of 30 words
// with three 512 × 512 pictures, against the reference runtime kept warm in a process of its own and
// asked in turn with us (A B / B A), on the same bytes held in memory.
//   stream + JSON   ours: the object stream and the crossword JSON, read as the game's load reads them
//                   (the text where it lies in the file); reference: BinaryFormatter.Deserialize
//   whole load      ours: that and every picture decoded to pixels; reference: Deserialize, then each
//                   picture by a plain managed PNG reader, or by System.Drawing (libgdiplus)
// usage: crossword_decode_bench [--rounds N]   (other flags are ignored)

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench/bench_support.h"
#include "model/converter.h"
#include "model/res_helper.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

Picture Illustration(const std::string& name, uint32_t seed) {
  // Smooth shapes with a little grain, so the PNG is about as large as a real illustration's.
  Picture p{name, 512, 512, Pixels(512 * 512 * 4, 0)};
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

std::vector<uint8_t> SyntheticFile() {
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

void StreamAndJson(const SharedBytes& file) {
  Crossword c = CrosswordOfFile(file);
  if (c.words.empty() && c.name.empty()) std::abort();
}

void WholeLoad(const SharedBytes& file) {
  Crossword c;
  std::map<std::string, Picture> pictures;
  ResHelper::UnpackCrossword(file, c, pictures);
  if (c.name.empty()) std::abort();
}

struct File {
  std::string path;
  SharedBytes bytes;
  bool pictures = false;
};

// One file's rounds: our `calls` calls in a row against the reference's, in turn.
bench::Paired Compare(bench::Server& reference, const std::string& request, const File& file, int calls,
                      int rounds, void (*ours)(const SharedBytes&)) {
  for (int i = 0; i < 3; ++i)
    ours(file.bytes);
  return bench::Alternate(
      rounds, [&] { return bench::PerCall(calls, [&] { ours(file.bytes); }); },
      [&] { return reference.Ask(request + " " + file.path + " " + std::to_string(calls)) / 1e6; });
}

struct Run {
  std::string file;
  bench::Paired paired;
};

// The median over the files, then the file of the worst ratio.
void Report(const std::string& measure, const std::vector<Run>& runs, const std::string& goal) {
  if (runs.empty()) return;
  std::vector<double> ours, reference, ratios;
  for (const Run& r : runs) {
    ours.push_back(r.paired.ours * 1e6);
    reference.push_back(r.paired.reference * 1e6);
    ratios.push_back(r.paired.ratio);
  }
  bench::Row(measure, bench::Median(ours), bench::Median(reference), "µs", bench::Median(ratios), goal);
  if (runs.size() < 2) return;
  const Run& worst = *std::min_element(
      runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.paired.ratio < b.paired.ratio; });
  bench::Row("  worst: " + std::filesystem::path(worst.file).stem().string(), worst.paired.ours * 1e6,
             worst.paired.reference * 1e6, "µs", worst.paired.ratio, "");
}

}  // namespace
}  // namespace strilka

int main(int argc, char** argv) {
  using namespace strilka;
  const int rounds = bench::IntFlag(argc, argv, "--rounds", 5, 1, 101);
  bench::Server reference({STRILKA_MONO, STRILKA_REFERENCE});

  std::vector<File> catalogue;
  for (const auto& path : bench::CatalogueFiles(STRILKA_CONTENT_DIR)) {
    File f{path.string(), files::ReadBytes(path)};
    const auto& b = f.bytes;
    static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    f.pictures = std::search(b.data(), b.data() + b.size(), kPng, kPng + 4) != b.data() + b.size();
    catalogue.push_back(std::move(f));
  }
  const std::filesystem::path synthetic =
      std::filesystem::temp_directory_path() / ("strilka-bench-" + std::to_string(::getpid()) + ".bytes");
  files::WriteAtomic(synthetic.string(), SyntheticFile());
  File made{synthetic.string(), files::ReadBytes(synthetic), true};

  if (reference.Ask("deserialize " + made.path + " 1") < 0) {
    std::fprintf(stderr, "crossword_decode_bench: the reference runtime does not answer (%s %s)\n",
                 STRILKA_MONO, STRILKA_REFERENCE);
    return 1;
  }
  std::printf(
      "reference: Mono's BinaryFormatter.Deserialize of the same bytes in memory (pictures stay PNG, "
      "no JSON), warm, asked in turn with us\n");
  size_t withPictures = 0;
  for (const File& f : catalogue)
    withPictures += f.pictures;
  std::printf(
      "catalogue: %zu files of %s, %zu with pictures; synthetic: %zu KB with three 512 × 512 "
      "pictures\n\n",
      catalogue.size(), STRILKA_CONTENT_DIR, withPictures, made.bytes.size() / 1024);
  bench::Header();
  std::vector<Run> runs;
  for (const File& f : catalogue)
    runs.push_back({f.path, Compare(reference, "deserialize", f, 50, rounds, StreamAndJson)});
  Report("stream + JSON, catalogue (median file)", runs, "≥ 15×");
  Report("stream + JSON, synthetic 512² pictures",
         {{made.path, Compare(reference, "deserialize", made, 20, rounds, StreamAndJson)}}, "≥ 15×");

  std::printf(
      "\nreference: Deserialize, then each picture decoded to pixels by a plain managed PNG reader "
      "(filter chosen per row), or by System.Drawing\n");
  for (const char* request : {"load-plain", "load-drawing"}) {
    const std::string who = std::string(request) == "load-plain" ? "plain reader" : "System.Drawing";
    runs.clear();
    for (const File& f : catalogue) {
      if (f.pictures) runs.push_back({f.path, Compare(reference, request, f, 10, rounds, WholeLoad)});
    }
    Report("whole load vs " + who + ", catalogue", runs, std::string(request) == "load-plain" ? "≥ 6×" : "—");
    Report("whole load vs " + who + ", synthetic",
           {{made.path, Compare(reference, request, made, 5, rounds, WholeLoad)}},
           std::string(request) == "load-plain" ? "≥ 6×" : "—");
  }
  std::filesystem::remove(synthetic);
  return 0;
}

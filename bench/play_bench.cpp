// Play on an Extra crossword with three 512 × 512 pictures, in the game's own main scene at 1080 × 1920:
// the work from a tap on a clue to the first frame of word entry, and from the last letter typed to the
// frame with the board refreshed, beside the 60 Hz frame budget. "/engine" is the program's own work
// up to the draw calls (a phone's GPU fills the pixels); "/software" adds this machine's software
// renderer filling every pixel of the frame, for comparison.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "bench/bench_support.h"
#include "bench/main_scene.h"
#include "content/cached_data.h"
#include "model/res_helper.h"
#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/file_sprites.h"
#include "platform/core/scene_file.h"
#include "platform/fake/recording_painter.h"
#include "platform/sdl/sdl_painter.h"
#include "platform/sdl/ttf_fonts.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "registry/components.h"
#include "runtime/containers.h"
#include "runtime/settings.h"
#include "screens/input_screen.h"
#include "screens/localization.h"
#include "screens/playground.h"

namespace strilka {
namespace {

constexpr double kBudgetMs = 1000.0 / 60;
const CrossId kId(Language::UA, Stage::Extra, 0);

Picture Illustration(const std::string& name, uint32_t seed) {
  Picture p{name, 512, 512, Pixels(512 * 512 * 4, 0)};
  for (uint32_t y = 0; y < 512; ++y) {
    for (uint32_t x = 0; x < 512; ++x) {
      uint8_t* px = &p.rgba[(size_t{y} * 512 + x) * 4];
      const double v = std::sin(x * 0.02 + seed) * std::cos(y * 0.03) * 100 + 128;
      px[0] = static_cast<uint8_t>(v);
      px[1] = static_cast<uint8_t>((x + y + seed * 40) & 0xff);
      px[2] = static_cast<uint8_t>(255 - v);
      px[3] = 255;
    }
  }
  return p;
}

// Rows of two words (a clue, then its letters to the right) and three picture clues: 19 words.
Crossword MakeCrossword() {
  std::vector<Word> words;
  auto word = [&](Vec2i clue, int length, Question::Type type, const std::string& content) {
    std::vector<Letter> letters;
    for (int k = 1; k <= length; ++k)
      letters.emplace_back(Vec2i{clue.x + k, clue.y}, static_cast<char16_t>(u'А' + (clue.y * 3 + k) % 32));
    words.emplace_back(Question(clue, {1, 1}, type, content), std::move(letters));
  };
  for (int r = 0; r < 16; r += 2) {
    word({0, r}, 6, Question::Type::Text, "Підказка " + std::to_string(r));
    word({7, r}, 4, Question::Type::Text, "Друга " + std::to_string(r));
  }
  for (int i = 0; i < 3; ++i)
    word({0, 1 + 2 * i}, 6, Question::Type::Image, "pic" + std::to_string(i) + "*|");
  return Crossword(kId.FileName(), {12, 16}, std::move(words));
}

struct Fixture : bench::MainScene {
  explicit Fixture(bool software)
      : MainScene("strilka-play-bench",
                  software ? std::unique_ptr<Painter>(std::make_unique<SdlPainter>(1080, 1920))
                           : std::make_unique<RecordingPainter>(Vec2{1080, 1920}),
                  [] {
                    UserData::Currency::SyncCurrency(100000);
                    ResHelper::SaveCrossword(
                        kId.FileName(), MakeCrossword(),
                        {Illustration("pic0", 1), Illustration("pic1", 2), Illustration("pic2", 3)});
                  }) {
    Progress::SelectLanguage(Language::UA);
    CachedData::SelectCrossword(kId);
    MenuManager::Instance()->OpenScreen(ScreenType::Playground, true);
    Frames(60);
  }
};

// One scene at a time: the game's statics (the menu, the play screen) belong to one.
Fixture& Shared(bool software) {
  // Never destroyed at exit: the engine would outlive the statics it uses.
  static Fixture* f = nullptr;
  static bool kind = false;
  if (!f || kind != software) {
    delete f;
    CachedData::Reset();
    f = new Fixture(software);
    kind = software;
  }
  return *f;
}

void BM_ClueToWordEntry(benchmark::State& state) {
  Fixture& f = Shared(state.range(0) != 0);
  const std::vector<Word>& words = CachedData::Crossword()->words;
  size_t next = 0;
  for (auto _ : state) {
    // Picture clues and text clues in turn.
    const Word& word = words[next++ % words.size()];
    const auto start = std::chrono::steady_clock::now();
    Playground::Instance()->board->OnCellQuestion(word.question.position, &word);
    const double tap = bench::Seconds(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(tap + f.TimedFrame());
    state.PauseTiming();
    MenuManager::Instance()->Back();
    f.Frames(40);
    state.ResumeTiming();
  }
  state.counters["budget_ms"] = kBudgetMs;
}

void BM_LastLetterToBoardRefreshed(benchmark::State& state) {
  Fixture& f = Shared(state.range(0) != 0);
  const std::vector<Word>& words = CachedData::Crossword()->words;
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Word& word = words[next++ % 16];
    Playground::Instance()->board->OnCellQuestion(word.question.position, &word);
    f.Frames(30);
    InputScreen& input = *MenuManager::Instance()->GetScreen<InputScreen>(ScreenType::Input);
    for (size_t i = 0; i + 1 < word.letters.size(); ++i)
      input.InputKey(word.letters[i].Value());
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    input.InputKey(word.letters.back().Value());  // records the word and saves the player's data
    double work = bench::Seconds(std::chrono::steady_clock::now() - start);
    // The frames of the slots' exit are animation; the one that brings the play screen back does the work.
    for (int i = 0; i < 120 && MenuManager::Instance()->Current() != ScreenType::Playground; ++i) {
      const double frame = f.TimedFrame();
      if (MenuManager::Instance()->Current() == ScreenType::Playground) work += frame;
    }
    state.SetIterationTime(work);
    state.PauseTiming();
    f.Frames(30);
    state.ResumeTiming();
  }
  state.counters["budget_ms"] = kBudgetMs;
}

void Kinds(benchmark::internal::Benchmark* b) {
  b->ArgName("software")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ClueToWordEntry)->Apply(Kinds)->Iterations(38);
BENCHMARK(BM_LastLetterToBoardRefreshed)->Apply(Kinds)->Iterations(16);

}  // namespace
}  // namespace strilka

STRILKA_BENCHMARK_MAIN()

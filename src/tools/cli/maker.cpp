/*
 * Runs the generator with a clue check taken from the play board, then repairs and saves the
 * result. MakeOne hands the ClueFitter to MakeCrossword as a callback and lays the finished
 * crossword out on the same view, where FitClues swaps clues that turn out too long.
 * WriteCrossword packs the crossword's JSON and its pictures into one Cross. The fitter and its
 * view are shared by the calls of MakeOne that are given it.
 */
#include "tools/cli/maker.h"

#include "model/converter.h"
#include "model/cross_id.h"
#include "platform/base/text.h"
#include "platform/services/files.h"
#include "tools/cli/args.h"
#include "tools/cli/board_view.h"
#include "tools/generator/word_text.h"

namespace strilka::cli {

using namespace Generator;

Stage StageOption(const std::string& name) {
  const auto st = strilka::ParseStage(name);
  if (!st) throw UsageError("--stage must be Easy, Normal, Hard or Extra");
  return *st;
}

namespace {

// Each clue in its cell as the play screen lays it out on a phone: a clue too long for its cell gives
// way to another of its answer's clues, the shortest words first. Returns the clues that still do not
// fit.
std::vector<std::string> FitClues(Crossword& crossword, const ClueLexicon& clues, BoardView& view) {
  std::vector<std::string> left;
  for (int round = 0; round < 4; ++round) {
    // Each round lays the crossword out again, because a swapped clue has to be measured in its
    // cell anew. A round without a swap ends the loop.
    view.Show(crossword, {}, static_cast<int>(crossword.difficulty()), false);
    left.clear();
    bool changed = false;
    for (const BoardClue& c : view.board().state.clues) {
      if (c.state != CellState::QuestionText || c.fits) continue;
      for (Word& w : crossword.words) {
        if (w.question.position != c.word->question.position) continue;
        const auto* options = clues.Find(w.Value());
        std::string best = w.question.content;
        for (const ClueEntry& e : options ? *options : std::vector<ClueEntry>{}) {
          const std::string candidate = Capitalised(e.text);
          // The comparison is strict, so each swap shortens the longest word and two clues cannot
          // take turns. With a longest word of 9 against options of 7, 6 and 6, the first 6 wins.
          if (LongestWord(candidate) < LongestWord(best)) best = candidate;
        }
        if (best != w.question.content) {
          w.question.content = best;
          changed = true;
        } else {
          left.push_back(best);
        }
      }
    }
    if (!changed) break;
  }
  return left;
}

}  // namespace

ClueFitter::ClueFitter(Language language, Stage stage)
    : view_(std::make_unique<BoardView>(Vec2{540, 960}, true)) {
  // Showing an empty crossword sets the board up at the stage's size, so clues can be measured
  // before a real crossword exists.
  Crossword empty;
  empty.name = CrossId(language, stage, 0).FileName();
  empty.size = Crossword::sizes[static_cast<size_t>(stage)];
  view_->Show(empty, {}, static_cast<int>(stage), false);
}

ClueFitter::~ClueFitter() = default;

bool ClueFitter::operator()(const std::string& clue, Vec2i area) {
  // The false is a placeholder that the next line overwrites for a new key. The area belongs to
  // the key, since a clue may fit one area and not another.
  auto [it, fresh] = known_.try_emplace({clue, {area.x, area.y}}, false);
  if (fresh) it->second = view_->board().ClueFits(clue, area, kMargin);
  return it->second;
}

Made MakeOne(MakeOptions o, const WordFind& find, const ClueLexicon& clues, ClueFitter& fitter) {
  Made m;
  o.clueFits = [&fitter](const std::string& clue, Vec2i area) { return fitter(clue, area); };
  m.crossword = MakeCrossword(o, find, clues, &m.report);
  if (m.crossword) m.unfit = FitClues(*m.crossword, clues, fitter.view());
  return m;
}

PictureLexicon LoadPictures(Language language) {
  PictureLexicon pictures;
  pictures.Load(std::string(STRILKA_WORDS_DIR) + "/content-src/pictures", static_cast<int>(language));
  return pictures;
}

void WriteCrossword(const Crossword& crossword, const std::string& path, const PictureLexicon& lexicon) {
  Cross cross;
  cross.version = 1;
  cross.text = {Converter::ToJson(crossword)};
  std::vector<Picture> pictures;
  for (const Word& w : crossword.words) {
    if (w.question.type != Question::Type::Image) continue;
    const PictureClue* p = lexicon.Find(Lower(w.Value()));
    // Throwing here leaves the target untouched, as the file is written after the last picture is
    // in.
    if (!p) throw std::runtime_error("no picture for " + text::Utf16ToUtf8(w.Value()));
    Picture picture = Converter::BytesToSprite(files::ReadBytes(p->png), false);
    picture.name = p->name;
    pictures.push_back(std::move(picture));
  }
  cross.data = Converter::SpritesToByteAssets(pictures);
  files::WriteAtomic(path, Converter::ToBytes(cross));
}

}  // namespace strilka::cli

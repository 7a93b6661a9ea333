/*
 * Turns a pack's crossword files into the summary data of its sub-packs, and exports packs and
 * stage lists as JSON text. UpdateData checks the counts, decodes the files, fills in word counts
 * and stages, copies the colours and only then serialises the pack.
 */
#include "model/pack.h"

#include <algorithm>

#include "model/converter.h"
#include "model/loader.h"
#include "model/res_helper.h"
#include "platform/base/log.h"

namespace strilka {

void InfoList::SaveToText() const {
  std::string text = Converter::ToJsonArray(infoElements);
  Loader::SaveText(Loader::PathType::Root, Loader::PatternType::txt, "Info/" + name, text);
  engine_log::Plain(text);
}

int Pack::TotalCrossCount() const {
  int total = 0;
  for (const auto& s : SubPacks)
    total += s.CrossCount;
  return total;
}

Rgba Pack::GetColor(int index) const {
  if (index >= 0 && static_cast<size_t>(index) < Colors.size())
    return Colors[static_cast<size_t>(index)].Color();
  return Rgba{0.5f, 0.5f, 0.5f, 0.5f};
}

void CrosswordPack::UpdateData() {
  // The files are dealt out to the sub-packs by position, so with unequal totals the indexing
  // below would run past the end of `decoded` or leave files over.
  if (static_cast<size_t>(Pack.TotalCrossCount()) != crosses.size()) {
    engine_log::Error("TotalCrossCount is not Equal!");
    return;
  }
  // Decode everything first so that a damaged file leaves the pack as it was.
  std::vector<Crossword> decoded;
  ResHelper::UnpackCrosswords(crosses, decoded);
  size_t p = 0;
  for (auto& sub : Pack.SubPacks) {
    sub.Words.assign(sub.CrossCount, 0);
    sub.Difficulties.assign(sub.CrossCount, Stage::Easy);
    for (size_t j = 0; j < sub.CrossCount; ++j) {
      // With counts 3 and 2, p is 0 and then 3, so the second sub-pack reads decoded[3] and
      // decoded[4].
      const Crossword& c = decoded[p + j];
      // A count above 255 is stored as 255, the most a byte holds.
      sub.Words[j] = static_cast<uint8_t>(std::min<size_t>(c.words.size(), 255));
      sub.Difficulties[j] = c.difficulty();
    }
    p += sub.CrossCount;
  }
  Pack.Colors.clear();
  for (const auto& c : colors)
    Pack.Colors.push_back(ColorByte::FromColor32(c));
  data_ = Converter::ToJson(Pack);
  Loader::SaveText(Loader::PathType::PacksData, Loader::PatternType::txt, Pack.Id, data_);
  engine_log::Plain(data_);
}

}  // namespace strilka

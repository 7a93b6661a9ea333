#pragma once

// Stage catalogue records and colour packs: crosswords per stage of a language.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/cross_id.h"
#include "platform/base/types.h"

namespace strilka {

// How many crosswords each stage of a language has; ids of stage s run from 0 to stageInfo[s] - 1.
struct InfoElement {
  strilka::Language language = Language::NONE;
  std::array<int32_t, kStageCount> stageInfo{};

  InfoElement() = default;
  InfoElement(strilka::Language language_, std::array<int32_t, kStageCount> stageInfo_)
      : language(language_), stageInfo(stageInfo_) {}
  friend bool operator==(const InfoElement&, const InfoElement&) = default;
};

// Authoring asset that exports the stage list as text.
struct InfoList {
  std::string name;
  std::vector<InfoElement> infoElements;

  // Writes the list as "Info/<name>.txt" in the content root and logs it; the folder must exist.
  void SaveToText() const;
};

struct ColorByte {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 0;

  static ColorByte FromColor32(const Rgba32& c) { return ColorByte{c.r, c.g, c.b, c.a}; }
  Rgba32 Color32() const { return Rgba32{R, G, B, A}; }
  Rgba Color() const {
    return Rgba{static_cast<float>(R) / 255.0f, static_cast<float>(G) / 255.0f,
                static_cast<float>(B) / 255.0f, static_cast<float>(A) / 255.0f};
  }
  friend bool operator==(const ColorByte&, const ColorByte&) = default;
};

struct SubPack {
  uint8_t CrossCount = 0;
  int32_t Reward = 0;
  std::vector<uint8_t> Words;       // word count of each crossword
  std::vector<Stage> Difficulties;  // stage of each crossword
  friend bool operator==(const SubPack&, const SubPack&) = default;
};

struct Pack {
  std::string Id;
  int32_t Price = 0;
  std::string Name;
  std::string Description;
  std::vector<ColorByte> Colors;
  std::vector<SubPack> SubPacks;

  Pack() = default;
  Pack(std::string id, std::string description, std::vector<ColorByte> colors, std::vector<SubPack> subPacks)
      : Id(std::move(id)),
        Description(std::move(description)),
        Colors(std::move(colors)),
        SubPacks(std::move(subPacks)) {}

  int TotalCrossCount() const;
  // Colors[index] as floats; grey at half opacity (0.5, 0.5, 0.5, 0.5) past the end.
  Rgba GetColor(int index) const;
  friend bool operator==(const Pack&, const Pack&) = default;
};

// Authoring asset: fills a pack's per-crossword data from its crossword files and exports it.
struct CrosswordPack {
  strilka::Pack Pack;
  std::vector<std::vector<uint8_t>> crosses;  // the pack's crossword files, in pack order
  std::vector<Rgba32> colors;

  const std::string& data() const { return data_; }
  // Fills the sub-packs from the files and writes "<Id>.txt" in PacksData. Logs
  // "TotalCrossCount is not Equal!" and changes nothing when the counts disagree.
  void UpdateData();

 private:
  std::string data_;
};

}  // namespace strilka

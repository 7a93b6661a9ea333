#pragma once

// Styling is data: colours, gradients, icons and materials by text id in authored containers
// (assets/containers/<resource name>.json), each with a default for an id it lacks.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/cross_id.h"
#include "platform/ui/widgets.h"

namespace strilka {

template <class T0, class T1>
struct SourceItem {
  T0 Id;
  T1 Item;
};

template <class T0, class T1>
struct SourceContainer {
  std::vector<SourceItem<T0, T1>> items;
  T1 defaultItem{};

  // The item of an id, or null; the id may be anything comparable with T0.
  template <class K>
  const T1* Find(const K& id) const {
    for (const auto& i : items) {
      if (i.Id == id) return &i.Item;
    }
    return nullptr;
  }
  const T1& Get(const T0& id) const {
    const T1* found = Find(id);
    return found ? *found : defaultItem;
  }
  const T1& GetByIndex(int index) const {
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)].Item
                                                                   : defaultItem;
  }
  std::optional<T0> GetIdByIndex(int index) const {
    if (index >= 0 && static_cast<size_t>(index) < items.size()) return items[static_cast<size_t>(index)].Id;
    return std::nullopt;
  }
  int Length() const { return static_cast<int>(items.size()); }
};

// Named assets (here: sprite names), looked up by exact name.
template <class T>
struct SourceObjectContainer {
  std::vector<std::pair<std::string, T>> items;
  T defaultItem{};
  const T& Get(const std::string& key) const {
    for (const auto& [name, item] : items) {
      if (name == key) return item;
    }
    return defaultItem;
  }
  int Length() const { return static_cast<int>(items.size()); }
};

// Items by position.
template <class T>
struct SourceContainerList {
  std::vector<T> items;
  T defaultItem{};
  const T& Get(int key) const {
    return key >= 0 && static_cast<size_t>(key) < items.size() ? items[static_cast<size_t>(key)]
                                                               : defaultItem;
  }
  int Length() const { return static_cast<int>(items.size()); }
};

using ContainerColor = SourceContainer<std::string, Rgba>;
using ContainerGradient = SourceContainer<std::string, Gradient>;
using ContainerSprite = SourceContainer<std::string, std::string>;  // id → sprite name
using ContainerMaterial = SourceContainer<std::string, Material>;
using ContainerAudioClip = SourceContainer<std::string, std::string>;  // id → sound file
using ContainerListColor = SourceContainerList<Rgba>;

// One interface text in the three content languages.
struct LocalizedText {
  std::string UA, EN, RU;
  // "0000x" for a language without a text.
  const std::string& Get(Language language) const;
  static void DeclareProperties(Props<LocalizedText>& p);
};
using ContainerLocalization = SourceContainer<std::string, LocalizedText>;

// The containers by their fixed resource names. Each is read once from the assets folder; a missing or
// damaged file is logged and gives an empty container (every lookup then gets the default).
struct Source {
  static void SetAssets(std::string folder);
  static std::string Assets();
  static const ContainerGradient& Gradients();         // "ContainerGradient"
  static const ContainerColor& Colors();               // "ContainerColor"
  static const ContainerSprite& Icons();               // "ContainerSprite_Icons"
  static const ContainerMaterial& Materials();         // "ContainerMaterial"
  static const ContainerAudioClip& AudioClips();       // "ContainerAudioSounds"
  static const ContainerAudioClip& AudioMusic();       // "ContainerAudioMusic"
  static const ContainerLocalization& Localization();  // "ContainerRSDLocalization"
  // The file a container is read from (the text import writes it).
  static std::string File(const std::string& resource);

  // A container of a kind by any resource name (the stage presets).
  static const ContainerColor& ColorsNamed(const std::string& resource);
  static const ContainerGradient& GradientsNamed(const std::string& resource);
};

// Keeps the selected stage's colour theme, cross-fades the background toward a neighbour while the
// stage carousel is dragged, and tells every screen when the stage changes.
class ColorManager : public Component {
 public:
  static ColorManager* Instance() { return instance_; }

  Image* imBackGr = nullptr;
  std::vector<std::string> texBack;          // background sprite per stage
  std::vector<std::string> colorPresets;     // colour container per stage
  std::vector<std::string> gradientPresets;  // gradient container per stage
  Event OnColorChange;

  int Index() const { return midIndex_; }
  const std::array<int, 3>& indexes() const { return indexes_; }
  const ContainerColor& ActiveColorPreset() const { return GetColorPreset(midIndex_); }
  const ContainerGradient& ActiveGradientPreset() const { return GetGradientPreset(midIndex_); }
  const ContainerColor& GetColorPreset(int id) const;
  const ContainerGradient& GetGradientPreset(int id) const;
  static constexpr int kStages = 4;
  // "StageKey" from the preference store; a value that names no stage is read as 0.
  static int StoredStage();
  void SetMidIndex(int index);
  void AnimDoubleSide(float t);
  Rgba GetColor0(int index) const;
  Rgba GetColor1(int index) const;
  Rgba GetLerpColor(int index, float progress) const;

  static void DeclareProperties(Props<ColorManager>& p);
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline ColorManager* instance_ = nullptr;
  int midIndex_ = 0;
  std::array<int, 3> indexes_{0, 0, 0};
  const ContainerColor* colors0_ = nullptr;
  const ContainerColor* colors1_ = nullptr;
};

// Gives a set of gradient images one gradient together.
class ImageSubGroup : public Component {
 public:
  std::vector<Image*> imageGradients;
  void ChangeGradient(const Gradient& gradient);
  static void DeclareProperties(Props<ImageSubGroup>& p);
};

}  // namespace strilka

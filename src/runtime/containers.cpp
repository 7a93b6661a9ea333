/*
 * Loads styling, sound names and interface texts from JSON on first request and keeps them in a
 * cache shared by the whole process. Source's accessors choose a resource name and item type, and
 * Load reads, converts and stores the container, handing out references into the cache.
 * ColorManager builds on this: it holds pointers to the presets of the selected stage and of a
 * neighbour, writes their textures to the background, and announces stage changes. SetAssets
 * empties the cache, so it belongs before any container is in use.
 */
#include "runtime/containers.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "anim/tween.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"

namespace strilka {
namespace {

// Guards the folder and the map. Containers are not changed after Load has stored them, so reading
// one needs no lock.
std::mutex sourceMutex;
std::string assetsFolder = "assets";
// One map holds containers of different types; each shared_ptr<void> keeps the deleter of the real
// type. The key is the resource name alone, so a name must always be loaded with the same T, as
// the cast on a cache hit is unchecked.
std::map<std::string, std::shared_ptr<void>> loaded;

// With sourceMutex held.
std::string FileOf(const std::string& resource) {
  return assetsFolder + "/containers/" + resource + ".json";
}

// A container file: {"items":[{"id":…, "item":…}], "default":…}, V as the file writes an item.
template <class V>
struct ContainerFile {
  struct Item {
    std::string id;
    V item{};
    static void DeclareProperties(Props<Item>& p) {
      p.Add("id", &Item::id);
      p.Add("item", &Item::item);
    }
  };
  std::vector<Item> items;
  V defaultItem{};
  static void DeclareProperties(Props<ContainerFile>& p) {
    p.Add("items", &ContainerFile::items);
    p.Add("default", &ContainerFile::defaultItem);
  }
};

// Puts the stops in ascending position. The stable sort keeps the authored order of stops at equal
// positions: A and B both at 0.5 stay A, then B.
Gradient Convert(Gradient g) {
  std::stable_sort(g.stops.begin(), g.stops.end(),
                   [](const auto& a, const auto& b) { return a.position < b.position; });
  return g;
}
// Turns the file's lists into maps by name; when a name occurs twice, the later entry wins.
Material Convert(const MaterialSettings& m) {
  Material out{m.id, {}, {}};
  for (const auto& f : m.floats)
    out.floats[f.name] = f.value;
  for (const auto& t : m.textures)
    out.textures[t.name] = t.texture;
  return out;
}
// Used for types whose file form is already the final one. For gradients and material settings the
// non-template overloads win.
template <class V>
V Convert(V v) {
  return v;
}

// T: the container's item, V: the item as the file writes it.
template <class T, class V = T>
const SourceContainer<std::string, T>& Load(const std::string& resource) {
  // Held during the file read too, so threads asking for the same resource read it once.
  std::lock_guard lock(sourceMutex);
  auto it = loaded.find(resource);
  if (it != loaded.end()) return *static_cast<const SourceContainer<std::string, T>*>(it->second.get());
  auto container = std::make_shared<SourceContainer<std::string, T>>();
  // FileOf rather than Source::File, which would lock the same non-recursive mutex again and
  // deadlock.
  std::string file = FileOf(resource);
  try {
    ContainerFile<V> read;
    std::vector<std::string> problems = ReadRecordText(file, files::ReadText(file), read);
    // Any reported problem rejects the whole file; only the first one reaches the log.
    if (!problems.empty()) throw std::runtime_error(problems.front());
    for (auto& item : read.items)
      container->items.push_back({item.id, Convert(std::move(item.item))});
    container->defaultItem = Convert(std::move(read.defaultItem));
  } catch (const std::exception& e) {
    engine_log::Error("[Source] [Load] : " + resource + ": " + e.what());
    container->items.clear();
  }
  // A failed load is stored as well, so it is logged once and not retried until SetAssets. The
  // returned reference stays valid as other resources are added, since the map owns the container
  // by pointer.
  loaded[resource] = container;
  return *container;
}

const Rgba kGrey{0.5f, 0.5f, 0.5f, 0.5f};

}  // namespace

// Clearing the map destroys the containers, which ends every reference handed out earlier,
// including the preset pointers a ColorManager holds.
void Source::SetAssets(std::string folder) {
  std::lock_guard lock(sourceMutex);
  assetsFolder = std::move(folder);
  loaded.clear();
}

const ContainerGradient& Source::Gradients() {
  return GradientsNamed("ContainerGradient");
}
const ContainerColor& Source::Colors() {
  return ColorsNamed("ContainerColor");
}
const ContainerSprite& Source::Icons() {
  return Load<std::string>("ContainerSprite_Icons");
}
const ContainerMaterial& Source::Materials() {
  return Load<Material, MaterialSettings>("ContainerMaterial");
}
const ContainerAudioClip& Source::AudioClips() {
  return Load<std::string>("ContainerAudioSounds");
}
const ContainerAudioClip& Source::AudioMusic() {
  return Load<std::string>("ContainerAudioMusic");
}
const ContainerLocalization& Source::Localization() {
  return Load<LocalizedText>("ContainerRSDLocalization");
}

std::string Source::Assets() {
  std::lock_guard lock(sourceMutex);
  return assetsFolder;
}

std::string Source::File(const std::string& resource) {
  std::lock_guard lock(sourceMutex);
  return FileOf(resource);
}

const std::string& LocalizedText::Get(Language language) const {
  // Static, because the function returns a reference. A known language with an empty text returns
  // that empty text, not this marker.
  static const std::string none = "0000x";
  switch (language) {
    case Language::UA:
      return UA;
    case Language::EN:
      return EN;
    case Language::RU:
      return RU;
    default:
      return none;
  }
}

void LocalizedText::DeclareProperties(Props<LocalizedText>& p) {
  p.Add("UA", &LocalizedText::UA);
  p.Add("EN", &LocalizedText::EN);
  p.Add("RU", &LocalizedText::RU);
}

const ContainerColor& Source::ColorsNamed(const std::string& r) {
  return Load<Rgba>(r);
}
const ContainerGradient& Source::GradientsNamed(const std::string& r) {
  return Load<Gradient>(r);
}

void ColorManager::DeclareProperties(Props<ColorManager>& p) {
  p.Base<Component>();
  p.Add("texBack", &ColorManager::texBack);
  p.Add("colorPresets", &ColorManager::colorPresets);
  p.Add("gradientPresets", &ColorManager::gradientPresets);
  p.Add("imBackGr", &ColorManager::imBackGr);
}

void ColorManager::Awake() {
  if (instance_ && instance_ != this) {
    engine().Destroy(node());
    return;
  }
  instance_ = this;
}

void ColorManager::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

// An id outside the list gives a shared empty container, in which GetColor0 and GetColor1 find no
// index and answer grey.
const ContainerColor& ColorManager::GetColorPreset(int id) const {
  static const ContainerColor empty;
  if (id < 0 || static_cast<size_t>(id) >= colorPresets.size()) return empty;
  return Source::ColorsNamed(colorPresets[static_cast<size_t>(id)]);
}

const ContainerGradient& ColorManager::GetGradientPreset(int id) const {
  static const ContainerGradient empty;
  if (id < 0 || static_cast<size_t>(id) >= gradientPresets.size()) return empty;
  return Source::GradientsNamed(gradientPresets[static_cast<size_t>(id)]);
}

// With four stages, 3 is kept, while 4 and -1 both become 0. Unlike SetMidIndex, this does not
// wrap.
int ColorManager::StoredStage() {
  int stored = Preferences::Instance().GetInt("StageKey", 0);
  return stored >= 0 && stored < kStages ? stored : 0;
}

void ColorManager::SetMidIndex(int index) {
  // At least 1, so that the modulo below is defined when no presets are authored.
  const int count = std::max<int>(1, static_cast<int>(colorPresets.size()));
  // Any index names one of the stages: -1 is the last, 4 the first again.
  index = ((index % count) + count) % count;
  midIndex_ = index;
  // Previous, current and next stage around the ring. With four presets, index 0 gives {3, 0, 1}
  // and index 3 gives {2, 3, 0}; a single preset gives {0, 0, 0}.
  indexes_ = {index == 0 ? count - 1 : index - 1, index, index == count - 1 ? 0 : index + 1};
  colors0_ = &GetColorPreset(midIndex_);
  if (imBackGr && index >= 0 && static_cast<size_t>(index) < texBack.size()) {
    imBackGr->material.textures["_Tex0"] = texBack[static_cast<size_t>(index)];
  }
  Preferences::Instance().SetInt("StageKey", midIndex_);
  // Comes last so that listeners already see the new index and colours; AudioManager picks its
  // track from Index() on this event. It fires even if the index is unchanged.
  OnColorChange.Invoke();
}

// A positive t brings in the previous stage, zero or a negative t the next one. The sign only
// picks the neighbour; the material receives the distance, so -0.3 selects the next stage and
// writes 0.3.
void ColorManager::AnimDoubleSide(float t) {
  int neighbour = t > 0 ? indexes_[0] : indexes_[2];
  colors1_ = &GetColorPreset(neighbour);
  if (imBackGr) {
    if (neighbour >= 0 && static_cast<size_t>(neighbour) < texBack.size()) {
      imBackGr->material.textures["_Tex1"] = texBack[static_cast<size_t>(neighbour)];
    }
    imBackGr->material.floats["_Dist0"] = std::fabs(t);
  }
}

// Grey until SetMidIndex has chosen a preset. The range is checked here so that a missing index
// gives grey and not the container's default item.
Rgba ColorManager::GetColor0(int index) const {
  return colors0_ && index >= 0 && index < colors0_->Length() ? colors0_->GetByIndex(index) : kGrey;
}

// The neighbour's colour, grey until AnimDoubleSide has run once.
Rgba ColorManager::GetColor1(int index) const {
  return colors1_ && index >= 0 && index < colors1_->Length() ? colors1_->GetByIndex(index) : kGrey;
}

// Blends from the selected stage's colour to the neighbour's, so AnimDoubleSide must have set the
// neighbour for the current drag direction first.
Rgba ColorManager::GetLerpColor(int index, float progress) const {
  return MathHelper::LerpWithFunction(GetColor0(index), GetColor1(index), progress, EasingFunction::QuadIn);
}

void ImageSubGroup::ChangeGradient(const Gradient& gradient) {
  for (Image* i : imageGradients) {
    // Empty slots in the authored list are skipped.
    if (i) i->SetGradient(gradient);
  }
}

void ImageSubGroup::DeclareProperties(Props<ImageSubGroup>& p) {
  p.Base<Component>();
  p.Add("imageGradients", &ImageSubGroup::imageGradients);
}

}  // namespace strilka

/*
 * Loads colours, gradients, materials and the names of sprites and sounds from JSON files, and
 * keeps the colour preset in use. Source hands out references to containers that Load parses once
 * and then keeps in a shared map. ColorManager finds its presets by name through Source, holds one
 * for the current index and one for a neighbour, and mixes the two on request. SetMidIndex has to
 * run before AnimDoubleSide, which reads the neighbours it works out.
 */
#include "shell/containers.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "anim/tween.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene_file.h"

namespace strilka {
namespace {

// Guards both the folder and the map below. Load holds it for the whole read, so two threads
// cannot parse the same resource at once.
std::mutex sourceMutex;
std::string assetsFolder = "assets";
// Holds containers of different types with the type erased. The cast in Load does not check it, so
// one resource name must always be read as the same T.
std::map<std::string, std::shared_ptr<void>> loaded;

Gradient ReadGradient(const Settings& s) {
  Gradient g;
  g.angle = s.Float("angle", g.angle);
  for (const Settings& stop : s.Objects("stops"))
    g.stops.push_back({stop.Float("at", 0), stop.Color("color", {1, 1, 1, 1})});
  // The file may list its stops in any order; users of the gradient get them by rising position.
  std::sort(g.stops.begin(), g.stops.end(),
            [](const auto& a, const auto& b) { return a.position < b.position; });
  return g;
}

Material ReadMaterial(const Settings& s) {
  Material m;
  m.id = s.String("id", "");
  for (const Settings& p : s.Objects("floats"))
    m.floats[p.String("name")] = p.Float("value", 0);
  for (const Settings& p : s.Objects("textures"))
    m.textures[p.String("name")] = p.String("texture");
  return m;
}

template <class T, class ReadItem>
const SourceContainer<std::string, T>& Load(const std::string& resource, ReadItem read) {
  std::lock_guard lock(sourceMutex);
  auto it = loaded.find(resource);
  if (it != loaded.end()) return *static_cast<const SourceContainer<std::string, T>*>(it->second.get());
  auto container = std::make_shared<SourceContainer<std::string, T>>();
  std::string file = assetsFolder + "/containers/" + resource + ".json";
  try {
    nlohmann::json j = nlohmann::json::parse(files::ReadText(file));
    Settings root(&j, file);
    for (const Settings& item : root.Objects("items"))
      container->items.push_back({item.String("id"), read(item, "item")});
    if (root.Has("default")) container->defaultItem = read(root, "default");
  } catch (const std::exception& e) {
    engine_log::Error("[Source] [Load] : " + resource + ": " + e.what());
    // A half-read container is emptied, yet still stored below, so a broken file is reported once
    // and then counts as empty until SetAssets clears the map.
    container->items.clear();
  }
  loaded[resource] = container;
  return *container;
}

Rgba ReadColorItem(const Settings& s, std::string_view key) {
  return s.Color(key, {1, 1, 1, 1});
}
Gradient ReadGradientItem(const Settings& s, std::string_view key) {
  auto g = s.Object(key);
  return g ? ReadGradient(*g) : Gradient{};
}
std::string ReadStringItem(const Settings& s, std::string_view key) {
  return s.String(key, "");
}
Material ReadMaterialItem(const Settings& s, std::string_view key) {
  auto m = s.Object(key);
  return m ? ReadMaterial(*m) : Material{};
}

// The colour given when no preset is held yet or the index lies outside it.
const Rgba kGrey{0.5f, 0.5f, 0.5f, 0.5f};

}  // namespace

void Source::SetAssets(std::string folder) {
  std::lock_guard lock(sourceMutex);
  assetsFolder = std::move(folder);
  // The map is the containers' only owner, so this ends every reference handed out before. The
  // folder has to be set before ColorManager or others keep one.
  loaded.clear();
}

const ContainerGradient& Source::Gradients() {
  return GradientsNamed("ContainerGradient");
}
const ContainerColor& Source::Colors() {
  return ColorsNamed("ContainerColor");
}
const ContainerSprite& Source::Icons() {
  return Load<std::string>("ContainerSprite_Icons", ReadStringItem);
}
const ContainerMaterial& Source::Materials() {
  return Load<Material>("ContainerMaterial", ReadMaterialItem);
}
const ContainerAudioClip& Source::AudioClips() {
  return Load<std::string>("ContainerAudioSounds", ReadStringItem);
}
const ContainerAudioClip& Source::AudioMusic() {
  return Load<std::string>("ContainerAudioMusic", ReadStringItem);
}
const ContainerColor& Source::ColorsNamed(const std::string& r) {
  return Load<Rgba>(r, ReadColorItem);
}
const ContainerGradient& Source::GradientsNamed(const std::string& r) {
  return Load<Gradient>(r, ReadGradientItem);
}

void ColorManager::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  texBack = s.Strings("texBack");
  colorPresets = s.Strings("colorPresets");
  gradientPresets = s.Strings("gradientPresets");
  build.RefComponent<Image>(s, "imBackGr", &imBackGr);
}

void ColorManager::Awake() {
  if (instance_ && instance_ != this) {
    // A second manager removes its own node and leaves the first in place. OnDestroy compares
    // pointers for the same reason: the end of the duplicate must not clear the first.
    engine().Destroy(node());
    return;
  }
  instance_ = this;
}

void ColorManager::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

const ContainerColor& ColorManager::GetColorPreset(int id) const {
  // Static, so that the reference returned for a bad id stays valid after the call.
  static const ContainerColor empty;
  if (id < 0 || static_cast<size_t>(id) >= colorPresets.size()) return empty;
  return Source::ColorsNamed(colorPresets[static_cast<size_t>(id)]);
}

const ContainerGradient& ColorManager::GetGradientPreset(int id) const {
  static const ContainerGradient empty;
  if (id < 0 || static_cast<size_t>(id) >= gradientPresets.size()) return empty;
  return Source::GradientsNamed(gradientPresets[static_cast<size_t>(id)]);
}

void ColorManager::SetMidIndex(int index) {
  const int count = std::max<int>(1, static_cast<int>(colorPresets.size()));
  midIndex_ = index;
  // Previous, current and next, wrapping at the ends: with 4 presets, index 0 gives {3, 0, 1} and
  // index 3 gives {2, 3, 0}. With no presets count is 1, and index 0 gives {0, 0, 0}.
  indexes_ = {index == 0 ? count - 1 : index - 1, index, index == count - 1 ? 0 : index + 1};
  colors0_ = &GetColorPreset(midIndex_);
  if (imBackGr && index >= 0 && static_cast<size_t>(index) < texBack.size()) {
    imBackGr->material.textures["_Tex0"] = texBack[static_cast<size_t>(index)];
  }
  Preferences::Instance().SetInt("StageKey", midIndex_);
  // Comes last, so that listeners already find the new colours and the saved index.
  OnColorChange.Invoke();
}

void ColorManager::AnimDoubleSide(float t) {
  // A positive t brings in the previous preset, zero or a negative one the next. Only the size of
  // t goes to the material, since the choice of texture has already settled the side.
  int neighbour = t > 0 ? indexes_[0] : indexes_[2];
  colors1_ = &GetColorPreset(neighbour);
  if (imBackGr) {
    if (neighbour >= 0 && static_cast<size_t>(neighbour) < texBack.size()) {
      imBackGr->material.textures["_Tex1"] = texBack[static_cast<size_t>(neighbour)];
    }
    imBackGr->material.floats["_Dist0"] = std::fabs(t);
  }
}

Rgba ColorManager::GetColor0(int index) const {
  return colors0_ && index >= 0 && index < colors0_->Length() ? colors0_->GetByIndex(index) : kGrey;
}

Rgba ColorManager::GetColor1(int index) const {
  return colors1_ && index >= 0 && index < colors1_->Length() ? colors1_->GetByIndex(index) : kGrey;
}

// Runs from the current preset's colour at progress 0 to the neighbour's at 1, with a slow start.
// AnimDoubleSide picks that neighbour; before its first call the far end is grey.
Rgba ColorManager::GetLerpColor(int index, float progress) const {
  return MathHelper::LerpWithFunction(GetColor0(index), GetColor1(index), progress, EasingFunction::QuadIn);
}

void ImageSubGroup::ChangeGradient(const Gradient& gradient) {
  for (Image* i : imageGradients) {
    if (i) i->SetGradient(gradient);
  }
}

void ImageSubGroup::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  build.RefComponents<Image>(s, "imageGradients", &imageGradients);
}

void RegisterStyleComponents() {
  ComponentRegistry::Register("ColorManager", [] { return std::make_unique<ColorManager>(); });
  ComponentRegistry::Register("ImageSubGroup", [] { return std::make_unique<ImageSubGroup>(); });
}

}  // namespace strilka

/*
 * Supplies the components of the first scenes: a loader that brings in the main scene and then
 * drops the start scene, and a trial screen with a press counter and a list filled from a prefab.
 */
#include "shell/placeholder.h"

#include "platform/engine.h"
#include "platform/scene_file.h"

namespace strilka {

void RegisterShellComponents() {
  ComponentRegistry::Register("InitLoader", [] { return std::make_unique<InitLoader>(); });
  ComponentRegistry::Register("PlaceholderScreen", [] { return std::make_unique<PlaceholderScreen>(); });
}

void InitLoader::Start() {
  StartRoutine(LoadMain());
}

Routine InitLoader::LoadMain() {
  co_await WaitForEndOfFrame();
  auto load = engine().LoadSceneAsync(1, true);
  co_await WaitUntil([load] { return load->isDone; });
  co_await WaitForEndOfFrame();
  // Has to be set before the unload, after which this object may be gone.
  done_ = true;
  // The start scene goes, and this routine with it.
  engine().UnloadSceneAsync(0);
}

void PlaceholderScreen::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  build.RefComponent<Text>(s, "counter", &counter);
  build.RefComponent<Button>(s, "button", &button);
  build.RefNode(s, "listContent", &listContent);
  itemPrefab = s.String("itemPrefab", itemPrefab);
  itemCount = s.Int("itemCount", itemCount);
}

void PlaceholderScreen::Start() {
  if (button) {
    button->onClick.Add([this] {
      // The press counts even where the button has no animator or the screen has no counter text.
      ++presses_;
      if (auto* bounce = button->node().GetComponent<TriggerAnimator>()) bounce->SetTrigger("Play");
      if (counter) counter->SetText("Натиснуто: " + std::to_string(presses_));
    });
  }
  if (listContent && engine().sceneLibrary()) {
    // Counts from 1, so node Item1 carries label number 1, and so on up to itemCount; a count of 0
    // or less adds no rows.
    for (int i = 1; i <= itemCount; ++i) {
      Node& item = engine().sceneLibrary()->Instantiate(engine(), itemPrefab, *listContent);
      item.name = "Item" + std::to_string(i);
      if (Text* label = item.Find("Label") ? item.Find("Label")->GetComponent<Text>() : nullptr) {
        label->SetText("Кросворд " + std::to_string(i));
      }
    }
  }
}

}  // namespace strilka

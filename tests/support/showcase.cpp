/*
 * Brings in the showcase's main scene and runs a screen that puts widgets, the item pool and the
 * delayed invoker to use. RegisterShowcaseComponents adds the component types to the registry
 * under their names. The loader's routine loads scene 1, then drops scene 0. The screen's Start
 * wires the button, fills the list from the pool and plays the panels in; a press goes from the
 * click handler through the invoker to the counter's text.
 */
#include "support/showcase.h"

#include "anim/anim_seq.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "registry/components.h"
#include "runtime/audio_manager.h"
#include "runtime/invoker.h"
#include "runtime/pool.h"

namespace strilka {

void InitLoader::Start() {
  StartRoutine(LoadMain());
}

Routine InitLoader::LoadMain() {
  co_await WaitForEndOfFrame();
  auto load = engine().LoadSceneAsync(1, true);
  co_await WaitUntil([load] { return load->isDone; });
  co_await WaitForEndOfFrame();
  done_ = true;
  // The start scene goes, and this routine with it.
  engine().UnloadSceneAsync(0);
}

void ListItem::RegisterItem(int count) {
  // The first registration sets up the pool, with this item's node and count; while that pool
  // exists, later calls change nothing.
  if (!PoolOf<ListItem>::Exists()) PoolOf<ListItem>::Setup(node(), count);
}

void ListItem::ResetItem() {
  SetLabel("");
}

void ListItem::SetLabel(const std::string& text) {
  if (Node* label = node().Find("Label")) {
    if (auto* t = label->GetComponent<Text>()) t->SetText(text);
  }
}

void PlaceholderScreen::DeclareProperties(Props<PlaceholderScreen>& p) {
  p.Base<Component>();
  p.Add("counter", &PlaceholderScreen::counter);
  p.Add("button", &PlaceholderScreen::button);
  p.Add("listContent", &PlaceholderScreen::listContent);
  p.Add("itemPrefab", &PlaceholderScreen::itemPrefab);
  p.Add("itemCount", &PlaceholderScreen::itemCount, Range{0, 10000});
  p.Add("labelDelay", &PlaceholderScreen::labelDelay, Range{0, 60});
  p.Add("intro", &PlaceholderScreen::intro);
}

void PlaceholderScreen::Start() {
  // Until the navigation's start-up exists in this scene, the screen starts the music itself.
  if (AudioManager* audio = AudioManager::Instance()) audio->MusicStart();
  if (button) {
    button->onClick.Add([this] {
      ++presses_;
      AudioManager::Play("click3", 1);
      if (auto* bounce = button->node().GetComponent<TriggerAnimator>()) bounce->SetTrigger("Play");
      // Copied per press: two presses within labelDelay show 1 and then 2, where reading presses_
      // later would show 2 twice.
      int shown = presses_;
      // The action may run after the screen is gone, so the weak handle is tested before
      // `counter`, a member of this screen, is read.
      auto show = [this, shown, alive = node().Weak()] {
        if (alive && counter) counter->SetText("Натиснуто: " + std::to_string(shown));
      };
      if (Invoker* invoker = Invoker::Instance()) {
        invoker->DelayAction(show, labelDelay);
      } else {
        show();
      }
    });
  }
  if (listContent) {
    for (int i = 1; i <= itemCount; ++i) {
      ListItem* item = PoolOf<ListItem>::Get(listContent);
      if (!item) break;
      item->node().name = "Item" + std::to_string(i);
      item->SetLabel("Кросворд " + std::to_string(i));
    }
  }
  if (intro) {
    // From the hidden state, so the panels come in.
    for (AnimSeq* seq : intro->animSeqs)
      seq->ResetAnim(PlayAnimType::Out);
    intro->PlayAnim(PlayAnimType::In, nullptr);
  }
}

void RegisterShowcaseComponents() {
  static const bool done = [] {
    RegisterAllComponents();
    using R = ComponentRegistry;
    R::Add<InitLoader>("InitLoader");
    R::Add<PlaceholderScreen>("PlaceholderScreen");
    R::Add<ListItem>("ListItem");
    R::Add<PlaceholderMainScreen>("PlaceholderMainScreen");
    return true;
  }();
  (void)done;
}

}  // namespace strilka

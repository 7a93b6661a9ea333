/*
 * Scrolls several copies of one title leftwards as an endless band and keeps the title in step
 * with the colour index and the language. Start collects the label nodes and subscribes Retitle to
 * both changes; Update moves one offset, pos, and places each label from it. The step between
 * labels comes from the front label's width alone, so the copies must be equally wide.
 */
#include "screens/moving_string.h"

#include <algorithm>

#include "model/text_helper.h"
#include "platform/core/engine.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "runtime/containers.h"

namespace strilka {

void MovingString::DeclareProperties(Props<MovingString>& p) {
  p.Base<Component>();
  p.Add("update", &MovingString::update);
  p.Add("texts", &MovingString::texts);
  p.Add("speed", &MovingString::speed, Range{0, 10000});
  p.Add("spacing", &MovingString::spacing, Range{0, 10000});
}

void MovingString::Start() {
  rects.clear();
  for (Text* t : texts) {
    if (t) rects.push_back(&t->node());
  }
  pos = spacing;
  if (ColorManager* colors = ColorManager::Instance())
    subscription_ = colors->OnColorChange.Add([this] { Retitle(); });
  languageSubscription_ = Progress::OnSelectLanguege.Add([this] { Retitle(); });
  Retitle();
}

void MovingString::OnDestroy() {
  // The manager is looked up again, since it may be gone by now.
  if (ColorManager* colors = ColorManager::Instance(); colors && subscription_)
    colors->OnColorChange.Remove(subscription_);
  subscription_ = 0;
  if (languageSubscription_) Progress::OnSelectLanguege.Remove(languageSubscription_);
  languageSubscription_ = 0;
}

std::string MovingString::Title(const std::optional<std::string>& trackId) {
  // The track's own name in the language in play; a track without one shows nothing, never its id.
  if (!trackId || trackId->empty()) return "";
  const std::string id = "MUSIC." + *trackId;
  const auto& items = Source::Localization().items;
  if (std::none_of(items.begin(), items.end(), [&](const auto& i) { return i.Id == id; })) return "";
  const std::string name = TextHelper::Localize(id);
  return name.empty() ? "" : "\u266A  " + name;
}

void MovingString::Retitle() {
  ColorManager* colors = ColorManager::Instance();
  std::optional<std::string> id = colors ? Source::AudioMusic().GetIdByIndex(colors->Index()) : std::nullopt;
  const std::string title = Title(id);
  for (Text* t : texts) {
    if (t) t->SetText(title);
  }
}

void MovingString::Update() {
  if (!update || rects.empty()) return;
  pos -= speed * static_cast<float>(engine().deltaTime());
  const float w = rects.front()->rect.Size().x;
  // With w = 200 and spacing = 80 the wrap comes below -280: at -281 the second label stands at
  // -1, pos becomes -1 and that label moves to the front, so nothing jumps on screen.
  if (pos < -w - spacing) {
    pos += w + spacing;
    std::rotate(rects.begin(), rects.begin() + 1, rects.end());
  }
  for (size_t i = 0; i < rects.size(); ++i)
    rects[i]->rect.anchoredPosition = {pos + (w + spacing) * static_cast<float>(i), 0};
}

}  // namespace strilka

/*
 * Looks up interface texts by id in the current language and keeps labels in step with it. Install
 * hands the lookup to TextHelper and to the ad overlay; labels and stage titles then ask
 * TextHelper, so Install has to come first for their texts to be found here. A label refreshes
 * itself at start and again whenever the language event fires.
 */
#include "screens/localization.h"

#include <cctype>
#include <mutex>
#include <set>

#include "model/text_helper.h"
#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/core/engine.h"
#include "platform/services/device.h"
#include "platform/ui/ad_overlay.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "runtime/containers.h"

namespace strilka {
namespace {

std::mutex reportedMutex;
std::set<std::string, std::less<>>& Reported() {
  static std::set<std::string, std::less<>> reported;
  return reported;
}
// Forgets the reported ids on a process reset, so an id still lacking afterwards is logged again.
const bool kReset = ProcessState::OnReset([] {
  std::lock_guard lock(reportedMutex);
  Reported().clear();
});

}  // namespace

std::string Localization::Localize(std::string_view id) {
  const ContainerLocalization& texts = Source::Localization();
  if (const LocalizedText* found = texts.Find(id)) return found->Get(Progress::Language);
  {
    std::lock_guard lock(reportedMutex);
    // The insert succeeds just for a new id, so repeated refreshes of one label don't flood the
    // log.
    if (Reported().insert(std::string(id)).second)
      engine_log::Error("[TextHelper] [Localize] : no text \"" + std::string(id) + "\"");
  }
  return texts.defaultItem.Get(Progress::Language);
}

void Localization::Install() {
  TextHelper::SetLocalizer([](std::string_view id) { return Localize(id); });
  AdOverlay::SetTextSource([] {
    return AdOverlay::Texts{Localize("AD"), Localize("AD.CLOSE"), Localize("AD.SKIP"),
                            Localize("AD.CAPTION")};
  });
}

void LocalizeText::DeclareProperties(Props<LocalizeText>& p) {
  p.Base<Component>();
  p.Add("text", &LocalizeText::text);
  p.Add("id", &LocalizeText::id);
}

void LocalizeText::Start() {
  if (!text) text = node().GetComponent<Text>();
  Refresh();
  subscription_ = Progress::OnSelectLanguege.Add([this] { Refresh(); });
}

void LocalizeText::OnDestroy() {
  // The callback holds this, so it must go before the component does; 0 stands for no
  // subscription.
  if (subscription_) Progress::OnSelectLanguege.Remove(subscription_);
  subscription_ = 0;
}

void LocalizeText::Refresh() {
  if (text) text->SetText(TextHelper::Localize(id));
}

std::string Localization::StageTitle(Stage stage) {
  std::string id(StageName(stage));
  for (char& c : id)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return TextHelper::Localize(id);
}

}  // namespace strilka

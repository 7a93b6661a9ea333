/*
 * Shows a one-time hint overlay and records each hint shown as a bit in the Tutor setting. Callers
 * use the static Offer, which passes the request to the live instance; TryShow then fills the
 * labels, picks the panel, activates the node and starts the Hint coroutine. That coroutine and
 * the button meet in the wait flag: the coroutine raises it and sleeps until a click or the end of
 * the out-animation lowers it.
 */
#include "screens/message_manager.h"

#include "anim/anim_seq.h"
#include "model/text_helper.h"
#include "platform/core/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "runtime/settings.h"

namespace strilka {
namespace {

// These strings must equal the node names of the panels in goTutor, since TryShow picks the panel
// by comparing them.
const char* NameOf(TutorId id) {
  switch (id) {
    case TutorId::FILE:
      return "FILE";
    case TutorId::CROSS:
      return "CROSS";
    case TutorId::INPUT:
      return "INPUT";
  }
  return "";
}

}  // namespace

void MessageManager::DeclareProperties(Props<MessageManager>& p) {
  p.Base<Component>();
  p.Add("button", &MessageManager::button);
  p.Add("goTutor", &MessageManager::goTutor);
  p.Add("seqTutor", &MessageManager::seqTutor);
  p.Add("textB", &MessageManager::textB);
  p.Add("textFILE", &MessageManager::textFILE);
  p.Add("textCROSS", &MessageManager::textCROSS);
  p.Add("textINPUT", &MessageManager::textINPUT);
  p.Add("textINPUT1", &MessageManager::textINPUT1);
  p.Add("textINPUT2", &MessageManager::textINPUT2);
  p.Add("textINPUT3", &MessageManager::textINPUT3);
}

void MessageManager::Awake() {
  if (!instance_) instance_ = this;
  Init();
}

void MessageManager::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

bool MessageManager::GetState(TutorId id) {
  return (Settings::Tutor().Value() & static_cast<int>(id)) != 0;
}

void MessageManager::SetState(TutorId id) {
  // The other bits survive: with FILE (1) stored, adding CROSS (2) gives 3.
  Settings::Tutor().SetValue(Settings::Tutor().Value() | static_cast<int>(id));
}

void MessageManager::Offer(TutorId id) {
  if (instance_) instance_->TryShow(id);
}

void MessageManager::Init() {
  if (button) {
    button->onClick.RemoveAll();
    button->onClick.Add([this] { wait = false; });
  }
  if (seqTutor) seqTutor->ResetAnim(PlayAnimType::Out);
  node().SetActive(false);
}

void MessageManager::TryShow(TutorId id) {
  if (GetState(id)) return;
  struct Label {
    Text* text;
    const char* id;
  };
  for (const Label& l :
       {Label{textB, "TUTOR.B"}, Label{textFILE, "TUTOR.FILE"}, Label{textCROSS, "TUTOR.CROSS"},
        Label{textINPUT, "TUTOR.INPUT"}, Label{textINPUT1, "TUTOR.INPUT1"}, Label{textINPUT2, "TUTOR.INPUT2"},
        Label{textINPUT3, "TUTOR.INPUT3"}}) {
    if (l.text) l.text->SetText(TextHelper::Localize(l.id));
  }
  for (Node* panel : goTutor) {
    if (panel) panel->SetActive(panel->name == NameOf(id));
  }
  node().SetActive(true);
  StartRoutine(Hint(0.2));
  // Shown from now on, even if the game closes before the player dismisses it.
  SetState(id);
}

void MessageManager::Close() {
  // Stopped before wait is lowered, or the suspended Hint would carry on into its out-animation.
  StopAllRoutines();
  wait = false;
  if (seqTutor) seqTutor->ResetAnim(PlayAnimType::Out);
  node().SetActive(false);
}

Routine MessageManager::Hint(double delay) {
  if (delay > 0) co_await WaitSeconds(delay);
  // Raised after the delay, so a click during it does not dismiss the hint.
  wait = true;
  if (seqTutor) seqTutor->PlayAnim(PlayAnimType::In, nullptr);
  co_await WaitWhile([this] { return wait; });
  // Raised before PlayAnim, so a callback that fires at once is not overwritten.
  wait = true;
  if (seqTutor)
    seqTutor->PlayAnim(PlayAnimType::Out, [this] { wait = false; });
  else
    wait = false;
  co_await WaitWhile([this] { return wait; });
  node().SetActive(false);
}

}  // namespace strilka

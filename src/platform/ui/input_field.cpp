/*
 * Edits a string from polled input and mirrors it into the text and placeholder widgets. While the
 * field is focused, Update turns typed text and Backspace into SetText calls, and Enter or a press
 * outside into Focus(false). SetText and Focus signal only real changes.
 */
#include "platform/ui/input_field.h"

#include "platform/base/text.h"
#include "platform/core/engine.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"

namespace strilka {

void InputField::DeclareProperties(Props<InputField>& p) {
  p.Base<Component>();
  p.Add("text", [](InputField& f) -> std::string& { return f.text_; });
  p.Add("characterLimit", &InputField::characterLimit, Range{0, 100000});
  p.Add("interactable", &InputField::interactable);
  p.Add("textComponent", &InputField::textComponent);
  p.Add("placeholder", &InputField::placeholder);
}

void InputField::SetText(std::string t) {
  if (characterLimit > 0) {
    std::u16string units = text::Utf8ToUtf16(t);
    if (units.size() > static_cast<size_t>(characterLimit)) units.resize(static_cast<size_t>(characterLimit));
    t = text::Utf16ToUtf8(units);
  }
  // The limit is applied first, so typing into a full field ends here: with a limit of 3, "abc"
  // plus "d" is cut back to "abc" and nothing is signalled.
  if (t == text_) return;
  text_ = std::move(t);
  Show();
  onValueChanged.Invoke(text_);
}

void InputField::Focus(bool on) {
  // Enter and an outside press in one frame both call Focus(false); this guard keeps onEndEdit to
  // one call.
  if (focused_ == on) return;
  focused_ = on;
  if (!on) onEndEdit.Invoke(text_);
  if (on) onSelect.Invoke();
}

void InputField::Show() {
  if (textComponent) textComponent->SetText(text_);
  if (placeholder) placeholder->SetEnabled(text_.empty());
}

void InputField::Update() {
  Show();
  if (!focused_) return;
  Input& in = engine().input();
  if (!in.TypedText().empty()) SetText(text_ + in.TypedText());
  if (in.KeyPressed(Key::Backspace) && !text_.empty()) {
    std::u16string units = text::Utf8ToUtf16(text_);
    units.pop_back();
    // A character outside the basic plane is two units: for D83D DE00 the first pop takes DE00,
    // this one D83D.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
    SetText(text::Utf16ToUtf8(units));
  }
  if (in.KeyPressed(Key::Enter)) Focus(false);
  // A press anywhere else ends the edit.
  if (in.PointerDown()) {
    Affine inverse;
    Vec2 world;
    Affine toWorld;
    engine().WorldToPixels().Invert(toWorld);
    world = toWorld.Apply(in.PointerPosition());
    if (node().rect.localToWorld.Invert(inverse) && !node().rect.rect.Contains(inverse.Apply(world)))
      Focus(false);
  }
}

}  // namespace strilka

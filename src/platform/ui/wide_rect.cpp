/*
 * Switches a node's rectangle between its own entries and the wide ones when the parent's shape
 * crosses the threshold, saving on the way in and restoring on the way out.
 */
#include "platform/ui/wide_rect.h"

namespace strilka {

void WideRect::DeclareProperties(Props<WideRect>& p) {
  p.Base<Component>();
  p.Add("anchorMin", &WideRect::anchorMin);
  p.Add("anchorMax", &WideRect::anchorMax);
  p.Add("pivot", &WideRect::pivot);
  p.Add("pos", &WideRect::pos);
  p.Add("size", &WideRect::size);
}

void WideRect::BeforeLayout(Vec2 parentSize) {
  const bool wide = Wide(parentSize);
  if (wide == wide_) return;
  // Only at a change of shape: animations that move the node in between keep their effect.
  wide_ = wide;
  RectTransform& r = node().rect;
  if (!wide) {
    r.anchorMin = narrow_.anchorMin;
    r.anchorMax = narrow_.anchorMax;
    r.pivot = narrow_.pivot;
    r.anchoredPosition = narrow_.anchoredPosition;
    r.sizeDelta = narrow_.sizeDelta;
    return;
  }
  // The save must come before the overrides: the narrow branch restores from it, with values as
  // they stand now.
  narrow_ = r;
  if (SettingGiven("anchorMin")) r.anchorMin = anchorMin;
  if (SettingGiven("anchorMax")) r.anchorMax = anchorMax;
  if (SettingGiven("pivot")) r.pivot = pivot;
  if (SettingGiven("pos")) r.anchoredPosition = pos;
  if (SettingGiven("size")) r.sizeDelta = size;
}

}  // namespace strilka

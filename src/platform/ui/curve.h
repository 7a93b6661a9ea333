#pragma once

// An authored curve: keys of (time, value), smoothed or straight between them.

#include <vector>

#include "platform/core/properties.h"

namespace strilka {

struct CurveKey {
  float time = 0;
  float value = 0;
  static void DeclareProperties(Props<CurveKey>& p);
};

struct Curve {
  std::vector<CurveKey> keys;  // in time order: call Sort() after reading them
  bool smooth = true;          // ease in and out of each key rather than run straight

  // The value at `t`; before the first key the first value, after the last the last; no keys: t itself.
  float Evaluate(float t) const;
  void Sort();
  static void DeclareProperties(Props<Curve>& p);
};

}  // namespace strilka

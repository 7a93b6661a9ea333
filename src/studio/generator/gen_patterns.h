#pragma once

// The workbench's patterns: the board's layout saved under a name in the board size's pattern file (the
// one `generate --save-pattern` writes), and a saved layout laid back onto the board.

#include <functional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "tools/generator/pattern.h"

namespace strilka::Generator {

class GenManager;

class PatternManager {
 public:
  std::string Name;
  bool CanOverride = false;
  std::vector<Pattern> Patterns;

  // The file of a board size; the content root's "Generator/[P] WxH.txt" unless told otherwise.
  std::function<std::string(Vec2i)> fileOf;
  std::function<void(const std::string&)> onError, onInfo;

  explicit PatternManager(GenManager& manager);

  // Reads the file of the board's size; a missing file keeps the collection. A damaged one is reported
  // and not written over until it reads again.
  void LoadFile();
  bool SaveFile();
  // Saves the board's layout under Name (replacing a pattern of that name only with CanOverride).
  bool Add();
  // Lays the first pattern named Name onto the board.
  bool Load();
  // The names of the board size's patterns, in file order.
  std::vector<std::string> Names();

 private:
  bool AddNew();
  bool AddOverride(Pattern& p);
  // The collection follows the board: read again when the board's size is not the one it was read for.
  void Follow();
  void Error(const std::string& message) const;

  GenManager& manager_;
  Vec2i loadedSize_{-1, -1};
  bool damaged_ = false;
};

}  // namespace strilka::Generator

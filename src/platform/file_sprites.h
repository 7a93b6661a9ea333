#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/fonts.h"

namespace strilka {

// Sprites as PNG files of a folder (assets/sprites/<name>.png), decoded on first use.
class FileSprites : public SpriteLibrary {
 public:
  explicit FileSprites(std::string folder) : folder_(std::move(folder)) {}
  TextureId Texture(Painter& painter, const std::string& name) override;

 private:
  std::string folder_;
  std::map<std::string, TextureId> loaded_;
  std::set<std::string> missing_;
};

}  // namespace strilka

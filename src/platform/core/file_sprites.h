#pragma once

// Sprites as PNG files of the asset folders, decoded into textures on first use.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/fonts.h"

namespace strilka {

// Sprites as PNG files of a folder (assets/sprites/<name>.png), decoded on first use.
class FileSprites : public SpriteLibrary {
 public:
  explicit FileSprites(std::string folder) : folders_{std::move(folder)} {}
  // The first folder that has the picture wins.
  explicit FileSprites(std::vector<std::string> folders) : folders_(std::move(folders)) {}
  TextureId Texture(Painter& painter, const std::string& name) override;
  const std::vector<std::string>& folders() const { return folders_; }

 private:
  std::vector<std::string> folders_;
  std::map<std::string, TextureId> loaded_;
  std::set<std::string> missing_;
};

}  // namespace strilka

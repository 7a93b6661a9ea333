/*
 * Turns a sprite name into a texture by trying each folder in turn and decoding the first PNG
 * found. Both outcomes are kept by name, in `loaded_` or `missing_`, so a name costs one search
 * and logs at most one error.
 */
#include "platform/core/file_sprites.h"

#include <filesystem>

#include "platform/base/log.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"

namespace strilka {

TextureId FileSprites::Texture(Painter& painter, const std::string& name) {
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  if (missing_.contains(name)) return 0;
  // Names come from authored data; keep them inside the folder.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
    missing_.insert(name);
    engine_log::Error("sprite name \"" + name + "\" is not a plain name");
    return 0;
  }
  std::string problem;
  for (const std::string& folder : folders_) {
    std::string file = folder + "/" + name + ".png";
    if (!std::filesystem::exists(file)) continue;
    try {
      png::Image image = png::Decode(files::ReadBytes(file));
      TextureId id = painter.CreateTexture(image.width, image.height, image.rgba.data());
      loaded_[name] = id;
      return id;
    } catch (const std::exception& e) {
      problem = e.what();
      // A file that exists but fails to decode ends the search: later folders are not tried, and
      // the name counts as missing.
      break;
    }
  }
  missing_.insert(name);
  engine_log::Error("sprite \"" + name + "\" is missing" +
                    (problem.empty() ? std::string() : ": " + problem));
  return 0;
}

}  // namespace strilka

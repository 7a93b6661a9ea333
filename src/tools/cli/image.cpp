/*
 * Reads a picture from a file, resizes it in memory and writes it out as PNG. ReadPicture is the
 * shared way in: it turns a decoding error into a Failure that starts with the path. ImageScale
 * checks its arguments before it reads anything, then scales, encodes and writes.
 */
#include "tools/cli/image.h"

#include <algorithm>

#include "model/converter.h"
#include "model/texture_helper.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"
#include "tools/cli/args.h"

namespace strilka::cli {

const char* const kImageScaleHelp =
    "usage: strilka-tools image scale IN.png OUT.png --size N [--point]\n"
    "\n"
    "Rescales so that the longer side becomes N pixels (bilinear; --point samples the nearest pixel).\n";

Picture ReadPicture(const std::string& path, const std::string& name) {
  std::vector<uint8_t> bytes = ReadInputFile(path);
  try {
    Picture p = Converter::BytesToSprite(bytes, false);
    p.name = name;
    return p;
  } catch (const ConvertError& e) {
    throw Failure(path + ": " + e.what());
  }
}

int ImageScale(const Args& args) {
  args.ExpectPositionals(2, "strilka-tools image scale IN.png OUT.png --size N [--point]");
  // No larger than a picture the game and the tools can read back.
  const int limit = static_cast<int>(std::min(png::GetLimits().maxWidth, png::GetLimits().maxHeight));
  // The longer side may be either width or height, so the smaller of the two limits is the bound.
  int size = ParseInt(args.Required("--size"), "--size", 1, limit);
  Picture picture = ReadPicture(args.Positionals()[0], "");
  TextureHelper::Scale(picture, size, !args.Flag("--point"));
  try {
    files::WriteAtomic(args.Positionals()[1],
                       png::Encode(png::Image{picture.width, picture.height, picture.rgba}));
  } catch (const std::exception& e) {
    throw Failure(e.what());
  }
  return 0;
}

}  // namespace strilka::cli

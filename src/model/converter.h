#pragma once

// Records to and from object-stream bytes and JSON, at once or on a worker task.

#include <cstdint>
#include <future>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/cross_file.h"
#include "platform/formats/object_stream.h"
#include "platform/formats/picture.h"

namespace strilka {

// Raised for a record that cannot be converted: a damaged stream, a stream holding another record,
// or JSON that does not parse or does not fit the record.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a stream of records of kind T may hold at most; each kind of file can say so (a crossword does).
template <class T>
nrbf::ReadLimits StreamLimits(nrbf::Tag<T>) {
  return {};
}

struct Crossword;

struct Converter {
  // All the pictures of one crossword decode to at most this many pixels together (the board shows a
  // few pictures of 512 × 512); pictures past it become pictures without pixels.
  static constexpr uint64_t kMaxCrosswordPixels = 16ull * 1024 * 1024;
  static constexpr size_t kDecodeThreads = 4;
  // Whether a picture still fits the crossword's budget after those counted in `total` (judged from its
  // header); when it does, its pixels are added to `total`.
  static bool FitsPixelBudget(const ByteAsset& picture, uint64_t& total);
  template <class T>
  static std::vector<uint8_t> ToBytes(const T& data) {
    return nrbf::Write(ToGraph(data));
  }

  template <class T>
  static T FromBytes(std::span<const uint8_t> data) {
    try {
      return FromGraph(nrbf::Read(data, StreamLimits(nrbf::Tag<T>{})), nrbf::Tag<T>{});
    } catch (const nrbf::StreamError& e) {
      throw ConvertError(e.what());
    }
  }

  // A crossword file read whole: the pictures' bytes are not copied out of it (nor, with `firstText`,
  // a long first text: see ReadCrossFile).
  static Cross CrossFromBytes(const SharedBytes& file, std::string_view* firstText = nullptr) {
    try {
      return ReadCrossFile(file, firstText);
    } catch (const nrbf::StreamError& e) {
      throw ConvertError(e.what());
    }
  }

  template <class T>
  static std::vector<T> FromBytes(const std::vector<std::vector<uint8_t>>& data) {
    std::vector<T> out;
    out.reserve(data.size());
    for (const auto& d : data)
      out.push_back(FromBytes<T>(d));
    return out;
  }

  // Decodes on a worker thread; the future holds the record or the error.
  template <class T>
  static std::future<T> FromBytesAsync(std::vector<uint8_t> data) {
    return std::async(std::launch::async, [bytes = std::move(data)] { return FromBytes<T>(bytes); });
  }

  // The JSON object mapping: members in declaration order, no white space. Defined for the model's
  // records (crossword, catalogue records) in converter.cpp.
  template <class T>
  static std::string ToJson(const T& data);
  template <class T>
  static T FromJson(std::string_view json);
  // A crossword's JSON through the parsed tree, as every other record is read: the same answers as
  // FromJson<Crossword>, which reads the text straight into the record (the tests hold them together).
  static Crossword CrosswordFromTree(std::string_view json);
  template <class T>
  static std::vector<T> FromJson(const std::vector<std::string>& json) {
    std::vector<T> out;
    out.reserve(json.size());
    for (const auto& j : json)
      out.push_back(FromJson<T>(j));
    return out;
  }
  // {"array":[…]}
  template <class T>
  static std::string ToJsonArray(const std::vector<T>& array);
  template <class T>
  static std::vector<T> FromJsonArray(std::string_view json);

  // Decodes PNG bytes; with `scale`, a picture larger than 512 pixels on a side is rescaled (bilinear)
  // so that its longer side is 512. Throws ConvertError for data that is not a usable PNG.
  static Picture BytesToSprite(std::span<const uint8_t> data, bool scale);
  // Every picture-type asset, decoded and named after it; undecodable data gives a picture without pixels.
  static std::vector<Picture> ByteAssetsToSprites(const std::vector<ByteAsset>& assets);
  static std::optional<Picture> ByteAssetToTexture(const ByteAsset& asset);
  static std::vector<Picture> ByteAssetToTextures(const std::vector<ByteAsset>& assets);
  // Pictures with pixels become assets of the picture type holding their PNG encoding.
  static std::vector<ByteAsset> SpritesToByteAssets(const std::vector<Picture>& pictures);
  static std::vector<ByteAsset> TexturesToByteAssets(const std::vector<Picture>& images);

  static constexpr uint32_t kSpriteMaxSide = 512;
};

}  // namespace strilka

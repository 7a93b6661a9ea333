#include "model/converter.h"

#include <atomic>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "model/crossword.h"
#include "model/pack.h"
#include "model/stream_names.h"
#include "model/texture_helper.h"
#include "platform/base/text.h"
#include "platform/formats/png.h"

namespace strilka {
namespace {

using Json = nlohmann::ordered_json;  // writing: members in declaration order
using JsonIn = nlohmann::json;        // reading: member order does not matter, and lookups are faster

// Reading is lenient the way the object mapping is: a missing member keeps its default. A member of the
// wrong kind or out of range is an error, never a silent wrap-around.
template <class I>
I IntegerOf(const JsonIn& j, std::string_view key) {
  if (!j.is_number_integer()) throw ConvertError("JSON member " + std::string(key) + " is not an integer");
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<I>::max())) {
      throw ConvertError("JSON member " + std::string(key) + " is out of range");
    }
    return static_cast<I>(v);
  }
  auto v = j.get<int64_t>();
  if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
      v > static_cast<int64_t>(std::numeric_limits<I>::max())) {
    throw ConvertError("JSON member " + std::string(key) + " is out of range");
  }
  return static_cast<I>(v);
}

const JsonIn* Find(const JsonIn& j, std::string_view key) {
  if (!j.is_object())
    throw ConvertError("JSON value is not an object where " + std::string(key) + " was expected");
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

template <class I>
void ReadInt(const JsonIn& j, std::string_view key, I& out) {
  if (const JsonIn* v = Find(j, key)) out = IntegerOf<I>(*v, key);
}

template <class E>
void ReadEnum(const JsonIn& j, std::string_view key, E& out) {
  if (const JsonIn* v = Find(j, key)) out = static_cast<E>(IntegerOf<std::underlying_type_t<E>>(*v, key));
}

void ReadString(const JsonIn& j, std::string_view key, std::string& out) {
  if (const JsonIn* v = Find(j, key)) {
    if (!v->is_string()) throw ConvertError("JSON member " + std::string(key) + " is not a string");
    out = v->get<std::string>();
  }
}

const JsonIn* FindArray(const JsonIn& j, std::string_view key) {
  const JsonIn* v = Find(j, key);
  if (v && !v->is_array()) throw ConvertError("JSON member " + std::string(key) + " is not an array");
  return v;
}

template <class T, class Fn>
void ReadArray(const JsonIn& j, std::string_view key, std::vector<T>& out, Fn&& element) {
  if (const JsonIn* v = FindArray(j, key)) {
    out.clear();
    out.reserve(v->size());
    for (const auto& e : *v)
      out.push_back(element(e));
  }
}

// Records ↔ JSON. Members are written in declaration order.
Json Encode(const Vec2i& v) {
  return Json{{"x", v.x}, {"y", v.y}};
}
Vec2i DecodeVec2i(const JsonIn& j) {
  Vec2i v;
  ReadInt(j, "x", v.x);
  ReadInt(j, "y", v.y);
  return v;
}

Json Encode(const Letter& l) {
  return Json{{"position", Encode(l.position)}, {"value", static_cast<int>(l.value)}};
}
Letter DecodeLetter(const JsonIn& j) {
  Letter l;
  if (const JsonIn* p = Find(j, "position")) l.position = DecodeVec2i(*p);
  ReadInt(j, "value", l.value);
  return l;
}

Json Encode(const Question& q) {
  return Json{{"position", Encode(q.position)},
              {"size", Encode(q.size)},
              {"type", static_cast<int32_t>(q.type)},
              {"content", q.content}};
}
Question DecodeQuestion(const JsonIn& j) {
  Question q;
  if (const JsonIn* p = Find(j, "position")) q.position = DecodeVec2i(*p);
  if (const JsonIn* s = Find(j, "size")) q.size = DecodeVec2i(*s);
  ReadEnum(j, "type", q.type);
  ReadString(j, "content", q.content);
  return q;
}

Json Encode(const Word& w) {
  Json letters = Json::array();
  for (const auto& l : w.letters)
    letters.push_back(Encode(l));
  return Json{{"question", Encode(w.question)}, {"letters", std::move(letters)}};
}
Word DecodeWord(const JsonIn& j) {
  Word w;
  if (const JsonIn* q = Find(j, "question")) w.question = DecodeQuestion(*q);
  ReadArray(j, "letters", w.letters, DecodeLetter);
  return w;
}

Json Encode(const Crossword& c) {
  Json words = Json::array();
  for (const auto& w : c.words)
    words.push_back(Encode(w));
  return Json{{"name", c.name}, {"size", Encode(c.size)}, {"words", std::move(words)}};
}
Crossword Decode(const JsonIn& j, nrbf::Tag<Crossword>) {
  Crossword c;
  ReadString(j, "name", c.name);
  if (const JsonIn* s = Find(j, "size")) c.size = DecodeVec2i(*s);
  ReadArray(j, "words", c.words, DecodeWord);
  return c;
}

Json Encode(const InfoElement& e) {
  Json counts = Json::array();
  for (int32_t n : e.stageInfo)
    counts.push_back(n);
  return Json{{"language", static_cast<int>(e.language)}, {"stageInfo", std::move(counts)}};
}
InfoElement Decode(const JsonIn& j, nrbf::Tag<InfoElement>) {
  InfoElement e;
  ReadEnum(j, "language", e.language);
  if (const JsonIn* v = FindArray(j, "stageInfo")) {
    // Fewer counts leave the later stages empty; extra counts are ignored.
    for (size_t i = 0; i < e.stageInfo.size() && i < v->size(); ++i)
      e.stageInfo[i] = IntegerOf<int32_t>((*v)[i], "stageInfo");
  }
  return e;
}

Json Encode(const ColorByte& c) {
  return Json{{"R", c.R}, {"G", c.G}, {"B", c.B}, {"A", c.A}};
}
ColorByte DecodeColorByte(const JsonIn& j) {
  ColorByte c;
  ReadInt(j, "R", c.R);
  ReadInt(j, "G", c.G);
  ReadInt(j, "B", c.B);
  ReadInt(j, "A", c.A);
  return c;
}

Json Encode(const SubPack& s) {
  Json words = Json::array();
  for (uint8_t w : s.Words)
    words.push_back(w);
  Json difficulties = Json::array();
  for (Stage d : s.Difficulties)
    difficulties.push_back(static_cast<int>(d));
  return Json{{"CrossCount", s.CrossCount},
              {"Reward", s.Reward},
              {"Words", std::move(words)},
              {"Difficulties", std::move(difficulties)}};
}
SubPack DecodeSubPack(const JsonIn& j) {
  SubPack s;
  ReadInt(j, "CrossCount", s.CrossCount);
  ReadInt(j, "Reward", s.Reward);
  ReadArray(j, "Words", s.Words, [](const JsonIn& e) { return IntegerOf<uint8_t>(e, "Words"); });
  ReadArray(j, "Difficulties", s.Difficulties,
            [](const JsonIn& e) { return static_cast<Stage>(IntegerOf<uint8_t>(e, "Difficulties")); });
  return s;
}

Json Encode(const Pack& p) {
  Json colors = Json::array();
  for (const auto& c : p.Colors)
    colors.push_back(Encode(c));
  Json subPacks = Json::array();
  for (const auto& s : p.SubPacks)
    subPacks.push_back(Encode(s));
  return Json{{"Id", p.Id},
              {"Price", p.Price},
              {"Name", p.Name},
              {"Description", p.Description},
              {"Colors", std::move(colors)},
              {"SubPacks", std::move(subPacks)}};
}
Pack Decode(const JsonIn& j, nrbf::Tag<Pack>) {
  Pack p;
  ReadString(j, "Id", p.Id);
  ReadInt(j, "Price", p.Price);
  ReadString(j, "Name", p.Name);
  ReadString(j, "Description", p.Description);
  ReadArray(j, "Colors", p.Colors, DecodeColorByte);
  ReadArray(j, "SubPacks", p.SubPacks, DecodeSubPack);
  return p;
}

std::string Dump(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

JsonIn Parse(std::string_view text) {
  // A crossword nests a few levels deep; far deeper text is damage, refused before a tree is built.
  if (!text::JsonNestingWithin(text, 64)) throw ConvertError("invalid JSON: nested too deeply");
  try {
    return JsonIn::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    throw ConvertError(std::string("invalid JSON: ") + e.what());
  }
}

Picture Named(Picture p, const std::string& name) {
  p.name = name;
  return p;
}

Picture DecodeOrEmpty(const ByteAsset& asset) {
  try {
    return Named(Converter::BytesToSprite(asset.bytes, false), asset.name);
  } catch (const ConvertError&) {
    Picture empty;
    empty.name = asset.name;
    return empty;
  }
}

ByteAsset ToAsset(const Picture& picture) {
  png::Image image{picture.width, picture.height, picture.rgba};
  const StreamNames& names = GetStreamNames();
  return ByteAsset{picture.name, TypeRef{names.pictureType, 4, names.pictureModule}, png::Encode(image)};
}

}  // namespace

template <class T>
std::string Converter::ToJson(const T& data) {
  return Dump(Encode(data));
}

template <class T>
T Converter::FromJson(std::string_view json) {
  JsonIn j = Parse(json);
  if (!j.is_object()) throw ConvertError("JSON text is not an object");
  try {
    return Decode(j, nrbf::Tag<T>{});
  } catch (const Json::exception& e) {
    throw ConvertError(std::string("JSON does not fit the record: ") + e.what());
  }
}

template <class T>
std::string Converter::ToJsonArray(const std::vector<T>& array) {
  Json items = Json::array();
  for (const auto& e : array)
    items.push_back(Encode(e));
  return Dump(Json{{"array", std::move(items)}});
}

template <class T>
std::vector<T> Converter::FromJsonArray(std::string_view json) {
  JsonIn j = Parse(json);
  if (!j.is_object()) throw ConvertError("JSON text is not an object");
  std::vector<T> out;
  ReadArray(j, "array", out, [](const JsonIn& e) { return Decode(e, nrbf::Tag<T>{}); });
  return out;
}

template std::string Converter::ToJson<Crossword>(const Crossword&);
template Crossword Converter::FromJson<Crossword>(std::string_view);
template std::string Converter::ToJson<InfoElement>(const InfoElement&);
template InfoElement Converter::FromJson<InfoElement>(std::string_view);
template std::string Converter::ToJson<Pack>(const Pack&);
template Pack Converter::FromJson<Pack>(std::string_view);
template std::string Converter::ToJsonArray<InfoElement>(const std::vector<InfoElement>&);
template std::vector<InfoElement> Converter::FromJsonArray<InfoElement>(std::string_view);

Picture Converter::BytesToSprite(std::span<const uint8_t> data, bool scale) {
  png::Image image;
  try {
    image = png::Decode(data);
  } catch (const png::PngError& e) {
    throw ConvertError(e.what());
  }
  Picture picture{{}, image.width, image.height, std::move(image.rgba)};
  if (scale && (picture.width > kSpriteMaxSide || picture.height > kSpriteMaxSide)) {
    TextureHelper::Scale(picture, static_cast<int>(kSpriteMaxSide), true);
  }
  return picture;
}

std::vector<Picture> Converter::ByteAssetsToSprites(const std::vector<ByteAsset>& assets) {
  return ByteAssetToTextures(assets);
}

std::optional<Picture> Converter::ByteAssetToTexture(const ByteAsset& asset) {
  if (!asset.IsPicture()) return std::nullopt;
  return DecodeOrEmpty(asset);
}

std::vector<Picture> Converter::ByteAssetToTextures(const std::vector<ByteAsset>& assets) {
  std::vector<const ByteAsset*> pictures;
  for (const auto& a : assets) {
    if (a.IsPicture()) pictures.push_back(&a);
  }
  // A crossword's pictures together stay within a budget, judged from their headers before anything
  // is decoded: the ones past it become pictures without pixels, as damaged ones do.
  std::vector<Picture> out(pictures.size());
  std::vector<bool> decode(pictures.size(), false);
  uint64_t total = 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    out[i].name = pictures[i]->name;
    std::optional<png::Size> size = png::ReadSize(pictures[i]->bytes);
    uint64_t pixels = size ? uint64_t{size->width} * size->height : 0;
    if (size && total + pixels <= kMaxCrosswordPixels) {
      total += pixels;
      decode[i] = true;
    }
  }
  // A few workers share the pictures (this thread is one of them).
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < pictures.size();) {
      if (decode[i]) out[i] = DecodeOrEmpty(*pictures[i]);
    }
  };
  const size_t helpers = std::min<size_t>(pictures.size(), kDecodeThreads) - (pictures.empty() ? 0 : 1);
  std::vector<std::jthread> threads;
  for (size_t t = 0; t < helpers; ++t)
    threads.emplace_back(work);
  work();
  return out;
}

std::vector<ByteAsset> Converter::SpritesToByteAssets(const std::vector<Picture>& pictures) {
  std::vector<ByteAsset> out;
  for (const auto& p : pictures) {
    if (p.HasPixels()) out.push_back(ToAsset(p));
  }
  return out;
}

std::vector<ByteAsset> Converter::TexturesToByteAssets(const std::vector<Picture>& images) {
  return SpritesToByteAssets(images);
}

}  // namespace strilka

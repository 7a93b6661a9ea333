#include "model/converter.h"

#include <simdjson.h>

#include <atomic>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "model/crossword.h"
#include "model/pack.h"
#include "model/stream_names.h"
#include "model/texture_helper.h"
#include "platform/formats/png.h"

namespace strilka {
namespace {

constexpr size_t kMaxJsonBytes = 64u << 20;
constexpr size_t kMaxJsonDepth = 64;

using Json = nlohmann::ordered_json;  // writing: members in declaration order
using Element = simdjson::dom::element;

// Reading goes straight from the parsed text to the records, member by member. It is lenient the way
// the object mapping is: a missing or null member keeps its default, unknown members are skipped, and a
// member given twice counts the last time. A member of the wrong kind or out of range is an error, never
// a silent wrap-around.
[[noreturn]] void Bad(const std::string& message) {
  throw ConvertError(message);
}

template <class I>
I IntegerOf(Element e, std::string_view key) {
  if (e.type() == simdjson::dom::element_type::UINT64) {
    uint64_t v = 0;
    (void)e.get_uint64().get(v);
    if (v > static_cast<uint64_t>(std::numeric_limits<I>::max())) {
      Bad("JSON member " + std::string(key) + " is out of range");
    }
    return static_cast<I>(v);
  }
  int64_t v = 0;
  if (e.type() != simdjson::dom::element_type::INT64 || e.get_int64().get(v)) {
    Bad("JSON member " + std::string(key) + " is not an integer");
  }
  if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
      v > static_cast<int64_t>(std::numeric_limits<I>::max())) {
    Bad("JSON member " + std::string(key) + " is out of range");
  }
  return static_cast<I>(v);
}

// Calls `member(key, value)` for each member of an object.
template <class Fn>
void Members(Element e, std::string_view what, Fn&& member) {
  simdjson::dom::object object;
  if (e.get_object().get(object))
    Bad("JSON value is not an object where " + std::string(what) + " was expected");
  for (simdjson::dom::key_value_pair kv : object)
    member(kv.key, kv.value);
}

template <class I>
void ReadInt(Element e, std::string_view key, I& out) {
  out = e.is_null() ? I{} : IntegerOf<I>(e, key);
}

template <class E>
void ReadEnum(Element e, std::string_view key, E& out) {
  out = e.is_null() ? E{} : static_cast<E>(IntegerOf<std::underlying_type_t<E>>(e, key));
}

void ReadString(Element e, std::string_view key, std::string& out) {
  if (e.is_null()) {
    out.clear();
    return;
  }
  std::string_view s;
  if (e.get_string().get(s)) Bad("JSON member " + std::string(key) + " is not a string");
  out.assign(s);
}

template <class T, class Fn>
void ReadArray(Element e, std::string_view key, std::vector<T>& out, Fn&& element) {
  out.clear();
  if (e.is_null()) return;
  simdjson::dom::array array;
  if (e.get_array().get(array)) Bad("JSON member " + std::string(key) + " is not an array");
  out.reserve(array.size());
  for (Element item : array)
    out.push_back(element(item));
}

template <class T, class Fn>
void ReadRecord(Element e, T& out, Fn&& element) {
  out = e.is_null() ? T{} : element(e);
}

// Records ↔ JSON. Members are written in declaration order.
Json Encode(const Vec2i& v) {
  return Json{{"x", v.x}, {"y", v.y}};
}
Vec2i DecodeVec2i(Element e) {
  Vec2i v;
  Members(e, "a point", [&](std::string_view key, Element value) {
    if (key == "x") ReadInt(value, key, v.x);
    if (key == "y") ReadInt(value, key, v.y);
  });
  return v;
}

Json Encode(const Letter& l) {
  return Json{{"position", Encode(l.position)}, {"value", static_cast<int>(l.value)}};
}
Letter DecodeLetter(Element e) {
  Letter l;
  Members(e, "a letter", [&](std::string_view key, Element value) {
    if (key == "position") ReadRecord(value, l.position, DecodeVec2i);
    if (key == "value") ReadInt(value, key, l.value);
  });
  return l;
}

Json Encode(const Question& q) {
  return Json{{"position", Encode(q.position)},
              {"size", Encode(q.size)},
              {"type", static_cast<int32_t>(q.type)},
              {"content", q.content}};
}
Question DecodeQuestion(Element e) {
  Question q;
  Members(e, "a question", [&](std::string_view key, Element value) {
    if (key == "position") ReadRecord(value, q.position, DecodeVec2i);
    if (key == "size") ReadRecord(value, q.size, DecodeVec2i);
    if (key == "type") ReadEnum(value, key, q.type);
    if (key == "content") ReadString(value, key, q.content);
  });
  return q;
}

Json Encode(const Word& w) {
  Json letters = Json::array();
  for (const auto& l : w.letters)
    letters.push_back(Encode(l));
  return Json{{"question", Encode(w.question)}, {"letters", std::move(letters)}};
}
Word DecodeWord(Element e) {
  Word w;
  Members(e, "a word", [&](std::string_view key, Element value) {
    if (key == "question") ReadRecord(value, w.question, DecodeQuestion);
    if (key == "letters") ReadArray(value, key, w.letters, DecodeLetter);
  });
  return w;
}

Json Encode(const Crossword& c) {
  Json words = Json::array();
  for (const auto& w : c.words)
    words.push_back(Encode(w));
  return Json{{"name", c.name}, {"size", Encode(c.size)}, {"words", std::move(words)}};
}
Crossword Decode(Element e, nrbf::Tag<Crossword>) {
  Crossword c;
  Members(e, "a crossword", [&](std::string_view key, Element value) {
    if (key == "name") ReadString(value, key, c.name);
    if (key == "size") ReadRecord(value, c.size, DecodeVec2i);
    if (key == "words") ReadArray(value, key, c.words, DecodeWord);
  });
  return c;
}

Json Encode(const InfoElement& e) {
  Json counts = Json::array();
  for (int32_t n : e.stageInfo)
    counts.push_back(n);
  return Json{{"language", static_cast<int>(e.language)}, {"stageInfo", std::move(counts)}};
}
InfoElement Decode(Element j, nrbf::Tag<InfoElement>) {
  InfoElement e;
  Members(j, "a catalogue entry", [&](std::string_view key, Element value) {
    if (key == "language") ReadEnum(value, key, e.language);
    if (key == "stageInfo") {
      // Fewer counts leave the later stages empty; extra counts are ignored.
      std::vector<int32_t> counts;
      ReadArray(value, key, counts, [](Element n) { return IntegerOf<int32_t>(n, "stageInfo"); });
      e.stageInfo = {};
      for (size_t i = 0; i < e.stageInfo.size() && i < counts.size(); ++i)
        e.stageInfo[i] = counts[i];
    }
  });
  return e;
}

Json Encode(const ColorByte& c) {
  return Json{{"R", c.R}, {"G", c.G}, {"B", c.B}, {"A", c.A}};
}
ColorByte DecodeColorByte(Element e) {
  ColorByte c;
  Members(e, "a colour", [&](std::string_view key, Element value) {
    if (key == "R") ReadInt(value, key, c.R);
    if (key == "G") ReadInt(value, key, c.G);
    if (key == "B") ReadInt(value, key, c.B);
    if (key == "A") ReadInt(value, key, c.A);
  });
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
SubPack DecodeSubPack(Element e) {
  SubPack s;
  Members(e, "a part of a pack", [&](std::string_view key, Element value) {
    if (key == "CrossCount") ReadInt(value, key, s.CrossCount);
    if (key == "Reward") ReadInt(value, key, s.Reward);
    if (key == "Words")
      ReadArray(value, key, s.Words, [](Element n) { return IntegerOf<uint8_t>(n, "Words"); });
    if (key == "Difficulties") {
      ReadArray(value, key, s.Difficulties,
                [](Element n) { return static_cast<Stage>(IntegerOf<uint8_t>(n, "Difficulties")); });
    }
  });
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
Pack Decode(Element e, nrbf::Tag<Pack>) {
  Pack p;
  Members(e, "a pack", [&](std::string_view key, Element value) {
    if (key == "Id") ReadString(value, key, p.Id);
    if (key == "Price") ReadInt(value, key, p.Price);
    if (key == "Name") ReadString(value, key, p.Name);
    if (key == "Description") ReadString(value, key, p.Description);
    if (key == "Colors") ReadArray(value, key, p.Colors, DecodeColorByte);
    if (key == "SubPacks") ReadArray(value, key, p.SubPacks, DecodeSubPack);
  });
  return p;
}

std::string Dump(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The parsed text, valid until the next parse on this thread. Each thread keeps one parser, so that its
// buffers are reused from file to file.
Element Parse(std::string_view text) {
  thread_local simdjson::dom::parser parser = [] {
    simdjson::dom::parser p(kMaxJsonBytes);
    // A crossword nests a few levels deep; far deeper text is damage.
    if (p.allocate(64 * 1024, kMaxJsonDepth)) throw ConvertError("out of memory reading JSON");
    return p;
  }();
  Element root;
  if (simdjson::error_code error = parser.parse(text.data(), text.size()).get(root)) {
    if (error == simdjson::DEPTH_ERROR) Bad("invalid JSON: nested too deeply");
    if (error == simdjson::CAPACITY)
      Bad("invalid JSON: larger than " + std::to_string(kMaxJsonBytes) + " bytes");
    Bad(std::string("invalid JSON: ") + simdjson::error_message(error));
  }
  return root;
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
  Element root = Parse(json);
  if (!root.is_object()) Bad("JSON text is not an object");
  return Decode(root, nrbf::Tag<T>{});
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
  Element root = Parse(json);
  if (!root.is_object()) Bad("JSON text is not an object");
  std::vector<T> out;
  Members(root, "a list", [&](std::string_view key, Element value) {
    if (key == "array") ReadArray(value, key, out, [](Element e) { return Decode(e, nrbf::Tag<T>{}); });
  });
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

bool Converter::FitsPixelBudget(const ByteAsset& picture, uint64_t& total) {
  std::optional<png::Size> size = png::ReadSize(picture.bytes);
  const uint64_t pixels = size ? uint64_t{size->width} * size->height : 0;
  if (!size || total + pixels > kMaxCrosswordPixels) return false;
  total += pixels;
  return true;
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
    decode[i] = FitsPixelBudget(*pictures[i], total);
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

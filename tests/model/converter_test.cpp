/*
 * Checks that crosswords, pictures and cross files come through JSON, PNG and the binary object
 * stream and back, and that faulty input ends in ConvertError. Where one input has both a quick
 * reader and a general one, the tests run both and compare the answers, a refusal counting as an
 * empty optional. Inputs come from Sample, from the .bytes files of the fixtures folder, and from
 * object graphs edited by hand into layouts that a plain ToBytes call would not give. Such edits
 * go between ToGraph and nrbf::Write, since the bytes are made from the graph as it stands at that
 * moment.
 */
#include "model/converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>

#include "model/crossword.h"
#include "model/pack.h"
#include "model/res_helper.h"
#include "model/stream_names.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"

namespace strilka {
namespace {

// The letters mix upper and lower case on purpose. JSON must carry them as given, so К is written
// as 1050, і as 1110 and т as 1090, without the upper-casing that Letter::Value applies.
Crossword Sample() {
  Word w(Question({0, 0}, {1, 1}, Question::Type::Text, "Свійська тва--рина"),
         {Letter({1, 0}, u'К'), Letter({2, 0}, u'і'), Letter({3, 0}, u'т')});
  return Crossword("UA_Easy_0", {9, 12}, {w});
}

TEST(ConverterJson, CrosswordInTheMappingsOwnForm) {
  // Compared as one exact string, so the order of members, the absence of spaces and the unescaped
  // Cyrillic text are all part of the form that is held fixed.
  const std::string expected =
      R"({"name":"UA_Easy_0","size":{"x":9,"y":12},"words":[{"question":{"position":{"x":0,"y":0},)"
      R"("size":{"x":1,"y":1},"type":1,"content":"Свійська тва--рина"},"letters":[{"position":{"x":1,"y":0},)"
      R"("value":1050},{"position":{"x":2,"y":0},"value":1110},{"position":{"x":3,"y":0},"value":1090}]}]})";
  EXPECT_EQ(Converter::ToJson(Sample()), expected);
  EXPECT_EQ(Converter::FromJson<Crossword>(expected), Sample());
}

TEST(ConverterJson, ReadingIsLenientAboutMissingMembersAndStrictAboutWrongOnes) {
  // The unknown member is skipped together with the array inside it, and the absent size and words
  // are no error: words is simply left empty.
  Crossword partial = Converter::FromJson<Crossword>(R"({"name":"EN_Easy_2","extra":[1,2]})");
  EXPECT_EQ(partial.name, "EN_Easy_2");
  EXPECT_TRUE(partial.words.empty());

  // The numbers each break a different rule. 1e3 is refused although it equals 1000, because an
  // integer member takes no exponent; 4294967296 is 2 to the power 32 and does not fit a 32-bit
  // member; 70000 is above 65535, the largest value a 16-bit letter can hold. The last text is an
  // object that is never closed.
  const char* bad[] = {
      "",
      "[1]",
      "{\"name\":5}",
      R"({"size":{"x":"9"}})",
      R"({"size":{"x":1e3}})",
      R"({"size":{"x":4294967296}})",
      R"({"words":{}})",
      R"({"words":[{"letters":[{"value":70000}]}]})",
      R"({"words":[5]})",
      "{\"name\":\"x\"",
  };
  for (const char* text : bad)
    EXPECT_THROW(Converter::FromJson<Crossword>(text), ConvertError) << text;
}

// The crossword's JSON is read straight into the record; every other record goes through the parsed
// tree. Both must give the same crossword, or both refuse the text: on texts at the edges of JSON and
// of the members' ranges, and on the samples' own texts damaged byte by byte.
TEST(ConverterJson, TheDirectReaderAnswersAsTheTree) {
  // Gives true when both readers return equal crosswords or both refuse. A reader that throws does
  // so before the assignment, so its optional stays empty, and two empty optionals compare equal.
  // Only ConvertError counts as a refusal; another kind of exception leaves the lambda and fails
  // the test.
  auto agree = [](std::string_view text) {
    std::optional<Crossword> direct, tree;
    try {
      direct = Converter::FromJson<Crossword>(text);
    } catch (const ConvertError&) {
    }
    try {
      tree = Converter::CrosswordFromTree(text);
    } catch (const ConvertError&) {
    }
    return direct == tree;
  };
  // No expected answer is listed, since only agreement is checked. Many entries come in pairs on
  // both sides of a limit, such as 2147483647 and 2147483648 for size, or 65535 and 65536 for a
  // letter. The entry with a zero byte passes its length of 3 explicitly, because a string built
  // from the bare literal would stop after the braces.
  std::vector<std::string> texts = {
      "",
      " ",
      "{}",
      " {} ",
      "{}x",
      "{} {}",
      "[]",
      "5",
      "\"x\"",
      "null",
      "nul",
      "{\"a\":1,}",
      "{,}",
      "{\"a\" 1}",
      "{\"a\":[1,]}",
      "{\"a\":[1 2]}",
      "{\"a\":tru}",
      "{\"a\":[true,false,null]}",
      "\xef\xbb\xbf{}",
      std::string("{}\0", 3),
      "{\"name\":\"a\\u00e9\\n\\\"\"}",
      "{\"name\":\"\\ud83d\\ude00\"}",
      "{\"name\":\"\\ud800\"}",
      "{\"name\":\"\\udc00\"}",
      "{\"name\":\"\\ud800x\"}",
      "{\"name\":\"\\x\"}",
      "{\"name\":\"\\u00g0\"}",
      "{\"name\":\"\x01\"}",
      "{\"name\":\"\xed\xa0\x80\"}",
      "{\"name\":\"\xc0\x80\"}",
      "{\"name\":\"\xf4\x90\x80\x80\"}",
      "{\"name\":\"\xe2\x82\"}",
      "{\"name\":\"кіт\"}",
      "{\"n\\u0061me\":\"a\"}",
      "{\"name\":null}",
      "{\"name\":\"a\",\"name\":\"b\"}",
      "{\"size\":{\"x\":-0,\"y\":-2147483648}}",
      "{\"size\":{\"x\":2147483647}}",
      "{\"size\":{\"x\":2147483648}}",
      "{\"size\":{\"x\":-2147483649}}",
      "{\"size\":{\"x\":01}}",
      "{\"size\":{\"x\":1.}}",
      "{\"size\":{\"x\":1.0}}",
      "{\"size\":{\"x\":-}}",
      "{\"size\":{\"x\":1e2}}",
      "{\"size\":{\"x\":1E+2}}",
      "{\"size\":{\"x\":\"1\"}}",
      "{\"size\":{\"x\":[1]}}",
      "{\"size\":[]}",
      "{\"size\":null}",
      "{\"z\":18446744073709551615}",
      "{\"z\":18446744073709551616}",
      "{\"z\":-9223372036854775808}",
      "{\"z\":-9223372036854775809}",
      "{\"z\":1e400}",
      "{\"z\":-1e400}",
      "{\"z\":1e-400}",
      "{\"z\":0.0000001e-400}",
      "{\"z\":123456789e300}",
      "{\"z\":0.001e309}",
      "{\"words\":[{\"letters\":[{\"value\":65535}]}]}",
      "{\"words\":[{\"letters\":[{\"value\":65536}]}]}",
      "{\"words\":[{\"letters\":[{\"value\":-1}]}]}",
      "{\"words\":[{\"letters\":[{\"value\":-0}]}]}",
      "{\"words\":[{\"question\":{\"type\":7}}]}",
      "{\"words\":[{\"question\":{\"type\":-1}}]}",
      "{\"words\":[5]}",
      "{\"words\":{}}",
      "{\"words\":null}",
      "{\"words\":[null]}",
      "{\"words\":[{\"question\":null,\"letters\":null}]}",
  };
  // The outer object is one level and the brackets add depth - 1 more, so the text nests exactly
  // depth levels: 64 gives the object and 63 arrays. The four values step across 64, where a
  // reader that counted levels differently by one would show it.
  for (int depth : {62, 63, 64, 65}) {
    texts.push_back("{\"z\":" + std::string(static_cast<size_t>(depth - 1), '[') +
                    std::string(static_cast<size_t>(depth - 1), ']') + "}");
  }
  // Words as the writer writes them but for one thing, which the quick way for such words must leave to
  // the general way: each far from the end of the text and at its very end.
  const std::string question =
      R"({"position":{"x":0,"y":0},"size":{"x":1,"y":1},"type":1,"content":"Свійська тварина"})";
  const std::string letter = R"({"position":{"x":1,"y":0},"value":1050})";
  // Pairs of a piece to find and what to put in its place. The empty pair keeps the word as the
  // writer makes it, so the quick way is also compared on input in its own form.
  const std::vector<std::pair<std::string, std::string>> changes = {
      {"", ""},
      {"\"value\":1050", "\"value\":65535"},
      {"\"value\":1050", "\"value\":65536"},
      {"\"value\":1050", "\"value\":9999999"},
      {"\"value\":1050", "\"value\":10000000"},
      {"\"value\":1050", "\"value\":01050"},
      {"\"value\":1050", "\"value\":1050.0"},
      {"\"value\":1050", "\"value\":1050e0"},
      {"\"value\":1050", "\"value\":-0"},
      {"\"value\":1050", "\"value\":null"},
      {"\"x\":1,", "\"x\":-1,"},
      {"\"x\":1,", "\"x\":0,"},
      {"\"x\":1,", "\"x\":00,"},
      {"\"x\":1,", "\"x\":1234567,"},
      {"\"x\":1,", "\"x\":2147483648,"},
      {"\"type\":1", "\"type\":9999999"},
      {"\"type\":1", "\"type\":-1"},
      {"Свійська тварина", "Свійська\\n тварина \\u0436"},
      {"Свійська тварина", "Свійська \xd0"},
      {"Свійська тварина", "Свійська \xed\xa0\x80 тварина"},
      {"Свійська тварина", "Свійська\x01 тварина"},
      {"Свійська тварина", "\xff Свійська\x01"},
      {"Свійська тварина", "a long plain text with \\\" in it, and \\\\"},
      {"Свійська тварина", "abcdefg\x1f"},
      {"Свійська тварина\"", "Свійська тварина"},
      {"{\"position\"", "{ \"position\""},
      {",\"letters\":[", ",\"letters\":[]}"},
  };
  for (const auto& [from, to] : changes) {
    std::string word = R"({"question":)" + question + R"(,"letters":[)" + letter + "," + letter + "]}";
    // rfind picks the last match, so a change to a value, to x or to a position lands in the
    // second of the two letters, after one regular letter has been read. An empty piece must be
    // skipped: rfind would find it at the end of the word.
    if (!from.empty()) word.replace(word.rfind(from), from.size(), to);
    const std::string head = R"({"name":"UA_Easy_0","words":[)" + word + "," + word + "]";
    // The same word stands twice in the list. Here at least 200 characters follow the list, while
    // in the next text a single brace does, so a reader that looks several bytes ahead meets both
    // plenty of text and almost none.
    texts.push_back(head + R"(,"after":")" + std::string(200, 'x') + "\"}");
    texts.push_back(head + "}");
    // Cuts the bracket that closes the list and the brace that closes the second word. With the
    // unchanged word the text then ends right after the letters' closing bracket, inside an open
    // object.
    texts.push_back(head.substr(0, head.size() - 2));
  }
  for (const auto& e : std::filesystem::directory_iterator(STRILKA_FIXTURES_DIR)) {
    if (e.path().extension() != ".bytes") continue;
    try {
      // A sample that does not convert to a Cross is passed over, as the test needs only crossword
      // texts. Just the first text of each file is taken, and a Cross without texts adds nothing.
      Cross cross = Converter::CrossFromBytes(files::ReadBytes(e.path()));
      if (!cross.text.empty()) texts.push_back(cross.text[0]);
    } catch (const ConvertError&) {
    }
  }
  ASSERT_GT(texts.size(), 80u) << "no crossword samples at " << STRILKA_FIXTURES_DIR;
  for (const std::string& text : texts)
    EXPECT_TRUE(agree(text)) << text;
  // One sample damaged: a byte changed, put in or taken out, or the text cut, at random places.
  const std::string sample = texts.back();
  // The seed is fixed, so the generator gives the same numbers on each run and a failure can be
  // repeated with the same sample.
  std::mt19937 random(5);
  // Mostly characters that carry meaning in JSON, so that damage tends to hit structure, numbers
  // and escapes; the three high bytes break UTF-8 sequences. The index below is taken modulo
  // sizeof bytes - 1 to leave out the literal's closing zero.
  const char bytes[] = "{}[]\",:.-+eE0123456789 \\un\x80\xd0\xff";
  for (int i = 0; i < 3000; ++i) {
    std::string damaged = sample;
    const size_t at = random() % damaged.size();
    const char b = bytes[random() % (sizeof bytes - 1)];
    switch (random() % 4) {
      case 0:
        damaged[at] = b;
        break;
      case 1:
        damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), b);
        break;
      case 2:
        damaged.erase(at, 1);
        break;
      default:
        // Cutting at position 0 gives the empty text, which both readers must treat alike as well.
        damaged.resize(at);
        break;
    }
    EXPECT_TRUE(agree(damaged)) << damaged;
  }
}

TEST(ConverterJson, WrappedArrays) {
  std::vector<InfoElement> list = {InfoElement(Language::UA, {40, 40, 30, 20}),
                                   InfoElement(Language::RU, {10, 0, 0, 0})};
  std::string json = Converter::ToJsonArray(list);
  // Languages are stored as numbers, UA as 1 and RU as 3, and the list is wrapped in an object
  // under the member array. An object without that member, as in the last check, reads as an empty
  // list and not as an error.
  EXPECT_EQ(json,
            R"({"array":[{"language":1,"stageInfo":[40,40,30,20]},{"language":3,"stageInfo":[10,0,0,0]}]})");
  EXPECT_EQ(Converter::FromJsonArray<InfoElement>(json), list);
  EXPECT_TRUE(Converter::FromJsonArray<InfoElement>("{}").empty());
}

png::Image Solid(uint32_t w, uint32_t h) {
  // Four bytes for each pixel. Widening w first makes the whole product size_t arithmetic, so it
  // cannot wrap at 32 bits.
  return png::Image{w, h, Pixels(size_t{w} * h * 4, 200)};
}

TEST(ConverterPictures, BytesToSpriteCapsAt512) {
  struct Case {
    uint32_t w, h, outW, outH;
  };
  // The longer side is brought down to 512 and the other follows in proportion, with the fraction
  // dropped: 300 by 1000 gives 300 * 512 / 1000 = 153.6, so 153. Pictures already within 512 keep
  // their size and are not enlarged.
  const Case cases[] = {
      {2000, 1000, 512, 256}, {300, 1000, 153, 512}, {400, 300, 400, 300}, {512, 512, 512, 512}};
  for (const auto& c : cases) {
    Picture p = Converter::BytesToSprite(png::Encode(Solid(c.w, c.h)), true);
    EXPECT_EQ(p.width, c.outW);
    EXPECT_EQ(p.height, c.outH);
    EXPECT_TRUE(p.HasPixels());
  }
  Picture unscaled = Converter::BytesToSprite(png::Encode(Solid(2000, 1000)), false);
  EXPECT_EQ(unscaled.width, 2000u);
  EXPECT_THROW(Converter::BytesToSprite(std::vector<uint8_t>{1, 2, 3}, true), ConvertError);
}

TEST(ConverterPictures, AssetsAndPictures) {
  const StreamNames& names = GetStreamNames();
  TypeRef picture{names.pictureType, 4, names.pictureModule};
  // The type alone decides what counts as a picture. The third and fourth assets hold valid PNG
  // data and are still left out, one for its foreign type and one for having none, while the
  // second has the right type and stays in although its bytes do not decode.
  std::vector<ByteAsset> assets = {
      ByteAsset{"good", picture, png::Encode(Solid(3, 3))},
      ByteAsset{"broken", picture, {9, 9, 9}},
      ByteAsset{"other", TypeRef{"System.String", 4, "mscorlib"}, png::Encode(Solid(3, 3))},
      ByteAsset{"untyped", std::nullopt, png::Encode(Solid(3, 3))},
  };
  std::vector<Picture> pictures = Converter::ByteAssetsToSprites(assets);
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].name, "good");
  EXPECT_TRUE(pictures[0].HasPixels());
  EXPECT_EQ(pictures[1].name, "broken");  // undecodable data still gives a picture under its name
  EXPECT_FALSE(pictures[1].HasPixels());
  EXPECT_FALSE(Converter::ByteAssetToTexture(assets[2]).has_value());

  std::vector<ByteAsset> back = Converter::SpritesToByteAssets(pictures);
  ASSERT_EQ(back.size(), 1u);  // a picture without pixels has nothing to store
  EXPECT_EQ(back[0].name, "good");
  EXPECT_EQ(back[0].type, picture);
  // Pixels are compared after decoding, so the encoder may choose other PNG bytes without failing
  // the test.
  EXPECT_EQ(png::Decode(back[0].bytes).rgba, pictures[0].rgba);
}

TEST(ConverterBytes, PicturesSharingOneArrayKeepTheirBytes) {
  // Two pictures whose bytes are one object of the stream, as another writer may lay them out.
  const StreamNames& names = GetStreamNames();
  Cross cross;
  cross.text = {Converter::ToJson(Sample())};
  cross.data = {ByteAsset{"a", TypeRef{names.pictureType, 4, names.pictureModule}, png::Encode(Solid(2, 2))},
                ByteAsset{"b", TypeRef{names.pictureType, 4, names.pictureModule}, {}}};
  nrbf::Graph g = ToGraph(cross);
  // These must be references: the edit below has to land in the objects held by the graph, because
  // nrbf::Write serialises that graph.
  auto& root = std::get<nrbf::ClassObject>(g.objects.at(g.rootId));
  const auto& data = std::get<nrbf::ArrayObject>(g.objects.at(std::get<nrbf::Ref>(*root.Member("data")).id));
  auto& first = std::get<nrbf::ClassObject>(g.objects.at(std::get<nrbf::Ref>(data.items[0]).id));
  auto& second = std::get<nrbf::ClassObject>(g.objects.at(std::get<nrbf::Ref>(data.items[1]).id));
  // Slot 2 of a picture object holds the reference to its byte array. Copying the reference, not
  // the bytes, makes both pictures name one array, so b, stored empty above, must read back with
  // the bytes of a.
  second.values[2] = first.values[2];
  Cross back = Converter::FromBytes<Cross>(nrbf::Write(g));
  ASSERT_EQ(back.data.size(), 2u);
  EXPECT_EQ(back.data[0].bytes, cross.data[0].bytes);
  EXPECT_EQ(back.data[1].bytes, cross.data[0].bytes);
}

// The writer's own layout is read in one pass, anything else the general way: whatever the one pass takes
// must read alike the general way, damaged or not, so that a fault is found the same either way.
TEST(ConverterBytes, AFileReadInOnePassAnswersAsTheGeneralWay) {
  // The yardstick for the one-pass reader: the stream is parsed into a graph under the limits for
  // a Cross and then converted. A StreamError becomes an empty optional, so that it can be
  // compared with a quick result.
  const auto general = [](std::span<const uint8_t> file) -> std::optional<Cross> {
    try {
      return FromGraph(nrbf::Read(file, StreamLimits(nrbf::Tag<Cross>{})), nrbf::Tag<Cross>{});
    } catch (const nrbf::StreamError&) {
      return std::nullopt;
    }
  };
  const StreamNames& names = GetStreamNames();
  const TypeRef picture{names.pictureType, 4, names.pictureModule};
  Cross several;
  several.text = {"first", "", "second"};  // any text: the JSON is not read here
  several.data = {ByteAsset{"a", picture, png::Encode(Solid(2, 2))}, ByteAsset{"b", picture, {}},
                  ByteAsset{"c", std::nullopt, png::Encode(Solid(1, 1))}};
  // The same laid out otherwise: two pictures on one array, a null name, a null entry, a null text.
  nrbf::Graph g = ToGraph(several);
  auto& root = std::get<nrbf::ClassObject>(g.objects.at(g.rootId));
  auto& data = std::get<nrbf::ArrayObject>(g.objects.at(std::get<nrbf::Ref>(*root.Member("data")).id));
  auto& text = std::get<nrbf::ArrayObject>(g.objects.at(std::get<nrbf::Ref>(*root.Member("text")).id));
  auto& first = std::get<nrbf::ClassObject>(g.objects.at(std::get<nrbf::Ref>(data.items[0]).id));
  auto& second = std::get<nrbf::ClassObject>(g.objects.at(std::get<nrbf::Ref>(data.items[1]).id));
  second.values[2] = first.values[2];
  second.values[0] = nrbf::Null{};
  // Done after first and second have been looked up, as it moves the second picture from index 1
  // to index 2. A lookup of items[1] after this line would meet the null, and std::get would
  // throw.
  data.items.insert(data.items.begin() + 1, nrbf::Null{});
  text.items[1] = nrbf::Null{};
  const std::vector<std::vector<uint8_t>> made = {Converter::ToBytes(several), nrbf::Write(g)};

  for (const auto& file : made) {
    const std::optional<Cross> quick = ReadCrossFileAsWritten(SharedBytes(file));
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick, general(file));
    // Every byte changed in a few ways, and the file cut short at every byte.
    size_t taken = 0;
    // Each proper prefix, from the empty file up to all but the last byte, must be turned down by
    // the one-pass reader.
    for (size_t i = 0; i < file.size(); ++i) {
      std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(i));
      EXPECT_FALSE(ReadCrossFileAsWritten(SharedBytes(cut))) << "cut at " << i;
      // Eight fixed values, the byte with its lowest bit flipped, and the byte plus one. The sum
      // is an int, so 0xff + 1 is 256 and becomes 0 when stored as a byte.
      for (const uint8_t to : {0x00, 0x01, 0x06, 0x09, 0x0a, 0x0b, 0x80, 0xff, file[i] ^ 0x01, file[i] + 1}) {
        std::vector<uint8_t> changed = file;
        changed[i] = static_cast<uint8_t>(to);
        // The quick reader may turn down any changed file, as the general way then takes over.
        // Only when it accepts one must its answer match, which also means that the general way
        // may not have refused that file.
        if (const std::optional<Cross> q = ReadCrossFileAsWritten(SharedBytes(changed))) {
          ++taken;
          EXPECT_EQ(q, general(changed)) << "byte " << i << " made " << int{to};
        }
      }
    }
    EXPECT_GT(taken, 0u);
  }

  // The shipped samples; a long first text is left in the file, as the general way leaves it.
  size_t samples = 0;
  for (const auto& e : std::filesystem::directory_iterator(STRILKA_FIXTURES_DIR)) {
    if (e.path().extension() != ".bytes" || e.path().stem().string().starts_with("reference_")) continue;
    const SharedBytes file = files::ReadBytes(e.path());
    std::optional<Cross> expected = general(file);
    ASSERT_TRUE(expected) << e.path();
    // The view points into the file's buffer, so the file has to stay alive until the text is
    // copied into quick below. Once the text is put back, the two records can be compared as
    // wholes.
    std::string_view inFile;
    std::optional<Cross> quick = ReadCrossFileAsWritten(file, &inFile);
    ASSERT_TRUE(quick) << e.path();
    ASSERT_FALSE(quick->text.empty());
    if (!inFile.empty()) {
      EXPECT_TRUE(quick->text[0].empty());
      quick->text[0] = inFile;
    }
    EXPECT_EQ(quick, expected) << e.path();
    ++samples;
  }
  EXPECT_GT(samples, 3u);
}

TEST(ConverterBytes, AFileReadWholeLeavesLargePicturesInItsBufferForAsLongAsTheyLive) {
  png::Image noise{64, 64, Pixels(64 * 64 * 4, 0)};
  uint32_t x = 7;
  // Fills the picture with repeatable noise: x runs on in 32-bit arithmetic that wraps, and its
  // top byte is taken each time. Noise hardly compresses, so the PNG stays large; the even colour
  // from Solid would shrink to very little and miss the case under test.
  for (auto& b : noise.rgba)
    b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  const StreamNames& names = GetStreamNames();
  Cross cross;
  cross.text = {Converter::ToJson(Sample())};
  cross.data = {
      ByteAsset{"big", TypeRef{names.pictureType, 4, names.pictureModule}, png::Encode(noise)},
      ByteAsset{"small", TypeRef{names.pictureType, 4, names.pictureModule}, png::Encode(Solid(2, 2))}};
  ASSERT_GT(cross.data[0].bytes.size(), 4096u);

  // Held by pointer so that this handle on the buffer can be dropped while the record read from it
  // lives on.
  auto file = std::make_unique<SharedBytes>(Converter::ToBytes(cross));
  Cross back = Converter::CrossFromBytes(*file);
  EXPECT_EQ(back, Converter::FromBytes<Cross>(*file));
  EXPECT_EQ(back, cross);
  const uint8_t* begin = file->data();
  // The picture's bytes must start inside the file's own buffer, which shows that they were not
  // copied out.
  EXPECT_TRUE(back.data[0].bytes.data() >= begin && back.data[0].bytes.data() < begin + file->size());
  // The pictures keep the buffer alive on their own.
  file.reset();
  EXPECT_EQ(png::Decode(back.data[0].bytes).rgba, noise.rgba);
}

// A long text is read where it lies in the file, and gives what the file copied out gives: texts short
// and long, named twice, missing, and long picture names.
TEST(ConverterBytes, ALongTextReadInTheFileAnswersAsTheTextCopiedOut) {
  std::vector<Word> words;
  for (int i = 0; i < 60; ++i)
    words.push_back(Sample().words[0]);
  const std::string longText = Converter::ToJson(Crossword("UA_Hard_3", {11, 14}, words));
  ASSERT_GT(longText.size(), 4096u);
  const StreamNames& names = GetStreamNames();
  const TypeRef picture{names.pictureType, 4, names.pictureModule};
  struct Case {
    const char* what;
    std::vector<std::string> text;
    std::string pictureName;
    int edit;  // 0: none; 1: the second text names the first's string; 2: the first text is null
  };
  // longText is well above 4096 characters, and its first 4500 are still long but end in the
  // middle of the JSON, so that case must be refused both ways. The entry marked 1 starts with two
  // equal texts and the one marked 2 with an empty text, which the edits below turn into a shared
  // string and a null.
  const Case cases[] = {
      {"short", {Converter::ToJson(Sample())}, "a", 0},
      {"long", {longText}, "a", 0},
      {"long, then short", {longText, "x"}, "a", 0},
      {"long named twice", {longText, longText}, "a", 1},
      {"long after a null", {"", longText}, "a", 2},
      {"a long picture name", {longText}, std::string(5000, 'p'), 0},
      {"long but damaged", {longText.substr(0, 4500)}, "a", 0},
  };
  for (const Case& c : cases) {
    Cross cross;
    cross.text = c.text;
    cross.data = {ByteAsset{c.pictureName, picture, png::Encode(Solid(2, 2))}};
    nrbf::Graph g = ToGraph(cross);
    auto& root = std::get<nrbf::ClassObject>(g.objects.at(g.rootId));
    auto& text = std::get<nrbf::ArrayObject>(g.objects.at(std::get<nrbf::Ref>(*root.Member("text")).id));
    if (c.edit == 1) text.items[1] = text.items[0];
    if (c.edit == 2) text.items[0] = nrbf::Null{};
    const SharedBytes file(nrbf::Write(g));

    const Cross copied = Converter::FromBytes<Cross>(file);
    EXPECT_EQ(Converter::CrossFromBytes(file), copied) << c.what;
    std::optional<Crossword> expected, inFile;
    try {
      expected = CrosswordOf(copied);
    } catch (const ConvertError&) {
    }
    std::vector<ByteAsset> pictures;
    try {
      // If this throws, the comparison of pictures is skipped and inFile stays empty; the final
      // check then demands that the copied text was refused too.
      inFile = CrosswordOfFile(file, &pictures);
      EXPECT_EQ(pictures, copied.data) << c.what;
    } catch (const ConvertError&) {
    }
    EXPECT_EQ(inFile, expected) << c.what;
  }
}

TEST(ConverterBytes, CrossRecordRoundTripAndWrongRoot) {
  Cross cross;
  cross.text = {Converter::ToJson(Sample())};
  auto bytes = Converter::ToBytes(cross);
  EXPECT_EQ(Converter::FromBytes<Cross>(bytes), cross);
  EXPECT_EQ(Converter::FromBytesAsync<Cross>(bytes).get(), cross);

  // A stream of another record is refused by name.
  nrbf::GraphBuilder b;
  auto info = std::make_shared<nrbf::ClassInfo>(nrbf::ClassInfo{"Res.Data+Other", "Lib", {}});
  // std::move here is only a cast, and the argument is evaluated before Finish runs, so the class
  // is added to a builder that is still whole.
  auto other = nrbf::Write(std::move(b).Finish(b.Class(info, {})));
  try {
    Converter::FromBytes<Cross>(other);
    ADD_FAILURE();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "the root object is of class Res.Data+Other, expected Res.Data+Cross");
  }
  // The failure of the asynchronous read surfaces at get, with the same exception type as the
  // direct call.
  EXPECT_THROW(Converter::FromBytesAsync<Cross>(std::vector<uint8_t>{0, 1}).get(), ConvertError);

  // A text list naming one string twice: the file read whole takes that string once, and keeps both.
  nrbf::GraphBuilder twice;
  auto crossInfo = std::make_shared<nrbf::ClassInfo>(
      nrbf::ClassInfo{kCrossClass,
                      "Lib",
                      {nrbf::Member("version", nrbf::BinaryType::Primitive, nrbf::PrimitiveType::Int32),
                       nrbf::Member("text", nrbf::BinaryType::StringArray),
                       nrbf::Member("data", nrbf::BinaryType::ObjectArray)}});
  nrbf::ArrayObject text;
  text.elementType = nrbf::BinaryType::String;
  const nrbf::Ref json = twice.String(Converter::ToJson(Sample()));
  // Both entries carry the same reference, so the stream holds the JSON once and names it twice.
  text.items = {json, json};
  nrbf::ArrayObject data;
  data.elementType = nrbf::BinaryType::Object;
  const nrbf::Ref textRef = twice.Array(std::move(text));
  const nrbf::Ref dataRef = twice.Array(std::move(data));
  const auto file = nrbf::Write(
      std::move(twice).Finish(twice.Class(crossInfo, {nrbf::Primitive::Int32(1), textRef, dataRef})));
  const Cross read = Converter::CrossFromBytes(SharedBytes(std::vector<uint8_t>(file)));
  EXPECT_EQ(read.text, (std::vector<std::string>{Converter::ToJson(Sample()), Converter::ToJson(Sample())}));
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

TEST(CrosswordFiles, AHostileStreamIsRefusedEarly) {
  // Another class at the root: refused when its class is read, not after the whole stream.
  auto info = std::make_shared<nrbf::ClassInfo>();
  info->name = "Res.UserData+Field_1";
  info->members = {nrbf::Member("Value", nrbf::BinaryType::Primitive, nrbf::PrimitiveType::Int32)};
  nrbf::GraphBuilder b;
  nrbf::Ref root = b.Class(info, {nrbf::Primitive::Int32(5)});
  std::vector<uint8_t> other = nrbf::Write(std::move(b).Finish(root));
  try {
    Converter::FromBytes<Cross>(other);
    ADD_FAILURE() << "read";
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "the root object is of class Res.UserData+Field_1, expected Res.Data+Cross");
  }
  // A crossword root declaring far more values than a crossword has: refused by the crossword's budget,
  // though the file's size alone would allow it.
  Cross crowded;
  // The strings really are present, 70,000 of them, so the count agrees with the size of the file
  // and only the limit set for a crossword can refuse it. Both FromBytes and CrossFromBytes have
  // to apply that limit.
  crowded.text.assign(70'000, "x");
  std::vector<uint8_t> bytes = Converter::ToBytes(crowded);
  try {
    Converter::FromBytes<Cross>(bytes);
    ADD_FAILURE() << "read";
  } catch (const ConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("declares more elements than it holds"), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(Converter::CrossFromBytes(SharedBytes(bytes)), ConvertError);
  // What a crossword holds still reads.
  Cross normal;
  normal.text = {R"({"name":"UA_Easy_0","size":{"x":9,"y":12},"words":[]})"};
  EXPECT_EQ(Converter::FromBytes<Cross>(Converter::ToBytes(normal)), normal);
}

}  // namespace
}  // namespace strilka

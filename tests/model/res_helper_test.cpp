/*
 * Checks that crosswords and their pictures survive being written and read, and that unusable
 * files are refused. MakeCrossword and MakePicture supply the content, which goes either through
 * the save and load calls on a DataFolder or straight through Converter::ToBytes into
 * UnpackCrossword. Unpacking is tested in two forms, one that decodes the pictures at once and one
 * that leaves them for later, and both must refuse the same input. The query for downloads in
 * flight is shared state, so the test that sets it also clears it.
 */
#include "model/res_helper.h"

#include <gtest/gtest.h>

#include "model/stream_names.h"
#include "platform/formats/png.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// Bytes count up from 0 and wrap after 255, so a lost or shifted byte shows up in a comparison; a
// 4 × 3 picture holds 0 to 47.
Picture MakePicture(const std::string& name, uint32_t w, uint32_t h) {
  Picture p{name, w, h, Pixels(size_t{w} * h * 4, 0)};
  for (size_t i = 0; i < p.rgba.size(); ++i)
    p.rgba[i] = static_cast<uint8_t>(i);
  return p;
}

Crossword MakeCrossword(const std::string& name) {
  Word text(Question({0, 0}, {1, 1}, Question::Type::Text, "Кіт"),
            {Letter({1, 0}, u'к'), Letter({2, 0}, u'і')});
  // The text of the picture question begins with "cat", the name of the picture the tests store
  // with the crossword.
  Word picture(Question({0, 1}, {2, 2}, Question::Type::Image, "cat*|\nTitle|"),
               {Letter({2, 1}, u'а'), Letter({2, 2}, u'б')});
  return Crossword(name, {9, 12}, {text, picture});
}

TEST(ResHelperCrossword, SaveThenLoad) {
  testing::DataFolder data;
  Crossword c = MakeCrossword("UA_Easy_0");
  // Two pictures go in and one comes back: the 0 × 0 picture has nothing to store and is left out.
  ResHelper::SaveCrossword("UA_Easy_0", c, {MakePicture("cat", 4, 3), Picture{"empty", 0, 0, {}}});
  Crossword loaded;
  std::vector<Picture> images;
  ResHelper::LoadCrossword("UA_Easy_0", loaded, images);
  EXPECT_EQ(loaded, c);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].name, "cat");
  EXPECT_EQ(images[0].rgba, MakePicture("cat", 4, 3).rgba);

  std::vector<Crossword> all;
  std::vector<std::vector<Picture>> pictures;
  ResHelper::LoadCrosswords("", all, pictures);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(pictures[0].size(), 1u);
  EXPECT_THROW(ResHelper::LoadCrossword("UA_Easy_9", loaded, images), LoaderError);
}

TEST(ResHelperCrossword, NoPicturesIsAnEmptyArray) {
  Cross cross;
  cross.text = {Converter::ToJson(MakeCrossword("UA_Easy_0"))};
  // Looks at the serialized graph itself, because the member has to be a present array with no
  // items, not a null reference.
  nrbf::Graph g = nrbf::Read(Converter::ToBytes(cross));
  const auto& root = nrbf::RootClass(g, kCrossClass);
  const auto* data = nrbf::Deref<nrbf::ArrayObject>(g, *root.Member("data"), "data");
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->items.empty());
}

TEST(ResHelperCrossword, UnpackRefusesRepeatedPictureNames) {
  Cross cross;
  cross.text = {Converter::ToJson(MakeCrossword("UA_Easy_0"))};
  // Pictures are looked up by name, so of two called "cat" one could not be reached. Their
  // different sizes show below which one is left.
  cross.data = Converter::SpritesToByteAssets({MakePicture("cat", 2, 2), MakePicture("cat", 3, 3)});
  Crossword c;
  std::map<std::string, Picture> pictures;
  std::shared_ptr<PictureSet> later;  // the same whether the pictures are decoded now or when shown
  EXPECT_THROW(ResHelper::UnpackCrossword(Converter::ToBytes(cross), c, pictures), ConvertError);
  EXPECT_THROW(ResHelper::UnpackCrossword(Converter::ToBytes(cross), c, later), ConvertError);

  cross.data.pop_back();
  ResHelper::UnpackCrossword(Converter::ToBytes(cross), c, later);
  ASSERT_NE(later, nullptr);
  // Must be asked before the first Get, which is what makes the picture decode.
  EXPECT_FALSE(later->Decoded("cat"));
  EXPECT_EQ(later->Get("cat")->width, 2u);
  EXPECT_EQ(later->Get("dog"), nullptr);

  cross.text.clear();  // a file without text[0]
  EXPECT_THROW(ResHelper::UnpackCrossword(Converter::ToBytes(cross), c, pictures), ConvertError);
  EXPECT_THROW(ResHelper::UnpackCrossword(Converter::ToBytes(cross), c, later), ConvertError);
}

TEST(ResHelperCrossword, HasCrossFileKeepsOnlyUsableFiles) {
  testing::DataFolder data;
  const CrossId id(Language::UA, Stage::Easy, 4);
  const std::string path = data.Content("Crosswords/UA_Easy_4.bytes");
  Cross wrongName;
  wrongName.text = {Converter::ToJson(MakeCrossword("UA_Easy_3"))};
  Cross good;
  good.text = {Converter::ToJson(MakeCrossword("UA_Easy_4"))};
  Cross badJson;
  badJson.text = {"{not json"};
  auto bytes = [](const Cross& c) {
    auto b = Converter::ToBytes(c);
    return std::string(b.begin(), b.end());
  };
  // file is the content put at the path, if there is one; has is the expected answer, and kept
  // tells whether the file is still there afterwards.
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool downloading;
    bool has;
    bool kept;
  };
  // The damaged stream states its length of 3, because its leading zero byte would otherwise end
  // the string at once.
  const Case cases[] = {
      {"no file", std::nullopt, false, false, false},
      {"usable file", bytes(good), false, true, true},
      {"another crossword under this name", bytes(wrongName), false, false, false},
      {"damaged stream", std::string("\x00\x01\x02", 3), false, false, false},
      {"text that is not JSON", bytes(badJson), false, false, false},
      {"download in flight", bytes(good), true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The usable file of an earlier case is kept on disk, so each case starts by clearing the
    // path.
    std::filesystem::remove(path);
    if (c.file) testing::WriteFile(path, *c.file);
    // While a download runs, even a usable file counts as absent, yet it must not be deleted under
    // the download.
    ResHelper::SetDownloadInFlightQuery([&](const CrossId& q) { return c.downloading && q == id; });
    EXPECT_EQ(ResHelper::HasCrossFile(id), c.has);
    EXPECT_EQ(std::filesystem::exists(path), c.kept);
  }
  // The query holds references to locals of this test and must not outlive it.
  ResHelper::SetDownloadInFlightQuery(nullptr);
}

TEST(ResHelperCrossword, LoadSpriteCapsLoosePictures) {
  testing::DataFolder data;
  auto save = [&](const std::string& name, uint32_t w, uint32_t h) {
    auto png = png::Encode(png::Image{w, h, Pixels(size_t{w} * h * 4, 9)});
    testing::WriteFile(data.Content("Images/" + name + ".png"), std::string(png.begin(), png.end()));
  };
  save("wide", 2000, 1000);
  save("tall", 300, 1000);
  save("small", 400, 300);
  testing::WriteFile(data.Content("Images/broken.png"), "nope");
  struct Case {
    const char* name;
    uint32_t w, h;
  };
  // The longer side is capped at 512 and the other follows, cut to a whole number: 300 × 512 /
  // 1000 = 153.6 gives 153. A picture already within the cap keeps its size.
  for (const Case& c : {Case{"wide", 512, 256}, Case{"tall", 153, 512}, Case{"small", 400, 300}}) {
    auto p = ResHelper::LoadSprite(c.name);
    ASSERT_TRUE(p.has_value()) << c.name;
    EXPECT_EQ(p->name, c.name);
    EXPECT_EQ(p->width, c.w);
    EXPECT_EQ(p->height, c.h);
  }
  // A file that is not a PNG gives no picture, just as a missing one does, and neither throws.
  EXPECT_FALSE(ResHelper::LoadSprite("broken").has_value());
  EXPECT_FALSE(ResHelper::LoadSprite("missing").has_value());
}

}  // namespace
}  // namespace strilka

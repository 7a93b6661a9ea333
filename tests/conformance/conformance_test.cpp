// Our object streams against the reference runtime's binary formatter, in both directions: streams it
// writes decode to the same records here, and streams we write deserialize there to equal values.

#include <gtest/gtest.h>

#include <sstream>

#include "model/converter.h"
#include "model/res_helper.h"
#include "model/stream_names.h"
#include "platform/formats/object_stream.h"
#include "platform/formats/png.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::Quote;
using testing::RunCommand;
using testing::TempDir;

// Compares object streams by turning each side into plain text, one line per record, so that a
// mismatch shows as a string difference. For the write commands a test hands the helper program a
// description, then decodes the stream it produced; for the dump commands it hands over a stream
// written here and compares the printed description. DescribeCross and DescribeList define the two
// text forms, which must agree with the helper's to the character. Names, texts and contents of a
// Cross go through Base64, since spaces, quotes or line breaks in them would upset the
// space-separated lines.
std::string Base64(std::string_view data) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Takes whole groups of three bytes. The test is written as i + 2 < size because size - 2 would
  // wrap around for inputs shorter than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    // The casts to uint8_t matter where char is signed: a byte above 0x7F would be sign-extended
    // and overwrite the higher bytes. For example "xyz" is 0x78797A, which splits into 30, 7, 37
    // and 58 and gives "eHl6".
    uint32_t v = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8) | uint8_t(data[i + 2]);
    for (int k = 18; k >= 0; k -= 6)
      out += table[(v >> k) & 63];
  }
  // One byte left over fills two characters and is padded with two signs; two bytes fill three
  // characters and need one. Empty input reaches neither branch and gives an empty string.
  if (i + 1 == data.size()) {
    uint32_t v = uint8_t(data[i]) << 16;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == data.size()) {
    uint32_t v = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Views the bytes as characters without copying them, so picture contents and text fields share
// one encoder.
std::string Base64(std::span<const uint8_t> data) {
  return Base64(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// The arguments are passed on as they stand, so callers quote each path themselves. Failure is
// reported through exitCode, which tests check before they use the output.
testing::CommandResult Mono(const std::string& args) {
  return RunCommand(Quote(STRILKA_MONO) + " " + Quote(std::string(STRILKA_CONFORMANCE_DIR) + "/Strilka.exe") +
                    " " + args);
}

// Makes a small picture whose bytes differ from one to the next, alpha included. With seed 1 the
// first pixel is 1, 8, 15, 22; values past 255 wrap around in the cast. The sizes and seeds differ
// between pictures, so that swapped ones are noticed.
std::vector<uint8_t> SmallPng(uint32_t w, uint32_t h, uint8_t seed) {
  png::Image image{w, h, Pixels(size_t{w} * h * 4, 0)};
  for (size_t i = 0; i < image.rgba.size(); ++i)
    image.rgba[i] = static_cast<uint8_t>(i * 7 + seed);
  return png::Encode(image);
}

// Letter values are UTF-16 code units: 1050 is К, 1110 is і and 1090 is т. They sit to the right
// of the question cell at 0,0.
const char* kCrosswordJson =
    R"({"name":"UA_Easy_0","size":{"x":9,"y":12},"words":[{"question":{"position":{"x":0,"y":0},)"
    R"("size":{"x":1,"y":1},"type":1,"content":"Свійська тва--рина"},"letters":[{"position":{"x":1,"y":0},)"
    R"("value":1050},{"position":{"x":2,"y":0},"value":1110},{"position":{"x":3,"y":0},"value":1090}]}]})";

// The order is version, texts, then assets, each line ended by a line feed. It serves both as
// input for cross-write and as the expected output of cross-dump. Of a type only the full name and
// the module are written, so the number between them in TypeRef is not compared here.
std::string DescribeCross(const Cross& cross) {
  std::ostringstream o;
  o << "version " << cross.version << "\n";
  for (const auto& t : cross.text)
    o << "text " << Base64(t) << "\n";
  for (const auto& a : cross.data) {
    o << "asset " << Base64(a.name) << " ";
    if (a.type) {
      o << Base64(a.type->fullName) << " " << Base64(a.type->module);
    } else {
      // Two dashes keep the number of columns the same for an asset without a type. A dash is not
      // in the Base64 alphabet, so it can't be taken for a name.
      o << "- -";
    }
    o << " " << Base64(a.bytes) << "\n";
  }
  return o.str();
}

// Returns a new value at each call, so a test may alter its copy. The second picture's name mixes
// Cyrillic, a space and double quotes, to exercise UTF-8 text in the stream and in the
// description.
Cross SampleCross() {
  const StreamNames& names = GetStreamNames();
  Cross cross;
  cross.version = 1;
  cross.text = {kCrosswordJson};
  cross.data.push_back(
      ByteAsset{"cat", TypeRef{names.pictureType, 4, names.pictureModule}, SmallPng(3, 2, 1)});
  cross.data.push_back(
      ByteAsset{"Кіт \"2\"", TypeRef{names.pictureType, 4, names.pictureModule}, SmallPng(5, 4, 9)});
  return cross;
}

TEST(ConformanceCross, ReferenceStreamDecodesToTheSameRecords) {
  TempDir tmp;
  Cross expected = SampleCross();
  // A null entry and an asset of another type, as files made elsewhere may hold.
  std::string desc =
      DescribeCross(expected) + "null-asset\n" + "asset " + Base64(std::string("notes")) + " " +
      Base64(std::string("System.String")) + " " +
      Base64(std::string("mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089")) +
      " " + Base64(std::string("xyz")) + "\n";
  testing::WriteFile(tmp / "desc", desc);
  auto made = Mono("cross-write " + Quote(tmp / "desc") + " " + Quote(tmp / "cross.bytes"));
  ASSERT_EQ(made.exitCode, 0) << made.err;

  std::string file = testing::ReadFile(tmp / "cross.bytes");
  std::vector<uint8_t> bytes(file.begin(), file.end());
  Cross cross = Converter::FromBytes<Cross>(bytes);
  // Four entries went in: two pictures, the null and the string asset. Dropping the null moves the
  // string asset up to index 2.
  ASSERT_EQ(cross.data.size(), 3u);  // the null entry is dropped
  EXPECT_EQ(cross.version, 1);
  EXPECT_EQ(cross.text, expected.text);
  EXPECT_EQ(cross.data[0], expected.data[0]);
  EXPECT_EQ(cross.data[1], expected.data[1]);
  EXPECT_EQ(cross.data[2].type->fullName, "System.String");

  Crossword crossword;
  std::map<std::string, Picture> pictures;
  // Starts from the raw bytes again rather than from the decoded Cross, so the whole way to a
  // crossword and its pictures is covered.
  ResHelper::UnpackCrossword(bytes, crossword, pictures);
  EXPECT_EQ(crossword.name, "UA_Easy_0");
  ASSERT_EQ(crossword.words.size(), 1u);
  // The stored letters spell Кіт in mixed case; Value gives them in capitals.
  EXPECT_EQ(crossword.words[0].Value(), u"КІТ");
  ASSERT_EQ(pictures.size(), 2u);  // the string asset is not a picture
  EXPECT_EQ(pictures.at("cat").width, 3u);
  EXPECT_EQ(pictures.at("Кіт \"2\"").height, 4u);
  // Pixels are compared after decoding both sides, which also shows that alpha and colour came
  // through unchanged.
  EXPECT_EQ(pictures.at("cat").rgba, png::Decode(expected.data[0].bytes).rgba);
}

TEST(ConformanceCross, OurStreamDeserializesThereWithEqualValues) {
  TempDir tmp;
  struct Case {
    const char* name;
    Cross cross;
  };
  Cross noPictures = SampleCross();
  noPictures.data.clear();
  Cross nullType = SampleCross();
  // Only the second picture loses its type, so typed and untyped assets stand in one stream; its
  // expected line carries the two dashes.
  nullType.data[1].type.reset();
  // Each case overwrites the same file. A failed helper run ends the whole test, leaving the
  // remaining cases untried.
  for (const Case& c : {Case{"two pictures", SampleCross()}, Case{"no pictures", noPictures},
                        Case{"a picture without a type", nullType}}) {
    SCOPED_TRACE(c.name);
    auto bytes = Converter::ToBytes(c.cross);
    testing::WriteFile(tmp / "ours.bytes", std::string(bytes.begin(), bytes.end()));
    auto dumped = Mono("cross-dump " + Quote(tmp / "ours.bytes"));
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_EQ(dumped.out, DescribeCross(c.cross));
  }
}

// The user-data record list: a generic list of records whose values are boxed integers, an int array
// and arrays of structures (one holding a generic list of structures).
constexpr const char* kListDescription =
    "field 1 5 int 10\n"
    "field 2 7 long 5249040096000000000\n"
    "field 3 37 ints 1000005,2010003,3030000\n"
    "field 4 5 int 0\n"
    "field 5 4096 scores 1000005:4:3,2010003:3:3\n"
    "field 6 4097 progress 1000007=1.0.1050;2.0.1110/2000001=\n"
    "field 3 37 ints \n"
    "field 7 -1 null -\n";

// Walks a decoded or hand-built graph and writes it in the form of kListDescription. A root of the
// wrong kind gives a plain sentence instead of records, so the comparison fails with a readable
// text.
std::string DescribeList(const nrbf::Graph& graph) {
  std::ostringstream o;
  const auto* list = std::get_if<nrbf::ClassObject>(&graph.Root());
  if (!list) return "root is not a class";
  for (const auto& item : nrbf::GenericListItems(graph, *list)) {
    const auto* field = nrbf::Deref<nrbf::ClassObject>(graph, item, "field");
    // Id and Type are enumerations, which the format stores as small objects around a number, so
    // they are read with EnumValue and not as plain integers.
    o << "field " << nrbf::EnumValue(graph, *field->Member("Id"), "Id") << " "
      << nrbf::EnumValue(graph, *field->Member("Type"), "Type") << " ";
    const nrbf::Value& value = *field->Member("Value");
    // Null and boxed numbers have to be sorted out first: the later branches take a Ref out of the
    // variant, and std::get throws if it holds something else.
    if (std::holds_alternative<nrbf::Null>(value)) {
      o << "null -";
    } else if (const auto* p = std::get_if<nrbf::Primitive>(&value)) {
      // Anything but Int32 is labelled long; the lists used here box no other kinds.
      o << (p->type == nrbf::PrimitiveType::Int32 ? "int " : "long ") << p->AsInt64();
    } else if (const auto* ints =
                   std::get_if<nrbf::PrimitiveArray>(graph.Find(std::get<nrbf::Ref>(value).id))) {
      o << "ints ";
      for (size_t i = 0; i < ints->Count(); ++i)
        o << (i ? "," : "") << static_cast<int32_t>(ints->BitsAt(i));
    } else {
      // What is left is an array of records. Its class name picks the form, and every class other
      // than the score one is written as progress.
      const auto* array = nrbf::Deref<nrbf::ArrayObject>(graph, value, "records");
      bool scores = array->className == "Res.DataCrosswordScore";
      o << (scores ? "scores " : "progress ");
      for (size_t i = 0; i < array->items.size(); ++i) {
        const auto* r = nrbf::Deref<nrbf::ClassObject>(graph, array->items[i], "record");
        if (scores) {
          o << (i ? "," : "") << nrbf::IntMember(*r, "Id") << ":" << nrbf::IntMember(*r, "ScoreMax") << ":"
            << nrbf::IntMember(*r, "Score");
          continue;
        }
        // Slashes part the records, semicolons the letters and dots the parts of a letter. A
        // record without letters ends at its equals sign, as in 2000001=.
        o << (i ? "/" : "") << nrbf::IntMember(*r, "Id") << "=";
        const auto* letters = nrbf::Deref<nrbf::ClassObject>(graph, *r->Member("Letters"), "letters");
        auto items = nrbf::GenericListItems(graph, *letters);
        for (size_t k = 0; k < items.size(); ++k) {
          const auto* l = nrbf::Deref<nrbf::ClassObject>(graph, items[k], "letter");
          // The character is written as its code unit, so К at 1,0 becomes 1.0.1050.
          o << (k ? ";" : "") << nrbf::IntMember(*l, "PosX") << "." << nrbf::IntMember(*l, "PosY") << "."
            << std::get<nrbf::Primitive>(*l->Member("Value")).bits;
        }
      }
    }
    o << "\n";
  }
  return o.str();
}

// Builds the same list the way our store lays it out.
nrbf::Graph BuildList() {
  using nrbf::BinaryType;
  using nrbf::ClassInfo;
  using nrbf::MemberInfo;
  using nrbf::Primitive;
  using nrbf::PrimitiveType;
  const std::string lib = GetStreamNames().library;
  // The builder hands out references as objects are added, so inner objects are made before those
  // that point to them. Finish consumes it at the end.
  nrbf::GraphBuilder b;
  // The primitive type counts only for members of BinaryType::Primitive. For the other kinds Int32
  // merely fills the place, and the class name and library say what the member is.
  auto member = [](std::string name, BinaryType t, PrimitiveType p = PrimitiveType::Int32,
                   std::string cls = {}, std::string clsLib = {}) {
    return MemberInfo{std::move(name), t, p, std::move(cls), std::move(clsLib)};
  };
  // One description is shared by all records of the class. Value is declared as a plain object
  // because it holds a number, an array or null, depending on the record.
  auto fieldInfo = std::make_shared<ClassInfo>(
      ClassInfo{"Res.UserData+Field_1",
                lib,
                {member("Id", BinaryType::Class, PrimitiveType::Int32, "Res.UserData+Keys", lib),
                 member("Type", BinaryType::Class, PrimitiveType::Int32, "Res.UserData+DataType", lib),
                 member("Value", BinaryType::Object)}});
  auto scoreInfo =
      std::make_shared<ClassInfo>(ClassInfo{"Res.DataCrosswordScore",
                                            lib,
                                            {member("Id", BinaryType::Primitive, PrimitiveType::Int32),
                                             member("ScoreMax", BinaryType::Primitive, PrimitiveType::Byte),
                                             member("Score", BinaryType::Primitive, PrimitiveType::Byte)}});
  // A generic list names its element type with the library attached, so this longer form is needed
  // for the list while the records use the short one.
  const std::string letterName = "Res.DataCrosswordLetter, " + lib;
  // Letters is a system class: the list type belongs to the runtime's own library, even though its
  // elements come from ours.
  auto progressInfo = std::make_shared<ClassInfo>(ClassInfo{
      "Res.DataCrosswordProgress",
      lib,
      {member("Id", BinaryType::Primitive, PrimitiveType::Int32),
       member("Letters", BinaryType::SystemClass, PrimitiveType::Int32, nrbf::GenericListName(letterName))}});
  auto letterInfo =
      std::make_shared<ClassInfo>(ClassInfo{"Res.DataCrosswordLetter",
                                            lib,
                                            {member("PosX", BinaryType::Primitive, PrimitiveType::Byte),
                                             member("PosY", BinaryType::Primitive, PrimitiveType::Byte),
                                             member("Value", BinaryType::Primitive, PrimitiveType::Char)}});

  // The three values follow the member order in fieldInfo. The two enumerations have different
  // widths, 32 bits for the key and 16 for the data type, and -1 must fit the latter.
  auto field = [&](int id, int16_t type, nrbf::Value value) {
    return b.Class(fieldInfo,
                   {nrbf::AddEnum(b, "Res.UserData+Keys", lib, PrimitiveType::Int32, id),
                    nrbf::AddEnum(b, "Res.UserData+DataType", lib, PrimitiveType::Int16, type), value},
                   false);
  };
  // Lays the numbers out low byte first: 1000005 is 0x000F4245 and becomes 45 42 0F 00. The cast
  // to unsigned comes before the shift so that negative numbers keep their bit pattern. An empty
  // vector gives an array of no elements, not null.
  auto ints = [&](std::vector<int32_t> v) {
    nrbf::PrimitiveArray a;
    a.type = PrimitiveType::Int32;
    for (int32_t x : v) {
      for (int k = 0; k < 4; ++k)
        a.data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * k)));
    }
    return b.Primitives(std::move(a));
  };
  auto recordArray = [&](const std::string& cls) {
    nrbf::ArrayObject a;
    a.elementType = BinaryType::Class;
    a.className = cls;
    a.classLibrary = lib;
    return a;
  };

  // Records are added in the order of the lines in kListDescription, since the comparison depends
  // on order.
  nrbf::ArrayObject fields = recordArray("Res.UserData+Field_1");
  fields.items.push_back(field(1, 5, Primitive::Int32(10)));
  fields.items.push_back(field(2, 7, Primitive::Int64(5249040096000000000)));
  fields.items.push_back(field(3, 37, ints({1000005, 2010003, 3030000})));
  fields.items.push_back(field(4, 5, Primitive::Int32(0)));
  nrbf::ArrayObject scores = recordArray("Res.DataCrosswordScore");
  scores.items.push_back(
      b.Class(scoreInfo, {Primitive::Int32(1000005), Primitive::Byte(4), Primitive::Byte(3)}, true));
  scores.items.push_back(
      b.Class(scoreInfo, {Primitive::Int32(2010003), Primitive::Byte(3), Primitive::Byte(3)}, true));
  // The array is moved into the builder, so its items have to be complete by now and it isn't used
  // again.
  fields.items.push_back(field(5, 4096, b.Array(std::move(scores))));
  nrbf::ArrayObject progress = recordArray("Res.DataCrosswordProgress");
  // Builds a generic list, not a bare array, because each progress record owns a list object. The
  // array under its _items member is what carries the letters.
  auto letters = [&](std::vector<std::tuple<int, int, char16_t>> ls) {
    nrbf::ArrayObject items = recordArray("Res.DataCrosswordLetter");
    for (auto [x, y, c] : ls) {
      items.items.push_back(b.Class(letterInfo,
                                    {Primitive::Byte(static_cast<uint8_t>(x)),
                                     Primitive::Byte(static_cast<uint8_t>(y)), Primitive::Char(c)},
                                    true));
    }
    MemberInfo itemsMember =
        member("_items", BinaryType::Class, PrimitiveType::Int32, "Res.DataCrosswordLetter[]", lib);
    return nrbf::AddGenericList(b, letterName, itemsMember, std::move(items));
  };
  progress.items.push_back(
      b.Class(progressInfo, {Primitive::Int32(1000007), letters({{1, 0, u'К'}, {2, 0, u'і'}})}, true));
  // No letters still means a list object with an empty array, which is a different thing from a
  // null member.
  progress.items.push_back(b.Class(progressInfo, {Primitive::Int32(2000001), letters({})}, true));
  fields.items.push_back(field(6, 4097, b.Array(std::move(progress))));
  // Key 3 appears a second time, with an empty array. The list is not keyed, so both records have
  // to survive in their places.
  fields.items.push_back(field(3, 37, ints({})));
  fields.items.push_back(field(7, -1, nrbf::Null{}));

  MemberInfo itemsMember =
      member("_items", BinaryType::Class, PrimitiveType::Int32, "Res.UserData+Field_1[]", lib);
  // The outer list is the root of the stream, which is why DescribeList expects a class there and
  // not an array.
  nrbf::Ref root = nrbf::AddGenericList(b, "Res.UserData+Field_1, " + lib, itemsMember, std::move(fields));
  return std::move(b).Finish(root);
}

TEST(ConformanceList, ReferenceListDecodesToTheSameRecords) {
  TempDir tmp;
  testing::WriteFile(tmp / "desc", kListDescription);
  auto made = Mono("list-write " + Quote(tmp / "desc") + " " + Quote(tmp / "list.bytes"));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::string file = testing::ReadFile(tmp / "list.bytes");
  nrbf::Graph graph = nrbf::Read(std::vector<uint8_t>(file.begin(), file.end()));
  // The text that went to the helper must come back unchanged, so order, kinds and values are
  // checked in one comparison.
  EXPECT_EQ(DescribeList(graph), kListDescription);
}

TEST(ConformanceList, OurListDeserializesThereWithEqualValues) {
  TempDir tmp;
  nrbf::Graph graph = BuildList();
  // Checked before anything is written, so that a slip in BuildList shows here and not as a
  // failure of the writer.
  EXPECT_EQ(DescribeList(graph), kListDescription);
  auto bytes = nrbf::Write(graph);
  testing::WriteFile(tmp / "ours.bytes", std::string(bytes.begin(), bytes.end()));
  auto dumped = Mono("list-dump " + Quote(tmp / "ours.bytes"));
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  EXPECT_EQ(dumped.out, kListDescription);
  // And what we wrote reads back here the same way.
  EXPECT_EQ(DescribeList(nrbf::Read(bytes)), kListDescription);
}

TEST(ConformanceList, ReferenceStreamRewrittenByUsIsStillReadThere) {
  // Decode the runtime's own stream, write the graph back out, and hand it to the runtime again.
  TempDir tmp;
  testing::WriteFile(tmp / "desc", kListDescription);
  ASSERT_EQ(Mono("list-write " + Quote(tmp / "desc") + " " + Quote(tmp / "list.bytes")).exitCode, 0);
  std::string file = testing::ReadFile(tmp / "list.bytes");
  // The graph isn't touched in between, so this asks whether Read keeps everything that Write
  // needs for a stream the runtime accepts.
  auto rewritten = nrbf::Write(nrbf::Read(std::vector<uint8_t>(file.begin(), file.end())));
  testing::WriteFile(tmp / "again.bytes", std::string(rewritten.begin(), rewritten.end()));
  auto dumped = Mono("list-dump " + Quote(tmp / "again.bytes"));
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  EXPECT_EQ(dumped.out, kListDescription);
}

}  // namespace
}  // namespace strilka

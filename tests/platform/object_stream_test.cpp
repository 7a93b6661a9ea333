/*
 * Checks Read and Write by feeding them streams from two sources. SampleGraph makes a graph with
 * GraphBuilder, and Write turns it into bytes that are read back, cut short or damaged. Bytes
 * spells out records by hand, which allows layouts and lies that a builder would not be asked for.
 * What Read accepts is then inspected through RootClass, Deref and the member accessors, while
 * refusals are expected as StreamError. ObjectTable, which finds objects by id, is also tested by
 * itself.
 */
#include "platform/formats/object_stream.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace strilka::nrbf {
namespace {

// Little stream-writing helpers for hand-made (often hostile) streams.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // Writes the low byte first, whatever the machine's own order: 77 becomes 4d 00 00 00. The cast
  // to unsigned makes the shifts work on the bit pattern, so -1 becomes four ff bytes.
  Bytes& i32(int32_t v) {
    for (int k = 0; k < 4; ++k)
      b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    return *this;
  }
  // The length goes out as a single byte. The format stores lengths seven bits to a byte with the
  // top bit meaning "more follows", so this holds for strings of at most 127 bytes.
  Bytes& str(std::string_view s) {
    u8(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Record type 0, then the root id, the header id, and the major and minor version: 17 bytes in
  // all. The root need not be the first object written, nor exist.
  Bytes& header(int32_t root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
  // SystemClassWithMembersAndTypes with one member of type Object.
  Bytes& objectHolder(int32_t id, std::string_view name = "Holder") {
    // Ends right after the member's type, where its value is due. The caller must append a record
    // for that value, and another objectHolder there nests one object in the other.
    return u8(4).i32(id).str(name).i32(1).str("m").u8(2);
  }
};

// A graph with a shared string, a cycle, runs of nulls and characters of different UTF-8 lengths,
// so that one round trip passes through many kinds of record.
Graph SampleGraph() {
  GraphBuilder b;
  auto info = std::make_shared<ClassInfo>();
  info->name = "Sample";
  info->library = "Lib, Version=1.0.0.0";
  // The order here must match the order of the values given to b.Class below, since values carry
  // no names of their own.
  info->members = {MemberInfo{"count", BinaryType::Primitive, PrimitiveType::Int32, {}, {}},
                   MemberInfo{"name", BinaryType::String, PrimitiveType::Int32, {}, {}},
                   MemberInfo{"items", BinaryType::ObjectArray, PrimitiveType::Int32, {}, {}},
                   MemberInfo{"chars", BinaryType::PrimitiveArray, PrimitiveType::Char, {}, {}},
                   MemberInfo{"amount", BinaryType::Primitive, PrimitiveType::Decimal, {}, {}},
                   MemberInfo{"self", BinaryType::Object, PrimitiveType::Int32, {}, {}}};
  Ref shared = b.String("shared");
  ArrayObject items;
  items.elementType = BinaryType::Object;
  // With what is appended below this makes 310 elements: six here, 301 nulls at 6 to 306, the
  // Int16 at 307 and two nulls at 308 and 309. The long run matters because 301 does not fit a
  // count of one byte; the others are runs of one and two.
  items.items = {shared, Null{}, shared, Primitive::Int64(-5), Primitive::Char(u'Ж'), Primitive::Bool(true)};
  items.items.insert(items.items.end(), 300, Null{});
  items.items.push_back(Null{});
  items.items.push_back(Primitive::Int16(-2));
  items.items.insert(items.items.end(), 2, Null{});
  PrimitiveArray chars;
  chars.type = PrimitiveType::Char;
  for (char16_t c : std::u16string(u"aЖ€")) {
    // Characters are kept as UTF-16 with the low byte first: Ж, U+0416, is stored as 16 04.
    chars.data.push_back(static_cast<uint8_t>(c & 0xff));
    chars.data.push_back(static_cast<uint8_t>(c >> 8));
  }
  Ref itemsRef = b.Array(std::move(items));
  Ref charsRef = b.Primitives(std::move(chars));
  Primitive amount;
  amount.type = PrimitiveType::Decimal;
  amount.decimal = "12.50";
  // Root id is the next id: a member that refers back to the root makes a cycle.
  Ref root{4};
  // The string, the items and the characters took ids 1, 2 and 3, so this object gets 4, as the
  // reference made beforehand assumed. Another object added to the builder earlier would shift
  // that number, which the check below reports.
  Ref made = b.Class(info, {Primitive::Int32(42), shared, itemsRef, charsRef, amount, root});
  EXPECT_EQ(made.id, root.id);
  return std::move(b).Finish(made);
}

TEST(ObjectStream, RoundTripKeepsEveryValue) {
  Graph g = SampleGraph();
  std::vector<uint8_t> bytes = Write(g);
  Graph back = Read(bytes);
  const auto& root = RootClass(back, "Sample");
  EXPECT_EQ(root.info->library, "Lib, Version=1.0.0.0");
  EXPECT_EQ(IntMember(root, "count"), 42);
  EXPECT_EQ(*StringMember(back, root, "name"), "shared");
  EXPECT_EQ(std::get<Primitive>(*root.Member("amount")).decimal, "12.50");
  // Compares addresses, not contents: the cycle must lead back to the very same object, not to a
  // copy of it.
  EXPECT_EQ(Deref<ClassObject>(back, *root.Member("self"), "self"), &root);

  const auto* items = Deref<ArrayObject>(back, *root.Member("items"), "items");
  ASSERT_EQ(items->items.size(), 310u);
  EXPECT_EQ(std::get<Ref>(items->items[0]), std::get<Ref>(items->items[2]));  // one string, written once
  EXPECT_EQ(std::get<Primitive>(items->items[3]).AsInt64(), -5);
  EXPECT_EQ(std::get<Primitive>(items->items[4]).bits, u'Ж');
  // Index 306 is the last of the 301 nulls; an error in the run's length would move the Int16 away
  // from 307.
  for (size_t i = 6; i < 307; ++i)
    EXPECT_TRUE(std::holds_alternative<Null>(items->items[i])) << i;
  EXPECT_EQ(std::get<Primitive>(items->items[307]).AsInt64(), -2);

  const auto* chars = Deref<PrimitiveArray>(back, *root.Member("chars"), "chars");
  ASSERT_EQ(chars->Count(), 3u);
  EXPECT_EQ(chars->BitsAt(1), u'Ж');
  EXPECT_EQ(chars->BitsAt(2), u'€');
  // Writing what was read gives the same bytes.
  EXPECT_EQ(Write(back), bytes);
}

TEST(ObjectStream, ForwardReferencesAndReusedClassInformation) {
  // Root holds a reference to object 2, written after it; object 3 reuses the root's class information.
  Bytes s;
  // Object 1 is the root, and its member is a reference (record 9) to object 2, which the reader
  // has not met yet. It can be resolved only once the later records are in.
  s.header(1).objectHolder(1).u8(9).i32(2);
  s.u8(16).i32(2).i32(2).u8(9).i32(3).u8(10);       // ArraySingleObject [ref 3, null]
  // The first number is the new object's id, 3, and the second names the object whose class
  // description it borrows, 1. No names or types follow, just the member's value, string 4.
  s.u8(1).i32(3).i32(1).u8(6).i32(4).str("inner");  // ClassWithId, member: string
  s.u8(11);
  Graph g = Read(s.b);
  const auto& root = RootClass(g, "Holder");
  const auto* array = Deref<ArrayObject>(g, *root.Member("m"), "m");
  ASSERT_EQ(array->items.size(), 2u);
  const auto* inner = Deref<ClassObject>(g, array->items[0], "inner");
  // The name was written once, with object 1, so finding it here shows that the description was
  // carried over.
  EXPECT_EQ(inner->info->name, "Holder");
  EXPECT_EQ(*StringMember(g, *inner, "m"), "inner");
}

// Each stream has one thing wrong, and the message must say which. Matching a piece of the text
// keeps a case from passing because of some other error.
TEST(ObjectStream, HostileStreamsRaiseClearErrors) {
  struct Case {
    const char* name;
    Bytes stream;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", Bytes{}, "not an object stream"});
  cases.push_back({"no end record", Bytes{}.header().u8(6).i32(1).str("x"), "before its end record"});
  // Seven bits from each of the four length bytes give 0x0fffffff, about 268 million, while one
  // byte of text follows. The length has to be checked against what remains.
  cases.push_back({"string longer than the stream",
                   Bytes{}.header().u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0x7f).u8('x'),
                   "unexpected end"});
  cases.push_back({"unknown record type", Bytes{}.header().u8(0x63), "unexpected record type 99"});
  cases.push_back({"method call record", Bytes{}.header().u8(21), "unexpected record type 21"});
  // The stream is complete up to its end record, so the fault shows only when references are
  // matched with the objects read.
  cases.push_back({"dangling reference", Bytes{}.header().objectHolder(1).u8(9).i32(77).u8(11),
                   "reference to missing object 77"});
  cases.push_back(
      {"missing root", Bytes{}.header(5).u8(6).i32(1).str("x").u8(11), "root object 5 is missing"});
  cases.push_back(
      {"duplicate id", Bytes{}.header().u8(6).i32(1).str("x").u8(6).i32(1).str("y").u8(11), "appears twice"});
  // Claims 2147483647 elements and supplies none. The count must be refused by comparing it with
  // the bytes left, before memory is taken for it.
  cases.push_back(
      {"huge primitive array", Bytes{}.header().u8(15).i32(1).i32(0x7fffffff).u8(8), "longer than"});
  // Here a few bytes could honestly describe a huge array, since one record stands for the whole
  // run of nulls. Comparing with the stream's length is not enough; the number of elements needs a
  // limit of its own.
  cases.push_back({"huge run of nulls",
                   Bytes{}.header().u8(16).i32(1).i32(0x7fffffff).u8(14).i32(0x7fffffff).u8(11),
                   "more elements"});
  // The array has two elements and the run claims three, so filling it unchecked would write
  // beyond the array.
  cases.push_back({"null run past the array", Bytes{}.header().u8(16).i32(1).i32(2).u8(13).u8(3).u8(11),
                   "runs past the end"});
  cases.push_back(
      {"huge member count", Bytes{}.header().u8(4).i32(1).str("C").i32(0x7fffffff), "member count"});
  // The class has no members and names library 9, but no library record came before it.
  cases.push_back(
      {"unknown library", Bytes{}.header().u8(5).i32(1).str("C").i32(0).i32(9), "unknown library id 9"});
  // Object 1 asks for the class description of object 50, which the stream never gave.
  cases.push_back({"unknown metadata", Bytes{}.header().u8(1).i32(1).i32(50), "unknown metadata 50"});
  cases.push_back({"rank 2 array", Bytes{}.header().u8(7).i32(1).u8(2).i32(2), "rank 2"});
  cases.push_back(
      {"bad primitive type", Bytes{}.header().u8(15).i32(1).i32(1).u8(4), "unknown primitive type 4"});
  // The third number is the major version, 2 here where header() writes 1.
  cases.push_back(
      {"wrong version", Bytes{}.u8(0).i32(1).i32(-1).i32(2).i32(0), "unsupported stream version"});
  // Ten thousand objects, each the member value of the one before. A reader that recurses needs a
  // depth limit to stop before its stack runs out. There is no end record, so the limit must also
  // act before the data ends.
  Bytes deep;
  deep.header();
  for (int i = 0; i < 10000; ++i)
    deep.objectHolder(i + 1);
  cases.push_back({"deep nesting", deep, "nest deeper"});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Read(c.stream.b);
      ADD_FAILURE() << "no error";
    } catch (const StreamError& e) {
      // Another type of exception is not caught here and fails the test as well.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(ObjectStream, EveryTruncationAndRandomDamageIsAnErrorOrAGraph) {
  std::vector<uint8_t> good = Write(SampleGraph());
  // The full length is left out of the loop. A proper prefix lacks at least the end record, so
  // none may be accepted.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(Read(cut), StreamError) << "prefix of " << n;
  }
  // A fixed seed repeats the same damage on each run, so a failing round can be found again.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> damaged = good;
    // One to four bytes are replaced. A new value may equal the old one or do no harm, which is
    // why a graph is as good a result as a StreamError.
    int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f)
      damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
    try {
      Graph g = Read(damaged);
      (void)Write(g);  // whatever was accepted can be written again
    } catch (const StreamError&) {
    }
  }
}

// Ids a stream may give in any order and of any size: small ones go to the table by id, others to the
// map, and an id that came while beyond the table is still found after the table has grown past it.
TEST(ObjectStream, ObjectsAreFoundByAnyIdInAnyOrder) {
  // Zero, negative ids and both ends of the int32 range are valid keys, so an id cannot be used as
  // an index before its range is checked.
  const std::vector<std::vector<int32_t>> orders = {
      {1, 2, 3},
      {3, 2, 1},
      {0, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
      {500, 1000000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
  };
  // Id 400 comes first and then 1 to 299. Should growth move the table's bound past 400, a lookup
  // there must still reach the entry stored earlier.
  std::vector<int32_t> growing = {400};  // beyond the table at first, inside it by the end
  for (int32_t id = 1; id < 300; ++id)
    growing.push_back(id);
  std::vector<std::vector<int32_t>> all = orders;
  all.push_back(growing);
  for (const auto& ids : all) {
    ObjectTable table;
    for (int32_t id : ids) {
      EXPECT_TRUE(table.emplace(id, StringObject{std::to_string(id), {}})) << id;
      // A second object under the same id is refused and the first one stays: the value compared
      // further down is the number, not "again".
      EXPECT_FALSE(table.emplace(id, StringObject{"again", {}})) << id;
    }
    EXPECT_EQ(table.size(), ids.size());
    for (int32_t id : ids) {
      const auto* s = table.Find(id) ? std::get_if<StringObject>(table.Find(id)) : nullptr;
      ASSERT_NE(s, nullptr) << id;
      EXPECT_EQ(s->value, std::to_string(id));
    }
    EXPECT_EQ(table.Find(12345), nullptr);
    EXPECT_THROW(table.at(12345), std::out_of_range);
  }
}

TEST(ObjectStream, TypedAccessNamesWhatIsWrong) {
  Graph g = Read(Bytes{}.header().objectHolder(1).u8(6).i32(2).str("text").u8(11).b);
  const auto& root = RootClass(g, "Holder");
  EXPECT_THROW(RootClass(g, "Other"), StreamError);
  try {
    // The caller's label opens the message, so an error tells which value was wrong as well as
    // what kind was found and expected.
    Deref<ArrayObject>(g, *root.Member("m"), "the list");
    ADD_FAILURE();
  } catch (const StreamError& e) {
    EXPECT_STREQ(e.what(), "the list is a string, expected an array");
  }
  // The member exists but holds a string; the next line asks for one that does not exist. Both are
  // errors, and neither reads as 0.
  EXPECT_THROW(IntMember(root, "m"), StreamError);
  EXPECT_THROW(IntMember(root, "absent"), StreamError);
}

TEST(ObjectStream, GenericListRoundTrip) {
  GraphBuilder b;
  ArrayObject items;
  items.elementType = BinaryType::String;
  // Elements of a braced list are evaluated from left to right, so "a" is added to the builder
  // before "b".
  items.items = {b.String("a"), b.String("b")};
  Ref list =
      AddGenericList(b, "System.String", MemberInfo{"_items", BinaryType::StringArray, {}, {}, {}}, items);
  Graph g = Read(Write(std::move(b).Finish(list)));
  const auto* root = std::get_if<ClassObject>(&g.Root());
  ASSERT_TRUE(root);
  // The element type passed to AddGenericList ends up inside the list's class name.
  EXPECT_EQ(root->info->name, "System.Collections.Generic.List`1[[System.String]]");
  auto values = GenericListItems(g, *root);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(Deref<StringObject>(g, values[1], "item")->value, "b");
}

}  // namespace
}  // namespace strilka::nrbf

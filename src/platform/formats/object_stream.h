#pragma once

// Binary object streams in the MS-NRBF format: a general decoder into a graph of records, and a writer
// that lays such a graph out the way the standard formatter does, so that the runtime on the other side
// reads it back. Typed records (crossword files, user data) are mapped to and from this graph.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace strilka::nrbf {

class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Selects a record type's `FromGraph` overload: `T FromGraph(const Graph&, Tag<T>)`, found by
// argument-dependent lookup next to the record, as is `Graph ToGraph(const T&)`.
template <class T>
struct Tag {};

enum class PrimitiveType : uint8_t {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

// A primitive value as it travels: integers, booleans and characters (one UTF-16 code unit) in `bits`,
// floating point numbers as their bit pattern, DateTime and TimeSpan as their 64-bit form, Decimal as text.
struct Primitive {
  PrimitiveType type = PrimitiveType::Int32;
  uint64_t bits = 0;
  std::string decimal;

  static Primitive Of(PrimitiveType type, uint64_t bits) { return Primitive{type, bits, {}}; }
  static Primitive Int32(int32_t v) { return Of(PrimitiveType::Int32, static_cast<uint32_t>(v)); }
  static Primitive Int64(int64_t v) { return Of(PrimitiveType::Int64, static_cast<uint64_t>(v)); }
  static Primitive Int16(int16_t v) { return Of(PrimitiveType::Int16, static_cast<uint16_t>(v)); }
  static Primitive Byte(uint8_t v) { return Of(PrimitiveType::Byte, v); }
  static Primitive Char(char16_t v) { return Of(PrimitiveType::Char, v); }
  static Primitive Bool(bool v) { return Of(PrimitiveType::Boolean, v ? 1 : 0); }

  // The value as a signed integer (sign-extended for the signed types). Throws for non-integers.
  int64_t AsInt64() const;
  bool IsInteger() const;
  friend bool operator==(const Primitive&, const Primitive&) = default;
};

struct Null {
  friend bool operator==(Null, Null) = default;
};
struct Ref {
  int32_t id = 0;
  friend bool operator==(Ref, Ref) = default;
};

// A member or array element: null, an inline primitive, or a reference to an object of the graph.
using Value = std::variant<Null, Primitive, Ref>;

struct MemberInfo {
  std::string name;
  BinaryType type = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Int32;  // for Primitive and PrimitiveArray
  std::string className;                           // for SystemClass and Class
  std::string classLibrary;                        // for Class
};

inline MemberInfo Member(std::string name, BinaryType type, PrimitiveType primitive = PrimitiveType::Int32,
                         std::string className = {}, std::string classLibrary = {}) {
  return MemberInfo{std::move(name), type, primitive, std::move(className), std::move(classLibrary)};
}

struct ClassInfo {
  std::string name;
  std::string library;  // empty: a class of the runtime's own library
  std::vector<MemberInfo> members;

  int MemberIndex(std::string_view memberName) const;
};

struct ClassObject {
  std::shared_ptr<const ClassInfo> info;
  std::vector<Value> values;  // one per member, in member order
  bool valueType = false;     // written inline where it is referenced (structures, enumerations)

  // The value of a named member; null when there is no such member.
  const Value* Member(std::string_view name) const;
};

struct StringObject {
  std::string value;          // UTF-8
  std::string_view borrowed;  // a long string left in the input (ReadLimits::borrowStrings); value is empty

  // The text, wherever it is kept.
  std::string_view Text() const { return borrowed.empty() ? std::string_view(value) : borrowed; }
};

struct ArrayObject {
  BinaryType elementType = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Int32;  // for PrimitiveArray elements
  std::string className;                           // for SystemClass and Class elements
  std::string classLibrary;                        // for Class elements
  std::vector<Value> items;
};

// A single-dimension array of primitives, kept packed: little-endian values of the element's width
// (Char as UTF-16 code units, Boolean as one byte); Decimal elements are kept as text.
struct PrimitiveArray {
  PrimitiveType type = PrimitiveType::Byte;
  std::vector<uint8_t> data;
  std::vector<std::string> decimals;
  std::span<const uint8_t> borrowed;  // a byte array left in the input (ReadLimits::borrowBytes)

  // The packed values, wherever they are kept.
  std::span<const uint8_t> Bytes() const {
    return borrowed.empty() ? std::span<const uint8_t>(data) : borrowed;
  }

  size_t Count() const;
  uint64_t BitsAt(size_t index) const;
};

using ObjectBody = std::variant<ClassObject, StringObject, ArrayObject, PrimitiveArray>;

// The objects of a graph by id, in the order they were added. Streams number their objects from 1 up,
// so ids up to a little more than twice the objects held are found through a table indexed by id; any
// other id (a hostile stream may use any) through a map.
class ObjectTable {
 public:
  using Entry = std::pair<int32_t, ObjectBody>;

  const ObjectBody* Find(int32_t id) const;
  ObjectBody* Find(int32_t id) { return const_cast<ObjectBody*>(std::as_const(*this).Find(id)); }
  // Throws std::out_of_range for an id not held.
  const ObjectBody& at(int32_t id) const;
  ObjectBody& at(int32_t id) { return const_cast<ObjectBody&>(std::as_const(*this).at(id)); }
  // False, leaving the table as it was, when the id is held already.
  bool emplace(int32_t id, ObjectBody body);
  size_t size() const { return entries_.size(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  static constexpr size_t kDenseFloor = 64;
  std::vector<Entry> entries_;
  std::vector<uint32_t> dense_;  // by id: the entry's index + 1, or 0
  std::unordered_map<int32_t, uint32_t> sparse_;
};

struct Graph {
  int32_t rootId = 0;
  int32_t headerId = -1;
  ObjectTable objects;

  const ObjectBody* Find(int32_t id) const;
  const ObjectBody& Root() const;
};

// Resolves `value` to an object of kind T: nullptr for a null value; throws StreamError naming `what`
// when it is a primitive, a dangling reference or an object of another kind.
template <class T>
const T* Deref(const Graph& graph, const Value& value, std::string_view what);

// The class object at the root, checked by name (any library); throws StreamError otherwise.
const ClassObject& RootClass(const Graph& graph, std::string_view className);

// Member `name` of `object` as a primitive of an integer type; throws StreamError when absent or not one.
int64_t IntMember(const ClassObject& object, std::string_view name);
// Member `name` as text (null gives an empty optional), valid while the graph (and a borrowed input)
// lives. Throws when absent or of another kind.
std::optional<std::string_view> StringMember(const Graph& graph, const ClassObject& object,
                                             std::string_view name);

// What a caller knows of the stream it expects, so that a hostile one is refused early.
struct ReadLimits {
  std::string rootClass;  // the root object's class, checked as soon as its class is read
  size_t maxValues = 0;   // at most this many values (members, array items) whatever the input's size
  // Large byte arrays stay in the input (`PrimitiveArray::borrowed`) instead of being copied: the input
  // must then outlive the graph.
  bool borrowBytes = false;
  // Long strings stay in the input too (`StringObject::borrowed`), read through Text(); the input must
  // then outlive the graph.
  bool borrowStrings = false;
};

// Decodes a whole stream. Never reads outside `data`, never recurses deeper than a fixed limit and
// allocates at most in proportion to the input (and to `limits`); anything malformed raises StreamError.
Graph Read(std::span<const uint8_t> data, const ReadLimits& limits = {});

// Lays out `graph` from its root: value types inline, strings inline at first use, every other
// object referenced and written after its referrer, member type information once per class.
std::vector<uint8_t> Write(const Graph& graph);

// Builds graphs for the writer; ids are allocated in creation order from 1.
class GraphBuilder {
 public:
  Ref String(std::string value);
  Ref Class(std::shared_ptr<const ClassInfo> info, std::vector<Value> values, bool valueType = false);
  Ref Array(ArrayObject array);
  Ref Primitives(PrimitiveArray array);
  Ref Bytes(std::span<const uint8_t> bytes);
  Graph Finish(Ref root) &&;

 private:
  Graph graph_;
  int32_t nextId_ = 1;
};

// An enumeration value: the runtime writes it either as its underlying primitive or as an inline
// structure of the enumeration's class with the single member value__.
int64_t EnumValue(const Graph& graph, const Value& value, std::string_view what);
Value AddEnum(GraphBuilder& builder, std::string className, std::string library, PrimitiveType underlying,
              int64_t value);

// System.Collections.Generic.List`1 of the runtime, as the standard formatter writes it: a system class
// with members _items (an array with spare capacity), _size and _version.
std::string GenericListName(std::string_view elementAssemblyQualifiedName);
Ref AddGenericList(GraphBuilder& builder, std::string_view elementAssemblyQualifiedName,
                   const MemberInfo& itemsMember, ArrayObject items);
// The first _size items of a generic list object; throws StreamError when it is not one.
std::vector<Value> GenericListItems(const Graph& graph, const ClassObject& list);

}  // namespace strilka::nrbf

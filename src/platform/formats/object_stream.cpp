/*
 * Decodes a binary .NET object graph into a table of objects by id, encodes such a graph back into
 * bytes, and gives typed access to members, strings, enumerations and generic lists. Reading is
 * one forward pass: records are dispatched by type, inline ones recurse, and references stay plain
 * ids that are checked once the end record is met. Writing starts at the root and follows
 * references through a queue, so objects the root does not reach are left out. New graphs are
 * assembled by GraphBuilder, and the access functions resolve ids through the graph and throw
 * StreamError on a mismatch.
 */
#include "platform/formats/object_stream.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_set>

namespace strilka::nrbf {
namespace {

// The values are the record bytes of the stream and cannot be renumbered. IsObjectRecord also
// relies on their order: 1 to 7 and 15 to 17 define an object with an id, the others do not.
enum RecordType : uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
};

// Inline records (structures inside structures, arrays inside arrays) nest no deeper than this.
constexpr int kMaxDepth = 64;
// Highest code that BinaryCode lets through; its cast to BinaryType rests on this bound alone.
constexpr uint8_t kMaxBinaryType = 7;

bool IsValuePrimitive(uint8_t t) {
  // Accepts 1 to 16 without the gap at 4. The standard's codes 17 and 18, null and string, are
  // refused, since neither is a value that ReadPrimitive could decode.
  return (t >= 1 && t <= 16 && t != 4);
}

// Width in the stream of the fixed-size primitives; 0 for Char and Decimal, whose size varies.
size_t FixedWidth(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
      return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
      return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
      return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::DateTime:
    case PrimitiveType::TimeSpan:
      return 8;
    default:
      return 0;
  }
}

// Width of an element inside a packed PrimitiveArray (Char is a UTF-16 code unit there).
size_t PackedWidth(PrimitiveType t) {
  return t == PrimitiveType::Char ? 2 : FixedWidth(t);
}

// The cases follow the order of the alternatives in ObjectBody; a change of that order must be
// made here too, or messages name the wrong kind.
const char* KindName(const ObjectBody& body) {
  switch (body.index()) {
    case 0:
      return "a class object";
    case 1:
      return "a string";
    case 2:
      return "an array";
    default:
      return "a primitive array";
  }
}

// Uses the words of KindName, but picks them from the requested type at compile time, so one
// message can set what was found against what was expected.
template <class T>
constexpr const char* KindNameOf() {
  if constexpr (std::is_same_v<T, ClassObject>) return "a class object";
  if constexpr (std::is_same_v<T, StringObject>) return "a string";
  if constexpr (std::is_same_v<T, ArrayObject>) return "an array";
  return "a primitive array";
}

// Byte arrays from this length on are left in the input when asked; shorter ones are cheaper to copy.
constexpr size_t kBorrowFrom = 4096;

// Each read is checked against the bytes left before it touches them, and pos_ only moves forward.
// Borrowed strings and byte arrays are views into the input, so the input must outlive the graph.
// Run moves the graph out, so a Reader serves one call.
class Reader {
 public:
  // The budget caps the value slots a stream may fill, because a null run of five bytes can
  // declare up to two billion elements. It is two slots per input byte plus 4096, so 1000 bytes
  // allow 6096, and a positive maxValues can only lower it.
  Reader(std::span<const uint8_t> in, const ReadLimits& limits)
      : in_(in), limits_(limits), budget_(in.size() * 2 + 4096) {
    if (limits.maxValues > 0) budget_ = std::min(budget_, limits.maxValues);
  }

  Graph Run() {
    // The smallest header is 17 bytes: the record byte and four 32-bit numbers.
    if (Remaining() < 17 || U8() != kHeader) Fail("not an object stream (no stream header)");
    graph_.rootId = I32();
    graph_.headerId = I32();
    int32_t major = I32();
    int32_t minor = I32();
    if (major != 1 || minor != 0)
      Fail("unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));
    // Between header and end record only library and object records may stand at this level. Bytes
    // after the end record are left unread.
    for (;;) {
      if (Remaining() == 0) Fail("stream ends before its end record");
      uint8_t record = U8();
      if (record == kMessageEnd) break;
      if (record == kBinaryLibrary) {
        ReadLibrary();
        continue;
      }
      if (!IsObjectRecord(record)) Fail("unexpected record type " + std::to_string(record));
      ReadObject(record, 0);
    }
    // The root may be defined anywhere in the stream, and a reference may point forward, so both
    // checks have to wait until all records are read.
    if (!graph_.Find(graph_.rootId)) Fail("the root object " + std::to_string(graph_.rootId) + " is missing");
    CheckReferences();
    return std::move(graph_);
  }

 private:
  // Reports the read position at the time of the failure, which is often just past the field that
  // was refused.
  [[noreturn]] void Fail(const std::string& message) const {
    throw StreamError("damaged object stream at byte " + std::to_string(pos_) + ": " + message);
  }

  size_t Remaining() const { return in_.size() - pos_; }
  // Compares with the bytes left rather than adding n to pos_, so a huge n cannot wrap around and
  // pass.
  void Need(size_t n) const {
    if (n > Remaining()) Fail("unexpected end of stream");
  }
  // Callers charge slots before the storage for them grows. Nothing is given back, so the limit
  // holds for the sum over the whole stream, not for each array.
  void Spend(size_t slots) {
    if (slots > budget_) Fail("the stream declares more elements than it holds");
    budget_ -= slots;
  }

  uint8_t U8() {
    Need(1);
    return in_[pos_++];
  }
  // Assembles the value byte by byte, so the host's byte order does not matter: bytes 0x01 0x02
  // give 0x0201, which is 513. Narrow signed values come out zero-extended; Primitive::AsInt64
  // restores their sign.
  uint64_t LittleEndian(size_t width) {
    Need(width);
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
      v |= static_cast<uint64_t>(in_[pos_ + i]) << (8 * i);
    pos_ += width;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(4))); }

  // Callers cast the result to size_t, where a negative number would turn into an enormous length,
  // so it is refused here.
  int32_t Count(const char* what) {
    int32_t n = I32();
    if (n < 0) Fail(std::string("negative ") + what);
    return n;
  }

  // At most one of the two fields is filled. With borrowing on, a text of 4096 bytes or more stays
  // a view into the input; anything shorter is copied into the object's own string.
  StringObject ReadString() {
    const std::string_view text = LengthPrefixedView();
    if (limits_.borrowStrings && text.size() >= kBorrowFrom) return StringObject{{}, text};
    return StringObject{std::string(text), {}};
  }

  std::string LengthPrefixed() { return std::string(LengthPrefixedView()); }
  // The length comes in groups of seven bits, lowest group first, and the top bit of a byte says
  // that another follows. Bytes 0xAC 0x02 give 44 + (2 << 7) = 300.
  std::string_view LengthPrefixedView() {
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      // Shifts 0 to 28 are the five groups a 32-bit length can need. A sixth would shift by 35,
      // more than the width of the type.
      if (shift > 28) Fail("string length is malformed");
      uint8_t b = U8();
      length |= static_cast<uint32_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    // The fifth group can still set bit 31, which a signed 32-bit length cannot have.
    if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
      Fail("string length is malformed");
    Need(length);
    std::string_view s(reinterpret_cast<const char*>(in_.data() + pos_), length);
    pos_ += length;
    return s;
  }

  // A character travels as the UTF-8 form of one UTF-16 code unit.
  char16_t Utf8Char() {
    uint8_t b0 = U8();
    if (b0 < 0x80) return b0;
    int extra = 0;
    uint32_t cp = 0;
    // 110xxxxx announces one more byte and 1110xxxx two more: 0xE2 0x82 0xAC gives 0x20AC.
    // Four-byte forms are refused because their value does not fit one UTF-16 code unit, and so is
    // a continuation byte in first place. Halves of a surrogate pair pass, each as its own
    // three-byte form.
    if ((b0 & 0xe0) == 0xc0) {
      extra = 1;
      cp = b0 & 0x1f;
    } else if ((b0 & 0xf0) == 0xe0) {
      extra = 2;
      cp = b0 & 0x0f;
    } else {
      Fail("a character is not a single UTF-16 code unit");
    }
    for (int i = 0; i < extra; ++i) {
      uint8_t b = U8();
      if ((b & 0xc0) != 0x80) Fail("a character is not valid UTF-8");
      cp = (cp << 6) | (b & 0x3f);
    }
    return static_cast<char16_t>(cp);
  }

  PrimitiveType PrimitiveCode() {
    uint8_t t = U8();
    if (!IsValuePrimitive(t)) Fail("unknown primitive type " + std::to_string(t));
    return static_cast<PrimitiveType>(t);
  }

  BinaryType BinaryCode() {
    uint8_t t = U8();
    if (t > kMaxBinaryType) Fail("unknown member type " + std::to_string(t));
    return static_cast<BinaryType>(t);
  }

  // Numbers, dates and floating-point values are kept as raw bits, so writing them back gives the
  // same bytes. A Boolean is reduced to 0 or 1, and a Decimal stays the text it travels as.
  Primitive ReadPrimitive(PrimitiveType t) {
    Primitive p;
    p.type = t;
    switch (t) {
      case PrimitiveType::Char:
        p.bits = Utf8Char();
        break;
      case PrimitiveType::Decimal:
        p.decimal = LengthPrefixed();
        break;
      case PrimitiveType::Boolean:
        p.bits = U8() != 0 ? 1 : 0;
        break;
      default:
        p.bits = LittleEndian(FixedWidth(t));
        break;
    }
    return p;
  }

  static bool IsObjectRecord(uint8_t r) {
    return (r >= kClassWithId && r <= kBinaryArray) ||
           (r >= kArraySinglePrimitive && r <= kArraySingleString);
  }

  void ReadLibrary() {
    int32_t id = I32();
    std::string name = LengthPrefixed();
    // A repeated id is an error rather than a replacement, so an id cannot change its meaning
    // halfway through the stream.
    if (!libraries_.emplace(id, std::move(name)).second)
      Fail("library id " + std::to_string(id) + " appears twice");
  }

  // Looks only at libraries read so far: a library record has to come before the first class that
  // names its id.
  const std::string& Library(int32_t id) const {
    auto it = libraries_.find(id);
    if (it == libraries_.end()) Fail("unknown library id " + std::to_string(id));
    return it->second;
  }

  // Called once an object's contents are complete, so inline objects enter the table before the
  // object that holds them. The root check here catches strings and arrays; the class name of a
  // root object is checked in ReadClassValues, before its values are read.
  void Store(int32_t id, ObjectBody body) {
    if (id == graph_.rootId && !limits_.rootClass.empty() && !std::holds_alternative<ClassObject>(body))
      Fail("the root object is not a " + limits_.rootClass);
    if (!graph_.objects.emplace(id, std::move(body)))
      Fail("object id " + std::to_string(id) + " appears twice");
  }

  int32_t ReadClassHeader(ClassInfo& info) {
    int32_t id = I32();
    info.name = LengthPrefixed();
    int32_t count = Count("member count");
    // Each name takes at least its length byte, so more members than bytes left cannot be real.
    // The check stands before the resize, which would otherwise allocate whatever a short stream
    // claims.
    if (static_cast<size_t>(count) > Remaining()) Fail("member count larger than the stream");
    info.members.resize(static_cast<size_t>(count));
    for (auto& m : info.members)
      m.name = LengthPrefixed();
    return id;
  }

  void ReadTypeInfo(ClassInfo& info) {
    // The stream lists the type codes of all members first and their additional data afterwards,
    // so these two loops cannot be merged.
    for (auto& m : info.members)
      m.type = BinaryCode();
    for (auto& m : info.members)
      ReadAdditional(m.type, m.primitive, m.className, m.classLibrary);
  }

  // The type decides what follows: a primitive code, a class name, a class name with a library id,
  // or nothing. Writer::Additional must emit the same fields in the same order.
  void ReadAdditional(BinaryType type, PrimitiveType& primitive, std::string& className,
                      std::string& library) {
    switch (type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        primitive = PrimitiveCode();
        break;
      case BinaryType::SystemClass:
        className = LengthPrefixed();
        break;
      case BinaryType::Class:
        className = LengthPrefixed();
        library = Library(I32());
        break;
      default:
        break;
    }
  }

  // Expects the record byte to be consumed already, stores the object and returns its id. Depth is
  // 0 for a top-level record and grows by one for each inline level; the limit keeps a deeply
  // nested stream from exhausting the call stack.
  int32_t ReadObject(uint8_t record, int depth) {
    if (depth > kMaxDepth) Fail("records nest deeper than " + std::to_string(kMaxDepth) + " levels");
    switch (record) {
      case kClassWithId: {
        int32_t id = I32();
        int32_t metadataId = I32();
        // This record has no names or types of its own. They come from an earlier class record,
        // found by the id of the object that carried it, and both objects then share one
        // ClassInfo.
        auto it = metadata_.find(metadataId);
        if (it == metadata_.end())
          Fail("class record refers to unknown metadata " + std::to_string(metadataId));
        ReadClassValues(id, it->second, depth);
        return id;
      }
      case kSystemClassWithMembers:
      case kClassWithMembers:
      case kSystemClassWithMembersAndTypes:
      case kClassWithMembersAndTypes: {
        auto info = std::make_shared<ClassInfo>();
        int32_t id = ReadClassHeader(*info);
        bool typed = record == kSystemClassWithMembersAndTypes || record == kClassWithMembersAndTypes;
        if (typed) ReadTypeInfo(*info);
        // The library id stands after the names and types, so it can only be read now. System
        // classes have none; their library name stays as it was, and the writer picks the record
        // type by whether that name is empty.
        if (record == kClassWithMembers || record == kClassWithMembersAndTypes)
          info->library = Library(I32());
        // Registered before the values are read, because an inline object among them may already
        // refer to this metadata id.
        metadata_[id] = info;
        ReadClassValues(id, std::move(info), depth);
        return id;
      }
      case kBinaryObjectString: {
        int32_t id = I32();
        Store(id, ReadString());
        return id;
      }
      case kBinaryArray:
        return ReadBinaryArray(depth);
      case kArraySinglePrimitive: {
        int32_t id = I32();
        int32_t length = Count("array length");
        PrimitiveType t = PrimitiveCode();
        Store(id, ReadPrimitives(t, static_cast<size_t>(length)));
        return id;
      }
      case kArraySingleObject:
      case kArraySingleString: {
        int32_t id = I32();
        int32_t length = Count("array length");
        ArrayObject array;
        array.elementType = record == kArraySingleString ? BinaryType::String : BinaryType::Object;
        array.items = ReadItems(static_cast<size_t>(length), depth);
        Store(id, std::move(array));
        return id;
      }
      default:
        Fail("unexpected record type " + std::to_string(record));
    }
  }

  void ReadClassValues(int32_t id, std::shared_ptr<const ClassInfo> info, int depth) {
    // Tested before any value is read, so a stream with the wrong root class is turned away at
    // this object, with a message about the class rather than about damage.
    if (id == graph_.rootId && !limits_.rootClass.empty() && info->name != limits_.rootClass)
      throw StreamError("the root object is of class " + info->name + ", expected " + limits_.rootClass);
    ClassObject object;
    // An object found inline counts as a value type. WriteValue uses this mark to put it inline
    // again.
    object.valueType = depth > 0;
    // A kClassWithId record is nine bytes long but claims as many members as its metadata has, so
    // the slots are charged before space is reserved.
    Spend(info->members.size());
    object.values.reserve(info->members.size());
    for (const auto& m : info->members) {
      // A primitive member is stored bare, without a record byte, and its type comes from the
      // metadata. Other members are whole records; the null pointer tells ReadValue that runs of
      // nulls are not allowed among them.
      if (m.type == BinaryType::Primitive) {
        object.values.emplace_back(ReadPrimitive(m.primitive));
      } else {
        object.values.push_back(ReadValue(depth, nullptr));
      }
    }
    // Moved only after the loop, which still reads the members through this pointer.
    object.info = std::move(info);
    Store(id, std::move(object));
  }

  int32_t ReadBinaryArray(int depth) {
    int32_t id = I32();
    uint8_t shape = U8();
    if (shape > 5) Fail("unknown array shape " + std::to_string(shape));
    int32_t rank = I32();
    if (rank != 1) Fail("arrays of rank " + std::to_string(rank) + " are not supported");
    int32_t length = Count("array length");
    // Shapes 3 to 5 carry a lower bound for each dimension, which for rank 1 is a single number.
    // It must be read even though only 0 is accepted, or the element type would be read from the
    // wrong place.
    if (shape >= 3 && I32() != 0) Fail("arrays with a lower bound are not supported");
    ArrayObject array;
    array.elementType = BinaryCode();
    ReadAdditional(array.elementType, array.primitive, array.className, array.classLibrary);
    // Primitive elements are packed without record bytes, so the result is the same PrimitiveArray
    // that a kArraySinglePrimitive record gives.
    if (array.elementType == BinaryType::Primitive) {
      Store(id, ReadPrimitives(array.primitive, static_cast<size_t>(length)));
    } else {
      array.items = ReadItems(static_cast<size_t>(length), depth);
      Store(id, std::move(array));
    }
    return id;
  }

  PrimitiveArray ReadPrimitives(PrimitiveType t, size_t length) {
    PrimitiveArray out;
    out.type = t;
    size_t width = FixedWidth(t);
    if (width > 0) {
      // Divides the bytes left instead of multiplying the length, which could overflow. With 10
      // bytes left and a width of 4, at most 2 elements pass.
      if (length > Remaining() / width) Fail("array longer than the stream");
      if (limits_.borrowBytes && t == PrimitiveType::Byte && length >= kBorrowFrom) {
        out.borrowed = in_.subspan(pos_, length);
        pos_ += length;
        return out;
      }
      out.data.assign(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                      in_.begin() + static_cast<std::ptrdiff_t>(pos_ + length * width));
      pos_ += length * width;
      // Any nonzero byte becomes 1, as in ReadPrimitive.
      if (t == PrimitiveType::Boolean) {
        for (auto& b : out.data)
          b = b != 0 ? 1 : 0;
      }
    } else if (t == PrimitiveType::Char) {
      // A character takes one to three bytes in the stream, so the length alone is tested here and
      // Utf8Char checks the rest. In memory each one takes two bytes, low byte first, the layout
      // BitsAt expects.
      if (length > Remaining()) Fail("array longer than the stream");
      out.data.reserve(length * 2);
      for (size_t i = 0; i < length; ++i) {
        char16_t c = Utf8Char();
        out.data.push_back(static_cast<uint8_t>(c & 0xff));
        out.data.push_back(static_cast<uint8_t>(c >> 8));
      }
    } else {
      if (length > Remaining()) Fail("array longer than the stream");
      // A decimal may be a single byte in the stream but becomes a whole string object in memory,
      // so the elements count against the budget.
      Spend(length);
      for (size_t i = 0; i < length; ++i)
        out.decimals.push_back(LengthPrefixed());
    }
    return out;
  }

  std::vector<Value> ReadItems(size_t length, int depth) {
    std::vector<Value> items;
    // The declared length is only a claim, so nothing is reserved for it and the vector grows with
    // the records read. One record may fill many slots: for length 5, a reference and a run of 4
    // nulls end the loop after two rounds.
    while (items.size() < length) {
      size_t nulls = 0;
      Value v = ReadValue(depth, &nulls);
      // A single kObjectNull leaves the counter at 0 and goes through the other branch as an
      // ordinary value.
      if (nulls > 0) {
        if (nulls > length - items.size()) Fail("a run of nulls runs past the end of its array");
        Spend(nulls);
        items.insert(items.end(), nulls, Null{});
      } else {
        Spend(1);
        items.push_back(std::move(v));
      }
    }
    return items;
  }

  // One record standing for a member or array element. `nulls` receives the length of a null run
  // (allowed only inside arrays).
  Value ReadValue(int depth, size_t* nulls) {
    // A library record may stand in front of a value without being one, so reading goes on until a
    // record yields a value.
    for (;;) {
      uint8_t record = U8();
      switch (record) {
        case kBinaryLibrary:
          ReadLibrary();
          continue;
        case kMemberPrimitiveTyped:
          return ReadPrimitive(PrimitiveCode());
        case kMemberReference:
          return Ref{I32()};
        case kObjectNull:
          return Null{};
        case kObjectNullMultiple256:
        case kObjectNullMultiple: {
          if (!nulls) Fail("a run of nulls outside an array");
          size_t n = record == kObjectNullMultiple256 ? U8() : static_cast<size_t>(Count("null count"));
          // A run of 0 would look to ReadItems like a single null, since 0 is its sign for "no
          // run".
          if (n == 0) Fail("an empty run of nulls");
          *nulls = n;
          return Null{};
        }
        default:
          if (!IsObjectRecord(record)) Fail("unexpected record type " + std::to_string(record));
          // The inline object goes into the table like any other, and its holder keeps just the
          // id. A graph therefore has one form, whether its objects were nested or listed one
          // after another.
          return Ref{ReadObject(record, depth + 1)};
      }
    }
  }

  void CheckRef(const Value& v) const {
    if (const Ref* r = std::get_if<Ref>(&v); r && !graph_.Find(r->id)) {
      throw StreamError("damaged object stream: reference to missing object " + std::to_string(r->id));
    }
  }

  // Only class objects and object arrays hold values that can be references; strings and primitive
  // arrays are passed over. After this, every Ref in a graph that was read leads to an object.
  void CheckReferences() const {
    for (const auto& [id, body] : graph_.objects) {
      if (const auto* c = std::get_if<ClassObject>(&body)) {
        for (const auto& v : c->values)
          CheckRef(v);
      } else if (const auto* a = std::get_if<ArrayObject>(&body)) {
        for (const auto& v : a->items)
          CheckRef(v);
      }
    }
  }

  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  ReadLimits limits_;
  size_t budget_;
  Graph graph_;
  std::unordered_map<int32_t, std::string> libraries_;
  // Class layouts by the id of the object whose record first carried them.
  std::unordered_map<int32_t, std::shared_ptr<const ClassInfo>> metadata_;
};

// Writes each reachable object once, either inline where it is first mentioned or as a top-level
// record taken from the queue. It holds the graph by reference, so the graph must stay alive and
// unchanged until Run returns.
class Writer {
 public:
  explicit Writer(const Graph& graph) : graph_(graph) {
    // Library ids start above the highest object id, so the two ranges do not meet: with objects 1
    // to 7 the first library gets 8.
    int32_t maxId = 0;
    for (const auto& [id, body] : graph.objects)
      maxId = std::max(maxId, id);
    nextLibraryId_ = maxId + 1;
  }

  std::vector<uint8_t> Run() {
    if (!graph_.Find(graph_.rootId)) throw StreamError("cannot write a graph without its root object");
    U8(kHeader);
    I32(graph_.rootId);
    I32(graph_.headerId);
    I32(1);
    I32(0);
    queue_.push_back(graph_.rootId);
    while (!queue_.empty()) {
      int32_t id = queue_.front();
      queue_.pop_front();
      // Two references met before their object is written put its id into the queue twice, so the
      // second turn has to be skipped; the reader refuses a repeated object id.
      if (!written_.contains(id)) WriteObject(id);
    }
    U8(kMessageEnd);
    return std::move(out_);
  }

 private:
  void U8(uint8_t v) { out_.push_back(v); }
  void LittleEndian(uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i)
      out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { LittleEndian(static_cast<uint32_t>(v), 4); }
  void LengthPrefixed(std::string_view s) {
    if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw StreamError("string too long");
    auto n = static_cast<uint32_t>(s.size());
    // Writes the form that LengthPrefixedView reads. The body runs once even for an empty string,
    // which still needs its zero length byte.
    do {
      uint8_t b = n & 0x7f;
      n >>= 7;
      if (n) b |= 0x80;
      out_.push_back(b);
    } while (n);
    out_.insert(out_.end(), s.begin(), s.end());
  }
  // Encodes each UTF-16 unit by itself, without joining surrogate pairs, because the reader
  // expects one unit per character: 0xE9 becomes 0xC3 0xA9.
  void Utf8Char(char16_t c) {
    if (c < 0x80) {
      U8(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
      U8(static_cast<uint8_t>(0xc0 | (c >> 6)));
      U8(static_cast<uint8_t>(0x80 | (c & 0x3f)));
    } else {
      U8(static_cast<uint8_t>(0xe0 | (c >> 12)));
      U8(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3f)));
      U8(static_cast<uint8_t>(0x80 | (c & 0x3f)));
    }
  }

  void WritePrimitive(const Primitive& p) {
    switch (p.type) {
      case PrimitiveType::Char:
        Utf8Char(static_cast<char16_t>(p.bits));
        break;
      case PrimitiveType::Decimal:
        LengthPrefixed(p.decimal);
        break;
      case PrimitiveType::Boolean:
        U8(p.bits ? 1 : 0);
        break;
      default: {
        size_t width = FixedWidth(p.type);
        // Char and Decimal are handled above, so a width of 0 here means a type code without a
        // known layout.
        if (width == 0) throw StreamError("cannot write a primitive of type " + std::to_string(int(p.type)));
        LittleEndian(p.bits, width);
      }
    }
  }

  // Must run before the record that uses the library, since the reader resolves library ids at
  // once. An empty name stands for a system class and gets no record; a name already written keeps
  // its id.
  void Library(const std::string& name) {
    if (name.empty() || libraryIds_.contains(name)) return;
    int32_t id = nextLibraryId_++;
    libraryIds_[name] = id;
    U8(kBinaryLibrary);
    I32(id);
    LengthPrefixed(name);
  }

  void Additional(BinaryType type, PrimitiveType primitive, const std::string& className,
                  const std::string& library) {
    switch (type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        U8(static_cast<uint8_t>(primitive));
        break;
      case BinaryType::SystemClass:
        LengthPrefixed(className);
        break;
      case BinaryType::Class:
        LengthPrefixed(className);
        // Throws std::out_of_range unless Library has registered this name. Library skips empty
        // names, so a member or element of type Class needs a library that is not empty.
        I32(libraryIds_.at(library));
        break;
      default:
        break;
    }
  }

  void WriteObject(int32_t id) {
    // Marked before the contents are written. An object that leads back to itself through its own
    // values then gets a reference there instead of being written again without end.
    written_.insert(id);
    const ObjectBody* body = graph_.Find(id);
    if (!body) throw StreamError("cannot write a reference to missing object " + std::to_string(id));
    if (const auto* c = std::get_if<ClassObject>(body)) {
      WriteClass(id, *c);
    } else if (const auto* s = std::get_if<StringObject>(body)) {
      U8(kBinaryObjectString);
      I32(id);
      LengthPrefixed(s->Text());
    } else if (const auto* a = std::get_if<ArrayObject>(body)) {
      WriteArray(id, *a);
    } else {
      const auto& p = std::get<PrimitiveArray>(*body);
      // Primitive arrays take this record whichever of the two array records they were read from.
      U8(kArraySinglePrimitive);
      I32(id);
      I32(static_cast<int32_t>(p.Count()));
      U8(static_cast<uint8_t>(p.type));
      WritePackedPrimitives(p);
    }
  }

  void WritePackedPrimitives(const PrimitiveArray& p) {
    if (p.type == PrimitiveType::Decimal) {
      for (const auto& d : p.decimals)
        LengthPrefixed(d);
    } else if (p.type == PrimitiveType::Char) {
      // Characters go one by one, because they are two bytes each in memory but one to three in
      // the stream.
      for (size_t i = 0; i < p.Count(); ++i)
        Utf8Char(static_cast<char16_t>(p.BitsAt(i)));
    } else {
      // The remaining types are already held in the stream's own layout, so the bytes are copied
      // as a block.
      std::span<const uint8_t> bytes = p.Bytes();
      out_.insert(out_.end(), bytes.begin(), bytes.end());
    }
  }

  void WriteClass(int32_t id, const ClassObject& c) {
    const ClassInfo& info = *c.info;
    if (c.values.size() != info.members.size())
      throw StreamError("class " + info.name + " has the wrong value count");
    // The class record below refers to these libraries by id, and its names and types leave no
    // room for a library record in between, so all of them go out first.
    Library(info.library);
    for (const auto& m : info.members)
      Library(m.classLibrary);
    // A layout is recognised by library and class name alone. The first object of a class writes
    // names and types, and later ones only point to that object's id, so all objects of one class
    // in a graph must have the same members in the same order.
    std::string key = info.library + '\n' + info.name;
    if (auto it = metadataIds_.find(key); it != metadataIds_.end()) {
      U8(kClassWithId);
      I32(id);
      I32(it->second);
    } else {
      metadataIds_.emplace(std::move(key), id);
      U8(info.library.empty() ? kSystemClassWithMembersAndTypes : kClassWithMembersAndTypes);
      I32(id);
      LengthPrefixed(info.name);
      I32(static_cast<int32_t>(info.members.size()));
      for (const auto& m : info.members)
        LengthPrefixed(m.name);
      for (const auto& m : info.members)
        U8(static_cast<uint8_t>(m.type));
      for (const auto& m : info.members)
        Additional(m.type, m.primitive, m.className, m.classLibrary);
      if (!info.library.empty()) I32(libraryIds_.at(info.library));
    }
    for (size_t i = 0; i < info.members.size(); ++i) {
      const MemberInfo& m = info.members[i];
      if (m.type == BinaryType::Primitive) {
        const auto* p = std::get_if<Primitive>(&c.values[i]);
        // A bare primitive carries no type byte, so a value of another type would be read back
        // with the wrong width and shift everything after it.
        if (!p || p->type != m.primitive)
          throw StreamError("member " + m.name + " of " + info.name + " needs its primitive");
        WritePrimitive(*p);
      } else {
        WriteValue(c.values[i]);
      }
    }
  }

  void WriteArray(int32_t id, const ArrayObject& a) {
    if (a.elementType == BinaryType::String) {
      U8(kArraySingleString);
      I32(id);
      I32(static_cast<int32_t>(a.items.size()));
    } else if (a.elementType == BinaryType::Object) {
      U8(kArraySingleObject);
      I32(id);
      I32(static_cast<int32_t>(a.items.size()));
    } else {
      // After a primitive element type the reader expects packed values, not records, so such data
      // has to come as a PrimitiveArray.
      if (a.elementType == BinaryType::Primitive) throw StreamError("primitive arrays are written packed");
      Library(a.classLibrary);
      U8(kBinaryArray);
      I32(id);
      U8(0);  // single-dimension
      I32(1);
      I32(static_cast<int32_t>(a.items.size()));
      U8(static_cast<uint8_t>(a.elementType));
      Additional(a.elementType, a.primitive, a.className, a.classLibrary);
    }
    // Neighbouring nulls are merged into the shortest record: one null takes 1 byte, a run of 2 to
    // 255 takes 2, and a longer one takes 5. So 300 nulls cost 5 bytes instead of 300.
    for (size_t i = 0; i < a.items.size();) {
      if (!std::holds_alternative<Null>(a.items[i])) {
        WriteValue(a.items[i++]);
        continue;
      }
      size_t run = 1;
      while (i + run < a.items.size() && std::holds_alternative<Null>(a.items[i + run]))
        ++run;
      if (run == 1) {
        U8(kObjectNull);
      } else if (run < 256) {
        U8(kObjectNullMultiple256);
        U8(static_cast<uint8_t>(run));
      } else {
        U8(kObjectNullMultiple);
        I32(static_cast<int32_t>(run));
      }
      i += run;
    }
  }

  void WriteValue(const Value& v) {
    if (std::holds_alternative<Null>(v)) {
      U8(kObjectNull);
      return;
    }
    if (const auto* p = std::get_if<Primitive>(&v)) {
      U8(kMemberPrimitiveTyped);
      U8(static_cast<uint8_t>(p->type));
      WritePrimitive(*p);
      return;
    }
    int32_t id = std::get<Ref>(v).id;
    const ObjectBody* body = graph_.Find(id);
    if (!body) throw StreamError("cannot write a reference to missing object " + std::to_string(id));
    // Strings and value types are written in place at their first mention and referred to by id
    // later. Other objects are queued for the top level, where the reader gives them depth 0;
    // written inline, they would come back marked as value types.
    bool inlineHere =
        !written_.contains(id) &&
        (std::holds_alternative<StringObject>(*body) ||
         (std::holds_alternative<ClassObject>(*body) && std::get<ClassObject>(*body).valueType));
    if (inlineHere) {
      WriteObject(id);
      return;
    }
    U8(kMemberReference);
    I32(id);
    if (!written_.contains(id)) queue_.push_back(id);
  }

  const Graph& graph_;
  std::vector<uint8_t> out_;
  std::unordered_set<int32_t> written_;
  std::deque<int32_t> queue_;
  std::unordered_map<std::string, int32_t> libraryIds_;
  std::unordered_map<std::string, int32_t> metadataIds_;
  int32_t nextLibraryId_ = 1;
};

// The name of the element type and "]]" follow this text, so a test for the prefix accepts lists
// of any element type.
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";

}  // namespace

// Boolean, Char, DateTime and TimeSpan do not count although they are held as bits too, so
// IntMember refuses them.
bool Primitive::IsInteger() const {
  switch (type) {
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
      return true;
    default:
      return false;
  }
}

// The bits of a narrow type are zero-extended, so each signed type is first cut to its own width
// to regain its sign: Int16 bits 0xFFFE give -2. A UInt64 above the signed maximum comes out
// negative.
int64_t Primitive::AsInt64() const {
  switch (type) {
    case PrimitiveType::SByte:
      return static_cast<int8_t>(bits);
    case PrimitiveType::Int16:
      return static_cast<int16_t>(bits);
    case PrimitiveType::Int32:
      return static_cast<int32_t>(bits);
    case PrimitiveType::Int64:
      return static_cast<int64_t>(bits);
    case PrimitiveType::Byte:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    case PrimitiveType::UInt64:
      return static_cast<int64_t>(bits);
    default:
      throw StreamError("a primitive of type " + std::to_string(int(type)) + " is not an integer");
  }
}

// The first of several members with the same name wins.
int ClassInfo::MemberIndex(std::string_view memberName) const {
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].name == memberName) return static_cast<int>(i);
  }
  return -1;
}

// Gives null for an object without class information, for an unknown name and for a member beyond
// the values held, so callers need just one test.
const Value* ClassObject::Member(std::string_view name) const {
  int i = info ? info->MemberIndex(name) : -1;
  if (i < 0 || static_cast<size_t>(i) >= values.size()) return nullptr;
  return &values[static_cast<size_t>(i)];
}

// Decimals are counted in their own list, the other types by their bytes: 8 bytes of Int32 are 2
// elements. A type without a packed width counts as empty.
size_t PrimitiveArray::Count() const {
  if (type == PrimitiveType::Decimal) return decimals.size();
  size_t w = PackedWidth(type);
  return w ? Bytes().size() / w : 0;
}

// The index is not checked and must be below Count(). Element 1 of an Int16 array comes from bytes
// 2 and 3, low byte first. Decimals have no bits here and give 0; they are read from their own
// list.
uint64_t PrimitiveArray::BitsAt(size_t index) const {
  size_t w = PackedWidth(type);
  std::span<const uint8_t> bytes = Bytes();
  uint64_t v = 0;
  for (size_t i = 0; i < w; ++i)
    v |= static_cast<uint64_t>(bytes[index * w + i]) << (8 * i);
  return v;
}

const ObjectBody* ObjectTable::Find(int32_t id) const {
  // A slot is the position in entries_ plus one, which leaves 0 to mean "no object" in the table
  // by id. The pointer returned leads into entries_, so it must not be kept across an emplace,
  // which may move the entries.
  uint32_t slot = id >= 0 && static_cast<size_t>(id) < dense_.size() ? dense_[static_cast<size_t>(id)] : 0;
  // An id beyond the table when it came stays in the map after the table has grown past it.
  if (!slot && !sparse_.empty()) {
    auto it = sparse_.find(id);
    if (it != sparse_.end()) slot = it->second;
  }
  return slot ? &entries_[slot - 1].second : nullptr;
}

const ObjectBody& ObjectTable::at(int32_t id) const {
  const ObjectBody* body = Find(id);
  if (!body) throw std::out_of_range("no object " + std::to_string(id) + " in the graph");
  return *body;
}

bool ObjectTable::emplace(int32_t id, ObjectBody body) {
  // A repeated id leaves the table as it was; the caller decides whether that is an error, as
  // Reader::Store does.
  if (Find(id)) return false;
  if (entries_.empty()) entries_.reserve(16);
  const auto slot = static_cast<uint32_t>(entries_.size() + 1);
  // The table by id grows only in proportion to the objects held.
  if (id >= 0 && static_cast<size_t>(id) < kDenseFloor + 2 * entries_.size()) {
    // Makes room for this id and, as far as the limit allows, doubles the table, so ids that
    // arrive in rising order do not cause a resize each time.
    if (static_cast<size_t>(id) >= dense_.size())
      dense_.resize(std::max<size_t>(static_cast<size_t>(id) + 1,
                                     std::min<size_t>(2 * dense_.size(), kDenseFloor + 2 * entries_.size())));
    dense_[static_cast<size_t>(id)] = slot;
  } else {
    // Negative ids and ids far above the number of objects go into the map, so a single object
    // with id 2000000000 does not demand a table of that length.
    sparse_.emplace(id, slot);
  }
  entries_.emplace_back(id, std::move(body));
  return true;
}

const ObjectBody* Graph::Find(int32_t id) const {
  return objects.Find(id);
}

const ObjectBody& Graph::Root() const {
  const ObjectBody* root = Find(rootId);
  if (!root) throw StreamError("the stream has no root object");
  return *root;
}

// A null value gives a null pointer, which the caller must expect; a primitive, a missing object
// or one of another kind throws, with `what` naming the value in the message. The pointer returned
// leads into the graph.
template <class T>
const T* Deref(const Graph& graph, const Value& value, std::string_view what) {
  if (std::holds_alternative<Null>(value)) return nullptr;
  const Ref* ref = std::get_if<Ref>(&value);
  if (!ref) throw StreamError(std::string(what) + " is a primitive value, expected " + KindNameOf<T>());
  const ObjectBody* body = graph.Find(ref->id);
  if (!body) throw StreamError(std::string(what) + " refers to missing object " + std::to_string(ref->id));
  if (const T* t = std::get_if<T>(body)) return t;
  throw StreamError(std::string(what) + " is " + KindName(*body) + ", expected " + KindNameOf<T>());
}

// The template's body is visible in this source alone, so each kind that other sources ask for
// needs its instantiation here.
template const ClassObject* Deref<ClassObject>(const Graph&, const Value&, std::string_view);
template const StringObject* Deref<StringObject>(const Graph&, const Value&, std::string_view);
template const ArrayObject* Deref<ArrayObject>(const Graph&, const Value&, std::string_view);
template const PrimitiveArray* Deref<PrimitiveArray>(const Graph&, const Value&, std::string_view);

// Makes the class check for graphs that were read without a rootClass limit or built in memory.
const ClassObject& RootClass(const Graph& graph, std::string_view className) {
  const auto* root = std::get_if<ClassObject>(&graph.Root());
  if (!root)
    throw StreamError("the root object is " + std::string(KindName(graph.Root())) + ", expected " +
                      std::string(className));
  if (root->info->name != className) {
    throw StreamError("the root object is of class " + root->info->name + ", expected " +
                      std::string(className));
  }
  return *root;
}

// A missing member, a null and a value that is not an integer all throw, so no default can be
// mistaken for data.
int64_t IntMember(const ClassObject& object, std::string_view name) {
  const Value* v = object.Member(name);
  if (!v) throw StreamError(object.info->name + " has no member " + std::string(name));
  const auto* p = std::get_if<Primitive>(v);
  if (!p || !p->IsInteger())
    throw StreamError("member " + std::string(name) + " of " + object.info->name + " is not an integer");
  return p->AsInt64();
}

// An empty optional means the member is null, while an empty string comes back as an empty view.
// The view does not own its text, so it must not outlive the graph, nor the input if strings were
// borrowed.
std::optional<std::string_view> StringMember(const Graph& graph, const ClassObject& object,
                                             std::string_view name) {
  const Value* v = object.Member(name);
  if (!v) throw StreamError(object.info->name + " has no member " + std::string(name));
  // The usual case without building the name of the member, which only a fault needs.
  if (std::holds_alternative<Null>(*v)) return std::nullopt;
  if (const Ref* ref = std::get_if<Ref>(v)) {
    if (const ObjectBody* body = graph.Find(ref->id)) {
      if (const auto* s = std::get_if<StringObject>(body)) return s->Text();
    }
  }
  // What arrives here is a primitive, a reference to a missing object or one to an object that is
  // not a string, and Deref throws the fitting message for each.
  const auto* s = Deref<StringObject>(graph, *v, "member " + std::string(name) + " of " + object.info->name);
  if (!s) return std::nullopt;
  return s->Text();
}

Graph Read(std::span<const uint8_t> data, const ReadLimits& limits) {
  return Reader(data, limits).Run();
}

std::vector<uint8_t> Write(const Graph& graph) {
  return Writer(graph).Run();
}

// Ids are handed out in call order and an object gets its contents at once, so whatever it refers
// to has to be added first to have a Ref.
Ref GraphBuilder::String(std::string value) {
  int32_t id = nextId_++;
  graph_.objects.emplace(id, StringObject{std::move(value), {}});
  return Ref{id};
}

// With valueType set, the writer puts the object inline at its first mention instead of queueing
// it.
Ref GraphBuilder::Class(std::shared_ptr<const ClassInfo> info, std::vector<Value> values, bool valueType) {
  int32_t id = nextId_++;
  graph_.objects.emplace(id, ClassObject{std::move(info), std::move(values), valueType});
  return Ref{id};
}

Ref GraphBuilder::Array(ArrayObject array) {
  int32_t id = nextId_++;
  graph_.objects.emplace(id, std::move(array));
  return Ref{id};
}

Ref GraphBuilder::Primitives(PrimitiveArray array) {
  int32_t id = nextId_++;
  graph_.objects.emplace(id, std::move(array));
  return Ref{id};
}

Ref GraphBuilder::Bytes(std::span<const uint8_t> bytes) {
  PrimitiveArray array;
  array.type = PrimitiveType::Byte;
  array.data.assign(bytes.begin(), bytes.end());
  return Primitives(std::move(array));
}

// Callable only on a builder that is given up, because the graph is moved out of it. The root id
// is not checked here; Write and Graph::Root throw if it leads nowhere.
Graph GraphBuilder::Finish(Ref root) && {
  graph_.rootId = root.id;
  return std::move(graph_);
}

// Takes either a bare integer or the object form of an enumeration, a class whose one member is
// value__. Null and any other value throw.
int64_t EnumValue(const Graph& graph, const Value& value, std::string_view what) {
  if (const auto* p = std::get_if<Primitive>(&value); p && p->IsInteger()) return p->AsInt64();
  if (std::holds_alternative<Ref>(value)) {
    const ClassObject* c = Deref<ClassObject>(graph, value, what);
    if (c && c->values.size() == 1) return IntMember(*c, "value__");
  }
  throw StreamError(std::string(what) + " is not an enumeration value");
}

Value AddEnum(GraphBuilder& builder, std::string className, std::string library, PrimitiveType underlying,
              int64_t value) {
  auto info = std::make_shared<ClassInfo>();
  info->name = std::move(className);
  info->library = std::move(library);
  info->members = {MemberInfo{"value__", BinaryType::Primitive, underlying, {}, {}}};
  // Marked as a value type so that it is written in place. The cast keeps the bits of a negative
  // value, and for a signed underlying type AsInt64 brings the sign back.
  return builder.Class(std::move(info), {Primitive::Of(underlying, static_cast<uint64_t>(value))}, true);
}

std::string GenericListName(std::string_view elementAssemblyQualifiedName) {
  return std::string(kListPrefix) + std::string(elementAssemblyQualifiedName) + "]]";
}

// Lays out the three fields of a .NET list around a backing array without spare capacity. The
// member passed in supplies the type of `_items`; its own name is replaced.
Ref AddGenericList(GraphBuilder& builder, std::string_view elementAssemblyQualifiedName,
                   const MemberInfo& itemsMember, ArrayObject items) {
  auto info = std::make_shared<ClassInfo>();
  info->name = GenericListName(elementAssemblyQualifiedName);
  MemberInfo itemsInfo = itemsMember;
  itemsInfo.name = "_items";
  info->members = {itemsInfo, MemberInfo{"_size", BinaryType::Primitive, PrimitiveType::Int32, {}, {}},
                   MemberInfo{"_version", BinaryType::Primitive, PrimitiveType::Int32, {}, {}}};
  // Taken before the items are moved into the builder, as their count cannot be relied on
  // afterwards.
  auto size = static_cast<int32_t>(items.items.size());
  Ref array = builder.Array(std::move(items));
  return builder.Class(std::move(info), {array, Primitive::Int32(size), Primitive::Int32(size)});
}

std::vector<Value> GenericListItems(const Graph& graph, const ClassObject& list) {
  if (!list.info->name.starts_with(kListPrefix)) {
    throw StreamError("object of class " + list.info->name + " is not a generic list");
  }
  // The backing array may be longer than the list: with room for 4 and a `_size` of 3, only the
  // first three elements are items and the rest is ignored.
  int64_t size = IntMember(list, "_size");
  const Value* itemsValue = list.Member("_items");
  if (!itemsValue) throw StreamError("generic list without _items");
  std::vector<Value> out;
  // Lists of primitives keep their elements packed, so each one is unpacked into a Value of its
  // own. Null, and references to anything but a primitive array, go on to Deref below.
  if (const auto* body = std::get_if<Ref>(itemsValue) ? graph.Find(std::get<Ref>(*itemsValue).id) : nullptr;
      body && std::holds_alternative<PrimitiveArray>(*body)) {
    const auto& p = std::get<PrimitiveArray>(*body);
    if (size < 0 || static_cast<size_t>(size) > p.Count())
      throw StreamError("generic list size out of range");
    for (size_t i = 0; i < static_cast<size_t>(size); ++i)
      out.emplace_back(Primitive::Of(p.type, p.BitsAt(i)));
    return out;
  }
  const auto* items = Deref<ArrayObject>(graph, *itemsValue, "_items of a generic list");
  // A null `_items` counts as an array of length 0, so it passes only together with a `_size` of
  // 0.
  size_t count = items ? items->items.size() : 0;
  if (size < 0 || static_cast<size_t>(size) > count) throw StreamError("generic list size out of range");
  if (items) out.assign(items->items.begin(), items->items.begin() + size);
  return out;
}

}  // namespace strilka::nrbf

#include "model/cross_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "model/stream_names.h"

namespace strilka {
namespace {

using nrbf::ArrayObject;
using nrbf::BinaryType;
using nrbf::ClassInfo;
using nrbf::ClassObject;
using nrbf::Member;
using nrbf::MemberInfo;
using nrbf::PrimitiveType;
using nrbf::StreamError;

StreamNames currentNames;

}  // namespace

// Set once at start-up, before any stream is read or written.
const StreamNames& GetStreamNames() {
  return currentNames;
}
void SetStreamNames(StreamNames names) {
  currentNames = std::move(names);
}

bool ByteAsset::IsPicture() const {
  return type && type->fullName == GetStreamNames().pictureType;
}

nrbf::Ref AddTypeRef(nrbf::GraphBuilder& builder, const TypeRef& type) {
  const StreamNames& names = GetStreamNames();
  auto info = std::make_shared<ClassInfo>();
  info->name = names.typeHolderClass;
  info->members = {Member(names.typeHolderName, BinaryType::String),
                   Member(names.typeHolderKind, BinaryType::Primitive, PrimitiveType::Int32),
                   Member(names.typeHolderModule, BinaryType::String)};
  nrbf::Ref fullName = builder.String(type.fullName);
  nrbf::Ref module = builder.String(type.module);
  return builder.Class(std::move(info), {fullName, nrbf::Primitive::Int32(type.kind), module});
}

std::optional<TypeRef> ReadTypeRef(const nrbf::Graph& graph, const nrbf::Value& value,
                                   const std::string& what) {
  const ClassObject* holder = nrbf::Deref<ClassObject>(graph, value, what);
  if (!holder) return std::nullopt;
  const StreamNames& names = GetStreamNames();
  if (holder->info->name != names.typeHolderClass) {
    throw StreamError(what + " is of class " + holder->info->name + ", expected " + names.typeHolderClass);
  }
  TypeRef type;
  const auto fullName = nrbf::StringMember(graph, *holder, names.typeHolderName);
  const auto module = nrbf::StringMember(graph, *holder, names.typeHolderModule);
  type.fullName = fullName.value_or("");
  type.module = module.value_or("");
  type.kind = static_cast<int32_t>(nrbf::IntMember(*holder, names.typeHolderKind));
  return type;
}

nrbf::Graph ToGraph(const Cross& cross) {
  const StreamNames& names = GetStreamNames();
  nrbf::GraphBuilder builder;
  auto crossInfo = std::make_shared<ClassInfo>();
  crossInfo->name = kCrossClass;
  crossInfo->library = names.library;
  crossInfo->members = {Member("version", BinaryType::Primitive, PrimitiveType::Int32),
                        Member("text", BinaryType::StringArray),
                        Member("data", BinaryType::Class, PrimitiveType::Int32,
                               std::string(kByteAssetClass) + "[]", names.library)};
  auto assetInfo = std::make_shared<ClassInfo>();
  assetInfo->name = kByteAssetClass;
  assetInfo->library = names.library;
  assetInfo->members = {Member("name", BinaryType::String),
                        Member("type", BinaryType::SystemClass, PrimitiveType::Int32, names.typeHolderClass),
                        Member("bytes", BinaryType::PrimitiveArray, PrimitiveType::Byte)};

  ArrayObject text;
  text.elementType = BinaryType::String;
  for (const auto& t : cross.text)
    text.items.emplace_back(builder.String(t));

  ArrayObject data;
  data.elementType = BinaryType::Class;
  data.className = kByteAssetClass;
  data.classLibrary = names.library;
  for (const auto& asset : cross.data) {
    nrbf::Value type = asset.type ? nrbf::Value(AddTypeRef(builder, *asset.type)) : nrbf::Value(nrbf::Null{});
    nrbf::Ref name = builder.String(asset.name);
    nrbf::Ref bytes = builder.Bytes(asset.bytes);
    data.items.emplace_back(builder.Class(assetInfo, {name, type, bytes}));
  }
  nrbf::Ref textRef = builder.Array(std::move(text));
  nrbf::Ref dataRef = builder.Array(std::move(data));
  nrbf::Ref root = builder.Class(crossInfo, {nrbf::Primitive::Int32(cross.version), textRef, dataRef});
  return std::move(builder).Finish(root);
}

namespace {
Cross ReadCross(const nrbf::Graph& graph, bool takeBytes, const SharedBytes* file,
                std::string_view* firstText);
}  // namespace

Cross FromGraph(const nrbf::Graph& graph, nrbf::Tag<Cross>) {
  return ReadCross(graph, false, nullptr, nullptr);
}
Cross FromGraph(nrbf::Graph&& graph, nrbf::Tag<Cross>) {
  return ReadCross(graph, true, nullptr, nullptr);
}
namespace {

// A crossword file laid out as the writer lays it out, read in one pass without building a graph: a
// crossword file is small, so the general reader's records and tables were a third of its load. It
// takes only the writer's records (one library, the root, its text array and picture array, the
// pictures, type holders, strings and byte arrays) and at most kMostRecords of them; at the first byte
// that is anything else it gives up, and the file is read the general way from its start, which then
// reports whatever fault there is. Giving up is no exception: every later read then fails at once.
class QuickCrossReader {
 public:
  explicit QuickCrossReader(const SharedBytes& file) : file_(file), p_(file.data()), end_(p_ + file.size()) {
    t_.Clear();
  }

  std::optional<Cross> Run(std::string_view* firstText) {
    Cross cross = Read(firstText);
    if (missed_) {
      if (firstText) *firstText = {};
      return std::nullopt;
    }
    return cross;
  }

 private:
  // A member's or element's value: null, or the id of the object it names.
  struct Val {
    bool null = true;
    int32_t id = 0;
  };
  struct Asset {
    int32_t id;
    Val name, type, bytes;
  };
  struct Holder {
    int32_t id;
    Val fullName, module;
    int32_t kind;
  };
  struct Bytes {
    int32_t id;
    std::span<const uint8_t> bytes;
  };
  // Far more than a crossword's pictures need; a file with more is read the general way.
  static constexpr size_t kMostRecords = 256;
  static constexpr size_t kBorrowFrom = 4096;  // as the general reader: a shorter first text is copied
  static constexpr std::string_view kAssetArrayClass = "Res.Data+ByteAsset[]";

  const SharedBytes& file_;
  const uint8_t* p_;
  const uint8_t* end_;
  bool missed_ = false;
  int32_t library_ = 0;
  int32_t assetClass_ = -1;
  int32_t holderClass_ = -1;
  // The records met, kept from file to file by each thread (at most kMostRecords each), so that a file
  // read costs no allocation for them.
  struct Tables {
    std::vector<int32_t> ids;
    std::vector<std::pair<int32_t, std::string_view>> strings;
    std::vector<Bytes> arrays;
    std::vector<Holder> holders;
    std::vector<Asset> assets;
    std::vector<Val> text, data;
    void Clear() {
      ids.clear();
      strings.clear();
      arrays.clear();
      holders.clear();
      assets.clear();
      text.clear();
      data.clear();
    }
  };
  static thread_local Tables tables;
  Tables& t_ = tables;
  std::vector<int32_t>& ids_ = t_.ids;
  std::vector<std::pair<int32_t, std::string_view>>& strings_ = t_.strings;
  std::vector<Bytes>& arrays_ = t_.arrays;
  std::vector<Holder>& holders_ = t_.holders;
  std::vector<Asset>& assets_ = t_.assets;

  void Miss() {
    missed_ = true;
    p_ = end_;
  }
  bool Need(size_t n) {
    if (static_cast<size_t>(end_ - p_) >= n) return true;
    Miss();
    return false;
  }
  uint8_t U8() { return Need(1) ? *p_++ : 0; }
  int32_t I32() {
    if (!Need(4)) return 0;
    uint32_t v;
    std::memcpy(&v, p_, 4);
    p_ += 4;
    return static_cast<int32_t>(v);
  }
  void Expect(uint8_t b) {
    if (U8() != b) Miss();
  }
  void ExpectI32(int32_t v) {
    if (I32() != v) Miss();
  }
  // A length-prefixed string of fewer than 2^21 bytes (three length bytes).
  std::string_view Text() {
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 14) {
        Miss();
        return {};
      }
      const uint8_t b = U8();
      length |= static_cast<uint32_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    if (!Need(length)) return {};
    std::string_view s(reinterpret_cast<const char*>(p_), length);
    p_ += length;
    return s;
  }
  void ExpectText(std::string_view text) {
    if (Text() != text) Miss();
  }
  int32_t NewId() {
    const int32_t id = I32();
    if (ids_.size() >= kMostRecords || std::find(ids_.begin(), ids_.end(), id) != ids_.end()) {
      Miss();
    } else {
      ids_.push_back(id);
    }
    return id;
  }
  size_t Count() {
    const int32_t n = I32();
    if (n >= 0 && static_cast<size_t>(n) <= kMostRecords) return static_cast<size_t>(n);
    Miss();
    return 0;
  }
  void StringRecord() {
    const int32_t id = NewId();
    strings_.emplace_back(id, Text());
  }
  // A string where a member or an element is: inline at first use, else named or null.
  Val StringValue() {
    switch (U8()) {
      case 6:  // BinaryObjectString
        StringRecord();
        return {false, strings_.back().first};
      case 9:  // MemberReference
        return {false, I32()};
      case 10:  // ObjectNull
        return {};
      default:
        Miss();
        return {};
    }
  }
  // Any other object is written after its referrer: named, or null.
  Val RefValue() {
    switch (U8()) {
      case 9:
        return {false, I32()};
      case 10:
        return {};
      default:
        Miss();
        return {};
    }
  }

  void HolderValues(int32_t id) {
    Holder h{id, StringValue(), {}, I32()};
    h.module = StringValue();
    holders_.push_back(h);
  }
  void HolderClass() {
    const StreamNames& names = GetStreamNames();
    const int32_t id = NewId();
    ExpectText(names.typeHolderClass);
    ExpectI32(3);
    ExpectText(names.typeHolderName);
    ExpectText(names.typeHolderKind);
    ExpectText(names.typeHolderModule);
    for (uint8_t b : {1, 0, 1, 8})  // String, Primitive, String; Int32
      Expect(b);
    if (holderClass_ >= 0) Miss();
    holderClass_ = id;
    HolderValues(id);
  }
  void AssetValues(int32_t id) {
    Asset a{id, StringValue(), {}, {}};
    a.type = RefValue();
    a.bytes = RefValue();
    assets_.push_back(a);
  }
  void AssetClass() {
    const int32_t id = NewId();
    ExpectText(kByteAssetClass);
    ExpectI32(3);
    ExpectText("name");
    ExpectText("type");
    ExpectText("bytes");
    for (uint8_t b : {1, 3, 7})  // String, SystemClass, PrimitiveArray
      Expect(b);
    ExpectText(GetStreamNames().typeHolderClass);
    Expect(2);  // of bytes
    ExpectI32(library_);
    if (assetClass_ >= 0) Miss();
    assetClass_ = id;
    AssetValues(id);
  }

  // The object `v` names among `from`, or null (having given up) when it is not there.
  template <class T>
  const T* Find(const std::vector<T>& from, Val v) {
    for (const T& t : from) {
      if (t.id == v.id) return &t;
    }
    Miss();
    return nullptr;
  }
  std::optional<std::string_view> StringOf(Val v) {
    if (v.null) return std::nullopt;
    for (const auto& [id, text] : strings_) {
      if (id == v.id) return text;
    }
    Miss();
    return std::nullopt;
  }

  Cross Read(std::string_view* firstText) {
    Expect(0);  // the stream header
    const int32_t root = I32();
    I32();
    ExpectI32(1);
    ExpectI32(0);
    Expect(12);  // BinaryLibrary
    library_ = I32();
    Text();
    Expect(5);  // the root: ClassWithMembersAndTypes
    if (NewId() != root) Miss();
    ExpectText(kCrossClass);
    ExpectI32(3);
    ExpectText("version");
    ExpectText("text");
    ExpectText("data");
    for (uint8_t b : {0, 6, 4, 8})  // Primitive, StringArray, Class; Int32
      Expect(b);
    ExpectText(kAssetArrayClass);
    ExpectI32(library_);
    ExpectI32(library_);
    Cross cross;
    cross.version = I32();
    Expect(9);
    const int32_t textId = I32();
    Expect(9);
    const int32_t dataId = I32();

    bool text = false, data = false;
    for (uint8_t record; !missed_ && (record = U8()) != 11;) {  // up to MessageEnd
      switch (record) {
        case 17:  // ArraySingleString: the text
          if (NewId() != textId || text) Miss();
          text = true;
          t_.text.resize(Count());
          for (Val& v : t_.text)
            v = StringValue();
          break;
        case 7: {  // BinaryArray: the pictures
          if (NewId() != dataId || data) Miss();
          Expect(0);  // single
          ExpectI32(1);
          const size_t n = Count();
          Expect(4);  // of a class
          ExpectText(kByteAssetClass);
          ExpectI32(library_);
          data = true;
          t_.data.resize(n);
          for (Val& v : t_.data)
            v = RefValue();
          break;
        }
        case 5:  // ClassWithMembersAndTypes: the first picture
          AssetClass();
          break;
        case 4:  // SystemClassWithMembersAndTypes: the first type holder
          HolderClass();
          break;
        case 1: {  // ClassWithId: a further picture or type holder
          const int32_t id = NewId();
          const int32_t of = I32();
          if (of >= 0 && of == assetClass_) {
            AssetValues(id);
          } else if (of >= 0 && of == holderClass_) {
            HolderValues(id);
          } else {
            Miss();
          }
          break;
        }
        case 15: {  // ArraySinglePrimitive: a picture's bytes
          const int32_t id = NewId();
          const int32_t length = I32();
          Expect(2);  // Byte
          if (length < 0 || !Need(static_cast<size_t>(length))) {
            Miss();
            break;
          }
          arrays_.push_back({id, std::span<const uint8_t>(p_, static_cast<size_t>(length))});
          p_ += length;
          break;
        }
        case 6:
          StringRecord();
          break;
        default:
          Miss();
      }
    }
    if (missed_ || !text || !data) {
      Miss();
      return cross;
    }
    // Every object a record names must be there, as the general way has it, named or not.
    for (const Holder& h : holders_) {
      StringOf(h.fullName);
      StringOf(h.module);
    }
    for (const Asset& a : assets_) {
      StringOf(a.name);
      if (!a.type.null) Find(holders_, a.type);
      if (!a.bytes.null) Find(arrays_, a.bytes);
    }
    if (missed_) return cross;

    cross.text.reserve(t_.text.size());
    for (size_t i = 0; i < t_.text.size(); ++i) {
      const std::optional<std::string_view> s = StringOf(t_.text[i]);
      if (s && i == 0 && firstText && s->size() >= kBorrowFrom) {
        cross.text.emplace_back();
        *firstText = *s;  // left in the file's buffer
      } else {
        cross.text.emplace_back(s.value_or(std::string_view()));
      }
    }
    cross.data.reserve(t_.data.size());
    for (const Val& v : t_.data) {
      if (v.null) {
        cross.nullEntries.push_back(cross.data.size() + cross.nullEntries.size());
        continue;
      }
      const Asset* a = Find(assets_, v);
      if (!a) break;
      ByteAsset& out = cross.data.emplace_back();
      const std::optional<std::string_view> name = StringOf(a->name);
      out.name = name.value_or(std::string_view());
      out.nullName = !name;
      if (!a->type.null) {
        const Holder& h = *Find(holders_, a->type);
        out.type = TypeRef{std::string(StringOf(h.fullName).value_or(std::string_view())), h.kind,
                           std::string(StringOf(h.module).value_or(std::string_view()))};
      }
      if (!a->bytes.null) out.bytes = file_.Part(Find(arrays_, a->bytes)->bytes);
    }
    return cross;
  }
};

thread_local QuickCrossReader::Tables QuickCrossReader::tables;

}  // namespace

std::optional<Cross> ReadCrossFileAsWritten(const SharedBytes& file, std::string_view* firstText) {
  if (firstText) *firstText = {};
  return QuickCrossReader(file).Run(firstText);
}

Cross ReadCrossFile(const SharedBytes& file, std::string_view* firstText) {
  if (std::optional<Cross> quick = ReadCrossFileAsWritten(file, firstText)) return std::move(*quick);
  nrbf::ReadLimits limits = StreamLimits(nrbf::Tag<Cross>{});
  limits.borrowBytes = true;
  limits.borrowStrings = true;
  nrbf::Graph graph = nrbf::Read(file, limits);
  if (firstText) *firstText = {};
  return ReadCross(graph, true, &file, firstText);
}

namespace {
Cross ReadCross(const nrbf::Graph& graph, bool takeBytes, const SharedBytes* file,
                std::string_view* firstText) {
  const ClassObject& root = nrbf::RootClass(graph, kCrossClass);
  Cross cross;
  std::map<const nrbf::PrimitiveArray*, SharedBytes> shared;
  cross.version = static_cast<int32_t>(nrbf::IntMember(root, "version"));

  const nrbf::Value* textValue = root.Member("text");
  if (!textValue) throw StreamError("crossword file has no text member");
  if (const ArrayObject* text = nrbf::Deref<ArrayObject>(graph, *textValue, "crossword text")) {
    // From the caller's temporary graph the text is moved, not copied; a string the list names twice
    // is taken once and copied from there.
    std::vector<std::pair<const nrbf::StringObject*, size_t>> taken;
    for (size_t i = 0; i < text->items.size(); ++i) {
      const auto* s = nrbf::Deref<nrbf::StringObject>(graph, text->items[i], "crossword text element");
      const auto was = std::find_if(taken.begin(), taken.end(), [&](const auto& t) { return t.first == s; });
      if (!s) {
        cross.text.emplace_back();
      } else if (!s->borrowed.empty() && i == 0 && firstText) {
        *firstText = s->borrowed;  // left in the file's buffer
        cross.text.emplace_back();
      } else if (!s->borrowed.empty()) {
        cross.text.emplace_back(s->borrowed);
      } else if (was != taken.end()) {
        cross.text.push_back(cross.text[was->second]);
      } else if (takeBytes) {
        taken.emplace_back(s, cross.text.size());
        cross.text.push_back(std::move(const_cast<nrbf::StringObject*>(s)->value));
      } else {
        cross.text.push_back(s->value);
      }
    }
  }

  const nrbf::Value* dataValue = root.Member("data");
  if (!dataValue) throw StreamError("crossword file has no data member");
  if (const ArrayObject* data = nrbf::Deref<ArrayObject>(graph, *dataValue, "crossword pictures")) {
    for (const auto& item : data->items) {
      const ClassObject* asset = nrbf::Deref<ClassObject>(graph, item, "crossword picture");
      if (!asset) {
        cross.nullEntries.push_back(cross.data.size() + cross.nullEntries.size());
        continue;
      }
      if (asset->info->name != kByteAssetClass) {
        throw StreamError("crossword picture is of class " + asset->info->name + ", expected " +
                          kByteAssetClass);
      }
      ByteAsset out;
      if (const auto name = nrbf::StringMember(graph, *asset, "name")) {
        out.name = *name;
      } else {
        out.nullName = true;
      }
      const nrbf::Value* type = asset->Member("type");
      if (!type) throw StreamError("crossword picture has no type member");
      out.type = ReadTypeRef(graph, *type, "picture type");
      const nrbf::Value* bytes = asset->Member("bytes");
      if (!bytes) throw StreamError("crossword picture has no bytes member");
      if (const auto* array = nrbf::Deref<nrbf::PrimitiveArray>(graph, *bytes, "picture bytes")) {
        if (array->type != PrimitiveType::Byte) throw StreamError("picture bytes are not an array of bytes");
        auto made = shared.find(array);
        if (made == shared.end()) {
          SharedBytes b;
          if (file && !array->borrowed.empty()) {
            b = file->Part(array->borrowed);  // left in the file's buffer
          } else if (takeBytes) {
            // The graph is the caller's temporary: its arrays are not const objects.
            b = SharedBytes(std::move(const_cast<nrbf::PrimitiveArray*>(array)->data));
          } else {
            std::span<const uint8_t> in = array->Bytes();
            b = SharedBytes(std::vector<uint8_t>(in.begin(), in.end()));
          }
          made = shared.emplace(array, std::move(b)).first;
        }
        out.bytes = made->second;  // two pictures naming one array share its bytes
      }
      cross.data.push_back(std::move(out));
    }
  }
  return cross;
}
}  // namespace

}  // namespace strilka

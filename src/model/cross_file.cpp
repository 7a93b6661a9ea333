#include "model/cross_file.h"

#include <algorithm>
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
Cross ReadCrossFile(const SharedBytes& file, std::string_view* firstText) {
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

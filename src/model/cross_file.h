#pragma once

// The crossword file: an object stream holding the crossword as JSON and its pictures as PNG.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/shared_bytes.h"
#include "platform/formats/object_stream.h"

namespace strilka {

// A reference to a runtime type, as the runtime's type holder carries it.
struct TypeRef {
  std::string fullName;
  int32_t kind = 4;  // an ordinary runtime type
  std::string module;
  friend bool operator==(const TypeRef&, const TypeRef&) = default;
};

// One picture of a crossword file: its name, the picture type and a complete PNG file.
struct ByteAsset {
  std::string name;
  std::optional<TypeRef> type;
  SharedBytes bytes;
  bool nullName = false;  // the file gave no name at all (null), which the tools show as such

  // Whether `type` names the program's picture type.
  bool IsPicture() const;
  friend bool operator==(const ByteAsset&, const ByteAsset&) = default;
};

// The root record of a crossword file ("Res.Data+Cross").
struct Cross {
  int32_t version = 1;
  std::vector<std::string> text;    // text[0]: the crossword as JSON
  std::vector<ByteAsset> data;      // null entries of a file are not here…
  std::vector<size_t> nullEntries;  // …but their places in the file's list are
  friend bool operator==(const Cross&, const Cross&) = default;
};

inline constexpr const char* kCrossClass = "Res.Data+Cross";
inline constexpr const char* kByteAssetClass = "Res.Data+ByteAsset";

// A crossword file's root is a Cross, and it holds a few values for each of its pictures: far fewer than
// a hostile file could declare.
inline nrbf::ReadLimits StreamLimits(nrbf::Tag<Cross>) {
  return {kCrossClass, 1u << 16};
}

nrbf::Graph ToGraph(const Cross& cross);
Cross FromGraph(const nrbf::Graph& graph, nrbf::Tag<Cross>);
// From a graph that is not needed afterwards: the pictures' bytes are moved, not copied.
Cross FromGraph(nrbf::Graph&& graph, nrbf::Tag<Cross>);
// A whole crossword file in memory: the pictures' bytes stay in the file's buffer. With `firstText`, a
// long first text stays there too, viewed there (valid while the file's bytes live), and the first
// element of `text` is left empty; a short one is in `text` as ever, the view empty. Throws StreamError.
Cross ReadCrossFile(const SharedBytes& file, std::string_view* firstText = nullptr);
// The same for a file laid out as the writer lays it out, read in one pass; nothing for any other file
// (which ReadCrossFile reads the general way). Reports no faults.
std::optional<Cross> ReadCrossFileAsWritten(const SharedBytes& file, std::string_view* firstText = nullptr);

// A type holder inside any graph (also used by the version-0 user data).
nrbf::Ref AddTypeRef(nrbf::GraphBuilder& builder, const TypeRef& type);
std::optional<TypeRef> ReadTypeRef(const nrbf::Graph& graph, const nrbf::Value& value,
                                   const std::string& what);

}  // namespace strilka

#pragma once

// Declared settings: each component kind (and each record inside one) lists its settings once, and that
// list reads them from a scene file, writes them back and describes them for an inspector.
//
//   static void DeclareProperties(Props<Text>& p) {
//     p.Base<Graphic>();
//     p.Add("fontSize", &Text::fontSize, Range{1, 1000});
//     p.Enum("alignment", &Text::alignment, {{"TopLeft", TextAlign::TopLeft}, …});
//   }

#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/types.h"

namespace strilka {

class Component;
class Node;
class SceneBuild;

using Json = nlohmann::ordered_json;

enum class PropKind {
  Bool,
  Int,
  Float,
  Text,
  Vec2,
  Color,
  Enum,
  NodeRef,
  NodeRefs,
  ComponentRef,
  ComponentRefs,
  Texts,
  Floats,
  Colors,
  Object,
  Objects
};

struct Range {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
};

// What an inspector shows of one setting.
struct PropInfo {
  std::string name;
  PropKind kind = PropKind::Bool;
  Range range;                     // Int, Float, Floats
  std::vector<std::string> names;  // Enum
  std::string refKind;             // NodeRef ("Node"), ComponentRef(s): the kind pointed to
  std::string objectKind;          // Object(s): the record's kind
};

// Where a value is read: the file's problem list, the node for references, and the text that names the
// place in a problem line ("<file>: <node path>").
struct ReadSite {
  std::vector<std::string>* problems;
  SceneBuild* build;  // null for data files: no references there
  Node* node;         // the component's node (references start there)
  std::string where;
  std::string owner;  // kind name used in messages ("Text", "Pool.elements")
  void Problem(const std::string& text) const { problems->push_back(where + ": " + text); }
};

// The erased list for one kind. Owners are passed as void*: a Component* for components, the record
// itself for records.
class Schema {
 public:
  struct Field {
    PropInfo info;
    std::function<void(void* owner, const Json& value, const ReadSite& site)> read;
    std::function<void(const void* owner, Json& out)> write;
  };
  std::string kind;
  std::vector<Field> fields;
  std::vector<std::function<std::string(const void* owner)>> checks;

  const Field* Find(std::string_view name) const;
  // The declared name closest to a misspelt one, or empty when none is close.
  std::string Nearest(std::string_view name) const;
  // Reads each member of `j` (an object); `skip` names members handled by the caller. Problems go to the
  // site; names of the members read go to `given`.
  // False when anything was wrong.
  bool Read(void* owner, const Json& j, const ReadSite& site, std::vector<std::string>* given,
            std::initializer_list<std::string_view> skip = {}) const;
  // Writes the settings that differ from `defaults` or that were given, in declaration order.
  void Write(const void* owner, const void* defaults, const std::vector<std::string>* given, Json& out) const;
  // One line per setting: "name: kind [range] = default".
  std::vector<std::string> Describe(const void* defaults) const;
};

// Reading and writing the basic kinds; a false return leaves `problem` saying what was expected.
namespace props {
bool Read(const Json& j, bool& v, std::string& problem);
bool Read(const Json& j, int& v, std::string& problem);
bool Read(const Json& j, float& v, std::string& problem);
bool Read(const Json& j, std::string& v, std::string& problem);
bool Read(const Json& j, Vec2& v, std::string& problem);
bool Read(const Json& j, Rgba& v, std::string& problem);
bool Read(const Json& j, std::vector<std::string>& v, std::string& problem);
bool Read(const Json& j, std::vector<float>& v, std::string& problem);
bool Read(const Json& j, std::vector<Rgba>& v, std::string& problem);
void Write(bool v, Json& out);
void Write(int v, Json& out);
void Write(float v, Json& out);
void Write(const std::string& v, Json& out);
void Write(Vec2 v, Json& out);
void Write(const Rgba& v, Json& out);
void Write(const std::vector<std::string>& v, Json& out);
void Write(const std::vector<float>& v, Json& out);
void Write(const std::vector<Rgba>& v, Json& out);
bool InRange(double v, Range r);
std::string Number(double v);
bool ReadName(const Json& j, const std::vector<std::string>& names, int& index, std::string& problem);
void WriteName(const std::string& name, Json& out);
// Paths, for references: one path or a list of them.
bool ReadPath(const Json& j, std::string& path, std::string& problem);
bool ReadPaths(const Json& j, std::vector<std::string>& paths, std::string& problem);
void WritePaths(const Component& from, const std::vector<const Node*>& targets, bool list, Json& out);
// A list of records: calls `each` for every element that is an object.
void ReadObjects(const Json& j, const ReadSite& site, const std::string& key,
                 const std::function<void(const Json&, const ReadSite&)>& each);
void ReadObject(const Json& j, const ReadSite& site, const std::string& key,
                const std::function<void(const Json&, const ReadSite&)>& read);
void WriteObjects(size_t count, const std::function<void(size_t, Json&)>& each, Json& out);
void WriteObject(const std::function<void(Json&)>& write, Json& out);
// A reference to resolve once the whole tree exists.
void Refer(const ReadSite& site, const std::string& key, const std::string& path, const std::string& kind,
           std::function<bool(Node*)> assign);
const Node& NodeOf(const Component& c);
std::string KindName(const char* mangled);
// The known name closest to a misspelt one (letter case aside), or empty when none is close.
std::string Nearest(std::string_view name, const std::vector<std::string>& known);
std::shared_ptr<const Json> ParseText(std::string_view text, std::string& error);
}  // namespace props

template <class T>
concept DeclaresProperties = requires(T t) {
  T::DeclareProperties;
};

template <class T>
std::string KindNameOf() {
  return props::KindName(typeid(T).name());
}

template <class T>
class Props;

// The schema of a record kind S (built once).
template <class S>
const Schema& RecordSchema() {
  static const Schema schema = [] {
    Schema s;
    s.kind = KindNameOf<S>();
    Props<S> p(s);
    S::DeclareProperties(p);
    return s;
  }();
  return schema;
}

template <class T>
class Props {
 public:
  static constexpr bool kIsComponent = std::is_base_of_v<Component, T>;
  using Root = std::conditional_t<kIsComponent, Component, T>;

  explicit Props(Schema& schema) : s_(schema) {}

  // The settings of a base kind come first.
  template <class B>
  Props& Base() {
    Props<B> base(s_);
    B::DeclareProperties(base);
    return *this;
  }

  // A setting held in a member (or reached by an accessor taking T& and returning a reference).
  template <class M>
  Props& Add(const char* name, M member, Range range = {}) {
    using V = std::remove_cvref_t<std::invoke_result_t<M, T&>>;
    auto access = [member](void* owner) -> V& { return std::invoke(member, *Cast(owner)); };
    auto caccess = [member](const void* owner) -> const V& {
      return std::invoke(member, *const_cast<T*>(Cast(owner)));
    };
    AddValue<V>(name, access, caccess, range);
    return *this;
  }

  // A setting computed from the object: `get(const T&)` gives it, `set(T&, V)` stores it; `rule` may
  // refuse a value with a problem text.
  template <class V, class Get, class Set>
  Props& Computed(const char* name, Get get, Set set, Range range = {},
                  std::function<std::string(const V&)> rule = nullptr) {
    Schema::Field f;
    f.info = Info<V>(name, range);
    std::string key = name;
    f.read = [get, set, key, range, rule](void* owner, const Json& j, const ReadSite& site) {
      V v = get(*Cast(owner));
      if (!ReadValue(j, v, key, range, site)) return;
      if (rule) {
        if (std::string problem = rule(v); !problem.empty())
          return site.Problem(key + " of " + site.owner + problem);
      }
      set(*Cast(owner), std::move(v));
    };
    f.write = [get](const void* owner, Json& out) { WriteValue(get(*Cast(owner)), out); };
    s_.fields.push_back(std::move(f));
    return *this;
  }

  // An enumeration written by value name.
  template <class M, class E = std::remove_cvref_t<std::invoke_result_t<M, T&>>>
  Props& Enum(const char* name, M member, std::vector<std::pair<const char*, E>> values) {
    Schema::Field f;
    f.info.name = name;
    f.info.kind = PropKind::Enum;
    for (const auto& v : values)
      f.info.names.push_back(v.first);
    std::vector<std::string> names = f.info.names;
    std::string key = name;
    f.read = [member, values, names, key](void* owner, const Json& j, const ReadSite& site) {
      int index = 0;
      std::string problem;
      if (!props::ReadName(j, names, index, problem))
        return site.Problem(key + " of " + site.owner + problem);
      std::invoke(member, *Cast(owner)) = values[static_cast<size_t>(index)].second;
    };
    f.write = [member, values](const void* owner, Json& out) {
      E v = std::invoke(member, *const_cast<T*>(Cast(owner)));
      for (const auto& [n, e] : values) {
        if (e == v) return props::WriteName(n, out);
      }
      props::WriteName(values.front().first, out);
    };
    s_.fields.push_back(std::move(f));
    return *this;
  }

  // A rule over several settings: returns the problem, or nothing.
  Props& Check(std::function<std::string(const T&)> rule) {
    s_.checks.push_back([rule](const void* owner) { return rule(*Cast(owner)); });
    return *this;
  }

 private:
  static T* Cast(void* owner) { return static_cast<T*>(static_cast<Root*>(owner)); }
  static const T* Cast(const void* owner) { return static_cast<const T*>(static_cast<const Root*>(owner)); }

  template <class V>
  static constexpr bool kBasic =
      std::is_same_v<V, bool> || std::is_same_v<V, int> || std::is_same_v<V, float> ||
      std::is_same_v<V, std::string> || std::is_same_v<V, Vec2> || std::is_same_v<V, Rgba> ||
      std::is_same_v<V, std::vector<std::string>> || std::is_same_v<V, std::vector<float>> ||
      std::is_same_v<V, std::vector<Rgba>>;
  template <class V>
  struct Traits {
    static constexpr bool kRef = false, kRefs = false, kRecords = false;
    using Element = void;
  };
  template <class U>
  struct Traits<U*> {
    static constexpr bool kRef = true, kRefs = false, kRecords = false;
    using Element = U;
  };
  template <class U>
  struct Traits<std::vector<U*>> {
    static constexpr bool kRef = false, kRefs = true, kRecords = false;
    using Element = U;
  };
  template <class U>
  struct Traits<std::vector<U>> {
    static constexpr bool kRef = false, kRefs = false, kRecords = DeclaresProperties<U>;
    using Element = U;
  };

  template <class V>
  static PropInfo Info(const char* name, Range range) {
    PropInfo info;
    info.name = name;
    info.range = range;
    if constexpr (std::is_same_v<V, bool>) info.kind = PropKind::Bool;
    if constexpr (std::is_same_v<V, int>) info.kind = PropKind::Int;
    if constexpr (std::is_same_v<V, float>) info.kind = PropKind::Float;
    if constexpr (std::is_same_v<V, std::string>) info.kind = PropKind::Text;
    if constexpr (std::is_same_v<V, Vec2>) info.kind = PropKind::Vec2;
    if constexpr (std::is_same_v<V, Rgba>) info.kind = PropKind::Color;
    if constexpr (std::is_same_v<V, std::vector<std::string>>) info.kind = PropKind::Texts;
    if constexpr (std::is_same_v<V, std::vector<float>>) info.kind = PropKind::Floats;
    if constexpr (std::is_same_v<V, std::vector<Rgba>>) info.kind = PropKind::Colors;
    if constexpr (DeclaresProperties<V>) {
      info.kind = PropKind::Object;
      info.objectKind = KindNameOf<V>();
    }
    if constexpr (Traits<V>::kRecords) {
      info.kind = PropKind::Objects;
      info.objectKind = KindNameOf<typename Traits<V>::Element>();
    }
    return info;
  }

  template <class V>
  static bool ReadBasic(const Json& j, V& v, const std::string& key, Range range, const ReadSite& site) {
    std::string problem;
    V read = v;
    if (!props::Read(j, read, problem)) {
      site.Problem(key + " of " + site.owner + problem);
      return false;
    }
    if constexpr (std::is_same_v<V, int> || std::is_same_v<V, float>) {
      if (!props::InRange(read, range)) {
        site.Problem(key + " of " + site.owner + " is " + props::Number(read) + ", outside " +
                     props::Number(range.min) + ".." + props::Number(range.max));
        return false;
      }
    }
    if constexpr (std::is_same_v<V, std::vector<float>>) {
      for (float e : read) {
        if (!props::InRange(e, range)) {
          site.Problem(key + " of " + site.owner + " holds " + props::Number(e) + ", outside " +
                       props::Number(range.min) + ".." + props::Number(range.max));
          return false;
        }
      }
    }
    v = std::move(read);
    return true;
  }

  // Basic kinds, records and lists of records.
  template <class V>
  static bool ReadValue(const Json& j, V& v, const std::string& key, Range range, const ReadSite& site) {
    if constexpr (kBasic<V>) {
      return ReadBasic(j, v, key, range, site);
    } else if constexpr (DeclaresProperties<V>) {
      bool ok = true;
      props::ReadObject(j, site, key, [&v, &ok](const Json& e, const ReadSite& at) {
        ok = RecordSchema<V>().Read(&v, e, at, nullptr);
      });
      return ok;
    } else {
      static_assert(Traits<V>::kRecords, "this kind of setting cannot be declared");
      using U = typename Traits<V>::Element;
      bool ok = true;
      V list;
      props::ReadObjects(j, site, key, [&list, &ok](const Json& e, const ReadSite& at) {
        U record{};
        ok = RecordSchema<U>().Read(&record, e, at, nullptr) && ok;
        list.push_back(std::move(record));
      });
      v = std::move(list);
      return ok;
    }
  }
  template <class V>
  static void WriteValue(const V& v, Json& out) {
    if constexpr (kBasic<V>) {
      props::Write(v, out);
    } else if constexpr (DeclaresProperties<V>) {
      props::WriteObject(
          [&v](Json& o) {
            static const V defaults{};
            RecordSchema<V>().Write(&v, &defaults, nullptr, o);
          },
          out);
    } else {
      using U = typename Traits<V>::Element;
      props::WriteObjects(
          v.size(),
          [&v](size_t i, Json& o) {
            static const U defaults{};
            RecordSchema<U>().Write(&v[i], &defaults, nullptr, o);
          },
          out);
    }
  }

  template <class V, class Access, class CAccess>
  void AddValue(const char* name, Access access, CAccess caccess, Range range) {
    Schema::Field f;
    std::string key = name;
    if constexpr (kBasic<V> || DeclaresProperties<V> || Traits<V>::kRecords) {
      f.info = Info<V>(name, range);
      f.read = [access, key, range](void* owner, const Json& j, const ReadSite& site) {
        ReadValue(j, access(owner), key, range, site);
      };
      f.write = [caccess](const void* owner, Json& out) { WriteValue(caccess(owner), out); };
    } else if constexpr (std::is_same_v<V, Node*>) {
      f.info.name = name;
      f.info.kind = PropKind::NodeRef;
      f.info.refKind = "Node";
      f.read = [access, key](void* owner, const Json& j, const ReadSite& site) {
        std::string path, problem;
        if (!props::ReadPath(j, path, problem)) return site.Problem(key + " of " + site.owner + problem);
        Node** slot = &access(owner);
        props::Refer(site, key, path, "", [slot](Node* n) {
          *slot = n;
          return true;
        });
      };
      f.write = [caccess](const void* owner, Json& out) {
        const Node* target = caccess(owner);
        props::WritePaths(*static_cast<const Component*>(owner), {target}, false, out);
      };
    } else if constexpr (std::is_same_v<V, std::vector<Node*>>) {
      f.info.name = name;
      f.info.kind = PropKind::NodeRefs;
      f.info.refKind = "Node";
      f.read = [access, key](void* owner, const Json& j, const ReadSite& site) {
        std::vector<std::string> paths;
        std::string problem;
        if (!props::ReadPaths(j, paths, problem)) return site.Problem(key + " of " + site.owner + problem);
        std::vector<Node*>* slots = &access(owner);
        slots->clear();
        for (const std::string& path : paths) {
          props::Refer(site, key, path, "", [slots](Node* n) {
            slots->push_back(n);
            return true;
          });
        }
      };
      f.write = [caccess](const void* owner, Json& out) {
        const std::vector<Node*>& targets = caccess(owner);
        std::vector<const Node*> nodes(targets.begin(), targets.end());
        props::WritePaths(*static_cast<const Component*>(owner), nodes, true, out);
      };
    } else if constexpr (Traits<V>::kRef) {
      using U = typename Traits<V>::Element;
      static_assert(std::is_base_of_v<Component, U>, "a reference points to a component kind");
      f.info.name = name;
      f.info.kind = PropKind::ComponentRef;
      f.info.refKind = KindNameOf<U>();
      f.read = [access, key](void* owner, const Json& j, const ReadSite& site) {
        std::string path, problem;
        if (!props::ReadPath(j, path, problem)) return site.Problem(key + " of " + site.owner + problem);
        U** slot = &access(owner);
        props::Refer(site, key, path, KindNameOf<U>(), [slot](Node* n) {
          *slot = FindOn<U>(*n);
          return *slot != nullptr;
        });
      };
      f.write = [caccess](const void* owner, Json& out) {
        const U* target = caccess(owner);
        std::vector<const Node*> nodes{target ? &props::NodeOf(*target) : nullptr};
        props::WritePaths(*static_cast<const Component*>(owner), nodes, false, out);
      };
    } else if constexpr (Traits<V>::kRefs) {
      using U = typename Traits<V>::Element;
      static_assert(std::is_base_of_v<Component, U>, "a reference points to a component kind");
      f.info.name = name;
      f.info.kind = PropKind::ComponentRefs;
      f.info.refKind = KindNameOf<U>();
      f.read = [access, key](void* owner, const Json& j, const ReadSite& site) {
        std::vector<std::string> paths;
        std::string problem;
        if (!props::ReadPaths(j, paths, problem)) return site.Problem(key + " of " + site.owner + problem);
        std::vector<U*>* slots = &access(owner);
        slots->clear();
        // Each entry names a node; every component of the kind on it is taken, in order.
        for (const std::string& path : paths) {
          props::Refer(site, key, path, KindNameOf<U>(), [slots](Node* n) {
            size_t before = slots->size();
            AllOn<U>(*n, *slots);
            return slots->size() > before;
          });
        }
      };
      f.write = [caccess](const void* owner, Json& out) {
        std::vector<const Node*> nodes;
        for (const U* c : caccess(owner)) {
          const Node* n = c ? &props::NodeOf(*c) : nullptr;
          if (nodes.empty() || nodes.back() != n) nodes.push_back(n);
        }
        props::WritePaths(*static_cast<const Component*>(owner), nodes, true, out);
      };
    } else {
      static_assert(sizeof(V) == 0, "this kind of setting cannot be declared");
    }
    s_.fields.push_back(std::move(f));
  }

  template <class U>
  static U* FindOn(Node& n);
  template <class U>
  static void AllOn(Node& n, std::vector<U*>& out);

  Schema& s_;
};

// Reads a record from the JSON text of a data file; returns its problems, one "<file>: …" a line.
template <class S>
std::vector<std::string> ReadRecordText(const std::string& file, std::string_view text, S& out) {
  std::string error;
  std::shared_ptr<const Json> j = props::ParseText(text, error);
  if (!j) return {file + ": not valid JSON: " + error};
  std::vector<std::string> problems;
  ReadSite site{&problems, nullptr, nullptr, file, KindNameOf<S>()};
  RecordSchema<S>().Read(&out, *j, site, nullptr);
  return problems;
}

}  // namespace strilka

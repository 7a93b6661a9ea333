/*
 * Turns settings into JSON and back for the schemas that the header's templates fill in.
 * Schema::Read matches each JSON member to a declared field and runs that field's reader, which
 * ends in the small functions of props; Schema::Write and Schema::Describe run the writers the
 * same way. Readers report failure as a text fragment, and the caller completes it with the
 * setting and owner before adding it to the shared problem list in ReadSite. References are handed
 * to the SceneBuild as paths together with a callback, and are written back as paths relative to
 * the owner's node.
 */
#include "platform/core/properties.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/node.h"
#include "platform/core/scene_file.h"

namespace strilka {

namespace {

// Edit distance (insert, delete, replace, each costing 1) with letter case ignored, kept in one
// row instead of a full table. "Colour" against "color" gives 1: the extra "u" costs one and the
// capital costs nothing.
size_t Distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // row[j] still holds the previous row's value here. It must be saved before the overwrite
      // because it is the diagonal neighbour of the next column.
      size_t up = row[j];
      // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
      // hence the casts.
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                  std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The words carry no trailing space; Describe adds one before whatever follows them.
const char* KindWord(PropKind k) {
  switch (k) {
    case PropKind::Bool:
      return "true/false";
    case PropKind::Int:
      return "whole number";
    case PropKind::Float:
      return "number";
    case PropKind::Text:
      return "text";
    case PropKind::Vec2:
      return "pair";
    case PropKind::Color:
      return "colour";
    case PropKind::Enum:
      return "one of";
    case PropKind::NodeRef:
    case PropKind::ComponentRef:
      return "reference to";
    case PropKind::NodeRefs:
    case PropKind::ComponentRefs:
      return "references to";
    case PropKind::Texts:
      return "texts";
    case PropKind::Floats:
      return "numbers";
    case PropKind::Colors:
      return "colours";
    case PropKind::Object:
      return "record";
    case PropKind::Objects:
      return "records";
  }
  return "";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shortest text that reads back as the same float.
Json FloatJson(float v) {
  // Whole values become JSON integers, so 2.0f is written as 2 and not 2.0. The 1e9 limit keeps
  // the cast well inside int64_t.
  if (std::isfinite(v) && v == std::round(v) && std::fabs(v) < 1e9f) return static_cast<int64_t>(v);
  for (int digits = 1; digits <= 9; ++digits) {
    std::ostringstream s;
    s.precision(digits);
    s << v;
    // The test is made as float but the result is the double of the same short text, so 0.1f is
    // written as 0.1 and not as 0.10000000149011612.
    if (std::strtof(s.str().c_str(), nullptr) == v) return std::strtod(s.str().c_str(), nullptr);
  }
  // Nine digits are enough to restore a finite float, so what arrives here is NaN, which compares
  // unequal even to itself.
  return static_cast<double>(v);
}

// One colour channel as two hex digits, rounded to the nearest step and clamped: 0.5 gives 127.5,
// rounds to 128 and becomes "80"; 1.2 becomes "ff".
std::string Hex2(float c) {
  static const char* digits = "0123456789abcdef";
  int v = std::clamp(static_cast<int>(std::lround(c * 255.0f)), 0, 255);
  return {digits[v / 16], digits[v % 16]};
}

// Path from one node to another through their nearest common ancestor ("" is the node itself).
std::string RelativePath(const Node& from, const Node& to) {
  // The list starts with the node itself, so a target below it needs no ".." at all. From A/B/C to
  // A/D the common ancestor is A, which gives "../../D".
  std::vector<const Node*> up;
  for (const Node* n = &from; n; n = n->parent())
    up.push_back(n);
  std::vector<std::string> down;
  const Node* t = &to;
  while (t && std::find(up.begin(), up.end(), t) == up.end()) {
    down.push_back(t->name);
    t = t->parent();
  }
  // The climb passed the root without meeting an ancestor of the first node, so the two are in
  // different trees and no relative path exists.
  if (!t) return "?";
  std::string path;
  for (const Node* n = &from; n != t; n = n->parent())
    path += path.empty() ? ".." : "/..";
  // The names were collected from the target upwards, so they are joined in reverse.
  for (auto it = down.rbegin(); it != down.rend(); ++it)
    path += (path.empty() ? "" : "/") + *it;
  return path;
}

}  // namespace

// Returns the first match in declaration order, so a base kind's setting wins over a later one of
// the same name. The pointer goes into the fields vector and is invalidated when that grows.
const Schema::Field* Schema::Find(std::string_view name) const {
  for (const Field& f : fields) {
    if (f.info.name == name) return &f;
  }
  return nullptr;
}

std::string Schema::Nearest(std::string_view name) const {
  std::vector<std::string> names;
  for (const Field& f : fields)
    names.push_back(f.info.name);
  return props::Nearest(name, names);
}

bool Schema::Read(void* owner, const Json& j, const ReadSite& site, std::vector<std::string>* given,
                  std::initializer_list<std::string_view> skip) const {
  if (!j.is_object()) {
    site.Problem(site.owner + " must be an object");
    return false;
  }
  // The problem list is shared with other reads, so success is judged by whether it grew during
  // this call, not by whether it is empty.
  size_t before = site.problems->size();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
    const Field* f = Find(key);
    if (!f) {
      std::string near = Nearest(key);
      site.Problem(key + ": unknown setting of " + site.owner +
                   (near.empty() ? "" : "; did you mean " + near + "?"));
      continue;
    }
    // A null leaves the current value alone and is not recorded as given.
    if (it->is_null()) continue;
    f->read(owner, *it, site);
    if (given) given->push_back(key);
  }
  // Rules over several settings run after the loop, so the order of members in the JSON does not
  // matter. They also run when some member failed, and then see that setting's earlier value.
  // References may still be unresolved at this point.
  for (const auto& check : checks) {
    std::string problem = check(owner);
    if (!problem.empty()) site.Problem(site.owner + ": " + problem);
  }
  return site.problems->size() == before;
}

void Schema::Write(const void* owner, const void* defaults, const std::vector<std::string>* given,
                   Json& out) const {
  if (!out.is_object()) out = Json::object();
  for (const Field& f : fields) {
    Json value, fallback;
    f.write(owner, value);
    if (defaults) f.write(defaults, fallback);
    bool wasGiven = given && std::find(given->begin(), given->end(), f.info.name) != given->end();
    // An unset single reference writes nothing and stays null, so it is left out even if it was
    // given. Without defaults, every other value is written.
    if (value.is_null()) continue;
    if (wasGiven || !defaults || value != fallback) out[f.info.name] = std::move(value);
  }
}

std::vector<std::string> Schema::Describe(const void* defaults) const {
  std::vector<std::string> out;
  for (const Field& f : fields) {
    std::string line = f.info.name + ": " + KindWord(f.info.kind);
    if (f.info.kind == PropKind::Enum) {
      std::string names;
      for (const auto& n : f.info.names)
        names += (names.empty() ? " " : ", ") + n;
      line += names;
    }
    if (!f.info.refKind.empty()) line += " " + f.info.refKind;
    if (!f.info.objectKind.empty()) line += " " + f.info.objectKind;
    // One finite bound is enough to show the range; the open side prints as inf, as in "[0..inf]".
    if (std::isfinite(f.info.range.min) || std::isfinite(f.info.range.max))
      line += " [" + props::Number(f.info.range.min) + ".." + props::Number(f.info.range.max) + "]";
    if (defaults) {
      Json d;
      f.write(defaults, d);
      if (!d.is_null()) line += " = " + d.dump();
    }
    out.push_back(line);
  }
  return out;
}

namespace props {

// In these readers the comma expression sets the message and yields false. Messages begin with a
// space because callers put "<key> of <owner>" in front.
bool Read(const Json& j, bool& v, std::string& problem) {
  if (!j.is_boolean()) return problem = " must be true or false", false;
  v = j.get<bool>();
  return true;
}

bool Read(const Json& j, int& v, std::string& problem) {
  // A number written with a fraction, such as 3.0, is refused too, since the parser stores it as
  // floating point.
  if (!j.is_number_integer()) return problem = " must be a whole number", false;
  int64_t w = j.get<int64_t>();
  if (w < std::numeric_limits<int>::min() || w > std::numeric_limits<int>::max())
    return problem = " is " + std::to_string(w) + ", too large", false;
  v = static_cast<int>(w);
  return true;
}

bool Read(const Json& j, float& v, std::string& problem) {
  if (!j.is_number()) return problem = " must be a number", false;
  v = j.get<float>();
  // 1e300 is a valid JSON number but overflows float to infinity. By now v is already overwritten;
  // the header's ReadBasic passes in a copy, so the setting itself keeps its old value.
  if (!std::isfinite(v)) return problem = " is too large", false;
  return true;
}

bool Read(const Json& j, std::string& v, std::string& problem) {
  if (!j.is_string()) return problem = " must be text", false;
  v = j.get<std::string>();
  return true;
}

bool Read(const Json& j, Vec2& v, std::string& problem) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    return problem = " must be a pair of numbers", false;
  v = {j[0].get<float>(), j[1].get<float>()};
  return true;
}

bool Read(const Json& j, Rgba& v, std::string& problem) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float c[4] = {1, 1, 1, 1};
      bool ok = true;
      // Seven characters give three passes and nine give four, so c is not overrun and alpha stays
      // 1 when it is absent. "#ff8000" gives 1, 0.502, 0, 1.
      for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
        if (hi < 0 || lo < 0) ok = false;
        c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        v = {c[0], c[1], c[2], c[3]};
        return true;
      }
    }
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4) &&
             std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); })) {
    // Array channels are taken as they are, neither divided by 255 nor clamped.
    v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
  }
  problem = " must be a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r,g,b,a])";
  return false;
}

bool Read(const Json& j, std::vector<std::string>& v, std::string& problem) {
  if (!j.is_array() || !std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_string(); }))
    return problem = " must be a list of texts", false;
  // The old contents go only after every element has passed the type check.
  v.clear();
  for (const Json& e : j)
    v.push_back(e.get<std::string>());
  return true;
}

bool Read(const Json& j, std::vector<float>& v, std::string& problem) {
  if (!j.is_array() || !std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); }))
    return problem = " must be a list of numbers", false;
  v.clear();
  for (const Json& e : j)
    v.push_back(e.get<float>());
  return true;
}

bool Read(const Json& j, std::vector<Rgba>& v, std::string& problem) {
  if (!j.is_array()) return problem = " must be a list of colours", false;
  // Colours are checked one by one while reading, so they collect in a separate list and a bad
  // entry halfway leaves v unchanged.
  std::vector<Rgba> out;
  for (const Json& e : j) {
    Rgba c;
    if (!Read(e, c, problem)) return problem = " must be a list of colours", false;
    out.push_back(c);
  }
  v = std::move(out);
  return true;
}

void Write(bool v, Json& out) {
  out = v;
}
void Write(int v, Json& out) {
  out = v;
}
void Write(float v, Json& out) {
  out = FloatJson(v);
}
void Write(const std::string& v, Json& out) {
  out = v;
}
void Write(Vec2 v, Json& out) {
  out = Json::array({FloatJson(v.x), FloatJson(v.y)});
}
void Write(const Rgba& v, Json& out) {
  std::string s = "#" + Hex2(v.r) + Hex2(v.g) + Hex2(v.b);
  // Alpha is compared after rounding, so 0.999 counts as opaque and is dropped; the reader fills
  // in 1 for it.
  if (Hex2(v.a) != "ff") s += Hex2(v.a);
  out = s;
}
void Write(const std::vector<std::string>& v, Json& out) {
  out = Json::array();
  for (const auto& e : v)
    out.push_back(e);
}
void Write(const std::vector<float>& v, Json& out) {
  out = Json::array();
  for (float e : v)
    out.push_back(FloatJson(e));
}

void Write(const std::vector<Rgba>& v, Json& out) {
  out = Json::array();
  for (const Rgba& c : v) {
    Json e;
    Write(c, e);
    out.push_back(std::move(e));
  }
}

// Both ends are included. NaN fails both comparisons, so it is outside even the default unbounded
// range.
bool InRange(double v, Range r) {
  return v >= r.min && v <= r.max;
}

std::string Number(double v) {
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  std::ostringstream s;
  s << v;
  return s.str();
}

// Matching is exact, including letter case. The index is set on success only, and the header uses
// it to look up the enum value, so names and values must stay in the same order.
bool ReadName(const Json& j, const std::vector<std::string>& names, int& index, std::string& problem) {
  if (j.is_string()) {
    auto it = std::find(names.begin(), names.end(), j.get<std::string>());
    if (it != names.end()) {
      index = static_cast<int>(it - names.begin());
      return true;
    }
  }
  problem = " must be one of";
  for (size_t i = 0; i < names.size(); ++i)
    problem += (i ? ", " : " ") + names[i];
  return false;
}

void WriteName(const std::string& name, Json& out) {
  out = name;
}

bool ReadPath(const Json& j, std::string& path, std::string& problem) {
  if (!j.is_string()) return problem = " must be a path (text)", false;
  path = j.get<std::string>();
  return true;
}

bool ReadPaths(const Json& j, std::vector<std::string>& paths, std::string& problem) {
  // Read supplies the check; its message about texts is then replaced by one about paths, and the
  // comma keeps the result false.
  return Read(j, paths, problem) || (problem = " must be a list of paths", false);
}

void WritePaths(const Component& from, const std::vector<const Node*>& targets, bool list, Json& out) {
  if (!list) {
    // With no target, out is left untouched, and Schema::Write skips a null value. A reference to
    // the owner's own node is the empty path, which is text and does get written.
    if (!targets.empty() && targets[0]) out = RelativePath(from.node(), *targets[0]);
    return;
  }
  out = Json::array();
  for (const Node* t : targets) {
    // Null entries are dropped, so the written list can be shorter than the one in memory.
    if (t) out.push_back(RelativePath(from.node(), *t));
  }
}

void ReadObjects(const Json& j, const ReadSite& site, const std::string& key,
                 const std::function<void(const Json&, const ReadSite&)>& each) {
  if (!j.is_array()) return site.Problem(key + " of " + site.owner + " must be a list of records");
  int i = 0;
  for (const Json& e : j) {
    // The index advances before the entry is checked, so a message such as "Pool.elements[2]"
    // matches the position in the file even after bad entries.
    ReadSite at{site.problems, site.build, site.node, site.where,
                site.owner + "." + key + "[" + std::to_string(i++) + "]"};
    if (!e.is_object()) {
      at.Problem(at.owner + " must be a record");
      continue;
    }
    each(e, at);
  }
}

void ReadObject(const Json& j, const ReadSite& site, const std::string& key,
                const std::function<void(const Json&, const ReadSite&)>& read) {
  ReadSite at{site.problems, site.build, site.node, site.where, site.owner + "." + key};
  if (!j.is_object()) return at.Problem(at.owner + " must be a record");
  read(j, at);
}

void WriteObjects(size_t count, const std::function<void(size_t, Json&)>& each, Json& out) {
  out = Json::array();
  for (size_t i = 0; i < count; ++i) {
    // Each entry starts as an empty object, so a record equal to its defaults is written as {} and
    // keeps its place in the list.
    Json e = Json::object();
    each(i, e);
    out.push_back(std::move(e));
  }
}

void WriteObject(const std::function<void(Json&)>& write, Json& out) {
  out = Json::object();
  write(out);
}

void Refer(const ReadSite& site, const std::string& key, const std::string& path, const std::string& kind,
           std::function<bool(Node*)> assign) {
  // Data files are read with neither node nor build, so a reference in one is reported as a
  // problem instead of being queued.
  if (!site.node || !site.build) return site.Problem(key + " of " + site.owner + ": references need a node");
  site.build->Refer(*site.node, site.where, key + " of " + site.owner, path, kind, std::move(assign));
}

// The header only forward-declares Component, so its templates reach the node through this call.
const Node& NodeOf(const Component& c) {
  return c.node();
}

std::string KindName(const char* mangled) {
  int status = 0;
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // The mangled text serves as the name if demangling fails. The demangler allocates its result
  // with malloc, so it is copied and then freed; freeing null is harmless.
  std::string out = status == 0 && name ? name : mangled;
  std::free(name);
  // The last name of a nested kind ("strilka::Pool::Element" → "Pool.Element").
  if (out.rfind("strilka::", 0) == 0) out = out.substr(9);
  // This must run before "::" is replaced by ".", or the 23-character pattern would no longer
  // match.
  for (size_t p; (p = out.find("(anonymous namespace)::")) != std::string::npos;)
    out.erase(p, 23);
  for (size_t p; (p = out.find("::")) != std::string::npos;)
    out.replace(p, 2, ".");
  return out;
}

std::string Nearest(std::string_view name, const std::vector<std::string>& known) {
  std::string best;
  // The allowed distance is a third of the name's length but at least 2; the added 1 makes the
  // strict comparison below include the limit. A 12-letter name accepts up to 4 edits, a 5-letter
  // one up to 2. On a tie the earlier name stays.
  size_t bestDistance = std::max<size_t>(2, name.size() / 3) + 1;
  for (const auto& k : known) {
    size_t d = Distance(name, k);
    if (d < bestDistance) bestDistance = d, best = k;
  }
  return best;
}

// Parser exceptions stop here and become a null result with the reason in error. The JSON text
// "null" still gives a non-null pointer, so callers can tell it from a failure.
std::shared_ptr<const Json> ParseText(std::string_view text, std::string& error) {
  try {
    return std::make_shared<const Json>(Json::parse(text.begin(), text.end()));
  } catch (const Json::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace props
}  // namespace strilka

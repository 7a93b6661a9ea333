#include "model/converter.h"

#include <simdjson.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <latch>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "model/crossword.h"
#include "model/pack.h"
#include "model/stream_names.h"
#include "model/texture_helper.h"
#include "platform/base/text.h"
#include "platform/formats/png.h"
#include "platform/services/tasks.h"

namespace strilka {
namespace {

constexpr size_t kMaxJsonBytes = 64u << 20;
constexpr size_t kMaxJsonDepth = 64;

using Json = nlohmann::ordered_json;  // writing: members in declaration order
using Element = simdjson::dom::element;

// Reading goes straight from the parsed text to the records, member by member. It is lenient the way
// the object mapping is: a missing or null member keeps its default, unknown members are skipped, and a
// member given twice counts the last time. A member of the wrong kind or out of range is an error, never
// a silent wrap-around.
[[noreturn]] void Bad(const std::string& message) {
  throw ConvertError(message);
}

template <class I>
I IntegerOf(Element e, std::string_view key) {
  if (e.type() == simdjson::dom::element_type::UINT64) {
    uint64_t v = 0;
    (void)e.get_uint64().get(v);
    if (v > static_cast<uint64_t>(std::numeric_limits<I>::max())) {
      Bad("JSON member " + std::string(key) + " is out of range");
    }
    return static_cast<I>(v);
  }
  int64_t v = 0;
  if (e.type() != simdjson::dom::element_type::INT64 || e.get_int64().get(v)) {
    Bad("JSON member " + std::string(key) + " is not an integer");
  }
  if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
      v > static_cast<int64_t>(std::numeric_limits<I>::max())) {
    Bad("JSON member " + std::string(key) + " is out of range");
  }
  return static_cast<I>(v);
}

// Calls `member(key, value)` for each member of an object.
template <class Fn>
void Members(Element e, std::string_view what, Fn&& member) {
  simdjson::dom::object object;
  if (e.get_object().get(object))
    Bad("JSON value is not an object where " + std::string(what) + " was expected");
  for (simdjson::dom::key_value_pair kv : object)
    member(kv.key, kv.value);
}

template <class I>
void ReadInt(Element e, std::string_view key, I& out) {
  out = e.is_null() ? I{} : IntegerOf<I>(e, key);
}

template <class E>
void ReadEnum(Element e, std::string_view key, E& out) {
  out = e.is_null() ? E{} : static_cast<E>(IntegerOf<std::underlying_type_t<E>>(e, key));
}

void ReadString(Element e, std::string_view key, std::string& out) {
  if (e.is_null()) {
    out.clear();
    return;
  }
  std::string_view s;
  if (e.get_string().get(s)) Bad("JSON member " + std::string(key) + " is not a string");
  out.assign(s);
}

template <class T, class Fn>
void ReadArray(Element e, std::string_view key, std::vector<T>& out, Fn&& element) {
  out.clear();
  if (e.is_null()) return;
  simdjson::dom::array array;
  if (e.get_array().get(array)) Bad("JSON member " + std::string(key) + " is not an array");
  out.reserve(array.size());
  for (Element item : array)
    out.push_back(element(item));
}

template <class T, class Fn>
void ReadRecord(Element e, T& out, Fn&& element) {
  out = e.is_null() ? T{} : element(e);
}

// Records ↔ JSON. Members are written in declaration order.
Json Encode(const Vec2i& v) {
  return Json{{"x", v.x}, {"y", v.y}};
}
Vec2i DecodeVec2i(Element e) {
  Vec2i v;
  Members(e, "a point", [&](std::string_view key, Element value) {
    if (key == "x") ReadInt(value, key, v.x);
    if (key == "y") ReadInt(value, key, v.y);
  });
  return v;
}

Json Encode(const Letter& l) {
  return Json{{"position", Encode(l.position)}, {"value", static_cast<int>(l.value)}};
}
Letter DecodeLetter(Element e) {
  Letter l;
  Members(e, "a letter", [&](std::string_view key, Element value) {
    if (key == "position") ReadRecord(value, l.position, DecodeVec2i);
    if (key == "value") ReadInt(value, key, l.value);
  });
  return l;
}

Json Encode(const Question& q) {
  return Json{{"position", Encode(q.position)},
              {"size", Encode(q.size)},
              {"type", static_cast<int32_t>(q.type)},
              {"content", q.content}};
}
Question DecodeQuestion(Element e) {
  Question q;
  Members(e, "a question", [&](std::string_view key, Element value) {
    if (key == "position") ReadRecord(value, q.position, DecodeVec2i);
    if (key == "size") ReadRecord(value, q.size, DecodeVec2i);
    if (key == "type") ReadEnum(value, key, q.type);
    if (key == "content") ReadString(value, key, q.content);
  });
  return q;
}

Json Encode(const Word& w) {
  Json letters = Json::array();
  for (const auto& l : w.letters)
    letters.push_back(Encode(l));
  return Json{{"question", Encode(w.question)}, {"letters", std::move(letters)}};
}
Word DecodeWord(Element e) {
  Word w;
  Members(e, "a word", [&](std::string_view key, Element value) {
    if (key == "question") ReadRecord(value, w.question, DecodeQuestion);
    if (key == "letters") ReadArray(value, key, w.letters, DecodeLetter);
  });
  return w;
}

Json Encode(const Crossword& c) {
  Json words = Json::array();
  for (const auto& w : c.words)
    words.push_back(Encode(w));
  return Json{{"name", c.name}, {"size", Encode(c.size)}, {"words", std::move(words)}};
}
Crossword Decode(Element e, nrbf::Tag<Crossword>) {
  Crossword c;
  Members(e, "a crossword", [&](std::string_view key, Element value) {
    if (key == "name") ReadString(value, key, c.name);
    if (key == "size") ReadRecord(value, c.size, DecodeVec2i);
    if (key == "words") ReadArray(value, key, c.words, DecodeWord);
  });
  return c;
}

Json Encode(const InfoElement& e) {
  Json counts = Json::array();
  for (int32_t n : e.stageInfo)
    counts.push_back(n);
  return Json{{"language", static_cast<int>(e.language)}, {"stageInfo", std::move(counts)}};
}
InfoElement Decode(Element j, nrbf::Tag<InfoElement>) {
  InfoElement e;
  Members(j, "a catalogue entry", [&](std::string_view key, Element value) {
    if (key == "language") ReadEnum(value, key, e.language);
    if (key == "stageInfo") {
      // Fewer counts leave the later stages empty; extra counts are ignored.
      std::vector<int32_t> counts;
      ReadArray(value, key, counts, [](Element n) { return IntegerOf<int32_t>(n, "stageInfo"); });
      e.stageInfo = {};
      for (size_t i = 0; i < e.stageInfo.size() && i < counts.size(); ++i)
        e.stageInfo[i] = counts[i];
    }
  });
  return e;
}

Json Encode(const ColorByte& c) {
  return Json{{"R", c.R}, {"G", c.G}, {"B", c.B}, {"A", c.A}};
}
ColorByte DecodeColorByte(Element e) {
  ColorByte c;
  Members(e, "a colour", [&](std::string_view key, Element value) {
    if (key == "R") ReadInt(value, key, c.R);
    if (key == "G") ReadInt(value, key, c.G);
    if (key == "B") ReadInt(value, key, c.B);
    if (key == "A") ReadInt(value, key, c.A);
  });
  return c;
}

Json Encode(const SubPack& s) {
  Json words = Json::array();
  for (uint8_t w : s.Words)
    words.push_back(w);
  Json difficulties = Json::array();
  for (Stage d : s.Difficulties)
    difficulties.push_back(static_cast<int>(d));
  return Json{{"CrossCount", s.CrossCount},
              {"Reward", s.Reward},
              {"Words", std::move(words)},
              {"Difficulties", std::move(difficulties)}};
}
SubPack DecodeSubPack(Element e) {
  SubPack s;
  Members(e, "a part of a pack", [&](std::string_view key, Element value) {
    if (key == "CrossCount") ReadInt(value, key, s.CrossCount);
    if (key == "Reward") ReadInt(value, key, s.Reward);
    if (key == "Words")
      ReadArray(value, key, s.Words, [](Element n) { return IntegerOf<uint8_t>(n, "Words"); });
    if (key == "Difficulties") {
      ReadArray(value, key, s.Difficulties,
                [](Element n) { return static_cast<Stage>(IntegerOf<uint8_t>(n, "Difficulties")); });
    }
  });
  return s;
}

Json Encode(const Pack& p) {
  Json colors = Json::array();
  for (const auto& c : p.Colors)
    colors.push_back(Encode(c));
  Json subPacks = Json::array();
  for (const auto& s : p.SubPacks)
    subPacks.push_back(Encode(s));
  return Json{{"Id", p.Id},
              {"Price", p.Price},
              {"Name", p.Name},
              {"Description", p.Description},
              {"Colors", std::move(colors)},
              {"SubPacks", std::move(subPacks)}};
}
Pack Decode(Element e, nrbf::Tag<Pack>) {
  Pack p;
  Members(e, "a pack", [&](std::string_view key, Element value) {
    if (key == "Id") ReadString(value, key, p.Id);
    if (key == "Price") ReadInt(value, key, p.Price);
    if (key == "Name") ReadString(value, key, p.Name);
    if (key == "Description") ReadString(value, key, p.Description);
    if (key == "Colors") ReadArray(value, key, p.Colors, DecodeColorByte);
    if (key == "SubPacks") ReadArray(value, key, p.SubPacks, DecodeSubPack);
  });
  return p;
}

std::string Dump(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The parsed text, valid until the next parse on this thread. Each thread keeps one parser, so that its
// buffers are reused from file to file.
Element Parse(std::string_view text) {
  thread_local simdjson::dom::parser parser = [] {
    simdjson::dom::parser p(kMaxJsonBytes);
    // A crossword nests a few levels deep; far deeper text is damage.
    if (p.allocate(64 * 1024, kMaxJsonDepth)) throw ConvertError("out of memory reading JSON");
    return p;
  }();
  Element root;
  if (simdjson::error_code error = parser.parse(text.data(), text.size()).get(root)) {
    if (error == simdjson::DEPTH_ERROR) Bad("invalid JSON: nested too deeply");
    if (error == simdjson::CAPACITY)
      Bad("invalid JSON: larger than " + std::to_string(kMaxJsonBytes) + " bytes");
    Bad(std::string("invalid JSON: ") + simdjson::error_message(error));
  }
  return root;
}

// A crossword's JSON read straight into the record, without a tree: a crossword file is small, so the
// per-file work of building and walking a tree was most of its load. The same rules as the tree reader
// above (the whole text must be JSON as RFC 8259 has it, valid UTF-8, at most kMaxJsonDepth deep;
// lenient about members, strict about kinds and ranges); the first problem met is the one reported.
class DirectReader {
 public:
  explicit DirectReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {
    letters_.reserve(16);  // a word's letters, most of the time
  }

  Crossword Document() {
    Space();
    if (p_ == end_) Invalid("no JSON text");
    if (*p_ != '{') {
      SkipValue();
      End();
      Bad("JSON text is not an object");
    }
    Crossword c;
    Members("a crossword", [&](std::string_view key) {
      if (key == "name") return String(key, c.name);
      if (key == "size") return Record(c.size, [&] { return Point(); });
      if (key == "words") {
        // A word as written takes well over a hundred bytes: room for those the text can hold, most
        // of the time, without reserving more than in proportion to it.
        c.words.reserve(static_cast<size_t>(end_ - p_) / 128);
        return Array(key, c.words, [&](Word& w) { WordInto(w); });
      }
      SkipValue();
    });
    End();
    return c;
  }

 private:
  const char* p_;
  const char* end_;
  size_t depth_ = 0;
  std::string key_;              // a key with escapes, unescaped
  std::vector<Letter> letters_;  // a word's letters as they are read

  [[noreturn]] static void Invalid(const char* what) { Bad(std::string("invalid JSON: ") + what); }

  void Space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
      ++p_;
  }
  char Peek() {
    Space();
    if (p_ == end_) Invalid("the text ends early");
    return *p_;
  }
  void Expect(char c) {
    if (Peek() != c) Invalid("the structure is improper");
    ++p_;
  }
  void End() {
    Space();
    if (p_ != end_) Invalid("the structure is improper");
  }
  void Open() {
    if (++depth_ > kMaxJsonDepth) Bad("invalid JSON: nested too deeply");
  }
  bool Null() {
    if (Peek() != 'n') return false;
    Literal("null");
    return true;
  }
  void Literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      Invalid("an atom is misspelt");
    p_ += word.size();
  }

  // Members of an object: `member(key)` reads the value that follows.
  template <class Fn>
  void Members(std::string_view what, Fn&& member) {
    if (Peek() != '{') {
      SkipValue();
      Bad("JSON value is not an object where " + std::string(what) + " was expected");
    }
    Sequence('}', [&] {
      if (Peek() != '"') Invalid("the structure is improper");
      const std::string_view key = Key();
      Expect(':');
      member(key);
    });
  }

  // The items of an array or the members of an object, p_ at the opening bracket: `item()` reads one.
  template <class Fn>
  void Sequence(char close, Fn&& item) {
    ++p_;
    Open();
    if (Peek() == close) {
      ++p_;
      --depth_;
      return;
    }
    while (true) {
      item();
      const char c = Peek();
      ++p_;
      if (c == close) break;
      if (c != ',') Invalid("the structure is improper");
    }
    --depth_;
  }

  // Each element is read where it is kept (`element(item)`): a word is not built aside and moved in.
  template <class T, class Fn>
  void Array(std::string_view key, std::vector<T>& out, Fn&& element) {
    out.clear();
    if (Null()) return;
    if (Peek() != '[') {
      SkipValue();
      Bad("JSON member " + std::string(key) + " is not an array");
    }
    Sequence(']', [&] { element(out.emplace_back()); });
  }

  template <class T, class Fn>
  void Record(T& out, Fn&& element) {
    out = Null() ? T{} : element();
  }

  // Most of a crossword's text is letters, questions and points exactly as the writer writes them: those
  // are read in one go, and anything else (spaces, another order, null or unknown members, other numbers,
  // values out of range) the general way from where the record began, which then reports the fault.
  // The quick ways never report anything themselves but a fault inside a question's text, which the
  // general way would meet at the same place.
  Vec2i Point() {
    Vec2i v;
    const char* start = p_;
    if (Lit("{\"x\":") && Number(v.x) && Lit(",\"y\":") && Number(v.y) && Lit("}")) return v;
    p_ = start;
    v = {};
    Members("a point", [&](std::string_view key) {
      if (key == "x") return Int(key, v.x);
      if (key == "y") return Int(key, v.y);
      SkipValue();
    });
    return v;
  }

  // Near the end of the text checking where it ends at each byte; elsewhere (at least kRecordRoom bytes
  // left) without, from a cursor of its own.
  static constexpr ptrdiff_t kRecordRoom = 96;  // a question up to its text: 86 at most
  [[gnu::always_inline]] bool LetterAsWritten(Letter& l) {
    int32_t x = 0, y = 0, value = 0;
    if (end_ - p_ >= kRecordRoom) {
      const char* q = p_;
      if (!At(q, "{\"position\":{\"x\":") || !NumberAt(q, x) || !At(q, ",\"y\":") || !NumberAt(q, y) ||
          !At(q, "},\"value\":") || !NumberAt(q, value) || !At(q, "}"))
        return false;
      p_ = q;
    } else if (!Lit("{\"position\":{\"x\":") || !Number(x) || !Lit(",\"y\":") || !Number(y) ||
               !Lit("},\"value\":") || !Number(value) || !Lit("}")) {
      return false;
    }
    if (value > 0xFFFF) return false;
    l = Letter({x, y}, static_cast<char16_t>(value));
    return true;
  }
  bool QuestionAsWritten(Question& q) {
    int32_t type = 0;
    if (end_ - p_ >= kRecordRoom) {
      const char* c = p_;
      if (!At(c, "{\"position\":{\"x\":") || !NumberAt(c, q.position.x) || !At(c, ",\"y\":") ||
          !NumberAt(c, q.position.y) || !At(c, "},\"size\":{\"x\":") || !NumberAt(c, q.size.x) ||
          !At(c, ",\"y\":") || !NumberAt(c, q.size.y) || !At(c, "},\"type\":") || !NumberAt(c, type) ||
          !At(c, ",\"content\":\""))
        return false;
      p_ = c - 1;
    } else if (!Lit("{\"position\":{\"x\":") || !Number(q.position.x) || !Lit(",\"y\":") ||
               !Number(q.position.y) || !Lit("},\"size\":{\"x\":") || !Number(q.size.x) || !Lit(",\"y\":") ||
               !Number(q.size.y) || !Lit("},\"type\":") || !Number(type) || !Lit(",\"content\":") ||
               p_ == end_ || *p_ != '"') {
      return false;
    }
    q.type = static_cast<Question::Type>(type);
    q.content.clear();
    StringInto(q.content);
    return Lit("}");
  }
  [[gnu::always_inline]] bool WordAsWritten(Word& w) {
    if (!Lit("{\"question\":") || !QuestionAsWritten(w.question) || !Lit(",\"letters\":[")) return false;
    letters_.clear();
    if (!Lit("]")) {
      do {
        if (!LetterAsWritten(letters_.emplace_back())) return false;
      } while (Lit(","));
      if (!Lit("]")) return false;
    }
    if (!Lit("}")) return false;
    w.letters.assign(letters_.begin(), letters_.end());
    return true;
  }

  Letter LetterOf() {
    Letter l;
    const char* start = p_;
    if (LetterAsWritten(l)) return l;
    p_ = start;
    l = {};
    Members("a letter", [&](std::string_view key) {
      if (key == "position") return Record(l.position, [&] { return Point(); });
      if (key == "value") return Int(key, l.value);
      SkipValue();
    });
    return l;
  }
  Question QuestionOf() {
    Question q;
    const char* start = p_;
    if (QuestionAsWritten(q)) return q;
    p_ = start;
    q = {};
    Members("a question", [&](std::string_view key) {
      if (key == "position") return Record(q.position, [&] { return Point(); });
      if (key == "size") return Record(q.size, [&] { return Point(); });
      if (key == "type") {
        int32_t type = 0;
        Int(key, type);
        q.type = static_cast<Question::Type>(type);
        return;
      }
      if (key == "content") return String(key, q.content);
      SkipValue();
    });
    return q;
  }
  // Into `w`, a word just made.
  void WordInto(Word& w) {
    const char* start = p_;
    if (WordAsWritten(w)) return;
    p_ = start;
    w = {};
    Members("a word", [&](std::string_view key) {
      if (key == "question") return Record(w.question, [&] { return QuestionOf(); });
      if (key == "letters") {
        Array(key, letters_, [&](Letter& l) { l = LetterOf(); });
        w.letters.assign(letters_.begin(), letters_.end());
        return;
      }
      SkipValue();
    });
  }

  // Steps over `text` (a literal) when it comes next, as it is.
  template <size_t N>
  [[gnu::always_inline]] bool Lit(const char (&text)[N]) {
    if (static_cast<size_t>(end_ - p_) < N - 1 || std::memcmp(p_, text, N - 1) != 0) return false;
    p_ += N - 1;
    return true;
  }
  // Steps `q` over `text` (a literal) when it comes next; the caller knows that the text goes on.
  template <size_t N>
  [[gnu::always_inline]] static bool At(const char*& q, const char (&text)[N]) {
    if (std::memcmp(q, text, N - 1) != 0) return false;
    q += N - 1;
    return true;
  }
  // A non-negative integer of one to seven digits without a leading zero. What follows is the caller's
  // to check: a literal that is neither digit, point nor exponent, so that longer numbers, signs and
  // fractions are left to the general way.
  bool Number(int32_t& out) {
    const char* q = p_;
    if (q == end_ || static_cast<unsigned char>(*q - '0') > 9) return false;
    int32_t v = *q++ - '0';
    if (v != 0) {
      for (int n = 1; n < 7 && q != end_ && static_cast<unsigned char>(*q - '0') <= 9; ++n)
        v = v * 10 + (*q++ - '0');
    }
    out = v;
    p_ = q;
    return true;
  }
  // The same at `q`, where the caller knows that the text goes on.
  [[gnu::always_inline]] static bool NumberAt(const char*& q, int32_t& out) {
    unsigned d = static_cast<unsigned char>(*q) - '0';
    if (d > 9) return false;
    int32_t v = static_cast<int32_t>(d);
    ++q;
    if (v != 0) {
      for (int n = 1; n < 7 && (d = static_cast<unsigned char>(*q) - '0') <= 9; ++n, ++q)
        v = v * 10 + static_cast<int32_t>(d);
    }
    out = v;
    return true;
  }

  template <class I>
  void Int(std::string_view key, I& out) {
    if (Null()) {
      out = I{};
      return;
    }
    const char c = Peek();
    if (c != '-' && (c < '0' || c > '9')) {
      SkipValue();
      Bad("JSON member " + std::string(key) + " is not an integer");
    }
    const bool negative = c == '-';
    const char* digits = p_ + negative;
    if (!Number()) Bad("JSON member " + std::string(key) + " is not an integer");
    uint64_t v = 0;
    for (const char* d = digits; d != p_; ++d)  // Number() has checked that it fits
      v = v * 10 + static_cast<uint64_t>(*d - '0');
    const bool fits =
        negative
            ? (v == 0 ||  // -0 is 0, as the tree reader has it
               (std::is_signed_v<I> &&
                v <= static_cast<uint64_t>(-(static_cast<int64_t>(std::numeric_limits<I>::min()) + 1)) + 1))
            : v <= static_cast<uint64_t>(std::numeric_limits<I>::max());
    if (!fits) Bad("JSON member " + std::string(key) + " is out of range");
    out = negative ? static_cast<I>(-static_cast<int64_t>(v - 1) - 1) : static_cast<I>(v);
  }

  // Steps over a number; true when it is an integer (no fraction, no exponent).
  bool Number() {
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || *p_ < '0' || *p_ > '9') Invalid("a number is malformed");
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
        ++p_;
    }
    const char* integerEnd = p_;
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      integer = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') Invalid("a number is malformed");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
        ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') Invalid("a number is malformed");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
        ++p_;
    }
    if (p_ != end_ && (*p_ == '.' || (*p_ >= '0' && *p_ <= '9'))) Invalid("a number is malformed");
    if (integer) {
      // An integer beyond 64 bits (below int64's least value) is no number the tree reader takes.
      const bool negative = *start == '-';
      const std::string_view digits(start + negative, static_cast<size_t>(integerEnd - start - negative));
      const std::string_view most = negative ? "9223372036854775808" : "18446744073709551615";
      if (digits.size() > most.size() || (digits.size() == most.size() && digits > most))
        Invalid("a number is too large");
      return true;
    }
    double value = 0;
    const auto [ptr, error] = std::from_chars(start, p_, value);
    if (error == std::errc::result_out_of_range && Overflows(start, integerEnd))
      Invalid("a number is too large");
    return false;
  }
  // Whether a number out of a double's range is too large (not too small, which reads as zero).
  bool Overflows(const char* start, const char* integerEnd) const {
    const char* d = *start == '-' ? start + 1 : start;
    int64_t order = 0;  // decimal digits before the point, leading zeros aside
    bool leading = true;
    for (; d != integerEnd; ++d) {
      if (leading && *d == '0') continue;
      leading = false;
      ++order;
    }
    if (order == 0) {  // 0.000ddd: the zeros after the point lower the order
      const char* f = integerEnd;
      if (f != p_ && *f == '.') {
        ++f;
        while (f != p_ && *f == '0') {
          --order;
          ++f;
        }
      }
    }
    const char* e = integerEnd;
    while (e != p_ && *e != 'e' && *e != 'E')
      ++e;
    if (e != p_) {
      int64_t exponent = 0;
      ++e;
      const bool minus = *e == '-';
      if (*e == '+' || *e == '-') ++e;
      for (; e != p_ && exponent < 1000000; ++e)
        exponent = exponent * 10 + (*e - '0');
      order += minus ? -exponent : exponent;
    }
    return order > 0;
  }

  void String(std::string_view key, std::string& out) {
    if (Null()) {
      out.clear();
      return;
    }
    if (Peek() != '"') {
      SkipValue();
      Bad("JSON member " + std::string(key) + " is not a string");
    }
    out.clear();
    StringInto(out);
  }

  // A key: a view of the text when it has no escapes, else of `key_`.
  std::string_view Key() {
    const char* start = ++p_;
    while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
           static_cast<unsigned char>(*p_) < 0x80)
      ++p_;
    if (p_ != end_ && *p_ == '"') return std::string_view(start, static_cast<size_t>(p_++ - start));
    p_ = start - 1;
    key_.clear();
    StringInto(key_);
    return key_;
  }

  // Whether any of eight bytes ends a run of string text: a quote, a backslash or a control character.
  // The top bit of each byte that does so; the lowest one set is exact (borrows only run upwards), and
  // the lowest is the first byte on a little-endian machine.
  static_assert(std::endian::native == std::endian::little);
  static uint64_t EndsRun(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    const auto zero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    return zero(w ^ (kOnes * '"')) | zero(w ^ (kOnes * '\\')) | ((w - kOnes * 0x20) & ~w & kHigh);
  }

  // The string at p_ (its opening quote), unescaped and checked, appended to `out`. Text between escapes
  // is found eight bytes at a time and checked as UTF-8 in one go, before whatever ends it is looked at,
  // so that the first fault in the text is the one reported.
  void StringInto(std::string& out) {
    ++p_;
    while (true) {
      const char* run = p_;
      uint64_t high = 0;  // the top bits of every byte of the run
      while (end_ - p_ >= 8) {
        uint64_t w;
        std::memcpy(&w, p_, 8);
        if (const uint64_t ends = EndsRun(w)) {
          // Only the bytes before the first that ends the run are text.
          const int before = std::countr_zero(ends) / 8;
          if (before) high |= w & (~uint64_t{0} >> (64 - 8 * before));
          p_ += before;
          break;
        }
        high |= w;
        p_ += 8;
      }
      while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
        high |= static_cast<unsigned char>(*p_++);
      const size_t length = static_cast<size_t>(p_ - run);
      if ((high & 0x8080808080808080u) && !simdjson::validate_utf8(run, length))
        Invalid("the text is not UTF-8");
      out.append(run, length);
      if (p_ == end_) Invalid("a string is not closed");
      if (*p_ == '"') {
        ++p_;
        return;
      }
      if (*p_ == '\\') {
        Escape(out);
        continue;
      }
      Invalid("a string holds a control character");
    }
  }

  uint32_t Hex4() {
    if (end_ - p_ < 4) Invalid("an escape is malformed");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = *p_++;
      const int d = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
      if (d < 0) Invalid("an escape is malformed");
      v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
  }

  void Escape(std::string& out) {
    ++p_;
    if (p_ == end_) Invalid("a string is not closed");
    const char e = *p_++;
    switch (e) {
      case '"':
        out += '"';
        return;
      case '\\':
        out += '\\';
        return;
      case '/':
        out += '/';
        return;
      case 'b':
        out += '\b';
        return;
      case 'f':
        out += '\f';
        return;
      case 'n':
        out += '\n';
        return;
      case 'r':
        out += '\r';
        return;
      case 't':
        out += '\t';
        return;
      case 'u':
        break;
      default:
        Invalid("an escape is malformed");
    }
    uint32_t code = Hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) Invalid("an escape is malformed");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') Invalid("an escape is malformed");
      p_ += 2;
      const uint32_t low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) Invalid("an escape is malformed");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    text::AppendUtf8(out, code);
  }

  // Steps over any value, checking it.
  void SkipValue() {
    const char c = Peek();
    switch (c) {
      case '{':
        Members("a value", [&](std::string_view) { SkipValue(); });
        return;
      case '[':
        Sequence(']', [&] { SkipValue(); });
        return;
      case '"':
        skipped_.clear();
        StringInto(skipped_);
        return;
      case 't':
        Literal("true");
        return;
      case 'f':
        Literal("false");
        return;
      case 'n':
        Literal("null");
        return;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          Number();
          return;
        }
        Invalid("the structure is improper");
    }
  }
  std::string skipped_;
};

// The cores this process may run on now.
size_t CoresToRunOn() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

Picture Named(Picture p, const std::string& name) {
  p.name = name;
  return p;
}

Picture DecodeOrEmpty(const ByteAsset& asset) {
  try {
    return Named(Converter::BytesToSprite(asset.bytes, false), asset.name);
  } catch (const ConvertError&) {
    Picture empty;
    empty.name = asset.name;
    return empty;
  }
}

ByteAsset ToAsset(const Picture& picture) {
  png::Image image{picture.width, picture.height, picture.rgba};
  const StreamNames& names = GetStreamNames();
  return ByteAsset{picture.name, TypeRef{names.pictureType, 4, names.pictureModule}, png::Encode(image)};
}

}  // namespace

template <class T>
std::string Converter::ToJson(const T& data) {
  return Dump(Encode(data));
}

template <class T>
T Converter::FromJson(std::string_view json) {
  if constexpr (std::is_same_v<T, Crossword>) {
    if (json.size() > kMaxJsonBytes)
      Bad("invalid JSON: larger than " + std::to_string(kMaxJsonBytes) + " bytes");
    return DirectReader(json).Document();
  } else {
    Element root = Parse(json);
    if (!root.is_object()) Bad("JSON text is not an object");
    return Decode(root, nrbf::Tag<T>{});
  }
}

Crossword Converter::CrosswordFromTree(std::string_view json) {
  Element root = Parse(json);
  if (!root.is_object()) Bad("JSON text is not an object");
  return Decode(root, nrbf::Tag<Crossword>{});
}

template <class T>
std::string Converter::ToJsonArray(const std::vector<T>& array) {
  Json items = Json::array();
  for (const auto& e : array)
    items.push_back(Encode(e));
  return Dump(Json{{"array", std::move(items)}});
}

template <class T>
std::vector<T> Converter::FromJsonArray(std::string_view json) {
  Element root = Parse(json);
  if (!root.is_object()) Bad("JSON text is not an object");
  std::vector<T> out;
  Members(root, "a list", [&](std::string_view key, Element value) {
    if (key == "array") ReadArray(value, key, out, [](Element e) { return Decode(e, nrbf::Tag<T>{}); });
  });
  return out;
}

template std::string Converter::ToJson<Crossword>(const Crossword&);
template Crossword Converter::FromJson<Crossword>(std::string_view);
template std::string Converter::ToJson<InfoElement>(const InfoElement&);
template InfoElement Converter::FromJson<InfoElement>(std::string_view);
template std::string Converter::ToJson<Pack>(const Pack&);
template Pack Converter::FromJson<Pack>(std::string_view);
template std::string Converter::ToJsonArray<InfoElement>(const std::vector<InfoElement>&);
template std::vector<InfoElement> Converter::FromJsonArray<InfoElement>(std::string_view);

Picture Converter::BytesToSprite(std::span<const uint8_t> data, bool scale) {
  png::Image image;
  try {
    image = png::Decode(data);
  } catch (const png::PngError& e) {
    throw ConvertError(e.what());
  }
  Picture picture{{}, image.width, image.height, std::move(image.rgba)};
  if (scale && (picture.width > kSpriteMaxSide || picture.height > kSpriteMaxSide)) {
    TextureHelper::Scale(picture, static_cast<int>(kSpriteMaxSide), true);
  }
  return picture;
}

std::vector<Picture> Converter::ByteAssetsToSprites(const std::vector<ByteAsset>& assets) {
  return ByteAssetToTextures(assets);
}

std::optional<Picture> Converter::ByteAssetToTexture(const ByteAsset& asset) {
  if (!asset.IsPicture()) return std::nullopt;
  return DecodeOrEmpty(asset);
}

bool Converter::FitsPixelBudget(const ByteAsset& picture, uint64_t& total) {
  std::optional<png::Size> size = png::ReadSize(picture.bytes);
  const uint64_t pixels = size ? uint64_t{size->width} * size->height : 0;
  if (!size || total + pixels > kMaxCrosswordPixels) return false;
  total += pixels;
  return true;
}

std::vector<Picture> Converter::ByteAssetToTextures(const std::vector<ByteAsset>& assets) {
  std::vector<const ByteAsset*> pictures;
  for (const auto& a : assets) {
    if (a.IsPicture()) pictures.push_back(&a);
  }
  // A crossword's pictures together stay within a budget, judged from their headers before anything
  // is decoded: the ones past it become pictures without pixels, as damaged ones do.
  std::vector<Picture> out(pictures.size());
  std::vector<bool> decode(pictures.size(), false);
  uint64_t total = 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    out[i].name = pictures[i]->name;
    decode[i] = FitsPixelBudget(*pictures[i], total);
  }
  // A few workers share the pictures (this thread is one of them). The helpers are kept from load to
  // load, and with them their decoding buffers.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < pictures.size();) {
      if (decode[i]) out[i] = DecodeOrEmpty(*pictures[i]);
    }
  };
  static WorkerPool helpers(static_cast<unsigned>(kDecodeThreads - 1));
  // A process kept to one core would only take turns with its helpers, each with its own buffers.
  const size_t workers = std::min({pictures.size(), kDecodeThreads, CoresToRunOn()});
  const size_t asked = workers - (workers == 0 ? 0 : 1);
  std::latch finished(static_cast<std::ptrdiff_t>(asked));
  struct CountDown {
    std::latch& latch;
    ~CountDown() { latch.count_down(); }
  };
  for (size_t t = 0; t < asked; ++t)
    helpers.Submit([&] {
      CountDown done{finished};
      work();
    });
  try {
    work();
  } catch (...) {
    finished.wait();  // the helpers still use what is here
    throw;
  }
  finished.wait();
  return out;
}

std::vector<ByteAsset> Converter::SpritesToByteAssets(const std::vector<Picture>& pictures) {
  std::vector<ByteAsset> out;
  for (const auto& p : pictures) {
    if (p.HasPixels()) out.push_back(ToAsset(p));
  }
  return out;
}

std::vector<ByteAsset> Converter::TexturesToByteAssets(const std::vector<Picture>& images) {
  return SpritesToByteAssets(images);
}

}  // namespace strilka

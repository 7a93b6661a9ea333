/*
 * Converts between UTF-8 and UTF-16, maps letter case by code ranges, and scans UTF-8 or JSON
 * bytes in one pass without building anything. Nothing here keeps state between calls.
 * Utf8Sequence is the one decoder: Utf8ToUtf16 replaces what it refuses, while FirstInvalidUtf8
 * also refuses the overlong forms it lets through. In the other direction Utf16ToUtf8 joins
 * surrogate pairs and leaves the byte encoding to AppendUtf8.
 */
#include "platform/base/text.h"

namespace strilka::text {
namespace {

// Blocks where upper and lower case alternate: the lower-case letter is the upper one plus one.
bool AlternatingLowerIsOdd(char16_t c) {
  return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177) ||
         (c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F) ||
         (c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF);
}
// The opposite parity: upper case is odd and lower case the even code after it, so 0x013A goes up
// to 0x0139.
bool AlternatingLowerIsEven(char16_t c) {
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E) || (c >= 0x04C1 && c <= 0x04CE);
}

}  // namespace

// The lead byte tells the length and each follower carries six bits: U+20AC becomes E2 82 AC. The
// value is encoded as given, so Utf16ToUtf8 replaces lone surrogates before calling.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char16_t ToUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (c == 0x00B5) return 0x039C;
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return static_cast<char16_t>(c - 32);
  if (c == 0x00FF) return 0x0178;
  if (c == 0x0131) return u'I';
  if (c == 0x017F) return u'S';
  // Final sigma 0x03C2 has no capital of its own; subtracting 32 would give 0x03A2, which is not a
  // letter, so it shares 0x03A3 with the ordinary sigma.
  if (c >= 0x03B1 && c <= 0x03CB) return c == 0x03C2 ? char16_t{0x03A3} : static_cast<char16_t>(c - 32);
  if (c == 0x03AC) return 0x0386;
  if (c >= 0x03AD && c <= 0x03AF) return static_cast<char16_t>(c - 37);
  if (c == 0x03CC) return 0x038C;
  if (c == 0x03CD || c == 0x03CE) return static_cast<char16_t>(c - 63);
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 32);
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 80);
  if (c == 0x04CF) return 0x04C0;
  if (AlternatingLowerIsOdd(c)) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  if (AlternatingLowerIsEven(c)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 32);
  return c;
}

// Both kinds of bracket share one counter, and whether they match is left to the parser. With
// limit 1, [[1]] fails at the second bracket, while ["[["] passes because brackets inside strings
// are not counted.
bool JsonNestingWithin(std::string_view json, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : json) {
    if (inString) {
      // The character after a backslash is skipped whatever it is, so an escaped quote does not
      // end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

std::string_view FirstCodePoints(std::string_view utf8, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Only bytes that start a code point advance `seen`; the cut falls just before the one
    // numbered `count`. For bytes 61 C3 A9 62 and count 2 it falls at index 3, after the whole
    // two-byte letter.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == count) return utf8.substr(0, i);
  }
  return utf8;
}

size_t CodePointCount(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Covers fewer letters than ToUpper: Greek, for one, comes back unchanged, so the two are not
// inverses.
char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);
  if (c == 0x0490) return 0x0491;
  return c;
}

namespace {

// The length of the UTF-8 sequence at s[i] with its code point in `cp`, or 0 where it is ill-formed
// (a bad lead or follower, cut short, a surrogate, past U+10FFFF). Overlong forms are let through.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t& cp) {
  auto b0 = static_cast<unsigned char>(s[i]);
  size_t extra = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    cp = b0 & 0x1F;
    extra = 1;
  } else if ((b0 & 0xF0) == 0xE0) {
    cp = b0 & 0x0F;
    extra = 2;
  } else if ((b0 & 0xF8) == 0xF0) {
    cp = b0 & 0x07;
    extra = 3;
  } else {
    return 0;
  }
  for (size_t j = 1; j <= extra; ++j) {
    // The bounds test comes first, so a sequence cut short by the end of the text is refused
    // without reading past it.
    if (i + j >= s.size() || (static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3F);
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace

size_t FirstInvalidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    const size_t n = Utf8Sequence(s, i, cp);
    // An overlong form spends more bytes than its value needs: C0 80 decodes to 0 with n == 2, so
    // it is reported here.
    if (n == 0 || (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return i;
    i += n;
  }
  return std::string_view::npos;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input: no UTF-8 sequence yields more UTF-16 units than it has bytes.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    const size_t n = Utf8Sequence(s, i, cp);
    if (n == 0) {
      out += u'\uFFFD';
      // Only one byte is skipped, so decoding picks up again at the next good lead byte; a
      // trailing E2 82 gives two U+FFFD.
      i += 1;
      continue;
    }
    i += n;
    if (cp >= 0x10000) {
      // Twenty bits remain, split ten and ten: U+1F600 leaves 0xF600, which becomes D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// A surrogate passed alone becomes U+FFFD, so the halves of a pair must go together through the
// string overload.
std::string Utf16ToUtf8(char16_t c) {
  return Utf16ToUtf8(std::u16string_view(&c, 1));
}

}  // namespace strilka::text

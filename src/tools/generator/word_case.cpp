#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "tools/generator/word_text.h"

// Case alone, apart from the rest of the text helpers: it needs ICU's character properties and nothing
// of its collation, so a pattern query links no more than that.

namespace strilka::Generator {

char16_t LowerChar(char16_t c) {
  return U16_IS_SURROGATE(c) ? c : static_cast<char16_t>(u_tolower(c));
}

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (!U16_IS_SURROGATE(c)) c = static_cast<char16_t>(u_tolower(c));
  }
  return out;
}

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (!U16_IS_SURROGATE(c)) c = static_cast<char16_t>(u_toupper(c));
  }
  return out;
}

std::string LowerUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (int32_t i = 0; i < static_cast<int32_t>(s.size());) {
    UChar32 c;
    U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
    if (c < 0) c = 0xFFFD;
    c = u_tolower(c);
    char buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace strilka::Generator

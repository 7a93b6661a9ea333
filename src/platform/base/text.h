#pragma once

// UTF-8 and UTF-16 conversion and simple upper-case mapping.

#include <string>
#include <string_view>

namespace strilka::text {

// Simple (one-to-one) upper-case mapping of a UTF-16 code unit: Latin, Greek and Cyrillic letters;
// everything else is returned unchanged.
char16_t ToUpper(char16_t c);
// Whether JSON text nests objects and arrays no deeper than `limit` (strings are skipped): checked before
// parsing untrusted text, since building and printing a tree recurse once per level.
bool JsonNestingWithin(std::string_view json, int limit);
// How deep a document from outside (a cloud document, the remote configuration) may nest: none of
// ours comes near it.
inline constexpr int kMaxJsonNesting = 16;
// Lower case for the letters of the content languages (Latin, Cyrillic with Ґ); others as they are.
char16_t ToLower(char16_t c);

// Conversions between the program's UTF-8 text and UTF-16 code units. Invalid input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
std::string Utf16ToUtf8(char16_t c);
// The first `count` code points of UTF-8 text (all of it when shorter); never cuts a sequence apart.
std::string_view FirstCodePoints(std::string_view utf8, size_t count);
// How many code points UTF-8 text holds (each byte that does not continue a sequence starts one).
size_t CodePointCount(std::string_view utf8);
// Where the first byte that is not part of well-formed UTF-8 stands (overlong forms included), or npos.
size_t FirstInvalidUtf8(std::string_view s);
// One code point appended as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace strilka::text

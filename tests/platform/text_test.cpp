/*
 * Checks upper-casing of single UTF-16 units and conversion between UTF-8 and UTF-16, where
 * malformed input becomes U+FFFD instead of an error.
 */
#include "platform/base/text.h"

#include <gtest/gtest.h>

namespace strilka::text {
namespace {

TEST(Text, SimpleUpperCaseMapping) {
  struct Case {
    char16_t in;
    char16_t out;
  };
  // One unit maps to one unit, so ß, whose capital is two letters, stays as it is.
  const Case cases[] = {
      {u'a', u'A'}, {u'z', u'Z'}, {u'A', u'A'}, {u'5', u'5'}, {u'ж', u'Ж'}, {u'я', u'Я'}, {u'і', u'І'},
      {u'ї', u'Ї'}, {u'є', u'Є'}, {u'ґ', u'Ґ'}, {u'ё', u'Ё'}, {u'ў', u'Ў'}, {u'é', u'É'}, {u'ÿ', u'Ÿ'},
      {u'ß', u'ß'}, {u'ł', u'Ł'}, {u'σ', u'Σ'}, {u'ς', u'Σ'}, {u'ӏ', u'Ӏ'}, {u'ә', u'Ә'}, {u'-', u'-'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUpper(c.in), c.out) << static_cast<int>(c.in);
}

TEST(Text, Utf8AndUtf16) {
  EXPECT_EQ(Utf8ToUtf16("Кіт €𝄞"), u"Кіт €𝄞");
  EXPECT_EQ(Utf16ToUtf8(u"Кіт €𝄞"), "Кіт €𝄞");
  // The literal is split because b is a hex digit and would join the escape.
  EXPECT_EQ(Utf8ToUtf16("a\xff"
                        "b"),
            u"a\uFFFDb");
  // A sequence cut short gives one replacement for each of its bytes.
  EXPECT_EQ(Utf8ToUtf16("\xe2\x82"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace strilka::text

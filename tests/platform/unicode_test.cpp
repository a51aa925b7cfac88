// The Unicode helper: lower-casing, trimming, blanks and repair of invalid UTF-8.
#include <gtest/gtest.h>

#include "common/unicode.hpp"

namespace {

using namespace morvane;

TEST(Unicode, ToLower) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ABC xyz 123", "abc xyz 123"},
        {"\xC3\x89" "CLAIR", "\xC3\xA9" "clair"},                       // ÉCLAIR
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                       // İ -> i + U+0307, root locale
        {"I", "i"},                                                     // no Turkish dotless i
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // final sigma
        {"\xCE\xA3", "\xCF\x83"},                                       // alone: no cased letter before
        {"\xE1\xBA\x9E", "\xC3\x9F"},                                   // capital sharp s
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

TEST(Unicode, TrimAndBlank) {
    EXPECT_EQ(trim("  a b \t\n"), "a b");
    EXPECT_EQ(trim("\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8"), "x");  // NBSP, ideographic space, line separator
    EXPECT_EQ(trim("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");           // zero-width space is not White_Space
    EXPECT_EQ(trim_copy(" \xC3\xA9 "), "\xC3\xA9");
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank(" \r\n\xC2\x85"));
    EXPECT_FALSE(is_blank(" . "));
    EXPECT_EQ(trim(" \xFF "), "\xFF");  // invalid bytes are not white space
}

TEST(Unicode, InvalidSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(to_valid_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(to_valid_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(to_valid_utf8("\xC3"), "\xEF\xBF\xBD");
    EXPECT_EQ(to_valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate, byte by byte
}

}  // namespace

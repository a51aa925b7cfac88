// The Unicode helper: lower-casing, trimming, blanks and repair of invalid UTF-8.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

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

int definition_order(std::string_view a, std::string_view b) {
    const int c = to_lower(a).compare(to_lower(b));
    return (c > 0) - (c < 0);
}

// What compare_lowered's quick path rests on: every character but U+0130 and U+03A3 lower-cases,
// alone, to its one-character simple lower case.
TEST(Unicode, LowerCasesStandAloneButForTwoCharacters) {
    std::size_t checked = 0;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0x0130 || cp == 0x03A3) continue;
        std::string one, lowered;
        append_utf8(one, cp);
        append_utf8(lowered, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
        ASSERT_EQ(to_lower(one), lowered) << "U+" << std::hex << static_cast<unsigned>(cp);
        ++checked;
    }
    EXPECT_GT(checked, 1'000'000u);
}

TEST(Unicode, CompareLoweredIsTheOrderOfTheLoweredTexts) {
    struct Case {
        const char* what;
        const char* a;
        const char* b;
    } cases[] = {
        {"equal but for case", "BBC One", "bbc one"},
        {"ASCII letters", "Arte", "arte 2"},
        {"case decides nothing, letters do", "ZDF", "arte"},
        {"an accented letter after z", "z", "Ã©"},
        {"the same accented letter in both cases", "Ã" "cran", "Ã©" "CRAN"},
        {"Cyrillic in both cases", "ÐÐÐÐÐ¡Ð¢Ð", "Ð½Ð¾Ð²ÑÐµ"},
        {"final sigma against a middle one", "ÎÎ£", "Î¿Ï"},
        {"final sigma against a final one", "ÎÎ£", "Î¿Ï"},
        {"a sigma that is not final", "ÎÎ£Î", "Î¿ÏÎ±"},
        {"capital I with dot against i", "Ä°stanbul", "istanbul"},
        {"capital I with dot against i and its dot", "Ä°", "iÌ"},
        {"capital sharp s", "áº", "Ã"},
        {"Kelvin sign", "âª", "k"},
        {"a stray byte", "aÿ", "aÃ©"},
        {"a cut-off sequence", "aÃ", "a"},
        {"a prefix", "News", "news 24"},
        {"empty", "", "Ã©"},
        {"Arabic", "Ø§ÙØ£", "Ø§Ù"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare_lowered(c.a, c.b), definition_order(c.a, c.b)) << c.what;
        EXPECT_EQ(compare_lowered(c.b, c.a), definition_order(c.b, c.a)) << c.what;
    }
    // Names made of characters of every kind above, pairs of them at random.
    const std::vector<std::string> pieces = {
        "a", "A", "z", "Z", "i", "I", " ", "1", "Ã©", "Ã", "Î£", "Ï", "Ï",
        "Î", "Î±", "Ä°", "Ì", "Ð", "Ð´", "Ø§", "Ã",
        "áº", "âª", "ÿ", "ðº"};
    std::mt19937 random(25);
    const auto name = [&] {
        std::string s;
        for (std::size_t n = random() % 6; n > 0; --n) s += pieces[random() % pieces.size()];
        return s;
    };
    for (int i = 0; i < 50'000; ++i) {
        const std::string a = name(), b = random() % 4 ? name() : a + name();
        ASSERT_EQ(compare_lowered(a, b), definition_order(a, b)) << a << " | " << b;
    }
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

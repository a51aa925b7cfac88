// The reading and writing rules shared by the four data files, on small records of their own.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/json_read.hpp"
#include "model/json_write.hpp"

namespace {

// Small records go through parse_json_text and to_json, which pins down which texts are readable,
// which values come out and which exact bytes are written. The EnumNames and Record
// specialisations tie the types here to the templates: they give the names, and their field order
// serves both the array form and the written order. The read tests mostly check whether a text is
// taken at all, the write tests compare whole texts, and the round trip joins the two. A reading
// that fails gives an empty result, so tests that go on to use the value assert it first.
enum class Colour { Red, Green, Blue };

// Stands as a list element in Outer and inside the map values of Maps. The defaulted comparison is
// needed by those of Outer and Maps, which compare their vectors element by element.
struct Inner {
    std::uint32_t small = 0;
    std::string name;
    bool operator==(const Inner&) const = default;
};

// One field for each kind of value the rules tell apart. The initial values are part of the tests:
// a key missing from the text leaves them as they are.
struct Outer {
    std::uint64_t big = 0;
    std::int64_t wide = 0;
    std::int32_t narrow = 0;
    bool flag = false;
    std::string text;
    // The one field kind that takes null when read; null for a number, flag, text or enum makes
    // the whole document unreadable.
    std::optional<std::int32_t> maybe;
    Colour colour = Colour::Red;
    std::vector<Inner> items;
    bool operator==(const Outer&) const = default;
};

struct Maps {
    std::unordered_map<std::string, std::string> names;
    std::unordered_map<std::string, std::vector<Inner>> lists;
    bool operator==(const Maps&) const = default;
};

}  // namespace

namespace morvane::json {
// These specialisations must stand before the first parse_json_text or to_json call on the types,
// since a template may not be specialised after it has been instantiated.
template <>
struct EnumNames<Colour> {
    // Names are matched to enumerators by position alone, so this order must stay that of Colour:
    // "Blue" at index 2 is Colour::Blue.
    static constexpr std::array<std::string_view, 3> names{"Red", "Green", "Blue"};
};
template <>
struct Record<Inner> {
    // The array form fills fields in this order: [4,"n"] gives small 4 and name "n".
    static constexpr auto fields = std::tuple{field("small", &Inner::small), field("name", &Inner::name)};
};
template <>
struct Record<Outer> {
    // Reordering these changes what an array-form text means and the order of the written keys.
    // With this order [5,-6] sets big to 5 and wide to -6.
    static constexpr auto fields =
        std::tuple{field("big", &Outer::big),       field("wide", &Outer::wide),   field("narrow", &Outer::narrow),
                   field("flag", &Outer::flag),     field("text", &Outer::text),   field("maybe", &Outer::maybe),
                   field("colour", &Outer::colour), field("items", &Outer::items)};
};
template <>
struct Record<Maps> {
    static constexpr auto fields = std::tuple{field("names", &Maps::names), field("lists", &Maps::lists)};
};
}  // namespace morvane::json

using morvane::json::Form;
using morvane::json::parse_json_text;
using morvane::json::to_json;

namespace {

// A row of the tables below. The text is a std::string so that a row can be built at run time, as
// the deeply nested one is; `what` is printed when the row fails.
struct ReadCase {
    const char* what;
    std::string text;
    bool readable;
};

TEST(JsonRead, AcceptsAndRefusesWholeDocuments) {
    const ReadCase cases[] = {
        {"empty object gives defaults", "{}", true},
        {"trailing whitespace of the four kinds", "{} \t\r\n", true},
        {"leading whitespace", " \n{}", true},
        {"empty file", "", false},
        {"whitespace only", "  \n ", false},
        {"byte-order mark", "\xEF\xBB\xBF{}", false},
        {"second value after the record", "{}{}", false},
        {"stray word after the record", "{} x", false},
        {"stray comma after the record", "{},", false},
        {"comment after the record", "{} // note", false},
        {"form feed is no whitespace", "{}\f", false},
        {"invalid UTF-8 inside a skipped string", "{\"zz\":\"\xC3\x28\"}", false},
        {"string where the record is expected", "\"x\"", false},
        {"number where the record is expected", "5", false},
        {"null where the record is expected", "null", false},
        {"unclosed object", "{\"big\":1", false},
        {"unknown key holding nested object and array", R"({"zz":{"a":[1,{"b":null}],"c":"d"},"big":7})", true},
        {"unknown key repeated", R"({"zz":1,"zz":2})", true},
        {"key differing in case is unknown", R"({"Big":"text"})", true},
        {"known key twice, equal values", R"({"big":1,"big":1})", false},
        {"known key twice with an escaped spelling", R"({"big":1,"b\u0069g":1})", false},
        {"malformed number in a skipped value", R"({"zz":[01]})", false},
        {"malformed literal in a skipped value", R"({"zz":tru})", false},
        {"huge number in a skipped value", R"({"zz":1234567890123456789012345678901234567890})", true},
        {"bad escape in a skipped value", R"({"zz":"\q"})", false},
        {"deeply nested skipped value", "{\"zz\":" + std::string(100000, '[') + std::string(100000, ']') + "}", false},
        {"unbalanced skipped value", R"({"zz":[}, "big":1})", false},
        {"array form, all fields", R"([1,-2,3,true,"t",null,"Blue",[]])", true},
        {"array form, fewer fields", "[1,-2]", true},
        {"array form, empty", "[]", true},
        {"array form followed by a value", "[1] 2", false},
        {"unclosed array form", "[1,", false},
        {"array form, one element too many", R"([1,-2,3,true,"t",null,"Blue",[],0])", false},
        {"list given as an object", R"({"items":{}})", false},
        {"list element in array form", R"({"items":[[4,"n"]]})", true},
        {"list element array form too long", R"({"items":[[4,"n",1]]})", false},
        {"list element that is null", R"({"items":[null]})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_json_text<Outer>(c.text).has_value(), c.readable) << c.what;
    }
}

TEST(JsonRead, IntegerAndScalarForms) {
    // Integers must be written as plain digits: 3.0 and 1e2 are refused although their values are
    // whole, and so is -0, even for a signed field. Limits follow the type of each field, so
    // 4294967295 fits `small` and 4294967296 does not. An enum is read from its exact name or from
    // an object with that name as its only key and null as its value.
    const ReadCase cases[] = {
        {"unsigned 3", R"({"big":3})", true},
        {"unsigned 3.0", R"({"big":3.0})", false},
        {"unsigned 1e2", R"({"big":1e2})", false},
        {"unsigned -0", R"({"big":-0})", false},
        {"unsigned -1", R"({"big":-1})", false},
        {"unsigned leading zero", R"({"big":01})", false},
        {"unsigned 00", R"({"big":00})", false},
        {"unsigned with plus", R"({"big":+1})", false},
        {"unsigned 0", R"({"big":0})", true},
        {"unsigned as string", R"({"big":"3"})", false},
        {"unsigned null", R"({"big":null})", false},
        {"u64 max", R"({"big":18446744073709551615})", true},
        {"u64 max + 1", R"({"big":18446744073709551616})", false},
        {"u32 max", R"({"items":[{"small":4294967295}]})", true},
        {"u32 max + 1", R"({"items":[{"small":4294967296}]})", false},
        {"signed -5", R"({"wide":-5})", true},
        {"signed -0", R"({"wide":-0})", false},
        {"signed 0", R"({"wide":0})", true},
        {"signed leading zero", R"({"wide":-01})", false},
        {"signed -00", R"({"wide":-00})", false},
        {"signed bare minus", R"({"wide":-})", false},
        {"signed 0 before a space", R"({"wide":0 })", true},
        {"signed 5.0", R"({"wide":5.0})", false},
        {"signed 1E2", R"({"wide":1E2})", false},
        {"i64 min", R"({"wide":-9223372036854775808})", true},
        {"i64 min - 1", R"({"wide":-9223372036854775809})", false},
        {"i64 max + 1", R"({"wide":9223372036854775808})", false},
        {"i32 min", R"({"narrow":-2147483648})", true},
        {"i32 max + 1", R"({"narrow":2147483648})", false},
        {"flag true", R"({"flag":true})", true},
        {"flag as number", R"({"flag":1})", false},
        {"flag as string", R"({"flag":"true"})", false},
        {"flag null", R"({"flag":null})", false},
        {"text null", R"({"text":null})", false},
        {"text number", R"({"text":5})", false},
        {"optional null", R"({"maybe":null})", true},
        {"optional value", R"({"maybe":-1})", true},
        {"optional out of range", R"({"maybe":2147483648})", false},
        {"enum by name", R"({"colour":"Green"})", true},
        {"enum lower case", R"({"colour":"green"})", false},
        {"enum unknown name", R"({"colour":"Pink"})", false},
        {"enum one-key object with null", R"({"colour":{"Blue":null}})", true},
        {"enum one-key object with 1", R"({"colour":{"Blue":1}})", false},
        {"enum object with two keys", R"({"colour":{"Blue":null,"Red":null}})", false},
        {"enum empty object", R"({"colour":{}})", false},
        {"enum lower-case key", R"({"colour":{"blue":null}})", false},
        {"enum as number", R"({"colour":1})", false},
        {"enum null", R"({"colour":null})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_json_text<Outer>(c.text).has_value(), c.readable) << c.what;
    }
}

TEST(JsonRead, ValuesLandInTheirFields) {
    auto o = parse_json_text<Outer>(
        R"({"items":[{"name":"a\"b\u00e9\n","small":9},[4]],"colour":{"Blue":null},"maybe":-1,)"
        R"("big":18446744073709551615,"wide":-9223372036854775808,"narrow":-7,"flag":true,"text":"x/y"})");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->big, 18446744073709551615ULL);
    EXPECT_EQ(o->wide, INT64_MIN);
    EXPECT_EQ(o->narrow, -7);
    EXPECT_TRUE(o->flag);
    EXPECT_EQ(o->text, "x/y");
    EXPECT_EQ(o->maybe, -1);
    EXPECT_EQ(o->colour, Colour::Blue);
    ASSERT_EQ(o->items.size(), 2u);
    // The extra parentheses keep the macro from taking the comma inside the braces as an argument
    // separator.
    EXPECT_EQ(o->items[0], (Inner{9, "a\"b\xC3\xA9\n"}));
    EXPECT_EQ(o->items[1], (Inner{4, ""}));

    // Array form: the missing tail keeps the starting values; missing keys likewise.
    Outer start;
    start.text = "kept";
    start.colour = Colour::Green;
    auto a = parse_json_text<Outer>("[5,-6]", start);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->big, 5u);
    EXPECT_EQ(a->wide, -6);
    EXPECT_EQ(a->text, "kept");
    EXPECT_EQ(a->colour, Colour::Green);
    auto b = parse_json_text<Outer>(R"({"big":1})", start);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text, "kept");
}

TEST(JsonRead, MapsTakeTheLaterOfARepeatedKey) {
    // Within a map a repeated key is allowed and its later value replaces the earlier one whole:
    // "x" ends as an empty list, not with the first list's element kept.
    auto m = parse_json_text<Maps>(R"({"names":{"a":"1","b":"2","a":"3"},"lists":{"x":[[1,"p"]],"x":[]}})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->names.size(), 2u);
    EXPECT_EQ(m->names.at("a"), "3");
    EXPECT_TRUE(m->lists.at("x").empty());
    EXPECT_FALSE(parse_json_text<Maps>(R"({"names":{"a":null}})"));
    EXPECT_FALSE(parse_json_text<Maps>(R"({"lists":{"a":null}})"));
    EXPECT_FALSE(parse_json_text<Maps>(R"({"names":[]})"));
    // `names` is a field of the record and not a map key, so repeating it is refused.
    EXPECT_FALSE(parse_json_text<Maps>(R"({"names":{},"names":{}})"));
}

TEST(JsonWrite, EscapesExactlyTheListedCharacters) {
    // Eleven single characters and the two bytes of é make the count of 13. DEL, the slash and é
    // must come out unescaped.
    Inner in{1, std::string("\"\\\b\t\n\f\r\x01\x1f\x7f/\xC3\xA9", 13)};
    EXPECT_EQ(to_json(in), "{\"small\":1,\"name\":\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f\x7f/\xC3\xA9\"}");
    // A NUL inside a text is written too.
    Inner nul{0, std::string("a\0b", 3)};
    EXPECT_EQ(to_json(nul), "{\"small\":0,\"name\":\"a\\u0000b\"}");
}

// Long texts are scanned many bytes at a time: wherever the characters to escape, the bytes just
// below and above them and non-ASCII letters stand in a text, and whatever its length, the text is
// written byte for byte as the escaping rule below gives it.
TEST(JsonWrite, LongTextsEscapeEveryCharacterWhereverItStands) {
    // A plain byte-by-byte statement of the escaping rule, kept apart from the writer so that the
    // two can be compared.
    auto escaped = [](std::string_view s) {
        static constexpr char hex[] = "0123456789abcdef";
        std::string out = "\"";
        for (const char ch : s) {
            // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
            // character in the test against 0x20 below.
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"') out += "\\\"";
            else if (c == '\\') out += "\\\\";
            else if (c == '\b') out += "\\b";
            else if (c == '\t') out += "\\t";
            else if (c == '\n') out += "\\n";
            else if (c == '\f') out += "\\f";
            else if (c == '\r') out += "\\r";
            else if (c < 0x20) out += std::string("\\u00") + hex[c >> 4] + hex[c & 0xF];
            else out += ch;
        }
        return out + "\"";
    };
    // '!' and '#' are the neighbours of the quote, '[' and ']' those of the backslash. Multi-byte
    // letters are added whole, so the text stays valid UTF-8 and nothing is replaced on writing.
    // The NUL needs the counted constructor, as a literal would end at it and give an empty piece.
    const std::string pieces[] = {"a", "Z", " ", "!", "#", "[", "]", "~", "\x7f", "/", "\"", "\\",
                                  std::string(1, '\0'), "\x01", "\x1f", "\b", "\t", "\n", "\f", "\r",
                                  "\xC3\xA9", "\xE2\x80\x94", "\xF0\x9F\x93\xBA", "\xD0\x96"};
    // The fixed seed gives the same texts on every run, so the round number in a failure is enough
    // to find its text again.
    std::mt19937 random(12345);
    auto next = [&] { return static_cast<std::uint32_t>(random()); };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // From 0 to 89. A last piece of several bytes may overshoot it: 88 bytes plus a four-byte
        // letter make 92.
        const std::size_t length = next() % 90;
        // Mostly plain letters, so runs of sixteen and more bytes with nothing to escape come up.
        while (text.size() < length) text += next() % 4 ? std::string(1, static_cast<char>('a' + next() % 26))
                                                         : pieces[next() % std::size(pieces)];
        const Inner in{7, text};
        ASSERT_EQ(to_json(in), "{\"small\":7,\"name\":" + escaped(text) + "}") << "round " << round;
    }
    // A bad byte far into a long text is still found and repaired.
    for (const std::size_t at : {0, 15, 16, 31, 40}) {
        // The 48 bytes are three blocks of sixteen; the positions fall on both sides of the first
        // block edge, at the end of the second block and inside the third.
        std::string text(48, 'a');
        text[at] = '\xFF';
        auto back = parse_json_text<Inner>(to_json(Inner{1, text}));
        ASSERT_TRUE(back) << at;
        // One bad byte becomes the three bytes of U+FFFD. The plain letters before it keep their
        // length, so the replacement starts at the same index.
        EXPECT_EQ(back->name.substr(at, 3), "\xEF\xBF\xBD") << at;
    }
}

TEST(JsonWrite, InvalidUtf8IsWrittenAsReplacementCharacters) {
    // A lone continuation byte, a truncated sequence, an overlong form and a surrogate: each would
    // make the written file unreadable, so each bad sequence becomes U+FFFD; valid text is untouched.
    Inner in{1, "a\x80" "b\xC3(\xC0\xAF\xED\xA0\x80\"\xC3\xA9"};
    const std::string text = to_json(in);
    auto back = parse_json_text<Inner>(text);
    ASSERT_TRUE(back) << text;
    // Five bytes: "a", the three of U+FFFD, and "b". How many replacements the sequences in the
    // middle give is left open; only the two ends are compared exactly.
    EXPECT_EQ(back->name.substr(0, 5), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(back->name.substr(back->name.size() - 3), "\"\xC3\xA9");
    // Neither U+FFFD (EF BF BD) nor é (C3 A9) contains this byte, so finding one would mean that
    // part of a bad sequence got through.
    EXPECT_EQ(back->name.find('\x80'), std::string::npos);
    // Map keys too.
    Maps maps;
    maps.names = {{"k\xFF", "v"}};
    auto mb = parse_json_text<Maps>(to_json(maps, Form::Indented));
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->names.count("k\xEF\xBF\xBD"), 1u);
}

TEST(JsonWrite, CompactAndIndentedForms) {
    Outer o;
    o.big = 18446744073709551615ULL;
    o.wide = INT64_MIN;
    o.narrow = -1;
    o.colour = Colour::Blue;
    o.items = {Inner{2, "n"}};
    // Fields still at their defaults are written too, and an empty optional appears as null
    // instead of being left out.
    EXPECT_EQ(to_json(o), "{\"big\":18446744073709551615,\"wide\":-9223372036854775808,\"narrow\":-1,"
                          "\"flag\":false,\"text\":\"\",\"maybe\":null,\"colour\":\"Blue\","
                          "\"items\":[{\"small\":2,\"name\":\"n\"}]}");
    // Two spaces for each level, one after each colon, and no line break after the last brace.
    EXPECT_EQ(to_json(o, Form::Indented),
              "{\n"
              "  \"big\": 18446744073709551615,\n"
              "  \"wide\": -9223372036854775808,\n"
              "  \"narrow\": -1,\n"
              "  \"flag\": false,\n"
              "  \"text\": \"\",\n"
              "  \"maybe\": null,\n"
              "  \"colour\": \"Blue\",\n"
              "  \"items\": [\n"
              "    {\n"
              "      \"small\": 2,\n"
              "      \"name\": \"n\"\n"
              "    }\n"
              "  ]\n"
              "}");
    Outer empty;
    // An empty list stays on one line. The closing brace in the searched text relies on `items`
    // being the last field.
    EXPECT_NE(to_json(empty, Form::Indented).find("\"items\": []\n}"), std::string::npos);
    Maps maps;
    // Only empty maps are compared as text: with several entries the order of an unordered_map is
    // unspecified.
    EXPECT_EQ(to_json(maps, Form::Indented), "{\n  \"names\": {},\n  \"lists\": {}\n}");
    EXPECT_EQ(to_json(maps), "{\"names\":{},\"lists\":{}}");
}

TEST(JsonRoundTrip, WrittenTextReadsBackEqual) {
    Outer o;
    o.big = 42;
    o.wide = -3;
    o.narrow = INT32_MIN;
    o.flag = true;
    // The count of 19 includes the control byte 0x02 and the three bytes of the euro sign.
    o.text = std::string("tab\tquote\"ctrl\x02 \xE2\x82\xAC", 19);
    o.maybe = 7;
    o.colour = Colour::Green;
    o.items = {Inner{1, "a"}, Inner{4294967295u, ""}};
    // Both forms must read back to the same record, so the added whitespace carries no meaning.
    for (Form f : {Form::Compact, Form::Indented}) {
        auto back = parse_json_text<Outer>(to_json(o, f));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, o);
    }
    Maps m;
    // A quote in a key has to be escaped like one in a value, and an empty key is an ordinary key.
    m.names = {{"k\"1", "v"}, {"", "empty key"}};
    m.lists = {{"x", {Inner{1, "p"}}}, {"y", {}}};
    auto mb = parse_json_text<Maps>(to_json(m));
    ASSERT_TRUE(mb);
    // Equality of unordered maps ignores order, so the order in which the entries were written
    // does not matter.
    EXPECT_EQ(*mb, m);
}

}  // namespace

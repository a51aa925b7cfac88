// Reading server answers: field texts whatever the JSON kind, whole-body parsing with the place of
// an error, and the decimal readers.
#include <gtest/gtest.h>

#include "providers/xtream_json.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>

namespace morvane {
namespace {

TEST(XtreamJson, FieldTextReadsEveryKindAsText) {
    // Expected texts follow the value, not its spelling in the body: 1e21 comes back as 1e+21 and
    // 4.0 as 4. The number under u is 2^64 - 1, which a signed 64-bit reading could not hold.
    auto doc = parse_json_answer(
        R"({"t":true,"f":false,"i":-42,"u":18446744073709551615,"d":3.4,"e":1e21,"whole":4.0,)"
        R"("s":"5","n":null,"a":[1],"o":{"x":1},"esc":"a\/b \u00ed"})");
    ASSERT_TRUE(doc.ok()) << doc.error();
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"t", "true"}, {"f", "false"}, {"i", "-42"}, {"u", "18446744073709551615"},
        {"d", "3.4"},  {"e", "1e+21"}, {"whole", "4"}, {"s", "5"},
        {"n", ""},     {"a", ""},      {"o", ""},      {"missing", ""},
        {"esc", "a/b \xC3\xAD"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_field_text(doc->root(), c.key), c.text) << c.key;
}

TEST(XtreamJson, FieldTextOfANonObjectIsEmpty) {
    // The string case holds the very word asked for as a key; it must still give nothing, since a
    // string has no fields.
    for (const char* text : {"[1,2]", "\"user_info\"", "7", "null"}) {
        auto doc = parse_json_answer(text);
        ASSERT_TRUE(doc.ok()) << text;
        EXPECT_EQ(json_field_text(doc->root(), "user_info"), "") << text;
    }
}

TEST(XtreamJson, WhiteSpaceMayFollowTheValue) {
    auto doc = parse_json_answer(" \n[1, 2]\r\n\t ");
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_TRUE(doc->root().is_array());
}

TEST(XtreamJson, ErrorsNameLineAndColumn) {
    // Lines and columns count from 1. In {"a":1} {"b":2} the first object fills columns 1 to 7, so
    // the second begins in 9. Input that stops early is placed one past its end: [1,2 has four
    // characters and gives column 5. A raw control character is placed at itself, a bad escape or
    // surrogate at the opening quote of its string. Two é of two bytes each take columns 3 and 4,
    // so the x after them is in 7, not 9.
    const struct {
        const char* what;
        std::string body;
        std::string place;
    } cases[] = {
        {"second value", "{\"a\":1} {\"b\":2}", "line 1 column 9"},
        {"text after an array", "[1,2]\n\n  x", "line 3 column 3"},
        {"second scalar", "12 13", "line 1 column 4"},
        {"an HTML page", "<html><body>Bad gateway</body></html>", "line 1 column 1"},
        {"missing comma", "{\"a\":[1,2,3],\n \"b\" 4}", "line 2 column 6"},
        {"bad atom", "[true, fals]", "line 1 column 8"},
        {"cut short", "[1,2", "line 1 column 5"},
        {"empty", "", "line 1 column 1"},
        {"unclosed string", "[\"abc", "line 1 column 6"},
        {"control character in a string", "[\"a\",\n\"b\tc\"]", "line 2 column 3"},
        {"column counts characters", "[\"\xC3\xA9\xC3\xA9\" x]", "line 1 column 7"},
        {"bad escape placed at its string", "[1,\n\"\\x\",3]", "line 2 column 1"},
        {"lone surrogate in a key", "{\"ok\":1,\"a\\ud800\":1}", "line 1 column 9"},
    };
    for (const auto& c : cases) {
        auto doc = parse_json_answer(c.body);
        ASSERT_FALSE(doc.ok()) << c.what;
        EXPECT_EQ(doc.error().rfind("The server sent something unexpected: ", 0), 0u) << doc.error();
        EXPECT_NE(doc.error().find(c.place), std::string::npos) << c.what << ": " << doc.error();
    }
}

TEST(XtreamJson, ABadStringAtTheTopIsNamedAsAString) {
    auto doc = parse_json_answer("\"\\ud800\"");
    ASSERT_FALSE(doc.ok());
    EXPECT_EQ(doc.error(), "The server sent something unexpected: Problem while parsing a string at line 1 column 1");
}

TEST(XtreamJson, TrailingContentIsNamed) {
    auto doc = parse_json_answer("[] []");
    ASSERT_FALSE(doc.ok());
    EXPECT_EQ(doc.error(),
              "The server sent something unexpected: Unexpected trailing content in the JSON input at line 1 column 4");
}

TEST(XtreamJson, DeepNestingIsRefusedWithoutRunningOutOfStack) {
    // Both depths must fail at the same place: the bracket in column 1025 is the first past the
    // limit of 1024, however many follow. At the second depth a recursion without a limit would go
    // 200000 calls deep.
    for (std::size_t depth : {std::size_t(1025), std::size_t(200000)}) {
        auto doc = parse_json_answer(std::string(depth, '[') + std::string(depth, ']'));
        ASSERT_FALSE(doc.ok()) << depth;
        EXPECT_NE(doc.error().find("too deep"), std::string::npos) << doc.error();
        EXPECT_NE(doc.error().find(" at line 1 column 1025"), std::string::npos) << doc.error();
    }
    EXPECT_TRUE(parse_json_answer(std::string(1024, '[') + std::string(1024, ']')).ok());
    // At the limit, an error elsewhere is still placed by the walk.
    auto cut = parse_json_answer(std::string(1024, '[') + std::string(1023, ']') + "x");
    // One of the 1024 brackets is still open when the x comes, so this body fails for its text and
    // not for its depth.
    ASSERT_FALSE(cut.ok());
    EXPECT_NE(cut.error().find(" at line 1 column "), std::string::npos) << cut.error();
}

TEST(XtreamJson, InvalidUtf8IsRefusedBeforeParsing) {
    // A byte that never occurs in UTF-8, a two-byte lead followed by a quote, and an encoded
    // surrogate. The message carries neither the usual prefix nor a place.
    for (std::string body : {std::string("[\"\xFF\"]"), std::string("{\"a\":\"\xC3\"}"), std::string("\xED\xA0\x80")}) {
        auto doc = parse_json_answer(body);
        ASSERT_FALSE(doc.ok());
        EXPECT_EQ(doc.error(), "stream did not contain valid UTF-8");
    }
}

// A list of several hundred kilobytes is read a run of elements at a time; whatever lies where a
// run could be cut (a string that looks like the end of an element, objects deeper down, an
// element that is not an object), the elements and errors are those of the whole reading, and the
// body is left as it came.
TEST(XtreamJson, ListReadInRunsGivesTheWholeReading) {
    // In order: a string containing },{ as between two elements, the same with a blank plus nested
    // objects, an object with a blank after it, an array of objects, a bare string, and escapes
    // mixed with multi-byte characters.
    const std::string tricky[] = {
        R"({"name":"a},{\"b\":1","n":1})",
        R"({"name":"x}, {y","deep":[{"a":1},{"a":2}],"more":{"o":{"p":[]}}})",
        R"({"n":2} )",
        R"([{"in":1},{"in":2}])",
        R"("text")",
        R"({"u":"\u00e9 \ud83d\ude00 é"})",
    };
    // Plain elements, with one of the tricky ones every `every` elements.
    auto list_of = [&](std::size_t bytes, std::size_t every) {
        std::string s = " [";
        for (std::size_t i = 0; s.size() < bytes; ++i) {
            // Before every seventh element the comma has a blank in front and a line break behind,
            // so },{ is not the sole form of a boundary.
            if (i) s += i % 7 ? "," : " ,\n";
            // With every = 500 the elements 499, 999 and 1499 take entries 0, 1 and 2 of the
            // table. With every = 1 each element is a tricky one, and with size_t(-1) the index
            // never gets that far, so the list stays plain.
            if (i % every == every - 1) {
                s += tricky[(i / every) % std::size(tricky)];
            } else {
                s += R"({"id":)" + std::to_string(i) + R"(,"name":"Name \")" + std::to_string(i) +
                     R"(\" é","list":["a","b"],"pad":")" + std::string(i % 300, 'p') + "\"}";
            }
        }
        // The cases below count on these two closing bytes: dropping 2 reopens the array for one
        // more element, dropping 3 from the plain list also takes its last brace.
        return s + "]\n";
    };
    const std::string plain = list_of(3 << 20, std::size_t(-1));
    const std::string good = list_of(3 << 20, 500);
    // The empty element is made by cutting just after a } past the middle and adding a comma,
    // which turns },{ into },,{. The bad number is bad for its leading zero. Late faults sit at
    // the end of about 3 MiB, when earlier runs may already have been read.
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"plain", plain},
        {"tricky elements now and then", good},
        {"tricky elements everywhere", list_of(1 << 20, 1)},
        {"the last element is not an object", good.substr(0, good.size() - 2) + ",7]"},
        {"invalid UTF-8 late", plain.substr(0, plain.size() - 2) + ",\"\xFF\"]"},
        {"text after the array", plain + "x"},
        {"cut short", plain.substr(0, plain.size() - 3)},
        {"an empty element", plain.substr(0, plain.find("},{", plain.size() / 2) + 1) + "," +
                                 plain.substr(plain.find("},{", plain.size() / 2) + 1)},
        {"a bad number late", good.substr(0, good.size() - 2) + ",{\"n\":01}]"},
    };
    // One reader serves every case and piece size, so begin() must leave nothing over from the
    // answer before, a refused one included.
    StreamedArrayReader streamed;
    for (const auto& c : cases) {
        auto whole = parse_json_answer(c.body);
        std::string all;
        std::size_t count = 0;
        if (whole) {
            for (auto e : whole->root().get_array()) {
                all += simdjson::minify(e) + '\n';
                ++count;
            }
        }

        // Read while it arrives, in pieces of several sizes: when the runs read it, they give
        // the whole reading's elements; an answer the whole reading refuses, they never read.
        for (const std::size_t piece : {c.body.size(), std::size_t{1000}, std::size_t{65'543}}) {
            // Runs may reach the callback from several threads and out of order. The map sorts
            // them by index and the lock guards it; the minifying is done before the lock is
            // taken.
            std::map<std::size_t, std::string> runs;
            std::mutex runs_mutex;
            streamed.begin([&](std::size_t index, simdjson::dom::array elements, std::size_t bytes) {
                std::string text;
                for (auto e : elements) text += simdjson::minify(e) + '\n';
                EXPECT_GT(bytes, 0u);
                std::lock_guard lock(runs_mutex);
                EXPECT_TRUE(runs.emplace(index, std::move(text)).second) << "run " << index << " twice";
            });
            AnswerBody arriving;
            for (std::size_t at = 0; at < c.body.size(); at += piece) {
                arriving.append(std::string_view(c.body).substr(at, piece));
                // arrived() is given the text from its start each time, not just the new piece.
                streamed.arrived(arriving.view());
            }
            const bool read = streamed.finish(arriving.view());
            const std::string where = std::string(c.what) + ", pieces of " + std::to_string(piece);
            // Earlier runs may have reached the callback before the fault was met, so the result
            // of finish() decides whether they count.
            if (!whole) {
                EXPECT_FALSE(read) << where;
                continue;
            }
            // The plain list must go through the runs, and in more than three of them. For the
            // other accepted bodies finish() may decline, and then the runs are not compared.
            if (c.what == std::string_view("plain")) {
                EXPECT_TRUE(read) << where;
                EXPECT_GT(runs.size(), 3u) << where;
            }
            if (!read) continue;
            std::string joined;
            std::size_t next = 0;
            for (auto& [index, text] : runs) {
                EXPECT_EQ(index, next++) << where;
                joined += text;
            }
            EXPECT_EQ(joined, all) << where;
        }

        AnswerBody body;
        body.append(c.body);
        std::string elements;
        int restarts = 0;
        simdjson::dom::parser parser;
        std::size_t expected = 0;
        // The first callback clears what was gathered, so elements handed out before a restart do
        // not appear twice. The last one is told how many elements to expect.
        auto listed = for_each_answer_element(
            body, [&] { elements.clear(), ++restarts; }, [&](simdjson::dom::element e) { elements += simdjson::minify(e) + '\n'; },
            parser, [&](std::size_t n) { expected = n; });
        EXPECT_EQ(body.view(), c.body) << c.what;
        ASSERT_EQ(listed.ok(), whole.ok()) << c.what;
        if (!whole) {
            EXPECT_EQ(listed.error(), whole.error()) << c.what;
            continue;
        }
        EXPECT_TRUE(*listed) << c.what;
        EXPECT_EQ(elements, all) << c.what;
        EXPECT_GT(expected, 0u) << c.what;
        // The expected number is an estimate: it may be off, but must stay below twice the true
        // count.
        EXPECT_LT(expected, 2 * count) << c.what;
    }
}

// The reader while an answer arrives: answers that are not arrays are left to the whole reading,
// an error of the runs' callback comes out of finish(), and an answer given up halfway leaves the
// reader ready for the next one.
TEST(XtreamJson, StreamedReaderLeavesWhatItCannotReadAndCanBeReused) {
    std::string list = "[";
    for (int i = 0; i < 40'000; ++i)
        list += (i ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + ",\"pad\":\"" + std::string(20, 'p') + "\"}";
    list += "]";
    ASSERT_GT(list.size(), std::size_t{1} << 20);

    StreamedArrayReader reader(2);
    std::atomic<std::size_t> elements{0};
    auto count = [&](std::size_t, simdjson::dom::array a, std::size_t) { elements += a.size(); };
    // Returns the body so that it outlives the call: the caller passes its view to finish().
    auto feed = [&](std::string_view text, std::size_t upto) {
        AnswerBody body;
        for (std::size_t at = 0; at < upto; at += 4096) {
            body.append(text.substr(at, std::min<std::size_t>(4096, upto - at)));
            reader.arrived(body.view());
        }
        return body;
    };

    const struct {
        const char* what;
        std::string text;
    } others[] = {
        {"empty", ""},          {"white space", " \n "},       {"an object", R"({"user_info":{"auth":0}})"},
        {"null", "null"},       {"a string", "\"[1,2]\""},      {"an empty array", "[]"},
        {"white space and an array", " \r\n[ ]"},
    };
    for (const auto& c : others) {
        reader.begin(count);
        const AnswerBody body = feed(c.text, c.text.size());
        const bool read = reader.finish(body.view());
        // True for the two texts that are empty arrays. The search for a bracket comes first, so
        // front() is never called on the empty text.
        EXPECT_EQ(read, c.text.find('[') != std::string::npos && c.text.front() != '"') << c.what;
        EXPECT_EQ(elements.load(), 0u) << c.what;
    }

    // feed() runs outside EXPECT_THROW, so what a run throws must not come out of arrived(); it is
    // kept until finish().
    reader.begin([&](std::size_t index, simdjson::dom::array, std::size_t) {
        if (index == 2) throw std::runtime_error("out of room");
    });
    const AnswerBody body = feed(list, list.size());
    EXPECT_THROW(
        {
            try {
                reader.finish(body.view());
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "out of room");
                throw;
            }
        },
        std::runtime_error);

    // Given up halfway, then a whole answer read by the same reader.
    reader.begin(count);
    feed(list, list.size() / 2);
    reader.abandon();
    // Reset after abandon(): a run of the dropped half still counting from here on would push the
    // total past 40,000.
    elements = 0;
    reader.begin(count);
    const AnswerBody again = feed(list, list.size());
    EXPECT_TRUE(reader.finish(again.view()));
    EXPECT_EQ(elements.load(), 40'000u);
}

TEST(XtreamJson, DecimalReaders) {
    // One optional sign, then digits to the end of the text. Leading zeros stay decimal, and
    // blanks are refused, not trimmed. A number past the range gives no value instead of a clamped
    // one: 2147483647 reads, 2147483648 does not.
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"7", 7},           {"+7", 7},          {"-7", -7},        {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, {"", std::nullopt},  {"+", std::nullopt},  {"-", std::nullopt},
        {"+-1", std::nullopt}, {"--1", std::nullopt}, {"1.5", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"1e3", std::nullopt}, {"abc", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal_i32(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(parse_decimal_i64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parse_decimal_i64("9223372036854775808"), std::nullopt);
}

}  // namespace
}  // namespace morvane

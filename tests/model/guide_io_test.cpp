/*
 * Pins the JSON text of a Guide and the way that text is saved and loaded. The GuideJson tests
 * stay in memory: they compare guide_to_json with exact text, feed documents to guide_from_json,
 * and check that reading undoes writing. The GuideFileTest tests go through save_guide and
 * load_guide and look at the data folder between the calls. Trouble is reported differently on
 * each path: guide_from_json returns no value, save_guide returns an error text, and load_guide
 * gives an empty Guide.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files_test_support.hpp"
#include "model/guide_io.hpp"

namespace morvane {
namespace {

// Sets the title and the times alone; subtitle, description and category keep their defaults,
// which the compact form shows as empty strings.
Programme prog(std::string title, std::int64_t start, std::int64_t stop) {
    Programme p;
    p.title = std::move(title);
    p.start = start;
    p.stop = stop;
    return p;
}

// A name without programmes and programmes without a name show that the two maps are kept
// independently of each other. The description mixes short escapes, a control character that has
// none, and UTF-8 characters of two, three and four bytes. The times reach below zero and up to
// the largest signed 64-bit value.
Guide sample_guide() {
    Guide g;
    g.names["bbc1.uk"] = "BBC One";
    g.names["Arte FR"] = "Arte";
    g.names["only.a.name"] = "Name without programmes";
    Programme news = prog("News at \"Six\"", 1'741'978'800, 1'741'980'600);
    news.subtitle = "Part 1/2";
    news.description = "Tab\there, line\nbreak, back\\slash, control \x01, é, 東京, \xF0\x9F\x93\xBA";
    news.category = "News";
    g.programmes["bbc1.uk"] = {news, prog("Film", 1'741'980'600, 1'741'987'800)};
    g.programmes["Arte FR"] = {prog("Archive", -86'400, -1), prog("", 0, 0)};
    g.programmes["no.name"] = {prog("Late", 9'223'372'036'854'775'000, 9'223'372'036'854'775'807)};
    return g;
}

// Both keys are written even when their maps are empty. Reading is looser: an object without keys,
// an array without elements and whitespace around the document all give the same empty Guide.
TEST(GuideJson, EmptyGuideIsTwentyEightBytes) {
    const std::string text = guide_to_json(Guide{});
    EXPECT_EQ(text, R"({"names":{},"programmes":{}})");
    EXPECT_EQ(text.size(), 28u);
    for (const char* doc : {R"({"names":{},"programmes":{}})", "{}", "[]", " {} \n"}) {
        const auto g = guide_from_json(doc);
        ASSERT_TRUE(g.has_value()) << doc;
        EXPECT_EQ(*g, Guide{}) << doc;
    }
}

// One entry in each map keeps the expected text independent of map order. The three texts that
// prog leaves unset must still appear, as empty strings.
TEST(GuideJson, CompactFormWithAllSixKeysInOrder) {
    Guide g;
    g.names["a"] = "A";
    g.programmes["a"] = {prog("t", -5, 10)};
    EXPECT_EQ(guide_to_json(g),
              R"({"names":{"a":"A"},"programmes":{"a":[{"title":"t","subtitle":"","description":"","category":"",)"
              R"("start":-5,"stop":10}]}})");
}

// Compares Guides rather than texts, so the order in which map entries are written does not
// matter.
TEST(GuideJson, RoundTripKeepsEveryMapAndList) {
    const Guide g = sample_guide();
    const auto back = guide_from_json(guide_to_json(g));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, g);
}

// What a repeated key means depends on where it stands. Inside names or programmes it is data, and
// the later entry replaces the earlier one, list and all: x ends with the programme "new" alone. A
// repeated field, such as names or title, makes the whole document unreadable, even when both
// values are equal.
TEST(GuideJson, ReadingRules) {
    struct Case {
        const char* what;
        const char* doc;
        bool readable;
        Guide expected;
    };
    // The pair's first type is const because assigning an initializer list needs the map's own
    // value type.
    auto names = [](std::initializer_list<std::pair<const std::string, std::string>> n) {
        Guide g;
        g.names = n;
        return g;
    };
    auto progs = [](std::string key, std::vector<Programme> list) {
        Guide g;
        g.programmes[std::move(key)] = std::move(list);
        return g;
    };
    // Six different values, so a swapped position in the array form or a mixed-up key shows as a
    // mismatch.
    Programme full = prog("T", 1, 2);
    full.subtitle = "S";
    full.description = "D";
    full.category = "C";
    // Rows marked unreadable carry an empty Guide that is not compared. Times must be written as
    // plain integers: 1700000000.0 and 17e8 stand for whole numbers and are still refused. Field
    // names are case-sensitive, so "Names" is an unknown key and the number inside it does no
    // harm.
    const Case cases[] = {
        {"a name repeated inside the map: the later wins", R"({"names":{"x":"first","x":"second"}})", true,
         names({{"x", "second"}})},
        {"a programme list repeated inside the map: the later wins",
         R"({"programmes":{"x":[{"title":"old"}],"x":[{"title":"new"}]}})", true, progs("x", {prog("new", 0, 0)})},
        {"the key names twice", R"({"names":{},"names":{}})", false, {}},
        {"the key programmes twice, even equal", R"({"programmes":{},"programmes":{}})", false, {}},
        {"the guide in the array form", R"([{"x":"X"},{}])", true, names({{"x", "X"}})},
        {"the guide array one too long", R"([{},{},{}])", false, {}},
        {"a programme in the array form", R"({"programmes":{"x":[["T","S","D","C",1,2]]}})", true,
         progs("x", {full})},
        {"a short programme array", R"({"programmes":{"x":[["T"]]}})", true, progs("x", {prog("T", 0, 0)})},
        {"a programme array of seven", R"({"programmes":{"x":[["T","S","D","C",1,2,3]]}})", false, {}},
        {"keys in any order", R"({"programmes":{"x":[{"stop":2,"category":"C","start":1,"description":"D",)"
                              R"("subtitle":"S","title":"T"}]}})",
         true, progs("x", {full})},
        {"a programme without stop reads 0", R"({"programmes":{"x":[{"title":"T","start":1}]}})", true,
         progs("x", {prog("T", 1, 0)})},
        {"a programme key twice", R"({"programmes":{"x":[{"title":"a","title":"a"}]}})", false, {}},
        {"unknown keys skipped whatever they hold",
         R"({"version":[1,{"a":[null,true]}],"names":{"x":"X"},"Names":{"y":1}})", true, names({{"x", "X"}})},
        {"an unknown programme key skipped", R"({"programmes":{"x":[{"title":"T","rating":{"v":[1]}}]}})", true,
         progs("x", {prog("T", 0, 0)})},
        {"the most negative start", R"({"programmes":{"x":[{"start":-9223372036854775808}]}})", true,
         progs("x", {prog("", INT64_MIN, 0)})},
        {"a start beyond 64 bits", R"({"programmes":{"x":[{"start":9223372036854775808}]}})", false, {}},
        {"a start with a fraction", R"({"programmes":{"x":[{"start":1700000000.0}]}})", false, {}},
        {"a start with an exponent", R"({"programmes":{"x":[{"start":17e8}]}})", false, {}},
        {"a start as a string", R"({"programmes":{"x":[{"start":"1700000000"}]}})", false, {}},
        {"a null stop", R"({"programmes":{"x":[{"stop":null}]}})", false, {}},
        {"a programmes member null", R"({"programmes":{"x":null}})", false, {}},
        {"a programmes member an object", R"({"programmes":{"x":{}}})", false, {}},
        {"a name that is a number", R"({"names":{"x":1}})", false, {}},
        {"names as an array", R"({"names":[]})", false, {}},
        {"names null", R"({"names":null})", false, {}},
        {"a programme that is a string", R"({"programmes":{"x":["T"]}})", false, {}},
        {"text after the document", R"({} {})", false, {}},
        {"a stray word after the document", R"({}x)", false, {}},
        {"a byte-order mark", "\xEF\xBB\xBF{}", false, {}},
        {"invalid UTF-8 in a name", "{\"names\":{\"x\":\"\xC3\"}}", false, {}},
        {"empty text", "", false, {}},
        {"a string at the top", R"("guide")", false, {}},
    };
    for (const auto& c : cases) {
        const auto got = guide_from_json(c.doc);
        // Stops at the first wrong verdict, with c.what naming the row; got may be dereferenced
        // only when it holds a Guide.
        ASSERT_EQ(got.has_value(), c.readable) << c.what;
        if (got) {
            EXPECT_EQ(*got, c.expected) << c.what;
        }
    }
}

// The starts 30, 10, 20 neither rise nor fall, so sorting the list in either direction would fail
// here.
TEST(GuideJson, ProgrammeListsKeepTheFileOrder) {
    const auto g = guide_from_json(R"({"programmes":{"x":[{"start":30},{"start":10},{"start":20}]}})");
    ASSERT_TRUE(g.has_value());
    const auto& list = g->programmes.at("x");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].start, 30);
    EXPECT_EQ(list[1].start, 10);
    EXPECT_EQ(list[2].start, 20);
}

// GoogleTest builds a new fixture object for each test, and with it a new DataFolderTest. The
// protected base lets the test bodies, which are derived classes, call data(), root(), env(),
// write() and read() directly.
class GuideFileTest : public ::testing::Test, protected test::DataFolderTest {};

TEST_F(GuideFileTest, SaveThenLoad) {
    // This load must come before the first save: it shows that a missing file means an empty Guide
    // and that the folder is left uncreated.
    EXPECT_EQ(load_guide(), Guide{});
    EXPECT_FALSE(std::filesystem::exists(data())) << "a load creates nothing";

    const Guide g = sample_guide();
    ASSERT_TRUE(save_guide(g).ok());
    EXPECT_TRUE(std::filesystem::exists(data() / "guide.json"));
    EXPECT_FALSE(std::filesystem::exists(data() / "guide.json.tmp"));
    EXPECT_EQ(load_guide(), g);
}

// The text is one the reading rules refuse. The caller sees an empty Guide, just as for a missing
// file, while the bytes on disk stay as they were.
TEST_F(GuideFileTest, UnreadableFileLoadsEmpty) {
    write(data() / "guide.json", R"({"programmes":{"x":null}})");
    EXPECT_EQ(load_guide(), Guide{});
    EXPECT_EQ(read(data() / "guide.json"), R"({"programmes":{"x":null}})") << "a load rewrites nothing";
}

TEST_F(GuideFileTest, FailedSaveReturnsTheErrorAndKeepsTheOldFile) {
    const Guide g = sample_guide();
    ASSERT_TRUE(save_guide(g).ok());
    // A folder where the file should be: the rename cannot replace it.
    std::filesystem::remove(data() / "guide.json");
    // The inner folder makes guide.json a non-empty directory, so neither a rename over it nor a
    // plain remove can clear the way.
    std::filesystem::create_directories(data() / "guide.json" / "inside");
    const Status s = save_guide(g);
    ASSERT_FALSE(s.ok());
    EXPECT_FALSE(s.error().empty());
    EXPECT_TRUE(std::filesystem::is_directory(data() / "guide.json" / "inside"));

    // A data folder that cannot be created.
    write(root() / "blocker", "a file");
    // The path runs through a regular file, so creating the folder fails before there is a place
    // to write to.
    env().set("MORVANE_DATA_DIR", (root() / "blocker" / "data").c_str());
    const Status blocked = save_guide(g);
    ASSERT_FALSE(blocked.ok());
    EXPECT_FALSE(blocked.error().empty());
}

}  // namespace
}  // namespace morvane

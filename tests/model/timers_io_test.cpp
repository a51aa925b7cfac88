/*
 * Checks the JSON form of a timer list and the timers.json file that holds it. The text tests go
 * through timers_to_json() and timers_from_json(), where one bad value in one timer makes the
 * complete list unreadable. The file tests go through save_timers() and load_timers(): an
 * unreadable file loads as an empty list, and its text is still there under another name after the
 * next save. Reading also raises next_id to the largest timer id found, which the expected values
 * here have to respect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files_test_support.hpp"
#include "model/local_time.hpp"
#include "model/timers_io.hpp"

namespace morvane {
namespace {

using test::ldt;

// A filled-in timer shared by the text and file tests. message and last_file are not set here;
// tests that need them fill them in.
Timer news_timer() {
    Timer t;
    t.id = 1;
    t.channel_id = 42;
    t.channel_name = "BBC One";
    t.stream_url = "http://example.tv/live/u/p/42.ts";
    t.title = "News";
    t.start = ldt("2025-03-14T20:15:00");
    t.minutes = 30;
    t.repeat = Repeat::Weekdays;
    t.pad_before = 2;
    t.pad_after = 5;
    t.enabled = true;
    t.status = TimerStatus::Scheduled;
    return t;
}

// A timer object with every key but the ones the test leaves out or replaces.
std::string timer_doc(const std::string& members) { return R"({"next_id":1,"timers":[{)" + members + "}]}"; }

TEST(TimersJson, EmptyListIsThirtyFourBytes) {
    const std::string text = timers_to_json(TimerList{});
    // An empty list stays as [] on its own line, and no line break follows the closing brace. The
    // lines add up to 2 + 16 + 15 + 1 = 34 bytes.
    EXPECT_EQ(text, "{\n  \"next_id\": 0,\n  \"timers\": []\n}");
    EXPECT_EQ(text.size(), 34u);
}

TEST(TimersJson, OneTimerIndented) {
    TimerList list{1, {news_timer()}};
    // The quotes have to appear as \" in the output below.
    list.timers[0].message = "Recording \"News\"";
    list.timers[0].last_file = "/home/me/Videos/Morvane Recordings/2025-03-14 2013 BBC One - News.ts";
    // Compared character by character: two blanks of indentation per level, and keys in the order
    // that the array form of a timer also uses.
    EXPECT_EQ(timers_to_json(list), R"({
  "next_id": 1,
  "timers": [
    {
      "id": 1,
      "channel_id": 42,
      "channel_name": "BBC One",
      "stream_url": "http://example.tv/live/u/p/42.ts",
      "title": "News",
      "start": "2025-03-14T20:15:00",
      "minutes": 30,
      "repeat": "Weekdays",
      "pad_before": 2,
      "pad_after": 5,
      "enabled": true,
      "status": "Scheduled",
      "message": "Recording \"News\"",
      "last_file": "/home/me/Videos/Morvane Recordings/2025-03-14 2013 BBC One - News.ts"
    }
  ]
})");
}

TEST(TimersJson, RoundTripOfEveryFieldAndVariant) {
    // next_id must not lie below the largest id, 5, or reading would raise it and the final
    // comparison with the list would fail.
    TimerList list{9, {}};
    const Repeat repeats[] = {Repeat::Once, Repeat::Daily, Repeat::Weekdays, Repeat::Weekly};
    const TimerStatus states[] = {TimerStatus::Scheduled, TimerStatus::Recording, TimerStatus::Done,
                                  TimerStatus::Missed, TimerStatus::Failed};
    // These cover no fraction, three digits, six digits, a year above 9999, which needs a plus
    // sign, and a year before zero.
    const char* starts[] = {"2025-03-14T20:15:00", "2025-03-14T20:15:00.500", "2025-03-14T20:15:00.000250",
                            "+10000-01-01T00:00:00", "-0001-12-31T23:59:59"};
    // Five rounds reach each of the five states; i % 4 wraps round, so Once is used twice.
    for (std::uint64_t i = 0; i < 5; ++i) {
        Timer t = news_timer();
        t.id = i + 1;
        // The largest 64-bit value. A reader that went through a double would lose its last
        // digits.
        t.channel_id = 18446744073709551615u;
        t.repeat = repeats[i % 4];
        t.status = states[i];
        t.start = ldt(starts[i]);
        t.minutes = 4294967295u;
        t.enabled = i % 2 == 0;
        // A two-byte letter, the delete character and a control character, the last of which JSON
        // allows only in escaped form.
        t.message = "é \x7f \x1f";
        list.timers.push_back(t);
    }
    const std::string text = timers_to_json(list);
    // The written text is checked as well, since reading it back would also succeed if writer and
    // reader agreed on a wrong form.
    EXPECT_NE(text.find("\"start\": \"+10000-01-01T00:00:00\""), std::string::npos);
    EXPECT_NE(text.find("\"start\": \"-0001-12-31T23:59:59\""), std::string::npos);
    EXPECT_NE(text.find("\"start\": \"2025-03-14T20:15:00.500\""), std::string::npos);
    const auto back = timers_from_json(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, list);
}

TEST(TimersJson, MissingKeysTakeZeroValues) {
    // Only id and title are given, so the remaining fields show what a missing key means: a timer
    // without "enabled" is switched off, and one without "start" begins at the zero point of the
    // clock, 1970-01-01.
    const auto list = timers_from_json(timer_doc(R"("id":1,"title":"x")"));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->timers.size(), 1u);
    const Timer& t = list->timers[0];
    EXPECT_FALSE(t.enabled);
    EXPECT_EQ(t.status, TimerStatus::Scheduled);
    EXPECT_EQ(t.repeat, Repeat::Once);
    EXPECT_EQ(format_local_date_time(t.start), "1970-01-01T00:00:00");
    EXPECT_EQ(t.minutes, 0u);
    EXPECT_EQ(t.message, "");
}

TEST(TimersJson, StartForms) {
    struct Case {
        const char* what;
        const char* start;  // the JSON value
        const char* reads_as;  // nullptr: the whole file is unreadable
    };
    const Case cases[] = {
        {"the written form", R"("2025-03-14T20:15:00")", "2025-03-14T20:15:00"},
        {"half a second", R"("2025-03-14T20:15:00.5")", "2025-03-14T20:15:00.500"},
        {"short numbers and spaces", R"(" 2025-3-4 T 5:6:7 ")", "2025-03-04T05:06:07"},
        {"a signed year", R"("+10000-01-01T00:00:00")", "+10000-01-01T00:00:00"},
        {"an escaped T", R"("2025-03-14\u005420:15:00")", "2025-03-14T20:15:00"},
        {"no seconds", R"("2025-03-14T20:15")", nullptr},
        {"a lower-case t", R"("2025-03-14t20:15:00")", nullptr},
        {"30 February", R"("2025-02-30T20:15:00")", nullptr},
        {"hour 24", R"("2025-03-14T24:00:00")", nullptr},
        {"a zone", R"("2025-03-14T20:15:00Z")", nullptr},
        {"a year no integer can hold", R"("+999999999999999999999-01-01T00:00:00")", nullptr},
        {"a year LocalDateTime cannot hold", R"("+300000000000-01-01T00:00:00")", nullptr},
        {"a number", "1741983300", nullptr},
        {"null", "null", nullptr},
    };
    for (const auto& c : cases) {
        // The case supplies the complete JSON value with its own quotes, which lets the same table
        // hold a bare number and null.
        const auto list = timers_from_json(timer_doc(std::string(R"("start":)") + c.start));
        // Stops here on a mismatch, so the list is opened below only when the case expects a
        // readable one.
        ASSERT_EQ(list.has_value(), c.reads_as != nullptr) << c.what;
        if (list) {
            EXPECT_EQ(format_local_date_time(list->timers.at(0).start), c.reads_as) << c.what;
        }
    }
}

TEST(TimersJson, FractionOfASecondKeepsNineDigits) {
    struct Case {
        const char* what;
        const char* start;
        const char* written;
    };
    // A fraction is padded to three, six or nine digits when written, so .5 becomes .500, and a
    // zero fraction disappears. Digits after the ninth are cut off, not rounded: .1234567898 stays
    // at .123456789. Just before 1970 the fraction still counts forward from its second. The last
    // two cases are the ends of the range; a single 64-bit count of nanoseconds covers only about
    // 292 years either side of 1970 and could not hold them.
    const Case cases[] = {
        {"one digit", "2025-03-14T20:15:00.5", "2025-03-14T20:15:00.500"},
        {"six digits", "2025-03-14T20:15:00.123456", "2025-03-14T20:15:00.123456"},
        {"nine digits", "2025-03-14T20:15:00.123456789", "2025-03-14T20:15:00.123456789"},
        {"digits after the ninth are dropped", "2025-03-14T20:15:00.1234567898", "2025-03-14T20:15:00.123456789"},
        {"one nanosecond", "2025-03-14T20:15:00.000000001", "2025-03-14T20:15:00.000000001"},
        {"a fraction that is zero", "2025-03-14T20:15:00.000000000", "2025-03-14T20:15:00"},
        {"nine digits before 1970", "1969-12-31T23:59:59.999999999", "1969-12-31T23:59:59.999999999"},
        {"the first second of the range", "-292277022657-01-27T08:29:52", "-292277022657-01-27T08:29:52"},
        {"the last nanosecond of the range", "+292277026596-12-04T15:30:07.999999999",
         "+292277026596-12-04T15:30:07.999999999"},
    };
    for (const auto& c : cases) {
        // next_id is left out here; a missing one doesn't make the list unreadable.
        const auto list = timers_from_json(std::string(R"({"timers":[{"start":")") + c.start + "\"}]}");
        ASSERT_TRUE(list.has_value()) << c.what;
        const std::string text = timers_to_json(*list);
        EXPECT_NE(text.find(std::string("\"start\": \"") + c.written + "\""), std::string::npos) << c.what << "\n" << text;
        // Reading the written text again must give the same list, which shows that padding or
        // dropping the fraction changed only the text and not the value.
        const auto again = timers_from_json(text);
        ASSERT_TRUE(again.has_value()) << c.what;
        EXPECT_EQ(*again, *list) << c.what;
    }
    // Beyond either end of the range the file cannot be read.
    for (const char* start : {"-292277022657-01-27T08:29:51.999999999", "+292277026596-12-04T15:30:08"}) {
        // Both starts miss the range by one nanosecond: the first lies just before 08:29:52, the
        // second just after 15:30:07.999999999.
        EXPECT_FALSE(timers_from_json(std::string(R"({"timers":[{"start":")") + start + "\"}]}")) << start;
    }
}

TEST(TimersJson, ReadingRules) {
    struct Case {
        const char* what;
        std::string doc;
        bool readable;
    };
    // One value for each key of a timer, in the order in which the keys are written.
    const std::string fourteen = R"([1,2,"c","u","t","2025-03-14T20:15:00",30,"Daily",2,5,true,"Done","m","f"])";
    // A repeat or status may be its name or an object with that name as the only key and null as
    // its value, so {"Weekly":null} is read while {"Weekly":1} is not. Names must match in case.
    // Unknown keys are skipped, but a known key given twice is refused. For fifteen elements,
    // substr() takes off the closing bracket so that ",1]" can add one more.
    const Case cases[] = {
        {"a status in lower case", timer_doc(R"("status":"scheduled")"), false},
        {"an unknown status", timer_doc(R"("status":"Paused")"), false},
        {"a status as a one-key object", timer_doc(R"("status":{"Missed":null})"), true},
        {"a repeat as a one-key object", timer_doc(R"("repeat":{"Weekly":null})"), true},
        {"a one-key object with a value", timer_doc(R"("repeat":{"Weekly":1})"), false},
        {"a one-key object in lower case", timer_doc(R"("repeat":{"weekly":null})"), false},
        {"a two-key object", timer_doc(R"("repeat":{"Weekly":null,"Daily":null})"), false},
        {"a repeat as a number", timer_doc(R"("repeat":1)"), false},
        {"negative minutes", timer_doc(R"("minutes":-30)"), false},
        {"minutes beyond 32 bits", timer_doc(R"("minutes":4294967296)"), false},
        {"an id beyond 64 bits", timer_doc(R"("id":18446744073709551616)"), false},
        {"a flag as text", timer_doc(R"("enabled":"true")"), false},
        {"a key twice", timer_doc(R"("title":"a","title":"b")"), false},
        {"an unknown key", timer_doc(R"("colour":[{"r":1}])"), true},
        {"a timer as an array of fourteen", R"({"timers":[)" + fourteen + "]}", true},
        {"a timer as an array of fifteen", R"({"timers":[)" + fourteen.substr(0, fourteen.size() - 1) + ",1]]}",
         false},
        {"the list as a two-element array", R"([5,[]])", true},
        {"the list array of three", R"([5,[],1])", false},
        {"timers null", R"({"timers":null})", false},
        {"a byte-order mark", "\xEF\xBB\xBF{}", false},
        {"trailing text", "{} x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(timers_from_json(c.doc).has_value(), c.readable) << c.what;

    // The table shows only that the array can be read; this checks that its values land in the
    // right fields.
    const auto array_timer = timers_from_json(R"({"timers":[)" + fourteen + "]}");
    ASSERT_TRUE(array_timer.has_value());
    const Timer& t = array_timer->timers.at(0);
    EXPECT_EQ(t.id, 1u);
    EXPECT_EQ(t.channel_id, 2u);
    EXPECT_EQ(t.repeat, Repeat::Daily);
    EXPECT_EQ(t.status, TimerStatus::Done);
    EXPECT_EQ(t.last_file, "f");

    // The array stops after pad_after, the tenth field, and the four that follow take the same
    // values as missing keys in an object.
    const auto ten = timers_from_json(R"({"timers":[[1,2,"c","u","t","2025-03-14T20:15:00",30,"Daily",2,5]]})");
    ASSERT_TRUE(ten.has_value());
    EXPECT_FALSE(ten->timers.at(0).enabled);
    EXPECT_EQ(ten->timers.at(0).status, TimerStatus::Scheduled);
    EXPECT_EQ(ten->timers.at(0).message, "");

    // The list itself has an array form too: next_id first, then the timers.
    const auto five = timers_from_json("[5,[]]");
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(five->next_id, 5u);
    EXPECT_TRUE(five->timers.empty());
}

TEST(TimersJson, NextIdIsAtLeastTheLargestId) {
    const auto list = timers_from_json(R"({"next_id":2,"timers":[{"id":7},{"id":3}]})");
    ASSERT_TRUE(list.has_value());
    // next_id becomes the largest id itself and not one more: 2 with the ids 7 and 3 gives 7.
    EXPECT_EQ(list->next_id, 7u);
    const auto ahead = timers_from_json(R"({"next_id":20,"timers":[{"id":7}]})");
    ASSERT_TRUE(ahead.has_value());
    // A next_id that is already ahead is left as it is, even though the largest id is only 7.
    EXPECT_EQ(ahead->next_id, 20u);
}

TEST(TimersJson, EnumerationNames) {
    // The same spelling as the values of "repeat" and "status" in the JSON text.
    EXPECT_EQ(repeat_name(Repeat::Weekdays), "Weekdays");
    EXPECT_EQ(timer_status_name(TimerStatus::Missed), "Missed");
}

// Gives the file tests a data folder of their own, reached through data(), read() and write().
class TimersFileTest : public ::testing::Test, protected test::DataFolderTest {};

TEST_F(TimersFileTest, SaveThenLoad) {
    // Checked before anything is saved: a missing file counts as an empty list.
    EXPECT_EQ(load_timers(), TimerList{});
    // next_id 3 is above the only id, 1, so loading leaves it alone and the lists compare equal.
    const TimerList list{3, {news_timer()}};
    ASSERT_TRUE(save_timers(list).ok());
    EXPECT_EQ(read(data() / "timers.json"), timers_to_json(list));
    EXPECT_EQ(load_timers(), list);
}

TEST_F(TimersFileTest, AnUnreadableFileIsKeptBeforeASaveReplacesIt) {
    // The start has no seconds, which is enough to make the file unreadable.
    const std::string broken = timer_doc(R"("start":"2025-03-14T20:15")");
    write(data() / "timers.json", broken);
    // Loading reports no error here, so the caller sees the same empty list as with no file at
    // all.
    EXPECT_EQ(load_timers(), TimerList{});

    const TimerList list{1, {news_timer()}};
    ASSERT_TRUE(save_timers(list).ok());
    // Without this copy the save would have destroyed the only text from which the old timers
    // could be recovered.
    EXPECT_EQ(read(data() / "timers.json.unreadable"), broken);
    EXPECT_EQ(load_timers(), list);
}

TEST_F(TimersFileTest, LoadRaisesNextId) {
    write(data() / "timers.json", R"({"next_id":2,"timers":[{"id":7}]})");
    // The rule for next_id holds for the file as well as for plain text.
    EXPECT_EQ(load_timers().next_id, 7u);
}

TEST_F(TimersFileTest, FailedSaveReturnsTheErrorAndKeepsTheOldFile) {
    const TimerList list{1, {news_timer()}};
    ASSERT_TRUE(save_timers(list).ok());
    // A folder named like the temporary file: the write fails before the real file is touched.
    std::filesystem::create_directories(data() / "timers.json.tmp" / "inside");
    // The folder "inside" keeps the blocking folder from being empty, so it can't simply be
    // removed or replaced. An empty list is saved because it differs from the stored one: had the
    // real file been touched, the load below would no longer give the news timer.
    const Status s = save_timers(TimerList{});
    ASSERT_FALSE(s.ok());
    EXPECT_FALSE(s.error().empty());
    EXPECT_EQ(load_timers(), list);
}

}  // namespace
}  // namespace morvane

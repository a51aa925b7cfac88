/*
 * Pins down how LocalDateTime is written as text, read back, subtracted and converted to and from
 * Unix seconds. Most tests walk a table of named rows, and the row's name is streamed into the
 * failure message. The text tests need no time zone, because a LocalDateTime is a bare wall-clock
 * reading; the LocalZone tests set TZ first, since the same Unix second reads differently in each
 * zone. TZ and the C library's LC_TIME locale belong to the whole process, so the tests that
 * change them use scoped helpers or put the value back by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "files_test_support.hpp"
#include "model/local_time.hpp"

namespace morvane {
namespace {

using namespace std::chrono;
using test::ldt;

// Builds an expected value by plain time-point arithmetic, so the tables do not depend on the
// parser under test. The last argument takes coarser units too: 500ms converts to 500000000ns
// without loss.
LocalDateTime at(year_month_day ymd, hours h = hours{0}, minutes m = minutes{0}, seconds s = seconds{0},
                 nanoseconds ns = nanoseconds{0}) {
    // The parts are added without any range check, so at(day, 20h, 15min) is midnight of that day
    // plus 20 hours and 15 minutes.
    return LocalDateTime(local_days{ymd}) + h + m + s + ns;
}

// The written form is canonical: each row must format to exactly this text, and the text must read
// back to the same value. A fraction takes the shortest of three, six or nine digits that loses
// nothing, so 7ms gives .007 while 250us needs .000250. Whole seconds get no point at all.
TEST(LocalDateTimeText, WrittenForm) {
    struct Case {
        const char* what;
        LocalDateTime value;
        const char* text;
    };
    // Rows before 1970 matter because their count of seconds is negative. The fraction still
    // counts forward from the whole second: one nanosecond before the epoch is 23:59:59.999999999
    // of the day before.
    const Case cases[] = {
        {"the epoch", LocalDateTime{}, "1970-01-01T00:00:00"},
        {"a whole second", at(2025y / March / 14, 20h, 15min), "2025-03-14T20:15:00"},
        {"half a second as milliseconds", at(2025y / March / 14, 20h, 15min, 0s, 500ms), "2025-03-14T20:15:00.500"},
        {"whole milliseconds", at(2025y / March / 14, 20h, 15min, 0s, 7ms), "2025-03-14T20:15:00.007"},
        {"microseconds", at(2025y / March / 14, 20h, 15min, 0s, 250us), "2025-03-14T20:15:00.000250"},
        {"nanoseconds", at(2025y / March / 14, 20h, 15min, 0s, 123456789ns), "2025-03-14T20:15:00.123456789"},
        {"one nanosecond", at(2025y / March / 14, 20h, 15min, 0s, 1ns), "2025-03-14T20:15:00.000000001"},
        {"a fraction before the epoch", at(1969y / December / 31, 23h, 59min, 59s, 999999999ns),
         "1969-12-31T23:59:59.999999999"},
        {"year 0 has four digits", at(0y / January / 1), "0000-01-01T00:00:00"},
        {"year 9999", at(9999y / December / 31, 23h, 59min, 59s), "9999-12-31T23:59:59"},
        {"year 10000 carries a sign", at(10000y / January / 1), "+10000-01-01T00:00:00"},
        {"year -1 carries a sign and four digits", at(-1y / June / 30), "-0001-06-30T00:00:00"},
        {"before the epoch", at(1969y / December / 31, 23h, 59min, 59s), "1969-12-31T23:59:59"},
        {"a leap day", at(2024y / February / 29, 6h), "2024-02-29T06:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_local_date_time(c.value), c.text) << c.what;
        const auto back = parse_local_date_time(c.text);
        // Must stop the test on failure, as the next line dereferences the result.
        ASSERT_TRUE(back.has_value()) << c.what;
        EXPECT_EQ(*back, c.value) << c.what;
    }
}

// The reader takes more forms than the formatter writes, so each row carries its own expected
// value and nothing is formatted back. Whitespace may stand before each part, a bare year may have
// one to four digits, and a longer year needs a sign.
TEST(LocalDateTimeText, LenientReader) {
    struct Case {
        const char* what;
        const char* text;
        LocalDateTime value;
    };
    // Shared by the rows that differ only in spacing or sign and must all give the same time.
    const LocalDateTime friday = at(2025y / March / 14, 20h, 15min);
    const Case cases[] = {
        {"short numbers", "2025-3-4T5:6:7", at(2025y / March / 4, 5h, 6min, 7s)},
        {"a one-digit year", "7-01-01T00:00:00", at(7y / January / 1)},
        {"whitespace before every part and at the end", " 2025 - 03 -\t14 T 20 :\n15 : 00 \r", friday},
        {"Unicode whitespace", "\u00a02025-03-14\u2003T20:15:00\u3000", friday},
        {"a plus sign", "+2025-03-14T20:15:00", friday},
        {"a signed year with leading zeros", "+0000000000002025-03-14T20:15:00", friday},
        {"a signed year of five digits", "+12345-01-01T00:00:00", at(12345y / January / 1)},
        {"a negative year", "-0044-03-15T12:00:00", at(-44y / March / 15, 12h)},
        {"one digit of fraction", "2025-03-14T20:15:00.5", at(2025y / March / 14, 20h, 15min, 0s, 500ms)},
        {"digits beyond the nanosecond dropped", "2025-03-14T20:15:00.123456789999",
         at(2025y / March / 14, 20h, 15min, 0s, 123456789ns)},
        {"a fraction then whitespace", "2025-03-14T20:15:00.25 ", at(2025y / March / 14, 20h, 15min, 0s, 250ms)},
        {"29 February of a leap year", "2000-02-29T00:00:00", at(2000y / February / 29)},
        {"the last second of a day", "2025-12-31T23:59:59", at(2025y / December / 31, 23h, 59min, 59s)},
    };
    for (const auto& c : cases) {
        const auto got = parse_local_date_time(c.text);
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(*got, c.value) << c.what;
    }
}

// Marks where leniency ends. Whitespace is refused after a sign and before the decimal point, and
// dates are checked against the real calendar: 1900 divides by 100 but not by 400, so it has no 29
// February, while 2000 has one.
TEST(LocalDateTimeText, RefusedForms) {
    // The too-large years fail in two ways. 300000000000 fits a 64-bit integer, but as seconds it
    // is about 9.47e18, above the limit of about 9.22e18; the 26-digit year does not fit even as a
    // number.
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"empty", ""},
        {"only whitespace", "   "},
        {"no seconds", "2025-03-14T20:15"},
        {"a lower-case t", "2025-03-14t20:15:00"},
        {"a space for the T", "2025-03-14 20:15:00"},
        {"a zone after it", "2025-03-14T20:15:00Z"},
        {"an offset after it", "2025-03-14T20:15:00+01:00"},
        {"30 February", "2025-02-30T00:00:00"},
        {"29 February of a common year", "2023-02-29T00:00:00"},
        {"29 February 1900", "1900-02-29T00:00:00"},
        {"month 0", "2025-00-10T00:00:00"},
        {"month 13", "2025-13-10T00:00:00"},
        {"day 0", "2025-01-00T00:00:00"},
        {"31 April", "2025-04-31T00:00:00"},
        {"hour 24", "2025-03-14T24:00:00"},
        {"minute 60", "2025-03-14T20:60:00"},
        {"second 60", "2025-03-14T20:15:60"},
        {"three-digit month", "2025-003-14T20:15:00"},
        {"five-digit bare year", "20251-03-14T20:15:00"},
        {"whitespace before the point", "2025-03-14T20:15:00 .5"},
        {"a point without digits", "2025-03-14T20:15:00."},
        {"a stray word", "2025-03-14T20:15:00 x"},
        {"a sign without digits", "+-03-14T20:15:00"},
        {"two signs", "+-2025-03-14T20:15:00"},
        {"whitespace after the sign", "+ 2025-03-14T20:15:00"},
        {"a year too large to hold", "+300000000000-01-01T00:00:00"},
        {"a year that would overflow any integer", "+99999999999999999999999999-01-01T00:00:00"},
        {"a negative year too far back", "-300000000000-01-01T00:00:00"},
        {"a negative month", "2025--3-14T20:15:00"},
    };
    // A non-fatal check, so one wrongly accepted form does not hide the rows after it.
    for (const auto& c : cases) EXPECT_FALSE(parse_local_date_time(c.text).has_value()) << c.what;
}

// The range is that of a signed 64-bit count of seconds, plus a fraction at the upper end.
// Converting a day to seconds close to either end can overflow in an intermediate step, even
// though the final value fits.
TEST(LocalDateTimeText, EndsOfTheRangeReadBack) {
    for (const LocalDateTime t : {LocalDateTime::min(), LocalDateTime::max()}) {
        const std::string text = format_local_date_time(t);
        const auto back = parse_local_date_time(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, t) << text;
    }
    // The ends are compared as text because std::chrono::year stops at 32767, so at() could not
    // build these dates.
    EXPECT_EQ(format_local_date_time(LocalDateTime::min()), "-292277022657-01-27T08:29:52");
    EXPECT_EQ(format_local_date_time(LocalDateTime::max()), "+292277026596-12-04T15:30:07.999999999");
    // One nanosecond inside the ends is held; the next second out is not.
    const LocalDateTime inside = LocalDateTime::max() - nanoseconds{1};
    EXPECT_EQ(parse_local_date_time(format_local_date_time(inside)), inside);
    EXPECT_FALSE(parse_local_date_time("+292277026596-12-04T15:30:08").has_value());
    // One nanosecond before the minimum. Its whole second, 08:29:51, is already out of range, so
    // the fraction cannot bring it back in.
    EXPECT_FALSE(parse_local_date_time("-292277022657-01-27T08:29:51.999999999").has_value());
}

TEST(LocalDateTimeArithmetic, SecondsBetweenRoundDownAndHoldAtTheEnds) {
    const LocalDateTime t = at(2025y / March / 14, 20h, 15min);
    EXPECT_EQ(seconds_between(t, t + 90s), 90);
    EXPECT_EQ(seconds_between(t, t + 90s + 999ms), 90);
    EXPECT_EQ(seconds_between(t + 1ms, t + 90s), 89);
    EXPECT_EQ(seconds_between(t + 90s, t), -90);
    // The case that tells the two roundings apart: minus one nanosecond gives -1, where truncation
    // would give 0.
    EXPECT_EQ(seconds_between(t + 1ns, t), -1);
    // The true distance is nearly 2^64 seconds, about twice what the 64-bit result holds, so it
    // stays at the limit instead of wrapping round.
    EXPECT_EQ(seconds_between(LocalDateTime::min(), LocalDateTime::max()), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(seconds_between(LocalDateTime::max(), LocalDateTime::min()), std::numeric_limits<std::int64_t>::min());
    // Adding carries a fraction over into the next second, both ways.
    EXPECT_EQ(t + 700ms + 600ms, t + 1s + 300ms);
    EXPECT_EQ(t - 1ns, at(2025y / March / 14, 20h, 14min, 59s, 999999999ns));
}

TEST(LocalZone, ConversionsFollowTz) {
    {
        // The inner block ends this zone's scope before the Central European one is set.
        test::ScopedZone zone("UTC0");
        EXPECT_EQ(local_from_unix(0), LocalDateTime{});
        EXPECT_EQ(unix_from_local(ldt("2024-03-14T19:55:00")), 1710446100);
    }
    test::ScopedZone zone(test::kCentralEurope);
    struct Case {
        const char* what;
        std::int64_t unix_seconds;
        const char* local;
    };
    // The last two rows are one Unix second apart but 01:59:59 and 03:00:00 on the clock, as the
    // hour between is skipped that night. Each local time here occurs exactly once, so the way
    // back has a single answer.
    const Case cases[] = {
        {"winter time is an hour ahead", 1710446100, "2024-03-14T20:55:00"},
        {"summer time is two hours ahead", 1720000000, "2024-07-03T11:46:40"},
        {"before 1970", -86400, "1969-12-31T01:00:00"},
        {"the last winter second before the change", 1743296399, "2025-03-30T01:59:59"},
        {"the first summer second", 1743296400, "2025-03-30T03:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_local_date_time(local_from_unix(c.unix_seconds)), c.local) << c.what;
        EXPECT_EQ(unix_from_local(ldt(c.local)), c.unix_seconds) << c.what;
    }
    // The fraction of a second is dropped on the way back.
    EXPECT_EQ(unix_from_local(ldt("2024-03-14T20:55:00.999")), 1710446100);
}

// The zone is read again for every change of TZ, however quickly they follow one another (the
// system zone alone is read at most once a second). TZ is changed here without tzset(), as a
// program that sets it does.
TEST(LocalZone, EveryChangeOfTzTakesEffectAtOnce) {
    test::ScopedEnv env;
    // set_tz below changes TZ directly and not through env, so the variable is handed over before
    // the first change.
    env.keep("TZ");
    // The final 1 makes setenv overwrite; without it, each step after the first would leave the
    // old zone in place.
    const auto set_tz = [](const char* tz) { tz ? setenv("TZ", tz, 1) : unsetenv("TZ"); };
    const std::int64_t winter = 1710446100;
    struct Step {
        const char* tz;  // nullptr: unset
        const char* local;
    };
    // Neighbouring steps always differ, and the last differs from the first, so every step of
    // every round is a real change. A zone kept from the step before would show the wrong hour.
    const Step steps[] = {
        {test::kCentralEurope, "2024-03-14T20:55:00"}, {"UTC0", "2024-03-14T19:55:00"},
        {"EST5", "2024-03-14T14:55:00"},               {test::kCentralEurope, "2024-03-14T20:55:00"},
        {"UTC0", "2024-03-14T19:55:00"},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Step& step : steps) {
            set_tz(step.tz);
            EXPECT_EQ(format_local_date_time(local_from_unix(winter)), step.local) << step.tz;
        }
    }
    // Unset, then the same zone set again: both are changes.
    set_tz(nullptr);
    // The machine's own zone is unknown here, so its reading is recorded and compared with a later
    // one.
    const std::string system_zone = format_local_date_time(local_from_unix(winter));
    set_tz("EST5");
    EXPECT_EQ(format_local_date_time(local_from_unix(winter)), "2024-03-14T14:55:00");
    set_tz(nullptr);
    EXPECT_EQ(format_local_date_time(local_from_unix(winter)), system_zone);
}

TEST(LocalZone, NowIsTheWallClockOfTheZone) {
    test::ScopedZone zone(test::kCentralEurope);
    const auto before = system_clock::now();
    const LocalDateTime now = local_now();
    const auto after = system_clock::now();
    const std::int64_t u = unix_from_local(now);
    // The conversion back drops the fraction, so the comparison is in whole seconds, with one
    // second of slack on each side.
    EXPECT_GE(u, duration_cast<seconds>(before.time_since_epoch()).count() - 1);
    EXPECT_LE(u, duration_cast<seconds>(after.time_since_epoch()).count() + 1);
}

TEST(LocalDateTimeText, StrftimePatterns) {
    const LocalDateTime t = ldt("2025-03-14T20:15:00");
    EXPECT_EQ(format_local(t, "%a %d %b %H:%M"), "Fri 14 Mar 20:15");
    // %-I drops the leading zero, so 20:15 gives 8 and not 08.
    EXPECT_EQ(format_local(t, "%-I:%M %p"), "8:15 PM");
    EXPECT_EQ(format_local(t, "%Y-%m-%d %H%M"), "2025-03-14 2015");
    // %j is the day of the year in three digits: 31 days of January plus 29 make 060.
    EXPECT_EQ(format_local(ldt("2024-02-29T09:05:00"), "%A %j"), "Thursday 060");
    EXPECT_EQ(format_local(t, ""), "");
    EXPECT_EQ(format_local(ldt("2025-03-14T09:05:00"), "%B %h %P 100%% %a"), "March Mar am 100% Fri");
}

TEST(LocalDateTimeText, NamesStayEnglishUnderAnotherLocale) {
    // Compile a German locale into a private folder and switch the C library's time names to it.
    const test::TempFolder temp("morvane-locale");
    const std::filesystem::path& dir = temp.path();
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // localedef may be missing or lack its source files; that says nothing about the formatter, so
    // the test is skipped.
    if (std::system(cmd.c_str()) != 0) {
        GTEST_SKIP() << "no locale sources to build a German locale from";
    }
    test::ScopedEnv env;
    // Must be set before setlocale, which looks for the compiled locale in this folder.
    env.set("LOCPATH", dir.c_str());
    const bool switched = std::setlocale(LC_TIME, "de_DE.UTF-8") != nullptr;
    const LocalDateTime t = ldt("2025-05-02T20:00:00");
    const std::string long_form = format_local(t, "%A %d %B at %H:%M");
    const std::string short_form = format_local(t, "%a %d %b %-I:%M %p");
    // Put back before any check or skip, because GTEST_SKIP returns from the test and would leave
    // later tests under the German locale. The two texts were made while it was still active.
    std::setlocale(LC_TIME, "C");
    if (!switched) GTEST_SKIP() << "the German locale could not be loaded";
    // With German names this would begin with Freitag and have Mai for the month.
    EXPECT_EQ(long_form, "Friday 02 May at 20:00");
    EXPECT_EQ(short_form, "Fri 02 May 8:00 PM");
}

}  // namespace
}  // namespace morvane

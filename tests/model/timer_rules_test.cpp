/*
 * Pins down the date arithmetic of timers: when a repeating timer runs next, when a recording
 * ends, and how early and late minutes widen it into a window. Inputs are parsed from text with
 * ldt() and results formatted back to text, so the tables read as plain dates and a failure shows
 * both. Results that would leave the range of LocalDateTime stop at its ends instead of wrapping
 * round.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "files_test_support.hpp"
#include "model/local_time.hpp"
#include "model/timer_rules.hpp"

namespace morvane {
namespace {

using test::ldt;

// Turns the empty result of a timer that doesn't repeat into "none", so one table column can hold
// both outcomes.
std::string next_text(Repeat r, const char* start) {
    const auto next = next_occurrence(r, ldt(start));
    return next ? format_local_date_time(*next) : "none";
}

TEST(TimerRules, NextOccurrence) {
    struct Case {
        const char* what;
        Repeat repeat;
        const char* start;
        const char* next;
    };
    // Weekdays moves on one day, but skips the weekend: Friday 2025-03-14 goes three days to
    // Monday the 17th, Saturday two and Sunday one. The 1969 case matters because days counted
    // from 1970 are negative there, and a plain remainder by seven would give a wrong weekday.
    const Case cases[] = {
        {"once has no next run", Repeat::Once, "2025-03-14T20:15:00", "none"},
        {"daily across a year end", Repeat::Daily, "2024-12-31T23:59:00", "2025-01-01T23:59:00"},
        {"daily across a month end", Repeat::Daily, "2025-04-30T06:00:00", "2025-05-01T06:00:00"},
        {"daily onto a leap day", Repeat::Daily, "2024-02-28T21:00:00", "2024-02-29T21:00:00"},
        {"daily over a common February end", Repeat::Daily, "2025-02-28T21:00:00", "2025-03-01T21:00:00"},
        {"daily keeps the fraction", Repeat::Daily, "2025-03-14T20:15:00.5", "2025-03-15T20:15:00.500"},
        {"weekdays from Monday", Repeat::Weekdays, "2025-03-10T20:15:00", "2025-03-11T20:15:00"},
        {"weekdays from Thursday", Repeat::Weekdays, "2025-03-13T20:15:00", "2025-03-14T20:15:00"},
        {"weekdays from Friday", Repeat::Weekdays, "2025-03-14T20:15:00", "2025-03-17T20:15:00"},
        {"weekdays from Saturday", Repeat::Weekdays, "2025-03-15T20:15:00", "2025-03-17T20:15:00"},
        {"weekdays from Sunday", Repeat::Weekdays, "2025-03-16T20:15:00", "2025-03-17T20:15:00"},
        {"weekdays from Friday across a year end", Repeat::Weekdays, "2027-12-31T08:00:00", "2028-01-03T08:00:00"},
        {"weekdays from Friday 28 February of a leap year", Repeat::Weekdays, "2020-02-28T23:59:59",
         "2020-03-02T23:59:59"},
        {"weekdays before 1970 (Friday 1969-12-26)", Repeat::Weekdays, "1969-12-26T10:00:00", "1969-12-29T10:00:00"},
        {"weekly from a leap day", Repeat::Weekly, "2024-02-29T06:00:00", "2024-03-07T06:00:00"},
        {"weekly across a year end", Repeat::Weekly, "2025-12-29T22:00:00", "2026-01-05T22:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(next_text(c.repeat, c.start), c.next) << c.what;
}

TEST(TimerRules, DaylightSavingIsIgnored) {
    // Whatever the zone, a day is 24 hours of wall-clock time.
    test::ScopedZone zone(test::kCentralEurope);
    // Clocks in Central Europe jump from 02:00 to 03:00 on 2025-03-30, so 02:30 doesn't exist that
    // night, yet it is still accepted as a start and as a result. The weekly case spans the change
    // back on 26 October.
    EXPECT_EQ(next_text(Repeat::Daily, "2025-03-29T23:30:00"), "2025-03-30T23:30:00");
    EXPECT_EQ(next_text(Repeat::Daily, "2025-03-30T02:30:00"), "2025-03-31T02:30:00");
    EXPECT_EQ(next_text(Repeat::Weekly, "2025-10-20T02:30:00"), "2025-10-27T02:30:00");
    Timer t;
    t.start = ldt("2025-03-30T01:30:00");
    t.minutes = 60;
    // 01:30 plus 60 minutes gives 02:30; going through real time in this zone would give 03:30.
    EXPECT_EQ(format_local_date_time(timer_end(t)), "2025-03-30T02:30:00");
}

TEST(TimerRules, WindowEdges) {
    struct Case {
        const char* what;
        const char* start;
        std::uint32_t minutes, before, after;
        const char* window_start;
        const char* end;
        const char* window_end;
    };
    // Early minutes count back from the start, late minutes forward from the end. A start at 23:30
    // with 90 minutes ends at 01:00; 2 minutes early and 5 late make the window 23:28 to 01:05.
    const Case cases[] = {
        {"early minutes across midnight", "2025-03-15T00:05:00", 30, 10, 0, "2025-03-14T23:55:00",
         "2025-03-15T00:35:00", "2025-03-15T00:35:00"},
        {"no early minutes", "2025-03-15T00:05:00", 30, 0, 0, "2025-03-15T00:05:00", "2025-03-15T00:35:00",
         "2025-03-15T00:35:00"},
        {"end and late minutes across midnight", "2025-03-14T23:30:00", 90, 2, 5, "2025-03-14T23:28:00",
         "2025-03-15T01:00:00", "2025-03-15T01:05:00"},
        {"zero length ends at the start", "2025-03-14T20:00:00", 0, 0, 0, "2025-03-14T20:00:00",
         "2025-03-14T20:00:00", "2025-03-14T20:00:00"},
        {"across a year end", "2025-12-31T23:00:00", 120, 60, 30, "2025-12-31T22:00:00", "2026-01-01T01:00:00",
         "2026-01-01T01:30:00"},
        {"back over 1 March to a leap day", "2024-03-01T00:10:00", 10, 20, 0, "2024-02-29T23:50:00",
         "2024-03-01T00:20:00", "2024-03-01T00:20:00"},
        {"a fraction of a second stays", "2025-03-14T20:15:00.250", 1, 1, 1, "2025-03-14T20:14:00.250",
         "2025-03-14T20:16:00.250", "2025-03-14T20:17:00.250"},
    };
    for (const auto& c : cases) {
        Timer t;
        t.start = ldt(c.start);
        t.minutes = c.minutes;
        t.pad_before = c.before;
        t.pad_after = c.after;
        EXPECT_EQ(format_local_date_time(timer_window_start(t)), c.window_start) << c.what;
        EXPECT_EQ(format_local_date_time(timer_end(t)), c.end) << c.what;
        EXPECT_EQ(format_local_date_time(timer_window_end(t)), c.window_end) << c.what;
    }
}

TEST(TimerRules, EndsOfTheRangeHold) {
    Timer t;
    // Only one minute is left before the upper end, so adding the largest 32-bit number of minutes
    // would overflow without a limit.
    t.start = LocalDateTime::max() - std::chrono::minutes{1};
    t.minutes = 4294967295u;
    t.pad_after = 4294967295u;
    EXPECT_EQ(timer_end(t), LocalDateTime::max());
    // The end already sits at the maximum here, so adding the late minutes has to be limited a
    // second time.
    EXPECT_EQ(timer_window_end(t), LocalDateTime::max());
    t.start = LocalDateTime::min() + std::chrono::minutes{1};
    t.pad_before = 4294967295u;
    EXPECT_EQ(timer_window_start(t), LocalDateTime::min());
    // Once is left out because it has no next occurrence. For the others the result at the upper
    // end equals the start, so a caller cannot count on the next occurrence being later.
    for (Repeat r : {Repeat::Daily, Repeat::Weekdays, Repeat::Weekly}) {
        EXPECT_EQ(next_occurrence(r, LocalDateTime::max()), LocalDateTime::max());
    }
}

}  // namespace
}  // namespace morvane

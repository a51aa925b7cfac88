/*
 * Checks how a timer form is filled in and how it becomes a stored timer. The AddTimer tests build
 * a form, pass it to add_timer_at with a small channel library and a RecorderShared, then check
 * the returned text together with the timer list, next_id and, where saving matters, the messages
 * or the file read back. The later tests call open_timer_form_at and initial_timer_form and look
 * only at the form's fields. The current time is an argument in these calls, so the expected dates
 * and texts are fixed.
 */
#include "recorder/timer_form.hpp"

#include <limits>

#include "model/timers_io.hpp"
#include "recorder_test_support.hpp"

namespace morvane {
namespace {

using namespace test;
namespace chr = std::chrono;

// Three channels with ids 1, 2 and 3. The second one's address is two spaces, not an empty string,
// so the refusal test also shows that blanks count as no address. OverlapRule repeats channel 1's
// address literally; change both together.
Library library_with_channels() {
    Library lib;
    Channel news;
    news.id = 1;
    news.name = "News 24";
    news.stream_url = "http://h/live/u/p/1.ts";
    Channel empty;
    empty.id = 2;
    empty.name = "Empty";
    empty.stream_url = "  ";
    Channel sport;
    sport.id = 3;
    sport.name = "Sport";
    sport.stream_url = "http://h/live/u/p/3.ts";
    lib.channels = {news, empty, sport};
    return lib;
}

// Passes the values on unchecked, so a case can ask for hour 24 or a length of 0. The title stays
// at the form's own default.
TimerForm form_for(std::uint64_t channel, chr::year_month_day date, unsigned hour, unsigned minute, unsigned minutes = 60,
                   Repeat repeat = Repeat::Once, unsigned before = 0, unsigned after = 0) {
    TimerForm f;
    f.channel = channel;
    f.date = date;
    f.hour = hour;
    f.minute = minute;
    f.minutes = minutes;
    f.repeat = repeat;
    f.pad_before = before;
    f.pad_after = after;
    return f;
}

// The weekday matters as well as the date: expected texts spell out Friday, and the weekday tests
// rely on 4 May being a Saturday.
constexpr chr::year_month_day friday_may_3{chr::year{2024}, chr::May, chr::day{3}};

// Adding a timer writes the timer file, so these tests need the fixture's fresh data folder. The
// form tests further down use plain TEST.
class AddTimer : public RecorderTest {};

TEST_F(AddTimer, RefusalsInOrder) {
    const Library lib = library_with_channels();
    RecorderShared shared;
    const auto now = local(2024, 5, 3, 12, 0);
    struct Case {
        const char* shows;
        TimerForm form;
        std::string expected;
    };
    // form_for always fills in a channel, so the form without one has to be emptied by hand.
    TimerForm no_channel = form_for(1, friday_may_3, 20, 0);
    no_channel.channel.reset();
    // A form with two faults shows which check comes first: channel 2 with length 0 gets the
    // address text, not the length text. For "already over", 10:00 plus 60 minutes plus 5 late
    // minutes ends at 11:05, before now at 12:00. The weekday case moves from Saturday 27 April to
    // Monday 29 April, which is also past.
    const Case cases[] = {
        {"no channel", no_channel, "Choose a channel to record."},
        {"a channel no longer in the library", form_for(99, friday_may_3, 20, 0), "Choose a channel to record."},
        {"no stream address comes before a zero length", form_for(2, friday_may_3, 20, 0, 0), "This channel has no stream URL."},
        {"zero length", form_for(1, friday_may_3, 20, 0, 0), "Choose how long to record."},
        {"hour 24", form_for(1, friday_may_3, 24, 0), "Choose a valid start time."},
        {"minute 60", form_for(1, friday_may_3, 20, 60), "Choose a valid start time."},
        {"already over", form_for(1, friday_may_3, 10, 0, 60, Repeat::Once, 0, 5),
         "That time has already passed. Pick a time in the future."},
        {"weekday timer for last Saturday moves to last Monday, then is over",
         form_for(1, chr::year_month_day{chr::year{2024}, chr::April, chr::day{27}}, 10, 0, 60, Repeat::Weekdays),
         "That time has already passed. Pick a time in the future."},
    };
    for (const auto& c : cases) {
        auto r = add_timer_at(c.form, lib, shared, now);
        ASSERT_FALSE(r.ok()) << c.shows;
        EXPECT_EQ(r.error(), c.expected) << c.shows;
    }
    // All cases share one RecorderShared, so this shows that no refusal left a timer behind or
    // used up an id.
    EXPECT_TRUE(shared.timers.timers.empty());
    EXPECT_EQ(shared.timers.next_id, 0u);
}

TEST_F(AddTimer, StoresTheTimerAndWritesTheFile) {
    const Library lib = library_with_channels();
    RecorderShared shared;
    // next_id holds the last id given out: starting from 7, the new timer gets 8 and next_id
    // becomes 8 too.
    shared.timers.next_id = 7;
    TimerForm f = form_for(1, friday_may_3, 20, 0, 60, Repeat::Daily, 2, 5);
    f.title = "  Evening news  ";
    auto r = add_timer_at(f, lib, shared, local(2024, 5, 3, 19, 0));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "Timer added: News 24 on Friday 03 May at 20:00.");
    ASSERT_EQ(shared.timers.timers.size(), 1u);
    // A reference into the vector. The second add below may move the elements, so t must not be
    // used after it.
    const Timer& t = shared.timers.timers[0];
    EXPECT_EQ(t.id, 8u);
    EXPECT_EQ(shared.timers.next_id, 8u);
    EXPECT_EQ(t.channel_id, 1u);
    EXPECT_EQ(t.channel_name, "News 24");
    EXPECT_EQ(t.stream_url, "http://h/live/u/p/1.ts");
    EXPECT_EQ(t.title, "Evening news");
    // The stored start is the programme's 20:00; the 2 early minutes are kept apart in pad_before
    // and not subtracted here.
    EXPECT_EQ(t.start, local(2024, 5, 3, 20, 0));
    EXPECT_EQ(t.minutes, 60u);
    EXPECT_EQ(t.pad_before, 2u);
    EXPECT_EQ(t.pad_after, 5u);
    EXPECT_EQ(t.repeat, Repeat::Daily);
    EXPECT_TRUE(t.enabled);
    EXPECT_EQ(t.status, TimerStatus::Scheduled);
    // Reads the file back from the test's data folder and compares it with the whole in-memory
    // state, next_id included.
    EXPECT_EQ(load_timers(), shared.timers);
    EXPECT_TRUE(shared.messages.empty());

    // A title of blanks only is trimmed to an empty one and is no reason to refuse.
    TimerForm blank = form_for(3, friday_may_3, 22, 0);
    blank.title = "   ";
    ASSERT_TRUE(add_timer_at(blank, lib, shared, local(2024, 5, 3, 19, 0)).ok());
    EXPECT_EQ(shared.timers.timers[1].title, "");
}

TEST_F(AddTimer, InsideTheEarlyMinutesStartsNow) {
    const Library lib = library_with_channels();
    RecorderShared shared;
    // With 2 early minutes the window opens at 19:58, so at 19:59 it is already open although
    // 20:00 is still ahead. That selects the other success text.
    auto r = add_timer_at(form_for(1, friday_may_3, 20, 0, 60, Repeat::Once, 2, 0), lib, shared, local(2024, 5, 3, 19, 59));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, "Timer added for News 24. It starts recording now.");
}

TEST_F(AddTimer, WeekdayTimerOnSaturdayMovesToMonday) {
    const Library lib = library_with_channels();
    RecorderShared shared;
    auto r = add_timer_at(form_for(1, {chr::year{2024}, chr::May, chr::day{4}}, 10, 0, 60, Repeat::Weekdays), lib, shared,
                          local(2024, 5, 3, 12, 0));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, "Timer added: News 24 on Monday 06 May at 10:00.");
    EXPECT_EQ(shared.timers.timers[0].start, local(2024, 5, 6, 10, 0));
}

TEST_F(AddTimer, OverlapRule) {
    const Library lib = library_with_channels();
    const auto now = local(2024, 5, 3, 12, 0);
    Timer existing;
    existing.id = 1;
    // Channel id 9 is not in the library, but the address is channel 1's. The overlap cases
    // therefore pass only if timers are matched by stream address, and the refusal quotes the name
    // stored in the existing timer.
    existing.channel_id = 9;
    existing.channel_name = "News (old name)";
    existing.stream_url = "http://h/live/u/p/1.ts";
    existing.start = local(2024, 5, 3, 20, 0);
    existing.minutes = 60;
    existing.enabled = true;
    existing.status = TimerStatus::Scheduled;
    const std::string overlap =
        "This overlaps another timer on News (old name) at Fri 03 May 20:00. A channel can only be recorded once at a time.";
    struct Case {
        const char* shows;
        std::uint32_t existing_after;
        bool existing_enabled;
        TimerStatus existing_status;
        std::uint64_t channel;
        unsigned hour;
        unsigned before;
        std::string refused;  // empty: accepted
    };
    // The existing timer runs 20:00 to 21:00 and the new one starts at 21:00 in the first three
    // cases. Touching at 21:00 is allowed; 5 late minutes stretch the old one to 21:05, and 1
    // early minute pulls the new one back to 20:59, so both of those clash. The remaining cases
    // start at 20:00, a full overlap that only the timer's state or address excuses.
    const Case cases[] = {
        {"windows that only touch", 0, true, TimerStatus::Scheduled, 1, 21, 0, ""},
        {"five minutes late on the existing one", 5, true, TimerStatus::Scheduled, 1, 21, 0, overlap},
        {"the new one's early minutes reach back", 0, true, TimerStatus::Scheduled, 1, 21, 1, overlap},
        {"disabled does not block", 5, false, TimerStatus::Scheduled, 1, 20, 0, ""},
        {"done does not block", 5, true, TimerStatus::Done, 1, 20, 0, ""},
        {"missed does not block", 5, true, TimerStatus::Missed, 1, 20, 0, ""},
        {"failed does not block", 5, true, TimerStatus::Failed, 1, 20, 0, ""},
        {"recording does not block", 5, true, TimerStatus::Recording, 1, 20, 0, ""},
        {"another address does not block", 5, true, TimerStatus::Scheduled, 3, 20, 0, ""},
    };
    for (const auto& c : cases) {
        // Fresh for each case, since an accepted timer would otherwise block the ones after it.
        RecorderShared shared;
        Timer e = existing;
        e.pad_after = c.existing_after;
        e.enabled = c.existing_enabled;
        e.status = c.existing_status;
        shared.timers.timers.push_back(e);
        shared.timers.next_id = 1;
        auto r = add_timer_at(form_for(c.channel, friday_may_3, c.hour, 0, 60, Repeat::Once, c.before, 0), lib, shared, now);
        if (c.refused.empty()) {
            // The streamed text is evaluated only when the check fails, so error() is not called
            // on a success.
            EXPECT_TRUE(r.ok()) << c.shows << ": " << r.error();
            EXPECT_EQ(shared.timers.timers.size(), 2u) << c.shows;
        } else {
            ASSERT_FALSE(r.ok()) << c.shows;
            EXPECT_EQ(r.error(), c.refused) << c.shows;
            EXPECT_EQ(shared.timers.timers.size(), 1u) << c.shows;
            EXPECT_EQ(shared.timers.next_id, 1u) << c.shows;
        }
    }
}

TEST_F(AddTimer, NoTimerIdLeftIsRefusedWithoutWrapping) {
    const Library lib = library_with_channels();
    RecorderShared shared;
    // One more would wrap round to 0. The add must be refused with the counter left at its
    // maximum.
    shared.timers.next_id = std::numeric_limits<std::uint64_t>::max();
    auto r = add_timer_at(form_for(1, friday_may_3, 20, 0), lib, shared, local(2024, 5, 3, 19, 0));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Could not add the timer: no timer ids are left.");
    EXPECT_TRUE(shared.timers.timers.empty());
    EXPECT_EQ(shared.timers.next_id, std::numeric_limits<std::uint64_t>::max());
}

TEST_F(AddTimer, FailedSaveIsShownButTheTimerStays) {
    // A plain file where a folder is needed: nothing can be created beneath it, so the save fails.
    // The fixture has already noted the variable's earlier value and puts it back, so a direct
    // setenv is enough.
    std::ofstream(dir() / "blocker") << "x";
    setenv("MORVANE_DATA_DIR", (dir() / "blocker" / "data").c_str(), 1);
    const Library lib = library_with_channels();
    RecorderShared shared;
    auto r = add_timer_at(form_for(1, friday_may_3, 20, 0), lib, shared, local(2024, 5, 3, 12, 0));
    ASSERT_FALSE(r.ok()) << "no success text beside a failed write";
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(r.error().rfind("Could not save: ", 0), 0u) << r.error();
    EXPECT_GT(r.error().size(), std::string("Could not save: ").size()) << "with the error's text";
    // The add is not rolled back: the timer stays in memory, while the same error text is both
    // returned and queued in messages.
    EXPECT_EQ(shared.timers.timers.size(), 1u);
    ASSERT_EQ(shared.messages.size(), 1u);
    EXPECT_EQ(shared.messages[0], r.error());
}

// ---- the form ---------------------------------------------------------------------------

TEST(TimerFormOpen, ProgrammeLengthsAreClamped) {
    struct Case {
        const char* shows;
        chr::seconds length;
        std::uint32_t minutes;
    };
    // Whole minutes, rounded down and kept within 1 to 1440: 45 seconds gives 0 and is raised to
    // 1, minus 600 seconds also becomes 1, 30 hours is 1800 and is cut to 1440, and 90:59 stays
    // 90.
    const Case cases[] = {
        {"45 seconds", chr::seconds(45), 1},
        {"stop before start", chr::seconds(-600), 1},
        {"30 hours", chr::hours(30), 1440},
        {"90 minutes and a few seconds", chr::minutes(90) + chr::seconds(59), 90},
    };
    for (const auto& c : cases) {
        RecorderShared shared;
        TimerForm f;
        const auto start = local(2024, 5, 3, 20, 15, 30);
        // Now is two days before the programme, so a date of 3 May can only come from the
        // programme's start. Its 30 seconds are dropped.
        open_timer_form_at(f, shared, 5, "Film", std::pair{start, start + c.length}, local(2024, 5, 1, 0, 0));
        EXPECT_EQ(f.minutes, c.minutes) << c.shows;
        EXPECT_EQ(f.date, friday_may_3) << c.shows;
        EXPECT_EQ(f.hour, 20u);
        EXPECT_EQ(f.minute, 15u);
    }
}

TEST(TimerFormOpen, WithoutProgrammeNearMidnightAndFieldsItLeaves) {
    RecorderShared shared;
    shared.settings.default_duration_minutes = 0;
    shared.settings.timer_pad_before = 3;
    shared.settings.timer_pad_after = 9;
    TimerForm f;
    f.channel_search = "ne";
    f.message = "old";
    f.message_ok = true;
    f.repeat = Repeat::Weekly;
    // Without a programme the start is now plus five minutes, seconds dropped: 23:58:30 becomes
    // 00:03 on the next day, so the date has to move too.
    open_timer_form_at(f, shared, 42, "Title", std::nullopt, local(2024, 5, 3, 23, 58, 30));
    EXPECT_EQ(f.channel, 42u);
    EXPECT_EQ(f.title, "Title");
    EXPECT_EQ(f.date, (chr::year_month_day{chr::year{2024}, chr::May, chr::day{4}}));
    EXPECT_EQ(f.hour, 0u);
    EXPECT_EQ(f.minute, 3u);
    EXPECT_EQ(f.minutes, 1u);
    EXPECT_EQ(f.pad_before, 3u);
    EXPECT_EQ(f.pad_after, 9u);
    EXPECT_EQ(f.repeat, Repeat::Once);
    EXPECT_EQ(f.message, "");
    // Opening clears the message text and sets repeat back to Once, but leaves the search text and
    // message_ok as they were.
    EXPECT_EQ(f.channel_search, "ne");
    EXPECT_TRUE(f.message_ok);
}

TEST(TimerFormInitial, FromTheSettings) {
    Settings s;
    s.default_duration_minutes = 90;
    s.timer_pad_before = 1;
    s.timer_pad_after = 4;
    // 12:00:59 plus five minutes is 12:05:59, shown as 12:05; rounding up would give 12:06.
    TimerForm f = initial_timer_form(s, local(2024, 5, 3, 12, 0, 59));
    EXPECT_FALSE(f.channel.has_value());
    EXPECT_EQ(f.date, friday_may_3);
    EXPECT_EQ(f.hour, 12u);
    EXPECT_EQ(f.minute, 5u);
    EXPECT_EQ(f.minutes, 90u);
    EXPECT_EQ(f.pad_before, 1u);
    EXPECT_EQ(f.pad_after, 4u);
    EXPECT_EQ(f.repeat, Repeat::Once);
    // A default length of 0 is raised to 1 here as well, so a new form never starts with a length
    // that adding would refuse.
    s.default_duration_minutes = 0;
    EXPECT_EQ(initial_timer_form(s, local(2024, 5, 3, 12, 0)).minutes, 1u);
}

}  // namespace
}  // namespace morvane

// What the Timers page decides without a window: the channel picker's rows, the two-digit fields,
// the end line, the names, looks and orders of the lists, and the requests on the shared state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "app/app_test_support.hpp"
#include "model/settings_io.hpp"
#include "model/timer_rules.hpp"
#include "model/timers_io.hpp"
#include "pages/timers.hpp"
#include "timers_test_support.hpp"

namespace morvane {
namespace {

using test::scheduled_timer;

// Names run from prefix 0 to prefix count - 1 without padding, all in lower case when the prefix
// is.
std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

TEST(TimerPicker, RowsHintAndEmptyLibrary) {
    // 300 and 301 names lie on either side of the row limit: the first list fits exactly, the
    // second is one too long and must bring up the hint.
    std::vector<std::string> three_hundred = numbered("news ", 300);
    std::vector<std::string> three_hundred_one = numbered("news ", 301);
    std::vector<std::string> mixed = numbered("sport ", 10);
    // The 301 matching names go in after five others, so they occupy positions 5 to 305. The
    // picker must return positions in the whole list, hence 5, 6, 7 and not 0, 1, 2.
    mixed.insert(mixed.begin() + 5, three_hundred_one.begin(), three_hundred_one.end());
    // For " one" the names at 0, 2 and 4 match, since the double blank in "bbc  one" still ends in
    // a blank before "one". "one" and "oneself" have no blank in front. For "one " only "channel
    // one hd" has a blank behind the word.
    const std::vector<std::string> blanks{"bbc one", "one", "bbc  one", "oneself", "channel one hd"};
    const struct Case {
        const char* what;
        // Null stands for an empty library, which the loop below replaces by an empty list.
        const std::vector<std::string>* names;
        std::string search;
        bool no_channels;
        std::size_t rows;
        bool more;
        std::vector<std::size_t> first;  // the first positions, when the case names them
    } cases[] = {
        {"300 matches: every row, no hint", &three_hundred, "news", false, 300, false, {0, 1, 2}},
        {"301 matches: 300 rows and the hint", &three_hundred_one, "news", false, 300, true, {0, 1, 2}},
        {"an empty search matches every channel", &three_hundred_one, "", false, 300, true, {0, 1}},
        {"rows keep library order around other channels", &mixed, "news", false, 300, true, {5, 6, 7}},
        {"a leading blank must be in the name at that place", &blanks, " one", false, 3, false, {0, 2, 4}},
        {"the search is not trimmed", &blanks, "one ", false, 1, false, {4}},
        {"nothing found: an empty list, no hint", &blanks, "xyz", false, 0, false, {}},
        {"empty library: the notice only", nullptr, "", true, 0, false, {}},
    };
    const std::vector<std::string> none;
    for (const Case& c : cases) {
        // Names and searches are all lower case here; lowering is covered through
        // refresh_timer_picker further down.
        const ChannelPickerRows picker = timer_picker_rows(c.names ? *c.names : none, c.search);
        EXPECT_EQ(picker.no_channels, c.no_channels) << c.what;
        EXPECT_EQ(picker.rows.size(), c.rows) << c.what;
        EXPECT_EQ(picker.more, c.more) << c.what;
        // Stops at the shorter of the two lists, so a picker with too few rows fails the size
        // check above instead of being read past its end.
        for (std::size_t i = 0; i < c.first.size() && i < picker.rows.size(); ++i) {
            EXPECT_EQ(picker.rows[i], c.first[i]) << c.what << " row " << i;
        }
    }
}

class TimerPickerCache : public test::TempHome {};

TEST_F(TimerPickerCache, FollowsTheSearchAndTheLibraryWithUnicodeLowering) {
    App app = fresh_app();
    app.library.channels = {test::channel(1, 1, "ÉCOLE TV"), test::channel(2, 1, "Straße 1"), test::channel(3, 1, "ZDF")};
    app.timer_form.channel_search = "éCO";
    // The search and the name differ in case in both the accented and the plain letters, so
    // lowering for ASCII alone would miss this match.
    EXPECT_EQ(refresh_timer_picker(app).rows, (std::vector<std::size_t>{0}));
    app.timer_form.channel_search = "STRASSE";  // full lower-casing keeps ß, so this is no match
    EXPECT_TRUE(refresh_timer_picker(app).rows.empty());
    app.timer_form.channel_search = "d";
    // Of the three names only "ZDF" contains a d, at position 2.
    EXPECT_EQ(refresh_timer_picker(app).rows, (std::vector<std::size_t>{2}));
    // A new library (a save raises the generation) gives new positions for the same search.
    app.library.channels.insert(app.library.channels.begin(), test::channel(4, 1, "Das Erste"));
    // The search is still "d", so the rows have to be rebuilt because of the library alone. The
    // insertion moved "ZDF" from 2 to 3 and put "Das Erste" at 0.
    ++app.guide_generation;
    EXPECT_EQ(refresh_timer_picker(app).rows, (std::vector<std::size_t>{0, 3}));
    // A list changed without a new generation is still never read through old positions.
    app.library.channels.pop_back();
    // "ZDF" was the last entry and is gone, so the remembered position 3 would now lie past the
    // end of the list.
    EXPECT_EQ(refresh_timer_picker(app).rows, (std::vector<std::size_t>{0}));
}

TEST(TwoDigitFormatter, PadsClampsAndTruncates) {
    // Two digits are a minimum and not a limit, so 100 stays whole. Fractions are cut and not
    // rounded (7.9 gives "07"), negative values and NaN become "00", and anything above the
    // largest 32-bit unsigned value is held at that value.
    const struct {
        double value;
        const char* shown;
    } cases[] = {
        {0, "00"},           {7, "07"},           {7.9, "07"},  {23, "23"},
        {59, "59"},          {100, "100"},        {-3, "00"},   {-0.5, "00"},
        {4294967295.0, "4294967295"}, {5e12, "4294967295"}, {std::numeric_limits<double>::quiet_NaN(), "00"},
        {std::numeric_limits<double>::infinity(), "4294967295"},
    };
    for (const auto& c : cases) EXPECT_EQ(two_digit_formatter(c.value), c.shown) << c.value;
    // The number fields show their whole, in-range values through the printf form: the same text.
    for (unsigned v : {0u, 5u, 9u, 10u, 23u, 59u, 4294967295u}) {
        char buf[16];
        // The format is given an unsigned value, so it can only be compared for whole numbers from
        // zero up. The longest of them has ten digits and fits the buffer.
        std::snprintf(buf, sizeof buf, kTwoDigitFormat, v);
        EXPECT_EQ(buf, two_digit_formatter(v)) << v;
    }
}

TEST(TimerEndLine, StartWithDateAndEndTimeOnly) {
    using namespace std::chrono;
    TimerForm form;
    form.date = year{2024} / May / day{4};
    form.hour = 23;
    form.minute = 30;
    form.minutes = 90;
    // 23:30 plus 90 minutes is 01:00 on the following day.
    EXPECT_EQ(timer_end_line(form), "Sat 04 May 23:30 → ends 01:00") << "across midnight the end has no date";
    form.hour = 7;
    form.minute = 5;
    // 1440 minutes are exactly one day, so start and end show the same clock time and nothing in
    // the line tells them apart.
    form.minutes = 1440;
    EXPECT_EQ(timer_end_line(form), "Sat 04 May 07:05 → ends 07:05");
    form.pad_before = 10;
    form.pad_after = 30;
    EXPECT_EQ(timer_end_line(form), "Sat 04 May 07:05 → ends 07:05") << "the minutes early and late do not count";
    form.hour = 24;
    // An hour of 24 gives no line at all; it is not carried over to midnight of the next day.
    EXPECT_FALSE(timer_end_line(form));
    // The hour is put back in range first, so the minute alone causes the second refusal.
    form.hour = 0;
    form.minute = 60;
    EXPECT_FALSE(timer_end_line(form));
}

TEST(TimerLists, FinishedRowTextsAndColours) {
    // Recording and Failed share one red, so only the text tells these two apart.
    const struct {
        TimerStatus status;
        const char* text;
        toolkit::Rgb colour;
    } cases[] = {
        {TimerStatus::Recording, "Recording", {229, 72, 72}},
        {TimerStatus::Done, "Done", {124, 211, 124}},
        {TimerStatus::Missed, "Missed", {224, 176, 64}},
        {TimerStatus::Failed, "Failed", {229, 72, 72}},
    };
    for (const auto& c : cases) {
        const StatusLook look = finished_status_look(c.status);
        EXPECT_EQ(look.text, c.text);
        // Compared one component at a time, so a failure shows which part of the colour is off.
        EXPECT_EQ(look.colour.r, c.colour.r) << c.text;
        EXPECT_EQ(look.colour.g, c.colour.g) << c.text;
        EXPECT_EQ(look.colour.b, c.colour.b) << c.text;
    }
}

TEST(TimerLists, NameRule) {
    // A title made only of blanks, tabs or line breaks counts as no title. Any other title is used
    // untouched, so " Late News " leaves two blanks after the dash.
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"", "News 24"},
        {"   ", "News 24"},
        {"\t\n ", "News 24"},
        {"Late News", "News 24 – Late News"},
        {" Late News ", "News 24 –  Late News "},  // the title as stored, blanks kept
    };
    for (const auto& c : cases) {
        Timer t;
        t.channel_name = "News 24";
        t.title = c.title;
        EXPECT_EQ(timer_display_name(t), c.name) << "'" << c.title << "'";
    }
    // The name of a running recording is built from two plain strings but follows the same rule as
    // a timer's name.
    EXPECT_EQ(recording_display_name("News 24", ""), "News 24");
    EXPECT_EQ(recording_display_name("News 24", "Late News"), "News 24 – Late News");
}

TEST(TimerLists, ScheduledByStartEqualStartsInStoredOrderFinishedLatestFirst) {
    using namespace std::chrono;
    const LocalDateTime eight = LocalDateTime(local_days(year{2024} / May / day{3})) + hours(20);
    // Timers 2, 4 and 6 share one start and are stored apart, with the later timer 1 in front of
    // them. The order 2, 4, 6, 1 therefore needs a sort by start that keeps equal entries in
    // stored order.
    std::vector<Timer> timers{
        scheduled_timer(1, eight + hours(1)),
        scheduled_timer(2, eight),
        scheduled_timer(3, eight - hours(5), TimerStatus::Done),
        scheduled_timer(4, eight),
        scheduled_timer(5, eight + hours(30), TimerStatus::Missed),
        scheduled_timer(6, eight),
        scheduled_timer(7, eight - hours(48), TimerStatus::Failed),
    };
    timers[3].enabled = false;  // switched off: still listed as scheduled
    // The lists hold pointers into the timers vector, so it must neither be resized nor go away
    // while they are in use.
    const auto ids = [](const std::vector<const Timer*>& list) {
        std::vector<std::uint64_t> out;
        for (const Timer* t : list) out.push_back(t->id);
        return out;
    };
    EXPECT_EQ(ids(scheduled_timers(timers)), (std::vector<std::uint64_t>{2, 4, 6, 1}));
    // Finished timers come in reverse stored order. By start the order would be 5, 3, 7, since
    // timer 5 starts 30 hours after the reference time and timer 7 starts 48 hours before it.
    EXPECT_EQ(ids(finished_timers(timers)), (std::vector<std::uint64_t>{7, 5, 3})) << "whatever their start";
}

class TimerRequests : public test::TempHome {
protected:
    RecorderShared shared;
    void SetUp() override {
        // The base class goes first, so its temporary home is in place before the test body saves
        // or looks for timers.json.
        TempHome::SetUp();
        using namespace std::chrono;
        const LocalDateTime t = LocalDateTime(local_days(year{2030} / May / day{3})) + hours(20);
        shared.timers.next_id = 6;
        // Id 5 is used twice on purpose, once failed and once scheduled, to show that removal by
        // id takes every match whatever its status. The list is filled in memory only; no file is
        // written here.
        shared.timers.timers = {scheduled_timer(1, t), scheduled_timer(2, t, TimerStatus::Recording),
                                scheduled_timer(3, t, TimerStatus::Done), scheduled_timer(4, t, TimerStatus::Missed),
                                scheduled_timer(5, t, TimerStatus::Failed), scheduled_timer(5, t)};
    }
    std::vector<std::uint64_t> ids() const {
        std::vector<std::uint64_t> out;
        for (const Timer& t : shared.timers.timers) out.push_back(t.id);
        return out;
    }
};

TEST_F(TimerRequests, EachChangeIsSavedAndLooksEntriesUpByIdAgain) {
    TimerListRequests toggle;
    toggle.toggle = 1;
    // An empty status means the save worked; text is present only when there is something to
    // report.
    EXPECT_FALSE(carry_out_timer_requests(shared, toggle).status);
    EXPECT_FALSE(shared.timers.timers[0].enabled);
    EXPECT_EQ(load_timers(), shared.timers);

    // An id the scheduler removed in between changes nothing, and the list is still written.
    std::filesystem::remove(data / "timers.json");
    toggle.toggle = 99;
    (void)carry_out_timer_requests(shared, toggle);
    EXPECT_EQ(load_timers(), shared.timers);

    // Each kind of change gets a fresh request object, so the toggle from before is not carried
    // out again.
    TimerListRequests remove;
    remove.remove = 5;  // every timer of that id
    (void)carry_out_timer_requests(shared, remove);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(load_timers(), shared.timers);

    TimerListRequests clear;
    // Timers 3 (done) and 4 (missed) go; the failed one already went with id 5.
    clear.clear_finished = true;
    (void)carry_out_timer_requests(shared, clear);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{1, 2})) << "Scheduled and Recording stay";
    EXPECT_EQ(load_timers(), shared.timers);
}

TEST_F(TimerRequests, AFailedSaveIsReportedAndTheChangeKeptInMemory) {
    // Comes after the fixture has filled the list, so only the save inside the request fails.
    block_data_folder();
    TimerListRequests requests;
    requests.toggle = 1;
    const TimerListOutcome outcome = carry_out_timer_requests(shared, requests);
    ASSERT_TRUE(outcome.status);
    EXPECT_TRUE(outcome.status->starts_with("Could not save: ")) << *outcome.status;
    // The text must be longer than the prefix, so a reason has to follow it.
    EXPECT_GT(outcome.status->size(), std::string("Could not save: ").size());
    // The toggle is not rolled back when saving fails, so memory and file may differ until a later
    // save succeeds.
    EXPECT_FALSE(shared.timers.timers[0].enabled);
}

TEST_F(TimerRequests, StopMarksTheFirstRecordingOfTheChannelAndSavesNothing) {
    // The entries need nothing but a channel id, as stopping here sets a flag and does not require
    // a running process.
    shared.recordings.resize(2);
    shared.recordings[0].channel_id = 8;
    shared.recordings[1].channel_id = 9;
    TimerListRequests requests;
    requests.stop = 9;
    EXPECT_FALSE(carry_out_timer_requests(shared, requests).status);
    // The entry in front belongs to another channel, so the match must be made by channel id and
    // not by position.
    EXPECT_FALSE(shared.recordings[0].stopping);
    EXPECT_TRUE(shared.recordings[1].stopping);
    EXPECT_EQ(shared.recordings.size(), 2u) << "the scheduler's next pass reaps it";
    // The fixture wrote no file, so one found here could only have come from the stop request.
    EXPECT_FALSE(std::filesystem::exists(data / "timers.json"));
    requests.stop = 77;  // no longer recording: nothing happens
    (void)carry_out_timer_requests(shared, requests);
}

TEST_F(TimerRequests, TheFolderToOpenIsTheStoredOneOrTheDefaultWhenBlank) {
    TimerListRequests requests;
    // The flag stays set, so the same request is carried out twice below, each time with a
    // different stored folder.
    requests.open_folder = true;
    shared.settings.recording_folder = " /media/tv ";
    EXPECT_EQ(carry_out_timer_requests(shared, requests).folder, " /media/tv ") << "as stored";
    shared.settings.recording_folder = " \t ";
    // A blank, a tab and a blank count as empty here, although the blanks around a real path are
    // kept.
    EXPECT_EQ(carry_out_timer_requests(shared, requests).folder, default_settings().recording_folder);
    // The rule is also checked directly with an empty string, without going through a request.
    EXPECT_EQ(recordings_folder_to_open(""), default_settings().recording_folder);
}

}  // namespace
}  // namespace morvane

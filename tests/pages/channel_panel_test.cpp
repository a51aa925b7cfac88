// The Live TV channel panel: its timer lines, the record-now length, and its buttons in the
// shell's real frame on a library imported from the public fixtures.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "browse_pages_support.hpp"
#include "model/library_io.hpp"
#include "model/local_time.hpp"
#include "pages/channel_panel.hpp"
#include "providers/guide_ops.hpp"

namespace morvane {
namespace {

// Adds the hours and minutes to midnight of the given day, so the tests can state the wall-clock
// time they expect to read in a text.
LocalDateTime local(int year, unsigned month, unsigned day, int hour, int minute) {
    using namespace std::chrono;
    return local_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute);
}

// The channel id comes last and defaults to 1, because the panel's timer lines are chosen by
// stream address. A test passes an id when it wants to show that the id does not matter.
Timer timer(std::string url, bool enabled, TimerStatus status, LocalDateTime start, std::uint32_t minutes,
            std::uint64_t channel_id = 1) {
    Timer t;
    t.channel_id = channel_id;
    t.stream_url = std::move(url);
    t.enabled = enabled;
    t.status = status;
    t.start = start;
    t.minutes = minutes;
    return t;
}

TEST(ChannelTimerLines, EnabledScheduledTimersOfTheAddressInListOrder) {
    const std::string url = "http://server/live/1.ts";
    TimerList timers;
    // The first and the last timer qualify. Each one between them breaks a single condition: it is
    // switched off, has another address, has a status other than Scheduled, or has an address with
    // one extra space at its end.
    timers.timers = {
        timer(url, true, TimerStatus::Scheduled, local(2025, 3, 14, 20, 15), 90),
        timer(url, false, TimerStatus::Scheduled, local(2025, 3, 15, 8, 0), 30),
        timer("http://server/live/2.ts", true, TimerStatus::Scheduled, local(2025, 3, 15, 9, 0), 30),
        timer(url, true, TimerStatus::Recording, local(2025, 3, 15, 10, 0), 30),
        timer(url, true, TimerStatus::Done, local(2025, 3, 15, 11, 0), 30),
        timer(url, true, TimerStatus::Missed, local(2025, 3, 15, 12, 0), 30),
        timer(url, true, TimerStatus::Failed, local(2025, 3, 15, 13, 0), 30),
        timer(url + " ", true, TimerStatus::Scheduled, local(2025, 3, 15, 14, 0), 30),
        // Made for another channel entry of the same address (or before a refresh gave it a new id).
        timer(url, true, TimerStatus::Scheduled, local(2025, 3, 1, 6, 5), 61, 99),
    };
    // The timer of 1 March comes second although it starts earlier, so the lines are not sorted by
    // time. The lengths show two forms: 90 minutes reads "1½ hours" and 61 minutes reads "1 h 1
    // min". The last timer is listed in spite of its channel id 99.
    EXPECT_EQ(channel_timer_lines(timers, url),
              (std::vector<std::string>{"⏰ Fri 14 Mar 20:15  1½ hours", "⏰ Sat 01 Mar 06:05  1 h 1 min"}));
    EXPECT_TRUE(channel_timer_lines(timers, "http://server/live/3.ts").empty());
}

TEST(RecordNow, LengthIsTheDefaultWhenTheWindowOffersIt) {
    const struct {
        // The first number is the default from the settings, the second the length the window
        // opens with. 30, 60, 90, 450 and 480 are kept, while 0, 29, 45 and 510 fall back to 60.
        // The values 29 and 510 lie just outside the two ends of the accepted range, and 45 lies
        // between two accepted steps.
        std::uint32_t default_minutes, asked;
    } cases[] = {{45, 60}, {90, 90}, {480, 480}, {510, 60}, {0, 60}, {30, 30}, {29, 60}, {450, 450}, {60, 60}};
    for (const auto& c : cases) EXPECT_EQ(record_now_minutes(c.default_minutes), c.asked) << c.default_minutes;
}

TEST(StopRecordingLabel, HourWithoutLeadingZeroAndAmOrPm) {
    // Covers the turns of the twelve-hour clock: hour 21 becomes 9 PM, while hours 0 and 12 both
    // read 12, as AM and PM. The minutes keep their leading zero, as in 9:05.
    EXPECT_EQ(stop_recording_label(local(2025, 1, 1, 9, 5)), "■  Stop Recording (9:05 AM)");
    EXPECT_EQ(stop_recording_label(local(2025, 1, 1, 21, 30)), "■  Stop Recording (9:30 PM)");
    EXPECT_EQ(stop_recording_label(local(2025, 1, 1, 0, 0)), "■  Stop Recording (12:00 AM)");
    EXPECT_EQ(stop_recording_label(local(2025, 1, 1, 12, 45)), "■  Stop Recording (12:45 PM)");
}

// Each test calls start_on first. It prepares the library, opens the shell and fills the channel
// member that the checks compare with.
class ChannelPanel : public test::BrowsePagesTest {
protected:
    // The fixture library on Live TV with one numbered channel of the Xtream provider selected.
    void start_on(const std::string& name, bool on_air, bool later_only = false) {
        App a = fixture_app();
        const Channel chosen = test::channel_named(a, name);
        // Guide data has to be in place before the app is handed to start below. The last argument
        // says whether a programme is on now, hence the negation. Without on_air the later_only
        // flag has no effect.
        if (on_air) test::put_on_air(a, chosen, !later_only);
        a.page = Page::LiveTv;
        a.selected_channel = chosen.id;
        // A copy, because the local app is moved away on the next line and the tests still need
        // the channel's ids, name and address.
        channel = chosen;
        start(std::move(a));
    }
    // Writes a guide time in local time, so that expected texts are derived from the programme
    // itself and need no fixed hour.
    std::string hh_mm(std::int64_t unix_seconds) { return format_local(local_from_unix(unix_seconds), "%H:%M"); }

    Channel channel;
};

constexpr const char* kChannel = "24/7 13 REASONS WHY";

TEST_F(ChannelPanel, WhatIsOnNowAndNext) {
    start_on(kChannel, true);
    const GuideIndex& index = app().guide_index;
    const NowNext on = now_next(index, app().guide, channel.id);
    // Both are dereferenced below, so the test has to stop here if either is missing.
    ASSERT_TRUE(on.now && on.next);
    EXPECT_TRUE(shows(kChannel)) << all_texts();
    EXPECT_TRUE(shows(channel_category_name(app().library.categories, channel)));
    // Pins the category name to a fixed text. The check before it takes its expectation from the
    // same function and would also pass if that function returned a wrong name that the panel
    // shows.
    EXPECT_EQ(channel_category_name(app().library.categories, channel), "24/7");
    EXPECT_TRUE(shows("Now: " + hh_mm(on.now->start) + "–" + hh_mm(on.now->stop))) << all_texts();
    EXPECT_TRUE(shows(on.now->title));
    EXPECT_TRUE(shows_spaced("Next: " + hh_mm(on.next->start) + "  " + on.next->title)) << all_texts();
    for (const char* button : {"Play", "Favorite", "Record", "Timer recording…", "Record next programme"}) {
        EXPECT_TRUE(shows(button)) << button << ": " << all_texts();
    }
}

TEST_F(ChannelPanel, NoGuideData) {
    start_on(kChannel, false);
    EXPECT_TRUE(shows(std::string(kChannel) + ": No guide data")) << all_texts();
    // With no following programme there is nothing to announce and nothing to record, so the line
    // and its button are both absent.
    EXPECT_FALSE(shows_part("Next:"));
    EXPECT_FALSE(shows("Record next programme"));
}

TEST_F(ChannelPanel, OnlyALaterProgramme) {
    start_on(kChannel, true, true);
    // The headline depends on the programme that is on now, the "Next" line and its button on the
    // following one. A gap before a later programme therefore shows "No guide data" together with
    // a usable record button.
    EXPECT_TRUE(shows(std::string(kChannel) + ": No guide data")) << all_texts();
    EXPECT_TRUE(shows_part("Next: "));
    EXPECT_TRUE(shows("Record next programme"));
}

TEST_F(ChannelPanel, FavouriteTogglesAndSavesTheLibrary) {
    start_on(kChannel, false);
    ASSERT_TRUE(window.click("Favorite")) << all_texts();
    // The favourite is compared in full with what load_library returns, so the click must have
    // saved it and not just changed the list in memory.
    const Favorite wanted{channel.provider_id, ContentKind::Live, channel.external_id, channel.name, channel.stream_url};
    EXPECT_EQ(load_library().favorites, std::vector<Favorite>{wanted});
    EXPECT_TRUE(shows("Favorited")) << all_texts();
    ASSERT_TRUE(window.click("Favorited"));
    EXPECT_TRUE(load_library().favorites.empty());
    EXPECT_TRUE(shows("Favorite"));

    // A save that fails says so on the status line; the change stays in memory.
    block_data_folder();
    ASSERT_TRUE(window.click("Favorite"));
    EXPECT_EQ(app().library.favorites.size(), 1u);
    // Compares the beginning alone, since the text after it gives the reason for the failure.
    EXPECT_TRUE(app().status.starts_with("Could not save: ")) << app().status;
    EXPECT_TRUE(shows_part("Could not save: ")) << all_texts();
}

TEST_F(ChannelPanel, PlayStartsThePlayerAtOnce) {
    start_on(kChannel, false);
    ASSERT_TRUE(window.click("Play"));
    // The address has to be the player's one and only argument.
    EXPECT_EQ(player_arguments(), std::vector<std::string>{channel.stream_url});
    EXPECT_EQ(app().status, std::string("Opening ") + kChannel + "…");
}

TEST_F(ChannelPanel, RecordAsksForTheWindowAndStopForTheConfirmation) {
    start_on(kChannel, true);
    {
        // Settings in the shared state are changed under its mutex. The braces end the lock before
        // the click, so that handling the click does not meet a mutex still held by the test.
        std::lock_guard lock(app().shared->mutex);
        app().shared->settings.default_duration_minutes = 90;
    }
    ASSERT_TRUE(window.click("Record"));
    ASSERT_TRUE(app().record_dialog);
    EXPECT_EQ(app().record_dialog->channel_id, channel.id);
    // 90 is one of the lengths record_now_minutes keeps, so the default from the settings arrives
    // unchanged.
    EXPECT_EQ(app().record_dialog->minutes, 90u);
    EXPECT_TRUE(shows("1½ hours")) << "the Record window opened with that length: " << all_texts();
    ASSERT_TRUE(window.click("  Cancel  "));
    // Closing the window empties the optional, and the next part starts from the bare panel.
    EXPECT_FALSE(app().record_dialog);

    // While the channel records the button stops it instead (after a confirmation).
    {
        std::lock_guard lock(app().shared->mutex);
        // An entry in the shared list is enough for the panel to treat the channel as recording;
        // no recorder is started. The planned end of 21:05 is where "9:05 PM" on the button comes
        // from.
        ActiveRecording r;
        r.channel_id = channel.id;
        r.channel_name = channel.name;
        r.planned_end = local(2030, 6, 1, 21, 5);
        app().shared->recordings.push_back(std::move(r));
    }
    // The entry was added between frames, so one has to be drawn before the button can change.
    window.run_frame();
    EXPECT_FALSE(shows("Record")) << all_texts();
    ASSERT_TRUE(window.click("Stop Recording (9:05 PM)")) << all_texts();
    // The click asks first: it stores the channel's id and name, and the question on screen is
    // built with that name.
    ASSERT_TRUE(app().stop_confirm);
    EXPECT_EQ(app().stop_confirm->channel_id, channel.id);
    EXPECT_EQ(app().stop_confirm->channel_name, channel.name);
    EXPECT_TRUE(shows(std::string("Stop recording ") + kChannel + "?")) << all_texts();
}

TEST_F(ChannelPanel, TimerButtonsOpenTheFormOnTimersAndTheChannelsTimersAreListed) {
    start_on(kChannel, true);
    const NowNext on = now_next(app().guide_index, app().guide, channel.id);
    ASSERT_TRUE(on.next);

    ASSERT_TRUE(window.click("Timer recording…"));
    EXPECT_EQ(app().page, Page::Timers);
    EXPECT_EQ(app().timer_form.channel, channel.id);
    // This button passes the channel alone. The other one below also brings the next programme's
    // title and start into the form.
    EXPECT_EQ(app().timer_form.title, "");

    // The click moved to Timers. The panel has to be back on screen, with a frame drawn, before
    // its next button can be clicked.
    app().page = Page::LiveTv;
    window.run_frame();
    ASSERT_TRUE(window.click("Record next programme"));
    EXPECT_EQ(app().page, Page::Timers);
    const TimerForm& form = app().timer_form;
    EXPECT_EQ(form.channel, channel.id);
    EXPECT_EQ(form.title, on.next->title);
    EXPECT_EQ(form.minutes, 30u);
    const LocalDateTime start = local_from_unix(on.next->start);
    // Compares minutes since midnight, for example 20 * 60 + 15 = 1215 for 20:15. Subtracting the
    // day leaves the time of day, and the cast drops any seconds, which the form's two fields
    // cannot hold.
    EXPECT_EQ(form.hour * 60 + form.minute,
              static_cast<std::uint32_t>(
                  std::chrono::duration_cast<std::chrono::minutes>(start.whole_seconds() - start.day()).count()));

    // Timers of the channel's address: the scheduled, enabled ones are listed under the buttons.
    app().page = Page::LiveTv;
    {
        std::lock_guard lock(app().shared->mutex);
        // Both timers carry the channel's address, but the second is Done and must not be listed.
        // The helper leaves their channel id at 1, as the address ties them to the panel.
        app().shared->timers.timers = {timer(channel.stream_url, true, TimerStatus::Scheduled, local(2030, 3, 14, 20, 15), 60),
                                       timer(channel.stream_url, true, TimerStatus::Done, local(2030, 3, 13, 20, 15), 60)};
    }
    window.run_frames(2);  // the panel's area grows to its new content in the next frame
    EXPECT_TRUE(shows("Timers for this channel")) << all_texts();
    EXPECT_TRUE(shows_spaced("⏰ Thu 14 Mar 20:15  1 hour")) << all_texts();
}

}  // namespace
}  // namespace morvane

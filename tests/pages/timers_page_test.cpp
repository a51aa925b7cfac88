// The Timers page in headless frames of the real shell: picking a channel, setting the start and
// adding timers; switching, deleting, removing and clearing timers with timers.json written each
// time; stopping a running recording of a stand-in FFmpeg; and a failed save on the status line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <mutex>

#include "app/headless_shell_support.hpp"
#include "model/local_time.hpp"
#include "model/settings_io.hpp"
#include "model/timers_io.hpp"
#include "recorder/recording.hpp"
#include "recorder/scheduler.hpp"
#include "support/wait.hpp"
#include "timers_test_support.hpp"

namespace morvane {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The driver finds a button by its text, so this must match the page's label to the character: 7
// March 2025 gives "2025-03-07 📆", with month and day padded to two digits.
std::string date_button(const year_month_day& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u 📆", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

// Counts from today's local midnight, so in_days(2, 20) is 20:00 the day after tomorrow and
// negative days lie in the past. The clock is read on each call, so a value isn't tied to a fixed
// date.
LocalDateTime in_days(int days, int hour, int minute = 0) {
    const auto today = local_now().day();
    return LocalDateTime(today + std::chrono::days(days)) + hours(hour) + minutes(minute);
}

class TimersPage : public test::HeadlessShellTest {
protected:
    // An App on the Timers page with three channels.
    App timers_app() {
        App a = fresh_app();
        // The tests lean on these ids and names: form.channel is compared with the id, and a
        // search for "e" has to match the first two names but not "ZDF".
        a.library.channels = {test::channel(1, 1, "Arte"), test::channel(2, 1, "Das Erste"),
                              test::channel(3, 1, "ZDF")};
        a.page = Page::Timers;
        return a;
    }
    // The same with timers in the shared list.
    App timers_app(std::vector<Timer> timers) {
        App a = timers_app();
        // Keeps ids given out later clear of the small ones the tests pass in. The list is filled
        // in memory only, so what a test later reads with load_timers() comes from a save made
        // after this.
        a.shared->timers.next_id = 100;
        a.shared->timers.timers = std::move(timers);
        return a;
    }
    // Returns a copy made under the lock, so a test can index and compare it without holding the
    // mutex. It is a snapshot: call again after each click.
    TimerList shared_timers() {
        std::lock_guard lock(app().shared->mutex);
        return app().shared->timers;
    }
    // Double-clicks a number field into text entry, replaces its text by the value and confirms it.
    void enter_number(std::string_view field, std::string_view value) {
        // A failed ASSERT leaves only this helper, not the test that called it; the caller's own
        // check of the form value then fails as well.
        ASSERT_TRUE(window.double_click(field)) << all_texts();
        // End puts the cursor behind the last digit wherever the double click left it, so the ten
        // Backspaces empty a field of up to ten characters, well over the two digits used here.
        window.press_key(toolkit::Key::End);
        for (int i = 0; i < 10; ++i) window.press_key(toolkit::Key::Backspace);
        window.type_text(value);
        window.press_key(toolkit::Key::Enter);
    }
};

TEST_F(TimersPage, EmptyStateTexts) {
    // Starts from fresh_app() instead of timers_app(), because the "No channels yet" hint needs a
    // library without channels.
    App a = fresh_app();
    a.page = Page::Timers;
    start(std::move(a));
    for (const char* text : {"Timer Recordings", "New timer", "No channel chosen yet", "No channels yet — add a provider first.",
                             "Recording now", "Nothing is recording.", "Scheduled",
                             "No timers yet. Pick a channel and a time on the left, or use “Record this programme” in the Guide.",
                             "Finished", "Nothing yet.", "⏰", "Add timer"}) {
        EXPECT_TRUE(shows(text)) << text << ": " << all_texts();
    }
    EXPECT_TRUE(shows_part("FFmpeg: ")) << all_texts();
}

TEST_F(TimersPage, PickAChannelSetTheStartAndAddATimerThenTheSameAgain) {
    start(timers_app());
    // A reference into the running App, so the checks below see what the page has just changed
    // without fetching the form again.
    TimerForm& form = app().timer_form;
    EXPECT_TRUE(shows("No channel chosen yet"));

    ASSERT_TRUE(window.type_into("timer_channel_search", "e")) << all_texts();
    EXPECT_TRUE(shows("Arte"));
    EXPECT_TRUE(shows("Das Erste"));
    EXPECT_FALSE(shows("ZDF")) << "the picker follows the search";
    ASSERT_TRUE(window.click("Das Erste"));
    EXPECT_EQ(form.channel, 2u);
    EXPECT_EQ(form.channel_search, "e") << "the search stays as typed";
    // The click has changed the form, but the chosen line is drawn from the new value only in a
    // further frame.
    window.run_frame();
    EXPECT_TRUE(shows("✔ Das Erste")) << all_texts();

    // Next month's 15th at 20:30 through the calendar and the two fields.
    const year_month_day shown = form.date;
    ASSERT_TRUE(window.click(date_button(shown))) << all_texts();
    // One step forward and the 15th, a day that exists in every month, give a start at least two
    // weeks ahead whatever day the test runs on.
    ASSERT_TRUE(window.click(">")) << all_texts();
    ASSERT_TRUE(window.click("15")) << all_texts();
    // Adding months to a year_month carries into the year, so from December this expects January
    // of the next year.
    const year_month ym = year_month(shown.year(), shown.month()) + months(1);
    EXPECT_EQ(form.date, ym / day{15});
    // Three values for one field: 25 is above the range and becomes 23, 7 shows the padding to
    // "07", and 20 is the hour the rest of the test uses.
    enter_number("timer_hour", "25");
    EXPECT_EQ(form.hour, 23u) << "a typed value is pulled back into range";
    enter_number("timer_hour", "7");
    EXPECT_EQ(form.hour, 7u);
    EXPECT_TRUE(shows("07")) << all_texts();
    enter_number("timer_hour", "20");
    enter_number("timer_minute", "30");
    EXPECT_EQ(form.minute, 30u);
    // 20:30 plus 90 minutes is 22:00, the end time expected in the summary line below.
    ASSERT_TRUE(window.click("1½ h"));
    EXPECT_EQ(form.minutes, 90u);
    const LocalDateTime start = LocalDateTime(local_days(ym / day{15})) + 20h + 30min;
    EXPECT_TRUE(shows(format_local(start, "%a %d %b %H:%M") + " → ends 22:00")) << all_texts();
    // The closed drop-down is found by its current value, so this click opens it and the next one
    // picks from the list.
    ASSERT_TRUE(window.click("Once")) << all_texts();  // the repeat drop-down
    ASSERT_TRUE(window.click("Every week")) << all_texts();
    EXPECT_EQ(form.repeat, Repeat::Weekly);
    ASSERT_TRUE(window.type_into("timer_title", "Tatort"));
    EXPECT_EQ(form.title, "Tatort");

    // A copy, unlike form itself: the click below changes the form, and comparing the reference
    // with itself would prove nothing.
    const TimerForm before = form;
    ASSERT_TRUE(window.click("Add timer")) << all_texts();
    EXPECT_TRUE(form.message_ok) << form.message;
    EXPECT_EQ(form.message, "Timer added: Das Erste on " + format_local(start, "%A %d %B at %H:%M") + ".");
    EXPECT_EQ(app().status, form.message) << "the status line shows the same text";
    // Only the title is emptied after a successful add. Channel, date, length and repeat stay,
    // which is what lets the second click further down ask for the same time again.
    EXPECT_TRUE(form.title.empty());
    EXPECT_EQ(form.channel, before.channel);
    EXPECT_EQ(form.date, before.date);
    EXPECT_EQ(form.minutes, before.minutes);
    EXPECT_EQ(form.repeat, before.repeat);
    EXPECT_TRUE(shows(form.message)) << all_texts();
    // Read back from the file, so this proves the save and not just the list in memory.
    const TimerList stored = load_timers();
    ASSERT_EQ(stored.timers.size(), 1u);
    EXPECT_EQ(stored.timers[0].start, start);
    EXPECT_EQ(stored.timers[0].title, "Tatort");
    EXPECT_EQ(stored.timers[0].repeat, Repeat::Weekly);
    // The When cell's two blanks before the time part it into two texts for the driver.
    EXPECT_TRUE(shows(format_local(start, "%a %d %b")) && shows("20:30")) << "listed under Scheduled: " << all_texts();
    EXPECT_TRUE(shows("Das Erste – Tatort")) << all_texts();

    // The same fields again: add_timer runs again and reports the overlap; only the message changes.
    const std::string status = app().status;
    ASSERT_TRUE(window.click("Add timer"));
    // The title is empty by now, yet the add is still refused: channel and time decide the
    // overlap. A refusal leaves both the earlier status text and the single stored timer as they
    // were.
    EXPECT_FALSE(form.message_ok);
    EXPECT_EQ(form.message, "This overlaps another timer on Das Erste at " + format_local(start, "%a %d %b %H:%M") +
                                ". A channel can only be recorded once at a time.");
    EXPECT_EQ(app().status, status);
    EXPECT_EQ(load_timers().timers.size(), 1u);
    EXPECT_TRUE(shows_part("This overlaps another timer on Das Erste")) << all_texts();
}

// A pick must not move "⏰  Add timer" under the pointer: neither the chosen line (a 15-point
// name, one too long for the column) nor the picker changes height.
TEST_F(TimersPage, PickingAChannelMovesNothingBelowThePicker) {
    App a = timers_app();
    const std::string long_name = "Channel with a very long name that does not fit in the form column at all, not even close";
    // Added right after the three short names so that its row comes directly below ZDF, where the
    // computed click further down expects it.
    a.library.channels.push_back(test::channel(4, 1, long_name));
    // Ids 5 to 39 make the list longer than the picker, so that it has something to scroll.
    for (std::uint64_t id = 5; id < 40; ++id) a.library.channels.push_back(test::channel(id, 1, "Channel " + std::to_string(id)));
    start(std::move(a));
    // Measured before any pick. Each later check compares with these first positions and not with
    // the previous pick, so small shifts can't add up unnoticed.
    const auto add_before = window.find("Add timer");
    const auto title_before = window.find("Title (optional)");
    ASSERT_TRUE(add_before && title_before) << all_texts();

    const auto check = [&](const std::string& what) {
        // Without a channel in the form the click missed, and unmoved positions would then pass
        // for the wrong reason.
        ASSERT_TRUE(app().timer_form.channel) << what;
        window.run_frames(3);  // a scroll area that changed its height has settled
        const auto add_after = window.find("Add timer");
        const auto title_after = window.find("Title (optional)");
        ASSERT_TRUE(add_after && title_after) << what << ": " << all_texts();
        EXPECT_EQ(add_after->min_y, add_before->min_y) << "after picking " << what;
        EXPECT_EQ(title_after->min_y, title_before->min_y) << "after picking " << what;
    };
    ASSERT_TRUE(window.click("Das Erste"));
    check("Das Erste");
    // The long name is cut at the picker's edge: its row is the one below ZDF.
    const auto second = window.find("Das Erste"), third = window.find("ZDF");
    ASSERT_TRUE(second && third);
    // The distance between the tops of two neighbouring rows is the row height. With tops at 100
    // and 120 and ZDF centred on 128, the click lands at 148, in the middle of the next row.
    window.click_at(third->min_x + 10.0f, third->center_y() + (third->min_y - second->min_y));
    EXPECT_EQ(app().timer_form.channel, 4u);
    check("the long name");
    EXPECT_TRUE(shows_part("✔ Channel with a very long name")) << all_texts();
    // The wheel acts on what lies under the pointer, so it is turned over ZDF's place inside the
    // picker to bring "Channel 9" into view.
    window.wheel_at(third->center_x(), third->center_y(), -1.0f);
    ASSERT_TRUE(window.click("Channel 9")) << all_texts();
    check("Channel 9");
    EXPECT_TRUE(shows("✔ Channel 9")) << all_texts();
}

TEST_F(TimersPage, ThePickerEndsWithTheHintBelowItsThreeHundredRows) {
    App a = timers_app();
    a.library.channels.clear();
    for (int i = 0; i < 400; ++i) {
        char name[32];
        // The padded number makes order by name and order by number agree. The id is one more than
        // the number in the name, so "Channel 299" has id 300.
        std::snprintf(name, sizeof name, "Channel %03d", i);
        a.library.channels.push_back(test::channel(static_cast<std::uint64_t>(i + 1), 1, name));
    }
    start(std::move(a));
    EXPECT_TRUE(shows("Channel 000"));
    EXPECT_FALSE(shows("…keep typing to narrow the list")) << "below the visible rows";
    const auto first = window.find("Channel 000");
    ASSERT_TRUE(first);
    // Far more turns than the list needs, so it ends at the bottom whatever the row height; the
    // first row only supplies a point inside the picker.
    window.wheel_at(first->center_x(), first->center_y(), -200.0f);
    window.run_frame();
    EXPECT_TRUE(shows("…keep typing to narrow the list")) << all_texts();
    // Rows 000 to 299 are the three hundred that are listed. "Channel 300" is in the library but
    // gets no row.
    EXPECT_TRUE(shows("Channel 299")) << all_texts();
    EXPECT_FALSE(shows("Channel 300"));
    ASSERT_TRUE(window.click("Channel 299"));
    EXPECT_EQ(app().timer_form.channel, 300u);
}

TEST_F(TimersPage, NowTakesTheCurrentTimeWithoutAddingMinutes) {
    App a = timers_app();
    // A date long past, so the button has to set the date too and not only the hour and minute.
    a.timer_form.date = year{2001} / 1 / 1;
    start(std::move(a));
    // The form holds no seconds, so the clock is cut to the minute. It is read before and after
    // the click because the minute may turn in between: at 12:59:59 either 12:59 or 13:00 is
    // right.
    const LocalDateTime before = LocalDateTime(floor<minutes>(local_now().whole_seconds()));
    ASSERT_TRUE(window.click(" Now "));
    const LocalDateTime after = LocalDateTime(floor<minutes>(local_now().whole_seconds()));
    const TimerForm& form = app().timer_form;
    const LocalDateTime set = LocalDateTime(local_days(form.date)) + hours(form.hour) + minutes(form.minute);
    EXPECT_TRUE(set == before || set == after) << format_local(set, "%F %T");
}

TEST_F(TimersPage, ToggleAndDeleteAScheduledTimerSaveEachTime) {
    start(timers_app({test::scheduled_timer(1, in_days(2, 20)), test::scheduled_timer(2, in_days(3, 20))}));
    ASSERT_TRUE(window.click("timer 1 on")) << all_texts();
    // Each change is checked twice, in the shared list and in the file, since either could be
    // updated without the other.
    EXPECT_FALSE(shared_timers().timers[0].enabled);
    EXPECT_FALSE(load_timers().timers[0].enabled);
    window.run_frame();
    // The label keeps its "on" in both states, which is why the same text finds the box again for
    // the second click.
    EXPECT_TRUE(window.find("timer 1 on")) << "a switched-off timer stays in the table";
    ASSERT_TRUE(window.click("timer 1 on"));
    EXPECT_TRUE(shared_timers().timers[0].enabled);
    EXPECT_TRUE(load_timers().timers[0].enabled);

    ASSERT_TRUE(window.click("delete timer 2")) << all_texts();
    EXPECT_EQ(shared_timers().timers.size(), 1u);
    EXPECT_EQ(load_timers(), shared_timers());
    window.run_frame();
    EXPECT_FALSE(window.find("delete timer 2"));
}

TEST_F(TimersPage, FinishedTimersAreRemovedAndClearedButScheduledAndRecordingStay) {
    // One timer in each state. The recording one starts at today's midnight, so its start is never
    // in the future, whatever the hour of the run.
    std::vector<Timer> timers{test::scheduled_timer(1, in_days(1, 20)),
                              test::scheduled_timer(2, in_days(0, 0), TimerStatus::Recording),
                              test::scheduled_timer(3, in_days(-1, 20), TimerStatus::Done),
                              test::scheduled_timer(4, in_days(-2, 20), TimerStatus::Missed),
                              test::scheduled_timer(5, in_days(-3, 20), TimerStatus::Failed)};
    // Indexes count from 0 and ids from 1: timers[2] is the Done timer with id 3, timers[4] the
    // Failed one with id 5.
    timers[2].message = "Finished.";
    timers[2].last_file = "/videos/done.ts";
    timers[4].title = "Big match";
    start(timers_app(std::move(timers)));
    for (const char* text : {"Recording", "Done", "Missed", "Failed", "Finished.", "/videos/done.ts",
                             "News 24 – Big match"}) {
        EXPECT_TRUE(shows(text)) << text << ": " << all_texts();
    }
    EXPECT_FALSE(window.find("remove timer 2")) << "a recording timer has no remove button";
    ASSERT_TRUE(window.click("remove timer 4"));
    EXPECT_EQ(load_timers().timers.size(), 4u);

    ASSERT_TRUE(window.click(" Clear finished "));
    const TimerList stored = load_timers();
    // Five timers less the one removed above, less the Done and Failed ones cleared here, leave
    // ids 1 and 2 in their old order. ASSERT, because the next lines index the list.
    ASSERT_EQ(stored.timers.size(), 2u);
    EXPECT_EQ(stored.timers[0].status, TimerStatus::Scheduled);
    EXPECT_EQ(stored.timers[1].status, TimerStatus::Recording);
    EXPECT_EQ(shared_timers(), stored);
    window.run_frame();
    EXPECT_FALSE(shows("Done"));
    EXPECT_TRUE(shows("Recording")) << all_texts();
}

TEST_F(TimersPage, StopARunningRecordingUntilTheSchedulerReapsIt) {
    const std::filesystem::path bin = root / "bin";
    test::write_recording_ffmpeg(bin);
    setenv("PATH", bin.c_str(), 1);
    App a = timers_app();
    a.shared->settings.recording_folder = (root / "recordings").string();
    std::shared_ptr<Process> process;
    {
        RecorderShared& shared = *a.shared;
        std::lock_guard lock(shared.mutex);
        // Called with the mutex held, because it adds to the shared list of recordings.
        Result<std::string> started = start_recording(shared.recordings, 3, "ZDF", "http://example.invalid/zdf", 600,
                                                      "heute", shared.settings.recording_folder, std::nullopt);
        ASSERT_TRUE(started) << started.error();
        // This shared pointer outlives the entry in the list, so the test can still ask about the
        // process after Stop.
        process = shared.recordings[0].process;
    }
    // Copied out before start() takes the App by move; afterwards the shared state is reached
    // through app().
    const std::string path = [&] {
        std::lock_guard lock(a.shared->mutex);
        return a.shared->recordings[0].path;
    }();
    start(std::move(a));
    EXPECT_TRUE(shows("ZDF – heute")) << all_texts();
    EXPECT_TRUE(shows(path)) << all_texts();
    ASSERT_TRUE(test::wait_until(
        [&] {
            std::error_code ec;
            // On failure, as when the file isn't there yet, file_size returns the largest value,
            // which is also above 0; the test of ec is what rules that out.
            return std::filesystem::file_size(path, ec) > 0 && !ec;
        },
        10s));

    ASSERT_TRUE(window.click(" ■ Stop ")) << all_texts();
    {
        std::lock_guard lock(app().shared->mutex);
        ASSERT_EQ(app().shared->recordings.size(), 1u);
        // Stop only marks the entry and ends the process. Taking the entry out of the list is left
        // to scheduler_pass.
        EXPECT_TRUE(app().shared->recordings[0].stopping);
    }
    EXPECT_TRUE(test::wait_until([&] { return process->try_wait().has_value(); }, 10s)) << "the stand-in was killed";
    window.run_frame();
    EXPECT_TRUE(shows("ZDF – heute")) << "the row stays until the scheduler's next pass";

    // A pass reaps a recording only once its error reader has read to the end, which may come a
    // little after the process is gone.
    EXPECT_TRUE(test::wait_until(
        [&] {
            // The pass runs before the lock is taken, and the lock is then held only to look at
            // the list. The lambda repeats both until the entry is gone.
            scheduler_pass(*app().shared, local_now());
            std::lock_guard lock(app().shared->mutex);
            return app().shared->recordings.empty();
        },
        10s));
    window.run_frames(2);
    EXPECT_TRUE(shows("Nothing is recording.")) << all_texts();
    EXPECT_EQ(app().status, "Recording of ZDF saved: " + path);
}

TEST_F(TimersPage, AddTimerWithAnUnwritableDataFolderSaysTheTimerWasNotSaved) {
    App a = timers_app();
    a.timer_form.channel = 2;
    a.timer_form.title = "Tatort";
    // Two days ahead, so the add can't be turned down for its start and the save is the step that
    // fails.
    set_timer_form_start(a.timer_form, in_days(2, 20));
    start(std::move(a));
    // Blocked only after start(), so that the shell comes up with a folder it can write to.
    block_data_folder();
    ASSERT_TRUE(window.click("Add timer")) << all_texts();
    TimerForm& form = app().timer_form;
    EXPECT_FALSE(form.message_ok) << "red, as the other save failures";
    EXPECT_TRUE(form.message.starts_with("Could not save: ")) << form.message;
    EXPECT_EQ(form.title, "Tatort") << "the form stays as it was, to try again";
    window.run_frame();
    EXPECT_TRUE(shows_part(form.message)) << all_texts();
    EXPECT_FALSE(shows_part("Timer added")) << all_texts();
    EXPECT_TRUE(app().status.starts_with("Could not save: ")) << app().status;
    // The add itself has succeeded and only the write failed: the list holds the timer although
    // the form reports an error.
    EXPECT_EQ(shared_timers().timers.size(), 1u) << "the timer stays in memory and runs while the program does";
}

TEST_F(TimersPage, AFailedSaveIsShownOnTheStatusLine) {
    start(timers_app({test::scheduled_timer(1, in_days(2, 20))}));
    block_data_folder();
    ASSERT_TRUE(window.click("timer 1 on"));
    // A failed write doesn't undo the switch, so memory and file differ from here on.
    EXPECT_FALSE(shared_timers().timers[0].enabled) << "the change stays in memory";
    EXPECT_TRUE(app().status.starts_with("Could not save: ")) << app().status;
    window.run_frame();
    EXPECT_TRUE(shows_part(app().status)) << all_texts();
}

TEST_F(TimersPage, OpenRecordingsFolderCreatesAndOpensTheDefaultFolderWhenBlank) {
    const std::filesystem::path bin = root / "bin";
    std::filesystem::create_directories(bin);
    test::write_script(bin / "xdg-open", test::list_arguments_to(root / "opened"));
    setenv("PATH", bin.c_str(), 1);
    App a = timers_app();
    // Two blanks instead of an empty text: a folder made of spaces only has to count as not set.
    a.shared->settings.recording_folder = "  ";
    start(std::move(a));
    ASSERT_TRUE(window.click(" Open recordings folder "));
    const std::filesystem::path folder = std::filesystem::absolute(default_settings().recording_folder);
    // The opener runs as a process of its own, so its file may appear some time after the click.
    ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(root / "opened"); }, 10s));
    // Exactly one line is expected: the folder has to arrive as a single argument, in absolute
    // form.
    EXPECT_EQ(test::read_lines(root / "opened"), std::vector<std::string>{folder.string()});
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace morvane

/*
 * Calls scheduler_pass by hand with chosen clock values, then compares the timers, the queued
 * messages, the running recordings and the saved file. No scheduler thread runs here, so time
 * moves when a test says so. Across the cases a pass reaps ended recordings, settles timers left
 * in Recording, moves repeating ones, starts what is due and saves if something changed, which is
 * also what it returns. Tests that lock the shared mutex release it before the next pass. The
 * outcome of a recording depends on the stub's bytes, error lines and exit code, and on the time
 * handed to the pass.
 */
#include "recorder/scheduler.hpp"

#include "model/local_time.hpp"
#include "model/timers_io.hpp"
#include "recorder/ffmpeg.hpp"
#include "recorder/recording.hpp"
#include "recorder_test_support.hpp"

namespace morvane {
namespace {

using namespace test;

// Builds a 60-minute timer with 2 early and 5 late minutes. With a start of 20:00 its window runs
// from 19:58 to 21:05, and many expected values below rest on that. The channel id is 10 plus the
// timer id, so timer 1 records channel 11.
Timer make_timer(std::uint64_t id, Repeat repeat, LocalDateTime start, TimerStatus status = TimerStatus::Scheduled,
                 bool enabled = true, std::string title = "Evening") {
    Timer t;
    t.id = id;
    t.channel_id = 10 + id;
    t.channel_name = "News";
    t.stream_url = "http://h/live/u/p/" + std::to_string(id) + ".ts";
    t.title = std::move(title);
    t.start = start;
    t.minutes = 60;
    t.repeat = repeat;
    t.pad_before = 2;
    t.pad_after = 5;
    t.enabled = enabled;
    t.status = status;
    return t;
}

class Scheduler : public RecorderTest {
protected:
    // Whether this file exists tells the tests whether a pass has saved; SetUp points the data
    // folder here.
    fs::path timers_file() const { return dir() / "data" / "timers.json"; }
    std::string seconds_arg() const {
        auto args = read_lines(args_file());
        // Index 7 is the value after "-t" in the argument list. A shorter list gives an empty
        // string instead of a read past its end.
        return args.size() > 7 ? args[7] : std::string();
    }
};

// ---- reaping ----------------------------------------------------------------------------

TEST_F(Scheduler, ReapTable) {
    // Two recordings go through the same outcome in each case, one for a Once timer and one for a
    // Daily timer, because the result is written into them differently.
    struct Case {
        const char* shows;
        StubFfmpeg stub;
        bool stop;
        LocalDateTime reaped_at;  // the planned end is 21:05:00
        std::string message;
        bool success;
    };
    const auto end = local(2024, 5, 1, 21, 5);
    // With data in the file the clock decides and the exit code does not: exit 1 at 21:04:40 is
    // "Finished.", while exit 0 at 20:03 is "Ended early". The tolerance before the planned end
    // lies between 20 and 40 seconds. A requested stop with data is a success at whatever time it
    // comes. Without data the run has failed, and the message is the error tail if there is one.
    const Case cases[] = {
        {"non-zero exit 20 s before the end with data", {100, {"boom"}, 0, 1}, false, end - 20s, "Finished.", true},
        {"non-zero exit 40 s before the end", {100, {"boom"}, 0, 1}, false, end - 40s, "Ended early: boom", true},
        {"exit 0 long before the end is still early", {100, {}, 0, 0}, false, local(2024, 5, 1, 20, 3), "Ended early: the stream stopped", true},
        {"exit 0 at the end", {100, {"late warning"}, 0, 0}, false, end, "Finished.", true},
        {"stopped with data", {100, {}, 30, 0}, true, local(2024, 5, 1, 20, 10), "Stopped early.", true},
        {"stopped before any data, with a tail", {0, {"Connection refused"}, 30, 0}, true, local(2024, 5, 1, 20, 10), "Connection refused", false},
        {"stopped before any data, no tail", {0, {}, 30, 0}, true, local(2024, 5, 1, 20, 10), "Nothing was recorded (the stream could not be read).", false},
        {"nothing recorded, with a tail", {0, {"Server returned 403 Forbidden"}, 0, 1}, false, end, "Server returned 403 Forbidden", false},
        {"nothing recorded, exit 0", {0, {}, 0, 0}, false, end, "Nothing was recorded (the stream could not be read).", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        write_ffmpeg(c.stub);
        // The cases share one folder. Marks left by the previous stubs would let wait_ready return
        // at once.
        reset_ready();
        RecorderShared shared;
        shared.settings.recording_folder = (dir() / "rec").string();
        // A Once timer stays in Recording while its run is going on, so this is the state a pass
        // finds at the end of it.
        shared.timers.timers.push_back(make_timer(1, Repeat::Once, local(2024, 5, 1, 20, 0), TimerStatus::Recording));
        // The next start is a day after the reap times, so the pass under test has no reason to
        // start this timer.
        shared.timers.timers.push_back(make_timer(2, Repeat::Daily, local(2024, 5, 2, 20, 0)));
        std::string path;
        {
            std::lock_guard lock(shared.mutex);
            auto r = start_recording_at(shared.recordings, 11, "News", "http://h/x.ts", 3900, "Evening",
                                        shared.settings.recording_folder, 1, local(2024, 5, 1, 20, 0));
            ASSERT_TRUE(r.ok()) << r.error();
            // Taken from the result rather than built here: files saved by earlier cases are still
            // in the folder, so later ones get numbered names.
            path = *r;
            // A repeating timer's run: its timer has moved on.
            auto r2 = start_recording_at(shared.recordings, 12, "Sport", "http://h/y.ts", 3900, "", shared.settings.recording_folder,
                                         2, local(2024, 5, 1, 20, 0));
            ASSERT_TRUE(r2.ok()) << r2.error();
            if (c.stop) {
                // Both stubs must have written before they are killed. An earlier kill could lose
                // the bytes or the error line and turn the case into a different one.
                wait_ready(2);
                for (auto& rec : shared.recordings) stop_recording(rec);
            }
        }
        // The error readers must be done as well, since a pass leaves a recording for later while
        // its reader is still busy.
        wait_all_ended(shared);
        // A file left by the previous case would satisfy the check for a save below. Removing a
        // file that does not exist is no error, so the first case passes here too.
        fs::remove(timers_file());
        EXPECT_TRUE(scheduler_pass(shared, c.reaped_at));
        std::lock_guard lock(shared.mutex);
        EXPECT_TRUE(shared.recordings.empty());
        const Timer& once = shared.timers.timers[0];
        EXPECT_EQ(once.status, c.success ? TimerStatus::Done : TimerStatus::Failed);
        EXPECT_EQ(once.message, c.message);
        EXPECT_EQ(once.last_file, path);
        const Timer& daily = shared.timers.timers[1];
        // A failed run does not stop a repeating timer: it stays Scheduled and the outcome goes
        // into its message.
        EXPECT_EQ(daily.status, TimerStatus::Scheduled);
        EXPECT_EQ(daily.message, "Last run: " + c.message);
        ASSERT_GE(shared.messages.size(), 2u);
        // Reports follow the order of the list, so News comes before Sport.
        EXPECT_EQ(shared.messages[0], c.success ? "Recording of News saved: " + path : "Recording of News failed: " + c.message);
        EXPECT_TRUE(fs::exists(timers_file()));
        EXPECT_EQ(fs::exists(path), c.success) << "an empty reserved file is removed";
    }
}

// A recording whose process has ended but whose error reader is still at work is passed over once,
// then reaped with the line it has by then.
TEST_F(Scheduler, ReapWaitsOnePassForTheLastErrorLine) {
    struct Case {
        const char* shows;
        const char* holder;  // what keeps FFmpeg's error pipe open after it has exited
        std::string message;
    };
    const Case cases[] = {
        {"the last line arrives after the exit", "/bin/sleep 1; printf 'late line\\n' >&2", "late line"},
        {"a pipe held open is not waited for beyond one pass", "/bin/sleep 4", "early line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // The part in brackets goes on in the background after the script has exited. Its input
        // and output are redirected but its error output is inherited, and that keeps the error
        // pipe open.
        write_script(bin() / "ffmpeg", "printf 'early line\\n' >&2\n( " + std::string(c.holder) +
                                           " ) </dev/null >/dev/null &\nexit 1\n");
        RecorderShared shared;
        {
            std::lock_guard lock(shared.mutex);
            ASSERT_TRUE(start_recording_at(shared.recordings, 1, "News", "http://h/x.ts", 60, "", dir().string(),
                                           std::nullopt, local(2024, 5, 1, 20, 0))
                            .ok());
        }
        auto process = shared.recordings[0].process;
        // Waits for the process alone. wait_all_ended would also wait for the reader and so remove
        // the very state this test needs.
        ASSERT_TRUE(process->wait(std::chrono::milliseconds(20000)).ok());
        // This pass has to come while the holder still sleeps, for 1 or 4 seconds.
        scheduler_pass(shared, local(2024, 5, 1, 20, 0, 10));
        ASSERT_EQ(shared.recordings.size(), 1u) << "reaped while the reader was still reading";
        if (c.message == "late line") {
            wait_all_ended(shared);  // the reader has read the late line
        } else {
            // A second apart, as the scheduler's passes are: the reader has read the early line.
            std::this_thread::sleep_for(1s);
        }
        // The second pass reaps in both cases. In the second one the holder still has about 3
        // seconds to sleep, so the recording goes although the pipe is open.
        scheduler_pass(shared, local(2024, 5, 1, 20, 0, 11));
        EXPECT_TRUE(shared.recordings.empty());
        // The script writes nothing to its output file, so both runs count as failed and the error
        // line becomes the reason.
        EXPECT_EQ(shared.messages, std::vector<std::string>{"Recording of News failed: " + c.message});
    }
}

TEST_F(Scheduler, RecordNowOutcomeIsReportedAndSaved) {
    write_ffmpeg({100, {}, 0, 0});
    RecorderShared shared;
    {
        std::lock_guard lock(shared.mutex);
        // The missing timer id marks a recording started directly, with no timer to update when it
        // ends.
        ASSERT_TRUE(start_recording_at(shared.recordings, 3, "Film 4", "http://h/x.ts", 60, "", dir().string(), std::nullopt,
                                       local(2024, 5, 1, 20, 0))
                        .ok());
    }
    wait_all_ended(shared);
    EXPECT_TRUE(scheduler_pass(shared, local(2024, 5, 1, 20, 1)));
    EXPECT_EQ(shared.messages.size(), 1u);
    EXPECT_EQ(shared.messages[0].rfind("Recording of Film 4 saved: ", 0), 0u);
    // There are no timers in the list, yet the file is written: reaping a recording counts as a
    // change by itself.
    EXPECT_TRUE(fs::exists(timers_file()));
}

// ---- timer moves ------------------------------------------------------------------------

struct MoveCase {
    const char* shows;
    Timer timer;
    LocalDateTime now;
    // How often the same time is handed to the scheduler. Two passes are needed where the first
    // moves the timer into an open window and the second starts it.
    int passes;
    TimerStatus status;
    LocalDateTime start;
    // The expected message in the timer; the texts queued for the user are compared separately, as
    // some moves change the timer and queue nothing.
    std::string message;
    std::vector<std::string> queued;
    std::string seconds;  // FFmpeg's "-t" value when a recording started, else empty
};

TEST_F(Scheduler, TimerMoves) {
    const auto today = [](int h, int m, int s = 0) { return local(2024, 5, 1, h, m, s); };  // a Wednesday
    // The runs of 28, 29 and 30 April are all missed. One pass jumps over them together and leaves
    // a single message.
    const auto three_days_back = local(2024, 4, 28, 20, 0);
    // "-t" is the time from now to the end of the window in whole seconds. From 20:30 to 21:05
    // that is 2100; from 19:58:00.4 it is 4019.6, cut to 4019. The end itself is outside the
    // window: at exactly 21:05 a Daily timer goes on to the next day and a Once timer left in
    // Recording is over. A repeating timer takes its next start as soon as a run begins and stays
    // Scheduled, while a Once timer keeps its start and turns to Recording.
    const MoveCase cases[] = {
        {"daily, missed runs, now before today's window end", make_timer(1, Repeat::Daily, three_days_back), today(12, 0), 1,
         TimerStatus::Scheduled, today(20, 0), "Skipped a run while the app was closed.", {}, ""},
        {"daily, missed runs, now after today's window end", make_timer(1, Repeat::Daily, three_days_back), today(21, 5), 1,
         TimerStatus::Scheduled, local(2024, 5, 2, 20, 0), "Skipped a run while the app was closed.", {}, ""},
        {"daily, moved into an open window, started one pass later", make_timer(1, Repeat::Daily, three_days_back),
         today(20, 30), 2, TimerStatus::Scheduled, local(2024, 5, 2, 20, 0), "Recording until 21:05",
         {"Timer started: News \u2013 Evening"}, "2100"},
        {"daily, due at 19:58:00.4", make_timer(1, Repeat::Daily, today(20, 0)), today(19, 58) + 400ms, 1,
         TimerStatus::Scheduled, local(2024, 5, 2, 20, 0), "Recording until 21:05", {"Timer started: News \u2013 Evening"},
         "4019"},
        {"once, due", make_timer(1, Repeat::Once, today(20, 0)), today(20, 0), 1, TimerStatus::Recording, today(20, 0),
         "Recording until 21:05", {"Timer started: News \u2013 Evening"}, "3900"},
        {"weekdays, due on a Friday, moves to Monday", make_timer(1, Repeat::Weekdays, local(2024, 5, 3, 20, 0)),
         local(2024, 5, 3, 19, 59), 1, TimerStatus::Scheduled, local(2024, 5, 6, 20, 0), "Recording until 21:05",
         {"Timer started: News \u2013 Evening"}, "3960"},
        {"weekly, due", make_timer(1, Repeat::Weekly, today(20, 0)), today(20, 0), 1, TimerStatus::Scheduled,
         local(2024, 5, 8, 20, 0), "Recording until 21:05", {"Timer started: News \u2013 Evening"}, "3900"},
        {"once, window ended while closed", make_timer(1, Repeat::Once, today(18, 0)), today(19, 5), 1, TimerStatus::Missed,
         today(18, 0), "The app was not running at the time.", {"Missed timer: News \u2013 Evening"}, ""},
        {"blank title announces the channel alone", make_timer(1, Repeat::Once, today(20, 0), TimerStatus::Scheduled, true, "  "),
         today(20, 0), 1, TimerStatus::Recording, today(20, 0), "Recording until 21:05", {"Timer started: News"}, "3900"},
        {"disabled: never started", make_timer(1, Repeat::Once, today(20, 0), TimerStatus::Scheduled, false), today(20, 0), 1,
         TimerStatus::Scheduled, today(20, 0), "", {}, ""},
        {"disabled: never marked missed", make_timer(1, Repeat::Once, today(18, 0), TimerStatus::Scheduled, false),
         today(21, 0), 1, TimerStatus::Scheduled, today(18, 0), "", {}, ""},
        {"left Recording, window still open: settled and started again",
         make_timer(1, Repeat::Once, today(20, 0), TimerStatus::Recording), today(20, 30), 1, TimerStatus::Recording,
         today(20, 0), "Recording until 21:05", {"Timer started: News \u2013 Evening"}, "2100"},
        {"left Recording, window not yet open", make_timer(1, Repeat::Once, today(20, 0), TimerStatus::Recording),
         today(19, 0), 1, TimerStatus::Scheduled, today(20, 0), "", {}, ""},
        {"left Recording, window over", make_timer(1, Repeat::Once, today(20, 0), TimerStatus::Recording), today(21, 5), 1,
         TimerStatus::Done, today(20, 0), "Interrupted when the app closed.", {}, ""},
        {"disabled, left Recording: still settled",
         make_timer(1, Repeat::Once, today(20, 0), TimerStatus::Recording, false), today(22, 0), 1, TimerStatus::Done,
         today(20, 0), "Interrupted when the app closed.", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // The stub runs for 30 seconds, so a recording that was started is still in the list when
        // it is checked.
        write_ffmpeg({100, {}, 30, 0});
        // Arguments left by the previous case could be taken for this one's.
        fs::remove(args_file());
        reset_ready();
        RecorderShared shared;
        shared.settings.recording_folder = (dir() / "rec").string();
        shared.timers.timers.push_back(c.timer);
        for (int i = 0; i < c.passes; ++i) scheduler_pass(shared, c.now);
        {
            std::lock_guard lock(shared.mutex);
            const Timer& t = shared.timers.timers[0];
            EXPECT_EQ(t.status, c.status);
            EXPECT_EQ(format_local_date_time(t.start), format_local_date_time(c.start));
            EXPECT_EQ(t.message, c.message);
            EXPECT_EQ(shared.messages, c.queued);
            if (c.seconds.empty()) {
                EXPECT_TRUE(shared.recordings.empty());
                EXPECT_TRUE(t.last_file.empty());
            } else {
                ASSERT_EQ(shared.recordings.size(), 1u);
                // The path is stored in the timer at the start, while the recording is still
                // running.
                EXPECT_EQ(t.last_file, shared.recordings[0].path);
                EXPECT_EQ(shared.recordings[0].timer_id, 1u);
                // The planned end is counted from now and not from the timer's start. At
                // 19:58:00.4 with 4019 seconds it is 21:04:59.4.
                EXPECT_EQ(shared.recordings[0].planned_end, c.now + std::chrono::seconds(std::stoll(c.seconds)));
                // The stub lists its arguments before it creates its mark, so the value can be
                // read after this wait.
                wait_ready(1);
                EXPECT_EQ(seconds_arg(), c.seconds);
            }
            // Ends this case's stub so that it cannot write a mark or arguments into the next
            // case.
            stop_all_recordings(shared.recordings);
        }
    }
}

TEST_F(Scheduler, StartFailuresAreWrittenIntoTheTimerAndQueued) {
    // No FFmpeg on PATH.
    RecorderShared shared;
    // next_id holds the last id given out, so 2 fits the two timers below.
    shared.timers.next_id = 2;
    shared.timers.timers.push_back(make_timer(1, Repeat::Once, local(2024, 5, 1, 20, 0)));
    shared.timers.timers.push_back(make_timer(2, Repeat::Daily, local(2024, 5, 1, 20, 0)));
    scheduler_pass(shared, local(2024, 5, 1, 20, 0));
    EXPECT_EQ(shared.timers.timers[0].status, TimerStatus::Failed);
    EXPECT_EQ(shared.timers.timers[0].message, ffmpeg_not_found_text);
    // A repeating timer gives up the failed run and takes the next evening, and the Once timer
    // ends in Failed. Neither is due any more, so the failure is not repeated on every pass.
    EXPECT_EQ(shared.timers.timers[1].status, TimerStatus::Scheduled);
    EXPECT_EQ(shared.timers.timers[1].start, local(2024, 5, 2, 20, 0));
    EXPECT_EQ(shared.messages, (std::vector<std::string>{
                                   std::string("Timer could not start (News \u2013 Evening): ") + ffmpeg_not_found_text,
                                   std::string("Timer could not start (News \u2013 Evening): ") + ffmpeg_not_found_text}));
    // The list as written is the list in memory.
    EXPECT_EQ(load_timers(), shared.timers);
}

TEST_F(Scheduler, SecondTimerOnTheSameChannelIsRefused) {
    write_ffmpeg({100, {}, 30, 0});
    RecorderShared shared;
    shared.timers.timers.push_back(make_timer(1, Repeat::Once, local(2024, 5, 1, 20, 0)));
    Timer second = make_timer(2, Repeat::Once, local(2024, 5, 1, 20, 0), TimerStatus::Scheduled, true, "Other");
    // make_timer gave this one channel 12. With the first timer's channel both are due at the same
    // moment on one channel, and the earlier entry in the list gets it.
    second.channel_id = shared.timers.timers[0].channel_id;
    shared.timers.timers.push_back(second);
    scheduler_pass(shared, local(2024, 5, 1, 20, 0));
    std::lock_guard lock(shared.mutex);
    EXPECT_EQ(shared.recordings.size(), 1u);
    EXPECT_EQ(shared.timers.timers[1].status, TimerStatus::Failed);
    EXPECT_EQ(shared.timers.timers[1].message, "This channel is already being recorded.");
    EXPECT_EQ(shared.messages.back(), "Timer could not start (News \u2013 Other): This channel is already being recorded.");
    stop_all_recordings(shared.recordings);
}

TEST_F(Scheduler, QuietPassWritesNothing) {
    RecorderShared shared;
    shared.timers.timers.push_back(make_timer(1, Repeat::Once, local(2024, 5, 1, 20, 0)));
    // At noon the window is still closed until 19:58 and there is nothing to reap or settle, so
    // the pass reports no change.
    EXPECT_FALSE(scheduler_pass(shared, local(2024, 5, 1, 12, 0)));
    // Passes come a second apart, so saving without a change would write to the disk all the time.
    EXPECT_FALSE(fs::exists(timers_file()));
}

TEST_F(Scheduler, ShuttingDownStartsNothing) {
    write_ffmpeg({100, {}, 30, 0});
    RecorderShared shared;
    // One timer to settle and one that is due: without the flag, a pass at 20:00 would change
    // both.
    shared.timers.timers.push_back(make_timer(1, Repeat::Once, local(2024, 5, 1, 20, 0), TimerStatus::Recording));
    shared.timers.timers.push_back(make_timer(2, Repeat::Once, local(2024, 5, 1, 20, 0)));
    shared.shutting_down = true;
    const TimerList before = shared.timers;
    EXPECT_FALSE(scheduler_pass(shared, local(2024, 5, 1, 20, 0)));
    EXPECT_TRUE(shared.recordings.empty());
    // Even the settling is left undone. The first timer stays in Recording, a state that an
    // ordinary pass can settle later.
    EXPECT_EQ(shared.timers, before);
    EXPECT_FALSE(fs::exists(timers_file()));
}

TEST_F(Scheduler, FailedSaveIsQueued) {
    // The data folder is to lie below a regular file, so it cannot be created and the save fails.
    std::ofstream(dir() / "blocker") << "x";
    setenv("MORVANE_DATA_DIR", (dir() / "blocker" / "data").c_str(), 1);
    RecorderShared shared;
    // The window ended at 19:05, so the pass at 21:00 marks the timer missed. That gives it a
    // change to save and a first message.
    shared.timers.timers.push_back(make_timer(1, Repeat::Once, local(2024, 5, 1, 18, 0)));
    // The result says that something changed, not that the save worked.
    EXPECT_TRUE(scheduler_pass(shared, local(2024, 5, 1, 21, 0)));
    ASSERT_EQ(shared.messages.size(), 2u);
    // The save comes after the timer moves, so its failure is queued behind the message about the
    // missed timer.
    EXPECT_EQ(shared.messages[1].rfind("Could not save: ", 0), 0u) << shared.messages[1];
}

}  // namespace
}  // namespace morvane

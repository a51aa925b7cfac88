// The scheduler thread beside a UI thread that adds, toggles and removes timers and starts and
// stops recordings. Meant to run under ThreadSanitizer (scripts/test.sh builds it so).
#include <atomic>
#include <random>

#include "model/local_time.hpp"
#include "recorder/recording.hpp"
#include "recorder/scheduler.hpp"
#include "recorder/timer_form.hpp"
#include "recorder_test_support.hpp"

namespace morvane {
namespace {

using namespace test;

class RecorderConcurrency : public RecorderTest {};

// This thread plays the UI for four seconds. Most of the checking is left to the sanitizer; the
// expectations at the end make sure that there was something to check.
TEST_F(RecorderConcurrency, SchedulerThreadBesideTheUi) {
    write_ffmpeg({2000, {"warning: stub"}, 0.5, 0});
    Library lib;
    for (std::uint64_t id = 1; id <= 8; ++id) {
        Channel c;
        c.id = id;
        c.name = "Channel " + std::to_string(id);
        c.stream_url = "http://h/live/u/p/" + std::to_string(id) + ".ts";
        lib.channels.push_back(c);
    }
    auto shared = std::make_shared<RecorderShared>();
    shared->settings.recording_folder = (dir() / "rec").string();
    // The callback holds its own copy of this pointer, so the counter lives as long as the
    // callback does, even past the end of the test body.
    auto repaints = std::make_shared<std::atomic<int>>(0);
    keep_environment_until_exit();
    start_scheduler(shared, [repaints] { repaints->fetch_add(1); });

    // The fixed seed gives the same sequence of choices in each run; the interleaving with the
    // scheduler and the number of rounds still vary.
    std::mt19937 rng(7);
    int added = 0, started = 0;
    std::string status;
    const auto until = std::chrono::steady_clock::now() + 4s;
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
        // A timer due at once (inside its early minutes) or later today.
        const auto now = local_now();
        TimerForm form = initial_timer_form(shared->settings, now);
        form.channel = 1 + rng() % 8;
        form.pad_before = 10;
        form.minutes = 1;
        form.repeat = static_cast<Repeat>(rng() % 4);
        if (rng() % 2) {
            // Date and time are both taken from the shifted moment, so a start past midnight gets
            // the next day: 23:59 plus 2 minutes becomes 00:01 tomorrow.
            const auto t = now + std::chrono::minutes(rng() % 3);
            const auto day = t.day();
            const std::chrono::hh_mm_ss hms(t.whole_seconds() - day);
            form.date = std::chrono::year_month_day(day);
            form.hour = static_cast<std::uint32_t>(hms.hours().count());
            form.minute = static_cast<std::uint32_t>(hms.minutes().count());
        }
        // Called without holding the mutex, unlike the direct edits of the shared lists below.
        if (auto r = add_timer(form, lib, *shared); r) ++added;
        {
            std::lock_guard lock(shared->mutex);
            auto& timers = shared->timers.timers;
            if (!timers.empty()) {
                // Flips the flag; the change and its save happen under one hold of the lock.
                timers[rng() % timers.size()].enabled ^= true;
                save_timers_reporting(*shared);
            }
            if (timers.size() > 6) {
                timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(rng() % timers.size()));
                save_timers_reporting(*shared);
            }
        }
        {
            std::lock_guard lock(shared->mutex);
            // Channels 100 to 103 lie outside the library's 1 to 8. With so few of them, starts
            // and stops often meet a channel that is already recording or already idle.
            const std::uint64_t channel = 100 + rng() % 4;
            if (rng() % 2) {
                if (start_recording(shared->recordings, channel, "Now", "http://h/now.ts", 2, "", shared->settings.recording_folder,
                                    std::nullopt))
                    ++started;
            } else {
                stop_channel_recording(shared->recordings, channel);
            }
            if (!shared->messages.empty()) status = shared->messages.back();
            shared->messages.clear();
        }
        // Sleeps 0 to 39 ms with the lock released, so that the scheduler gets its turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 40));
    }
    {
        std::lock_guard lock(shared->mutex);
        // The flag is set and the recordings are stopped under the same lock, which leaves no gap
        // in which another holder could start one in between.
        shared->shutting_down = true;
        stop_all_recordings(shared->recordings);
        EXPECT_TRUE(shared->recordings.empty());
    }
    // Without these a run in which nothing was added, started or repainted would pass.
    EXPECT_GT(added, 0);
    EXPECT_GT(started, 0);
    EXPECT_GT(repaints->load(), 0);
}

}  // namespace
}  // namespace morvane

/*
 * Drives the timers from a periodic pass that holds the shared lock throughout. A pass first reaps
 * ended processes and writes their outcomes into the matching timers, then walks the timers to
 * settle, skip or start them. That order matters: reaping frees a channel for a timer due in the
 * same pass, and it gives a finished timer its final status before the walk looks for Recording
 * timers that have no recording. Messages gather in the shared state, and the loop asks for a
 * repaint while there are any.
 */
#include "recorder/scheduler.hpp"

#include <filesystem>
#include <system_error>
#include <thread>

#include "common/unicode.hpp"
#include "model/local_time.hpp"
#include "model/timer_rules.hpp"
#include "recorder/recording.hpp"
#include "recorder/timer_form.hpp"

namespace morvane {

namespace fs = std::filesystem;

namespace {

struct RecordingOutcome {
    std::optional<std::uint64_t> timer_id;
    std::string channel_name;
    std::string path;
    std::string message;
    bool success = false;
};

// The file size alone decides success: a stream that broke off early still counts as saved if it
// left any bytes. With a planned end of 21:00:00, an end seen at 20:59:40 is "Finished." (20:59:40
// + 30 s is past it), while one seen at 20:59:20 is "Ended early".
RecordingOutcome outcome_of(const ActiveRecording& rec, LocalDateTime now) {
    std::error_code ec;
    auto size = fs::file_size(rec.path, ec);
    // An unreadable size counts as nothing recorded, but the removal below also needs `ec` to be
    // clear, so a file of unknown size is left where it is.
    if (ec) size = 0;
    std::string tail;
    if (rec.last_error) {
        std::lock_guard lock(rec.last_error->mutex);
        tail = rec.last_error->text;
    }
    RecordingOutcome o{rec.timer_id, rec.channel_name, rec.path, {}, false};
    if (rec.stopping && size > 0) {
        o.message = "Stopped early.";
        o.success = true;
    } else if (size > 0) {
        // FFmpeg also exits with 0 when the server closes the stream early, so the planned end,
        // not the exit code, decides whether the recording is complete.
        if (now + std::chrono::seconds(30) < rec.planned_end)
            o.message = "Ended early: " + (tail.empty() ? std::string("the stream stopped") : tail);
        else
            o.message = "Finished.";
        o.success = true;
    } else {
        o.message = tail.empty() ? std::string("Nothing was recorded (the stream could not be read).") : tail;
    }
    if (size == 0 && !ec) {
        // The empty file is the name reservation of the start; nothing was written into it.
        std::error_code ignored;
        fs::remove(rec.path, ignored);
    }
    return o;
}

// FFmpeg writes its last line just before it exits; the reader may not have taken it yet.
bool reader_finished(const ActiveRecording& rec) {
    if (!rec.last_error) return true;
    std::lock_guard lock(rec.last_error->mutex);
    return rec.last_error->finished;
}

// Works in two steps: ended entries are first turned into outcomes and erased, then the outcomes
// are applied to timers and messages. An entry without a process counts as ended.
void reap(RecorderShared& shared, LocalDateTime now) {
    std::vector<RecordingOutcome> outcomes;
    auto& recs = shared.recordings;
    for (auto it = recs.begin(); it != recs.end();) {
        if (it->process && !it->process->try_wait()) {
            ++it;
            continue;
        }
        if (!it->reap_deferred && !reader_finished(*it)) {
            it->reap_deferred = true;
            ++it;
            continue;
        }
        outcomes.push_back(outcome_of(*it, now));
        it = recs.erase(it);
    }
    for (auto& o : outcomes) {
        // A recording without a timer id only produces the message.
        if (o.timer_id) {
            for (auto& t : shared.timers.timers) {
                if (t.id != *o.timer_id) continue;
                // A timer with a next occurrence stays Scheduled while it records, so its outcome
                // must not overwrite that status and is kept as "Last run" text. Only a timer
                // still marked Recording gets a final status here.
                if (t.status == TimerStatus::Recording) {
                    t.status = o.success ? TimerStatus::Done : TimerStatus::Failed;
                    t.message = o.message;
                } else {
                    t.message = "Last run: " + o.message;
                }
                t.last_file = o.path;
                break;
            }
        }
        shared.messages.push_back(o.success ? "Recording of " + o.channel_name + " saved: " + o.path
                                            : "Recording of " + o.channel_name + " failed: " + o.message);
        save_timers_reporting(shared);
    }
}

bool has_recording_for(const std::vector<ActiveRecording>& recs, std::uint64_t timer_id) {
    // An empty timer_id never equals a number, so recordings started without a timer do not match.
    for (auto& r : recs)
        if (r.timer_id == timer_id) return true;
    return false;
}

// Moves a repeating timer's start on until its window end lies after now.
void skip_past(Timer& t, LocalDateTime now) {
    // A daily 20:00 to 21:00 timer found three days later at 20:30 stops at today's 20:00, because
    // that window is still open and the run can be caught.
    while (timer_window_end(t) <= now) {
        auto next = next_occurrence(t.repeat, t.start);
        if (!next || *next <= t.start) break;  // the end of the time range
        t.start = *next;
    }
}

}  // namespace

bool scheduler_pass(RecorderShared& shared, LocalDateTime now) {
    std::lock_guard lock(shared.mutex);
    // At exit the recordings are stopped and timers.json stays as it is: a timer left Recording
    // is settled at the next start, not restarted now.
    if (shared.shutting_down) return !shared.messages.empty();
    const Settings settings = shared.settings;
    reap(shared, now);

    std::vector<std::string> queued;
    bool changed = false;
    for (auto& t : shared.timers.timers) {
        // Such a timer was left over from an earlier run of the app. If its window is still open
        // it becomes Scheduled and falls through, so an enabled one can start again in this same
        // pass.
        if (t.status == TimerStatus::Recording && !has_recording_for(shared.recordings, t.id)) {
            if (now < timer_window_end(t)) {
                t.status = TimerStatus::Scheduled;
            } else {
                t.status = TimerStatus::Done;
                t.message = "Interrupted when the app closed.";
            }
            changed = true;
        }
        if (!t.enabled || t.status != TimerStatus::Scheduled) continue;
        // Read before t.start moves on below: the recording length and the "Recording until" text
        // both need the end of this run, not of the next.
        const auto window_end = timer_window_end(t);
        if (now >= window_end) {
            if (t.repeat == Repeat::Once) {
                t.status = TimerStatus::Missed;
                t.message = "The app was not running at the time.";
                queued.push_back("Missed timer: " + timer_display_name(t));
            } else {
                // The moved timer is not started here; the next pass looks at it again and starts
                // it if its window is already open.
                skip_past(t, now);
                t.message = "Skipped a run while the app was closed.";
            }
            changed = true;
            continue;
        }
        if (now < timer_window_start(t)) continue;

        // Counted from now, not from the window's start, so a late start still ends on time: a
        // 20:00 to 21:00 window entered at 20:10 records 3000 seconds.
        const auto seconds = seconds_between(now, window_end);
        const std::string title = is_blank(t.title) ? std::string() : t.title;
        auto started = start_recording_at(shared.recordings, t.channel_id, t.channel_name, t.stream_url, seconds,
                                          title, settings.recording_folder, t.id, now);
        auto next = next_occurrence(t.repeat, t.start);
        if (started) {
            t.last_file = *started;
            t.message = "Recording until " + format_local(window_end, "%H:%M");
            queued.push_back("Timer started: " + timer_display_name(t));
            if (next) t.start = *next;
            else t.status = TimerStatus::Recording;
        } else {
            queued.push_back("Timer could not start (" + timer_display_name(t) + "): " + started.error());
            t.message = started.error();
            // A failed start uses up this run. Moving on, or becoming Failed, keeps the timer from
            // trying again and queueing the same message every second.
            if (next) t.start = *next;
            else t.status = TimerStatus::Failed;
        }
        changed = true;
    }
    shared.messages.insert(shared.messages.end(), queued.begin(), queued.end());
    // Written only on a change, since a pass runs about once a second; reap has already saved its
    // own changes.
    if (changed) save_timers_reporting(shared);
    return !shared.messages.empty();
}

void recorder_loop(std::shared_ptr<RecorderShared> shared, std::function<void()> repaint) {
    for (;;) {
        bool has_messages = scheduler_pass(*shared, local_now());
        // Called after scheduler_pass has released the lock. It repeats with each pass until the
        // messages are taken out of the queue.
        if (has_messages && repaint) repaint();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

void start_scheduler(std::shared_ptr<RecorderShared> shared, std::function<void()> repaint) {
    // The thread is never joined; its own shared_ptr keeps the state alive for as long as it runs.
    std::thread(recorder_loop, std::move(shared), std::move(repaint)).detach();
}

}  // namespace morvane

/*
 * Fills the form from settings or a programme, then turns it into a stored timer. Overloads
 * without a "now" read the clock and pass it to the ones that take it, which hold the logic. The
 * filling functions write only the form and lock at most to copy three settings. Adding checks the
 * form without the lock, then keeps one lock from the overlap test through the id, the append and
 * the save, so the timer list cannot change between those steps.
 */
#include "recorder/timer_form.hpp"

#include <algorithm>

#include "common/unicode.hpp"
#include "model/ids.hpp"
#include "model/local_time.hpp"
#include "model/timer_rules.hpp"
#include "model/timers_io.hpp"

namespace morvane {

namespace chr = std::chrono;

namespace {

// A length of 0 becomes 1, because add_timer_at refuses a form with 0 minutes. Larger values pass
// unchanged.
std::uint32_t default_length(std::uint32_t minutes) { return minutes == 0 ? 1 : minutes; }

LocalDateTime base_now() {
    return now_for_five_minutes_on(
        chr::duration_cast<chr::seconds>(chr::system_clock::now().time_since_epoch()).count());
}

}  // namespace

// Subtracting the day leaves the time since midnight, which is then split into parts: 20:15:42
// gives hour 20 and minute 15.
void set_timer_form_start(TimerForm& form, LocalDateTime t) {
    const auto day = t.day();
    const chr::hh_mm_ss time(t.whole_seconds() - day);
    form.date = chr::year_month_day(day);
    form.hour = static_cast<std::uint32_t>(time.hours().count());
    form.minute = static_cast<std::uint32_t>(time.minutes().count());
}

LocalDateTime now_for_five_minutes_on(std::int64_t unix_now) {
    // If clocks jump from 02:00 to 03:00 and it is 01:57, the instant five minutes on reads 03:02,
    // so this returns 02:57. That is not the time on the clock, but the 300 s the forms add lead
    // back to 03:02.
    return local_from_unix(unix_now + 300) - chr::seconds(300);
}

TimerForm initial_timer_form(const Settings& settings) {
    return initial_timer_form(settings, base_now());
}

TimerForm initial_timer_form(const Settings& settings, LocalDateTime now) {
    TimerForm form;
    set_timer_form_start(form, now + chr::seconds(300));
    form.minutes = default_length(settings.default_duration_minutes);
    form.pad_before = settings.timer_pad_before;
    form.pad_after = settings.timer_pad_after;
    form.repeat = Repeat::Once;
    return form;
}

void open_timer_form(TimerForm& form, RecorderShared& shared, std::uint64_t channel_id, const std::string& title,
                     std::optional<std::pair<LocalDateTime, LocalDateTime>> programme) {
    open_timer_form_at(form, shared, channel_id, title, programme, base_now());
}

void open_timer_form_at(TimerForm& form, RecorderShared& shared, std::uint64_t channel_id, const std::string& title,
                        std::optional<std::pair<LocalDateTime, LocalDateTime>> programme, LocalDateTime now) {
    std::uint32_t length, before, after;
    {
        // Held only while the three settings are copied; the form itself is not shared state and
        // is filled after the release.
        std::lock_guard lock(shared.mutex);
        length = shared.settings.default_duration_minutes;
        before = shared.settings.timer_pad_before;
        after = shared.settings.timer_pad_after;
    }
    form.channel = channel_id;
    form.title = title;
    form.pad_before = before;
    form.pad_after = after;
    // Drops the text left from an earlier use of the form.
    form.message.clear();
    if (programme) {
        set_timer_form_start(form, programme->first);
        // Whole minutes, rounded down: 2730 seconds give 45. The clamp turns a programme of under
        // a minute into 1, which add_timer_at accepts, and caps a long one at 1440, a full day.
        const auto whole = seconds_between(programme->first, programme->second) / 60;
        form.minutes = static_cast<std::uint32_t>(std::clamp<std::int64_t>(whole, 1, 1440));
    } else {
        set_timer_form_start(form, now + chr::seconds(300));
        form.minutes = default_length(length);
    }
    form.repeat = Repeat::Once;
}

// Takes no lock itself: the mutex is not recursive, so a caller that already holds it would block
// on itself.
void save_timers_reporting(RecorderShared& shared) {
    if (auto saved = save_timers(shared.timers); !saved) shared.messages.push_back("Could not save: " + saved.error());
}

Result<std::string> add_timer(const TimerForm& form, const Library& library, RecorderShared& shared) {
    return add_timer_at(form, library, shared, local_now());
}

Result<std::string> add_timer_at(const TimerForm& form, const Library& library, RecorderShared& shared,
                                 LocalDateTime now) {
    const Channel* channel = nullptr;
    if (form.channel) {
        for (const auto& c : library.channels) {
            if (c.id == *form.channel) {
                channel = &c;
                break;
            }
        }
    }
    // An empty choice and an id that is not in the library both leave the pointer null and get the
    // same answer.
    if (!channel) return make_error("Choose a channel to record.");
    if (is_blank(channel->stream_url)) return make_error("This channel has no stream URL.");
    if (form.minutes == 0) return make_error("Choose how long to record.");
    // Must come before the start is computed below, which relies on a real calendar date. Hour and
    // minute are unsigned, so only their upper bounds need a test.
    if (form.hour >= 24 || form.minute >= 60 || !form.date.ok()) return make_error("Choose a valid start time.");

    Timer timer;
    timer.channel_id = channel->id;
    timer.channel_name = channel->name;
    timer.stream_url = channel->stream_url;
    timer.title = trim_copy(form.title);
    timer.start = LocalDateTime(chr::local_days(form.date)) + chr::hours(form.hour) + chr::minutes(form.minute);
    timer.minutes = form.minutes;
    timer.pad_before = form.pad_before;
    timer.pad_after = form.pad_after;
    timer.repeat = form.repeat;
    timer.enabled = true;
    timer.status = TimerStatus::Scheduled;
    // A weekday timer set for a weekend moves to Monday at the same time: Saturday takes two
    // steps, Sunday one. This precedes the window calculation, so the checks and the success text
    // use the moved date.
    if (timer.repeat == Repeat::Weekdays) {
        for (;;) {
            const chr::weekday wd(timer.start.day());
            if (wd != chr::Saturday && wd != chr::Sunday) break;
            timer.start += chr::days(1);
        }
    }
    const auto begin = timer_window_start(timer);
    const auto end = timer_window_end(timer);
    // Only a window that is wholly over is refused. With a window from 20:00 to 21:00, 20:30 is
    // accepted and reported as starting now, while 21:00 is too late.
    if (now >= end) return make_error("That time has already passed. Pick a time in the future.");

    {
        std::lock_guard lock(shared.mutex);
        for (const auto& other : shared.timers.timers) {
            // Timers are compared by stream address, not by channel id, so two channels with the
            // same address conflict as well. Disabled timers and those with another status do not
            // block.
            if (!other.enabled || other.status != TimerStatus::Scheduled || other.stream_url != timer.stream_url)
                continue;
            // Both comparisons are strict, so windows that only touch are allowed: one ending at
            // 21:00 and one beginning at 21:00 do not overlap.
            if (timer_window_start(other) < end && timer_window_end(other) > begin)
                return make_error("This overlaps another timer on " + other.channel_name + " at " +
                                  format_local(other.start, "%a %d %b %H:%M") +
                                  ". A channel can only be recorded once at a time.");
        }
        // Taken only after every check has passed, so a refused form uses up no id. Without an id
        // nothing is added to the list.
        const auto id = take_next_id(shared.timers.next_id);
        if (!id) return make_error("Could not add the timer: no timer ids are left.");
        timer.id = *id;
        shared.timers.timers.push_back(timer);
        if (auto saved = save_timers(shared.timers); !saved) {
            // The timer stays in the list and runs while the program does; the file is written
            // whole again at the next change. No success text beside a failed write.
            std::string failure = "Could not save: " + saved.error();
            shared.messages.push_back(failure);
            return make_error(std::move(failure));
        }
    }
    // The lock is released here; the texts use the local timer and the library's channel, not the
    // shared list.
    if (now >= begin) return "Timer added for " + channel->name + ". It starts recording now.";
    return "Timer added: " + channel->name + " on " + format_local(timer.start, "%A %d %B at %H:%M") + ".";
}

}  // namespace morvane

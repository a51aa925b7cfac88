#pragma once
// The New timer form and adding a timer from it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/result.hpp"
#include "model/library.hpp"
#include "model/settings.hpp"
#include "model/timers.hpp"
#include "recorder/recorder_shared.hpp"

namespace morvane {

struct TimerForm {
    std::optional<std::uint64_t> channel;
    std::string channel_search;
    std::string title;
    std::string message;
    bool message_ok = false;
    std::chrono::year_month_day date{};
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t minutes = 60;
    std::uint32_t pad_before = 0;
    std::uint32_t pad_after = 0;
    Repeat repeat = Repeat::Once;
};

// Puts a local date-time into the form's date, hour and minute (seconds dropped).
void set_timer_form_start(TimerForm& form, LocalDateTime t);

// The wall-clock "now" to give the forms below: now + 300 s is then the local time of the instant
// five minutes after unix_now, with the zone offset in force at that instant (right across a
// clock change, where adding 300 s to the wall clock could name a time that does not exist).
LocalDateTime now_for_five_minutes_on(std::int64_t unix_now);

// The form at start-up: no channel, empty texts, now + 300 s, the settings' length and pads.
TimerForm initial_timer_form(const Settings& settings);
TimerForm initial_timer_form(const Settings& settings, LocalDateTime now);

// Fills the form for a channel (and a programme's local start and stop). Locks RecorderShared
// briefly; the App wrapper sets the page to Timers. Leaves channel_search and message_ok alone.
void open_timer_form(TimerForm& form, RecorderShared& shared, std::uint64_t channel_id,
                     const std::string& title,
                     std::optional<std::pair<LocalDateTime, LocalDateTime>> programme);
void open_timer_form_at(TimerForm& form, RecorderShared& shared, std::uint64_t channel_id,
                        const std::string& title,
                        std::optional<std::pair<LocalDateTime, LocalDateTime>> programme, LocalDateTime now);

// Checks the form and stores the new timer (writing timers.json under the lock). Returns the
// success or the error text; changes neither the form nor the status line. A failed write keeps
// the timer in memory, queues "Could not save: {}" in shared.messages and returns that text as
// the error. Locks.
Result<std::string> add_timer(const TimerForm& form, const Library& library, RecorderShared& shared);
Result<std::string> add_timer_at(const TimerForm& form, const Library& library, RecorderShared& shared,
                                 LocalDateTime now);

// save_timers, queueing "Could not save: {}" in shared.messages on a failure. Lock held.
void save_timers_reporting(RecorderShared& shared);

}  // namespace morvane

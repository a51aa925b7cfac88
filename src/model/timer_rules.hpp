#pragma once
// When a timer runs: its next repetition and the edges of one run. Plain calendar arithmetic on
// local wall-clock date-times: a day is always 24 hours of wall-clock time, whatever daylight
// saving does. Pure functions; any thread may call them. Results beyond the range of
// LocalDateTime stop at its ends. Also the name a timer is shown and announced by.
#include <optional>
#include <string>

#include "model/timers.hpp"

namespace morvane {

// The start of the run after one starting at `start`: a day later (Daily), the next Monday-to-Friday
// date (Weekdays), seven days later (Weekly); nothing for Once. The time of day never changes.
std::optional<LocalDateTime> next_occurrence(Repeat repeat, LocalDateTime start);

// start - pad_before minutes: when the recording of a run begins.
LocalDateTime timer_window_start(const Timer& timer);
// start + minutes: the planned end of a run.
LocalDateTime timer_end(const Timer& timer);
// timer_end + pad_after minutes: when the recording of a run stops.
LocalDateTime timer_window_end(const Timer& timer);

// "{channel} – {title}" with the title as stored, or the channel name alone when the title is
// blank.
std::string timer_display_name(const Timer& timer);

}  // namespace morvane

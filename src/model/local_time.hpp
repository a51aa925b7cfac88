#pragma once
// Local wall-clock date-times (no zone): the text form timers.json stores, the local time now, and
// conversions to and from Unix time through the local time zone (TZ).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/timers.hpp"

namespace morvane {

// "2025-03-14T20:15:00"; a fraction of a second, when there is one, as ".500" (whole milliseconds),
// ".500250" (whole microseconds) or ".500250001"; a year outside 0..9999 with its sign and at least
// four digits ("+10000", "-0001").
std::string format_local_date_time(LocalDateTime t);

// Reads that form leniently: whitespace before each number, separator and at the end; one or two
// digits for month, day, hour, minute and second; one to four for a bare year, any number after a
// sign; an optional fraction (digits after the ninth are dropped). Nothing for a date that does not
// exist, an hour, minute or second out of range, anything missing or left over, or a value that
// LocalDateTime cannot hold.
std::optional<LocalDateTime> parse_local_date_time(std::string_view text);

// The local wall-clock time now, to the system clock's precision.
LocalDateTime local_now();

// The local wall-clock time of a Unix time (UTC seconds).
LocalDateTime local_from_unix(std::int64_t unix_seconds);

// The Unix time (whole seconds) of a local wall-clock time; a time inside a daylight-saving gap or
// overlap gets the C library's choice. The fraction of a second is dropped.
std::int64_t unix_from_local(LocalDateTime t);

// strftime-style text of a local date-time ("%a %d %b %H:%M", "%-I:%M %p"), English names.
std::string format_local(LocalDateTime t, std::string_view pattern);

}  // namespace morvane

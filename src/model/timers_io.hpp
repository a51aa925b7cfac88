#pragma once
// timers.json: the timer list, indented.
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "common/result.hpp"
#include "model/timers.hpp"

namespace morvane {

// Writes timers.json by the data-file save rule and returns its outcome, for the status line
// ("Could not save: {}"). Call it with the RecorderShared mutex held; it takes no lock itself.
Status save_timers(const TimerList& timers);

// The stored list, or no timers and next_id 0 when timers.json is missing or unreadable.
// The parser is reused (see load_library).
TimerList load_timers();
TimerList load_timers(simdjson::ondemand::parser& parser);

// The document itself: the indented text, and the reader (nothing when the text is unreadable).
// The reader raises next_id to the largest timer id it read, so that ids handed out later never
// repeat one in the file.
std::string timers_to_json(const TimerList& timers);
std::optional<TimerList> timers_from_json(std::string_view text);

// The JSON texts of the enumerations ("Weekdays", "Scheduled").
std::string_view repeat_name(Repeat repeat);
std::string_view timer_status_name(TimerStatus status);

}  // namespace morvane

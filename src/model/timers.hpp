/*
 * Plain value records for one timer and for the stored list, compared member by member.
 */
#pragma once
// The timer records: the body of timers.json.
#include <cstdint>
#include <string>
#include <vector>

#include "model/local_date_time.hpp"

namespace morvane {

// The order matters: timers_io.cpp finds the JSON text of a value by its number, so Weekdays, 2,
// takes the third name there. Change both together; the same holds for TimerStatus.
enum class Repeat { Once, Daily, Weekdays, Weekly };
enum class TimerStatus { Scheduled, Recording, Done, Missed, Failed };

struct Timer {
    std::uint64_t id = 0;
    std::uint64_t channel_id = 0;
    std::string channel_name;
    std::string stream_url;
    std::string title;
    LocalDateTime start{};  // 1970-01-01T00:00:00
    std::uint32_t minutes = 0;
    Repeat repeat = Repeat::Once;
    std::uint32_t pad_before = 0;
    std::uint32_t pad_after = 0;
    bool enabled = false;
    TimerStatus status = TimerStatus::Scheduled;
    std::string message;
    std::string last_file;
    bool operator==(const Timer&) const = default;
};

struct TimerList {
    std::uint64_t next_id = 0;
    std::vector<Timer> timers;
    bool operator==(const TimerList&) const = default;
};

}  // namespace morvane

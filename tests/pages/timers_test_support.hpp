#pragma once
// Shared pieces of the Timers page tests: timers in a chosen state, and a stand-in FFmpeg that
// records until it is stopped.
#include <filesystem>
#include <string>

#include "model/timers.hpp"
#include "support/stub_program.hpp"

namespace morvane::test {

// An enabled timer on channel 10 ("News 24"), an hour long.
inline Timer scheduled_timer(std::uint64_t id, LocalDateTime start, TimerStatus status = TimerStatus::Scheduled) {
    Timer t;
    t.id = id;
    t.channel_id = 10;
    t.channel_name = "News 24";
    t.stream_url = "http://example.invalid/news24";
    t.start = start;
    t.minutes = 60;
    t.enabled = true;
    t.status = status;
    return t;
}

// Writes an "ffmpeg" into `bin` that writes a little to its output file (the last argument) and
// then runs until it is killed.
inline void write_recording_ffmpeg(const std::filesystem::path& bin) {
    std::filesystem::create_directories(bin);
    write_script(bin / "ffmpeg", "eval out=\\${$#}\n/usr/bin/head -c 1000 /dev/zero > \"$out\"\nexec /bin/sleep 60\n");
}

}  // namespace morvane::test

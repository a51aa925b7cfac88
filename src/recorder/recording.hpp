#pragma once
// Recordings: one FFmpeg process per channel copying its stream into a .ts file.
// Every function here is called with the RecorderShared mutex held and never locks it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "platform/process.hpp"
#include "recorder/recorder_shared.hpp"

namespace morvane {

// Checks the request, names and reserves the output file, starts FFmpeg and appends an
// ActiveRecording. Returns the output path or the error text. Lock held.
Result<std::string> start_recording(std::vector<ActiveRecording>& recordings, std::uint64_t channel_id,
                                     const std::string& channel_name, const std::string& stream_url,
                                     std::int64_t seconds, const std::string& title,
                                     const std::string& folder, std::optional<std::uint64_t> timer_id);
// The same with a chosen "now" (the start time and the file name's time stamp).
Result<std::string> start_recording_at(std::vector<ActiveRecording>& recordings, std::uint64_t channel_id,
                                        const std::string& channel_name, const std::string& stream_url,
                                        std::int64_t seconds, const std::string& title,
                                        const std::string& folder, std::optional<std::uint64_t> timer_id,
                                        LocalDateTime now);

// The body of a recording's error-output reader: keeps the last non-blank line in `tail`, with
// `stream_url` and every other address in it cut to scheme and host (the line reaches the timer's
// message, timers.json and the notification). Takes only the tail's own mutex.
void read_ffmpeg_stderr(InputPipe pipe, std::shared_ptr<LastErrorLine> tail, std::string stream_url);

// Exit: stops, kills and waits (bounded) for every recording, then empties the list. Lock held.
void stop_all_recordings(std::vector<ActiveRecording>& recordings);
// The single user stop: sets `stopping` and asks the process to end, without waiting; the
// scheduler's next pass reaps it. Lock held.
void stop_recording(ActiveRecording& recording);
// stop_recording on the first recording of `channel_id`; false when there is none. Lock held.
bool stop_channel_recording(std::vector<ActiveRecording>& recordings, std::uint64_t channel_id);

}  // namespace morvane

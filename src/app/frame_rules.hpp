#pragma once
// The decisions of the frame loop as plain functions: scheduler messages, the screenshot run's
// frame count, the close guard, record now, the stop confirmation, stop-and-close and exit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"

namespace morvane {

inline constexpr std::uint32_t screenshot_frame_count = 120;

// Takes the scheduler's queued messages under the lock; the last one goes on the status line.
void take_scheduler_messages(App& app);

// One frame of a screenshot run: counts it and says whether the screenshot is to be requested now
// (exactly once, in the 120th frame). Outside a screenshot run: false, nothing counted.
bool screenshot_tick(App& app);

// A recording runs, or a download's status is Running.
bool work_in_progress(RecorderShared& shared, const std::vector<DownloadEntry>& downloads);

// The close guard for a close requested in this frame: true when the close is to be cancelled
// (then the "Still working" window is open). A confirmed close always goes through.
bool refuse_close(App& app);

// "  Stop and close  ": stops every recording, cancels every download, confirms the close. The
// caller then asks the toolkit to close the window.
void stop_and_close(App& app);

// Exit: the scheduler starts nothing new, every recording is stopped (bounded waits), every
// download is cancelled and its FFmpeg child killed. Nothing is saved.
void shutdown_app(App& app);

// The record-now outcome as one status line: line breaks become blanks, then each "  " found from
// the left, without overlap, becomes one blank.
std::string one_line(std::string_view text);

// Record now: starts the recording under the lock with the programme on air as its title and
// reports on the status line and in a "Recording" notification.
void record_now(App& app, std::uint64_t channel_id, std::uint32_t minutes);

// The stop confirmation's Yes: stops the channel's first recording without waiting.
void confirm_stop_recording(App& app, const StopConfirm& confirm);

}  // namespace morvane

/*
 * Holds the frame loop's decisions apart from any drawing. What the scheduler thread also uses
 * (messages, recordings, settings, the shutting-down flag) is reached under the shared mutex, in
 * short scopes, while the rest of App is used without it. Closing runs from refuse_close, which
 * opens the dialog, through stop_and_close, which confirms, to shutdown_app at exit.
 */
#include "app/frame_rules.hpp"

#include <algorithm>
#include "app/text_fill.hpp"
#include <mutex>
#include <utility>

#include "model/local_time.hpp"
#include "providers/guide_ops.hpp"
#include "recorder/recording.hpp"

namespace morvane {

void take_scheduler_messages(App& app) {
    std::vector<std::string> messages;
    {
        std::lock_guard lock(app.shared->mutex);
        // The swap empties the queue in one short step. Of messages "a", "b" and "c" only "c" is
        // shown; an empty queue leaves the status line alone.
        messages.swap(app.shared->messages);
    }
    if (!messages.empty()) app.status = std::move(messages.back());
}

bool screenshot_tick(App& app) {
    if (!app.screenshot_path) return false;
    ++app.screenshot_frames;
    // The count keeps rising after the request, so screenshot_taken is what stops frame 121 and
    // later from asking again.
    if (app.screenshot_frames < screenshot_frame_count || app.screenshot_taken) return false;
    app.screenshot_taken = true;
    return true;
}

bool work_in_progress(RecorderShared& shared, const std::vector<DownloadEntry>& downloads) {
    {
        std::lock_guard lock(shared.mutex);
        if (!shared.recordings.empty()) return true;
    }
    return std::any_of(downloads.begin(), downloads.end(), [](const DownloadEntry& d) {
        return download_status(d).running();
    });
}

bool refuse_close(App& app) {
    // Checked before the work, so a recording still winding down after "Stop and close" cannot
    // bring the dialog back.
    if (app.close_confirmed) return false;
    if (!work_in_progress(*app.shared, app.downloads)) return false;
    app.close_dialog = true;
    return true;
}

namespace {
void stop_everything(App& app) {
    {
        // The flag and the stops share one hold of the lock, so no other holder can see one
        // without the other. This can run twice, from stop_and_close and again at exit, so each
        // step must bear repeating.
        std::lock_guard lock(app.shared->mutex);
        app.shared->shutting_down = true;
        stop_all_recordings(app.shared->recordings);
    }
    cancel_all_downloads(app.downloads);
}
}  // namespace

void stop_and_close(App& app) {
    stop_everything(app);
    app.close_confirmed = true;
    app.close_dialog = false;
}

void shutdown_app(App& app) { stop_everything(app); }

std::string one_line(std::string_view text) {
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '\n', ' ');
    std::string out;
    out.reserve(spaced.size());
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        // A pair gives one blank and both are skipped, so "a\n\nb" becomes "a b", but three blanks
        // become two.
        if (spaced[i] == ' ' && i + 1 < spaced.size() && spaced[i + 1] == ' ') {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(spaced[i]);
        }
    }
    return out;
}

void record_now(App& app, std::uint64_t channel_id, std::uint32_t minutes) {
    const auto& channels = app.library.channels;
    const auto channel = std::find_if(channels.begin(), channels.end(),
                                      [&](const Channel& c) { return c.id == channel_id; });
    if (channel == channels.end()) return;
    std::string title;
    const NowNext on = now_next(app.guide_index, app.guide, app.guide_overlaps, channel_id);
    if (on.now) title = on.now->title;
    // Declared outside the lock's scope so that the outcome can be reported after the mutex is
    // released; the error given here is replaced below.
    Result<std::string> started = make_error("");
    {
        std::lock_guard lock(app.shared->mutex);
        const std::string folder = app.shared->settings.recording_folder;
        // The minutes are widened before the multiplication, so a large 32-bit value cannot wrap;
        // 60 gives 3600 seconds.
        started = start_recording(app.shared->recordings, channel->id, channel->name, channel->stream_url,
                                  static_cast<std::int64_t>(minutes) * 60, title, folder, std::nullopt);
    }
    if (started) {
        const LocalDateTime stops = local_now() + std::chrono::minutes(minutes);
        std::string message = fill("Recording started.\n\nFile: {}\nStops at: {}", started.value(),
                                          format_local(stops, "%-I:%M %p"));
        // The status line's copy must be made before the message is moved into the notification,
        // which keeps the line breaks.
        app.status = one_line(message);
        app.notification = Notification{std::move(message), false, "Recording"};
    } else {
        app.status = started.error();
        app.notification = Notification{started.error(), true, "Recording"};
    }
}

void confirm_stop_recording(App& app, const StopConfirm& confirm) {
    {
        std::lock_guard lock(app.shared->mutex);
        (void)stop_channel_recording(app.shared->recordings, confirm.channel_id);
    }
    // The name comes from the confirmation's own copy, so it is still there if the channel has
    // left the library.
    app.status = fill("Stopping the recording of {}…", confirm.channel_name);
}

}  // namespace morvane

/*
 * Draws the panel for the selected channel, from top to bottom: name and category, current and
 * next programme, then buttons for playing, favourites, recording and timers, and last the
 * channel's pending timers. The channel is looked up afresh on each call, and the buttons act on
 * App or leave a request in it, such as record_dialog or stop_confirm. Recordings, settings and
 * timers sit behind the shared mutex, so each is copied out in a short locked step before anything
 * is drawn from it. The small text and number helpers at the end hold no state.
 */
#include "pages/channel_panel.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <imgui.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "model/local_time.hpp"
#include "model/orders.hpp"
#include "pages/list_parts.hpp"
#include "pages/settings.hpp"
#include "providers/guide_ops.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

constexpr float kButtonWidth = 288.0f;
constexpr float kButtonHeight = 32.0f;
constexpr ImU32 kGrey = IM_COL32(170, 170, 170, 255);
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);

// A guide time in local time, "%H:%M". Each conversion reads the time zone again, and the panel
// shows the same few times frame after frame, so the texts are kept while TZ stays the same.
std::string clock_text(std::int64_t unix_seconds) {
    // These statics have no lock, so the function must stay on one thread.
    static std::unordered_map<std::int64_t, std::string> texts;
    static std::string zone;
    const char* tz = std::getenv("TZ");
    // An unset TZ counts the same as an empty one. The size test keeps the map small as programmes
    // come and go: once it holds 65 texts, the next call empties it and starts again.
    if (const std::string_view now_zone = tz ? tz : ""; now_zone != zone || texts.size() > 64) {
        texts.clear();
        zone = now_zone;
    }
    // try_emplace puts in an empty text when the time is new, and fresh tells that it still has to
    // be filled. The text is returned by copy, so a later clear does not affect it.
    auto [it, fresh] = texts.try_emplace(unix_seconds);
    if (fresh) it->second = format_local(local_from_unix(unix_seconds), "%H:%M");
    return it->second;
}

bool panel_button(std::string_view text) { return action_button(text, kButtonWidth, kButtonHeight); }

void strong_label(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(toolkit::kStrongText));
    toolkit::bounded_text(text, toolkit::kTitleLines);
    ImGui::PopStyleColor();
}

// Returns the end time by value, so the caller can draw with it after the lock is gone. Nothing
// means this channel has no recording in the list.
std::optional<LocalDateTime> running_recording_end(RecorderShared& shared, std::uint64_t channel_id) {
    std::lock_guard lock(shared.mutex);
    for (const ActiveRecording& r : shared.recordings) {
        if (r.channel_id == channel_id) return r.planned_end;
    }
    return std::nullopt;
}

// The two halves are independent: in a gap between programmes the panel can say there is no guide
// data and still show what comes next.
void programme_lines(const NowNextRef& on, const Channel& channel) {
    if (on.now) {
        grey_text(fill("Now: {}–{}", clock_text(on.now->start), clock_text(on.now->stop)));
        strong_label(on.now->title);
        if (!on.now->description.empty()) styled_label({on.now->description, kGrey, 12.0f, toolkit::kDescriptionLines});
    } else {
        grey_text(fill("{}: No guide data", channel.name));
    }
    if (on.next) {
        vertical_space(4.0f);
        grey_text(fill("Next: {}  {}", clock_text(on.next->start), on.next->title));
    }
}

}  // namespace

void live_panel_column(float available_height, App& app) {
    const float height = available_height - 20.0f;
    column_frame("live_panel", 304.0f, height, [&] {
        toolkit::fit_scroll_area("channel_panel", height, [&] { channel_panel(app); });
    });
}

void channel_panel(App& app) {
    const Channel* found = app.selected_channel ? channel_by_id(app.library, app.names, *app.selected_channel) : nullptr;
    if (!found) {
        grey_text("Select a channel");
        return;
    }
    // A copy: the favourite button saves the library, which may move its records.
    const Channel channel = *found;
    // Wraps text at the right edge of the content area until the matching pop at the end. The
    // early return above comes before this push, so the stack stays balanced.
    ImGui::PushTextWrapPos(0.0f);
    styled_label({channel.name, kWhite, 20.0f, toolkit::kTitleLines});
    grey_text(channel_category_name(app.library.categories, channel));
    vertical_space(8.0f);
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Pointers into the guide, which nothing below changes.
    const NowNextRef on = now_next_ref(app.guide_index, app.guide, app.guide_overlaps, channel.id, now);
    programme_lines(on, channel);
    vertical_space(12.0f);

    if (panel_button("▶  Play")) app_play(app, channel.stream_url, channel.name);
    vertical_space(4.0f);
    // The label is chosen before the click is handled, so the star changes on the next frame.
    if (panel_button(holds_favorite(app.library.favorites, channel.provider_id, ContentKind::Live, channel.external_id) ? "★  Favorited" : "☆  Favorite")) {
        toggle_favorite(app.library, favorite_of(channel));
        (void)save_app_favorites(app);  // a failure stays on the status line
    }
    vertical_space(4.0f);
    // A running recording turns the record button into a stop button, so one channel is offered
    // one or the other. Stopping is not done here: the click stores a request that carries the
    // channel's id and name.
    if (const std::optional<LocalDateTime> end = running_recording_end(*app.shared, channel.id)) {
        if (panel_button(stop_recording_label(*end))) app.stop_confirm = StopConfirm{channel.id, channel.name};
    } else if (panel_button("●  Record")) {
        std::uint32_t minutes = 0;
        {
            // The settings are shared with other code, so the lock covers just this read and is
            // released before the dialog request is stored.
            std::lock_guard lock(app.shared->mutex);
            minutes = record_now_minutes(app.shared->settings.default_duration_minutes);
        }
        app.record_dialog = RecordDialog{channel.id, minutes};
    }
    vertical_space(4.0f);
    if (panel_button("⏰  Timer recording…")) open_app_timer_form(app, channel.id, "", std::nullopt);
    if (on.next) {
        vertical_space(4.0f);
        if (panel_button("⏰  Record next programme")) {
            // Hands over the programme's title and its start and stop, turned from Unix seconds
            // into local time; the plain timer button above passes an empty title and no times.
            open_app_timer_form(app, channel.id, on.next->title,
                                std::make_pair(local_from_unix(on.next->start), local_from_unix(on.next->stop)));
        }
    }
    std::vector<std::string> lines;
    {
        // The texts are finished under the lock and drawn after it, which keeps drawing out of the
        // locked step.
        std::lock_guard lock(app.shared->mutex);
        lines = channel_timer_lines(app.shared->timers, channel.stream_url);
    }
    if (!lines.empty()) {
        vertical_space(10.0f);
        strong_label("Timers for this channel");
        for (const std::string& line : lines) grey_text(line);
    }
    ImGui::PopTextWrapPos();
}

// Timers are matched by stream address and not by channel id, so two channels with the same
// address list the same timers.
std::vector<std::string> channel_timer_lines(const TimerList& timers, std::string_view stream_url) {
    std::vector<std::string> lines;
    for (const Timer& t : timers.timers) {
        if (t.stream_url != stream_url || !t.enabled || t.status != TimerStatus::Scheduled) continue;
        lines.push_back(fill("⏰ {}  {}", format_local(t.start, "%a %d %b %H:%M"), duration_text(t.minutes)));
    }
    return lines;
}

std::uint32_t record_now_minutes(std::uint32_t default_duration_minutes) {
    const std::uint32_t d = default_duration_minutes;
    // 90 is kept; 45 is no multiple of 30, and 0 and 510 are out of range, so all three become 60.
    return d >= 30 && d <= 480 && d % 30 == 0 ? d : 60;
}

// The kind is compared as well as the two ids, so a film category with the same id cannot lend its
// name to a channel. The first match wins.
std::string channel_category_name(const std::vector<Category>& categories, const Channel& channel) {
    for (const Category& c : categories) {
        if (c.provider_id == channel.provider_id && c.content == ContentKind::Live &&
            c.external_id == channel.category_id) {
            return c.name;
        }
    }
    return "Uncategorized";
}

std::string stop_recording_label(LocalDateTime planned_end) {
    // A planned end of 21:05 reads "■  Stop Recording (9:05 PM)"; %-I leaves out the leading zero
    // of the hour.
    return fill("■  Stop Recording ({})", format_local(planned_end, "%-I:%M %p"));
}

}  // namespace morvane

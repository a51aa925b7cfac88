#pragma once
// The Timers page: the New timer form on the left, the running recordings and the timer lists on
// the right. The page acts itself: it adds timers, stops recordings and changes, saves and clears
// the timer list. UI thread; no function here may be called with the RecorderShared lock held.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "toolkit/theme.hpp"

namespace morvane {

// The form column (400), its gap (6) and the lists column at its narrowest; the lists scroll
// sideways inside their column when they need more.
inline constexpr float kTimerListsMinWidth = 270.0f;
inline constexpr float kTimersPageMinWidth = 400.0f + 6.0f + kTimerListsMinWidth;
// The Scheduled table's Channel column never gets narrower than this, so names wrap by words; the
// table is then wider than the column and the column scrolls sideways.
inline constexpr float kTimerChannelColumnMinWidth = 180.0f;

// The page body in the area the router gives it, `available_height` high.
void timers_page(float available_height, App& app);
// The left column: the form, its channel picker and "⏰  Add timer".
void new_timer_form(App& app);
// The right column: "Recording now", "Scheduled" and "Finished", then this frame's requests.
void timer_lists(App& app);

// --- what the form decides ---

// The picker shows at most this many rows, then "…keep typing to narrow the list".
inline constexpr std::size_t kPickerRows = 300;

struct ChannelPickerRows {
    bool no_channels = false;        // the library has none: only the notice is shown
    std::vector<std::size_t> rows;   // positions of the matching channels, library order
    bool more = false;               // more than kPickerRows matched
};
// The channels whose lowered name holds the lowered search (never trimmed), from their lowered
// names in library order.
ChannelPickerRows timer_picker_rows(const std::vector<std::string>& lowered_names, std::string_view lowered_search);
// The same kept in the App's cache until the library or the search changes.
const ChannelPickerCache& refresh_timer_picker(App& app);

// The hour and minute fields' text: clamped to 0..4294967295, truncated, at least two digits.
std::string two_digit_formatter(double value);
// The printf form of the same for the number fields (their values are whole and in range).
inline constexpr const char* kTwoDigitFormat = "%02u";

// "{start} → ends {end}" for the form's start and length, or nothing while the start is invalid.
std::optional<std::string> timer_end_line(const TimerForm& form);

// "Once", "Every day", "Monday to Friday", "Every week".
std::string_view repeat_display_name(Repeat repeat);

// --- what the lists decide ---

struct StatusLook {
    std::string_view text;
    toolkit::Rgb colour;
};
// A finished row's status text and colour.
StatusLook finished_status_look(TimerStatus status);

// The Scheduled timers (on or off) by start, equal starts in stored order.
std::vector<const Timer*> scheduled_timers(const std::vector<Timer>& timers);
// Every other timer, the last stored first.
std::vector<const Timer*> finished_timers(const std::vector<Timer>& timers);

// A running recording's name: "{channel} – {title}", or the channel alone without a title.
std::string recording_display_name(const std::string& channel_name, const std::string& title);

// What the lists draw from: a copy taken under the lock, so the scheduler never waits for drawing.
struct RecordingRow {
    std::uint64_t channel_id = 0;
    std::string channel_name;
    std::string title;
    std::string path;
    LocalDateTime start{};
    LocalDateTime planned_end{};
};
struct TimerListsView {
    std::vector<RecordingRow> recordings;
    std::vector<Timer> timers;
};
// Locks.
TimerListsView timer_lists_view(RecorderShared& shared);

// At most one request of each kind from one drawing pass.
struct TimerListRequests {
    std::optional<std::uint64_t> stop;    // channel id
    std::optional<std::uint64_t> toggle;  // timer id
    std::optional<std::uint64_t> remove;  // timer id
    bool clear_finished = false;
    bool open_folder = false;
};
struct TimerListOutcome {
    std::optional<std::string> status;  // "Could not save: {}" after a failed write
    std::optional<std::string> folder;  // the recordings folder to open
};
// Carries the requests out in the order of the fields above, under one hold of the lock, looking
// entries up again by id; every change of the timer list is saved at once. Locks.
TimerListOutcome carry_out_timer_requests(RecorderShared& shared, const TimerListRequests& requests);

// The folder " Open recordings folder " opens: the stored one, or the default one when blank.
std::string recordings_folder_to_open(const std::string& stored);

}  // namespace morvane

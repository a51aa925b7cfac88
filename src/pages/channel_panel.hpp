#pragma once
// The Live TV page's right column: the selected channel, what is on, and what can be done with it
// (play, favourite, record now or stop, timers). It acts on its own buttons; record and stop only
// leave a request for the shell's windows. UI thread; it takes the RecorderShared lock itself, for
// one short step at a time, so it must not be called with that lock held.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// The column: a frame 320 wide whose content (304 wide, height − 20 high) scrolls when the panel
// is longer.
void live_panel_column(float available_height, App& app);
void channel_panel(App& app);

// "⏰ {start}  {length}" for each enabled, scheduled timer with this stream address, in the list's
// order.
std::vector<std::string> channel_timer_lines(const TimerList& timers, std::string_view stream_url);

// The length "●  Record" asks for: the default length when it is one the record window offers (a
// multiple of 30 from 30 to 480), else 60.
std::uint32_t record_now_minutes(std::uint32_t default_duration_minutes);

// The name of the channel's live category, or "Uncategorized".
std::string channel_category_name(const std::vector<Category>& categories, const Channel& channel);

// "■  Stop Recording ({})" with the planned end as "%-I:%M %p".
std::string stop_recording_label(LocalDateTime planned_end);

}  // namespace morvane

#pragma once
// The Dashboard's parts; the page router lays the page out around them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// The four (label, count) cards in one row.
void dashboard_stat_cards(float gap, const std::array<std::pair<std::string_view, std::size_t>, 4>& cards, float card_width);

// The quick-action buttons; each sets the page.
void dashboard_quick_actions(Page& page);

// "Favorite Channels" and "Now on TV"; a click fills channel_select, a double-click on a favourite fills play_request.
void dashboard_channel_lists(float column_width, const std::vector<Channel>& favorite_channels, std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& channel_select, App& app);

// The "Upcoming timers:" line.
void dashboard_upcoming_timers(const std::vector<std::string>& texts);

}  // namespace morvane
